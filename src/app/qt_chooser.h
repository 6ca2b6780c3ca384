#pragma once
// The choosers of the desktop program, as Qt dialogs.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/chooser.h"

namespace luma {

class TQtChooser : public TChooser {
public:
    explicit TQtChooser(QWidget* parent = nullptr) : parent_(parent) {}

    // The window the dialogs belong to; held weakly.
    void SetParent(QWidget* parent) { parent_ = parent; }
    QWidget* Parent() const { return parent_; }

    std::vector<std::string> OpenImages(const std::string& title, const std::vector<TFileFilter>& filters,
                                        const std::string& startFolder) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startFolder, bool& recurse,
                                            bool showRecurseCheckBox) override;
    std::optional<TFontChoice> ChooseFont(const TFontChoice& current) override;
    std::optional<TColor> ChooseColor(TColor current) override;

    // The file dialog's filter text for a list of file types: "Name (*.a *.b);;...". Masks are
    // always added in brackets, since Qt reads the patterns from the last bracket pair.
    static QString NameFilters(const std::vector<TFileFilter>& filters);

private:
    QPointer<QWidget> parent_;
};

}  // namespace luma
