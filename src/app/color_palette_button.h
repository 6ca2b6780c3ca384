#pragma once
// A button that shows a colour and drops down a palette of common colours, a "More Colors..."
// entry that opens the full colour chooser and, when asked for, a "None" entry. With "None"
// chosen the button shows the caption "None" over the button-face colour; that caption, never
// the colour, is what tells "none" apart.

#include <QToolButton>
#include <optional>
#include <utility>
#include <vector>

#include "app/chooser.h"

class QMenu;

namespace luma {

inline constexpr const char* kNoneColorCaption = "None";

class TColorPaletteButton : public QToolButton {
    Q_OBJECT

public:
    TColorPaletteButton(TChooser& chooser, bool offersNone, QWidget* parent = nullptr);

    // nullopt when "None" is chosen.
    std::optional<TColor> Color() const;
    void SetColor(std::optional<TColor> color);
    bool IsNone() const;

    // The palette entries in order (0x00BBGGRR).
    static const std::vector<std::pair<const char*, TColor>>& Palette();

Q_SIGNALS:
    void ColorChanged();

private:
    void ChooseMore();
    void Repaint();

    TChooser& chooser_;
    bool offersNone_;
    TColor color_ = 0;
    QMenu* menu_ = nullptr;
};

}  // namespace luma
