#pragma once
// TPreviewPanel: the tab "Selected Image Rotation" of step 1. It shows the one selected source
// file scaled to fit, turns it by quarter turns, saves the turned image over the file and opens
// it at full size.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "batch/preview_rules.h"

class QImage;
class QPushButton;

namespace luma {

class TImageComponent;
class TUserPrompt;

// The picture scaled to fit its area (never enlarged), centred, keeping its proportions.
class TFitImageView : public QWidget {
public:
    explicit TFitImageView(QWidget* parent = nullptr);
    ~TFitImageView() override;

    void SetPicture(const QImage& picture);
    const QImage& Picture() const;
    // Called on a double-click.
    std::function<void()> OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<QImage> picture_;
};

class TPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPanel(TUserPrompt& prompt, QWidget* parent = nullptr);
    ~TPreviewPanel() override;

    // The file shown; empty while nothing has been shown.
    const std::string& PreviewPath() const { return previewPath_; }
    // The image shown, with its unsaved turns.
    const TImageComponent& PreviewImage() const { return *image_; }
    const TPreviewState& State() const { return state_; }

    TFitImageView* imgPreview = nullptr;
    QPushButton* btnRotateCounterClockwise = nullptr;
    QPushButton* btnRotateClockwise = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnFullSize = nullptr;

public Q_SLOTS:
    // The list selection changed (or an entry moved): path is the one selected entry's full
    // path, nullopt unless exactly one entry is selected (see PreviewPathFor). A file that
    // cannot be opened is reported and leaves the panel as it was.
    void ShowSelectedImage(const std::optional<std::string>& path);
    void RotateCounterClockwise();
    void RotateClockwise();
    // Replaces the file with the turned image. A failed save is reported and leaves the file
    // as it was and save enabled.
    void SaveRotated();
    // Opens the image shown, with its unsaved turns, in the modal full-size window.
    void ShowFullSize();

private:
    void Turn(double angle);
    void ReportError(const std::string& text);
    void UpdateControls();

    TUserPrompt& prompt_;
    std::unique_ptr<TImageComponent> image_;
    std::string previewPath_;
    TPreviewState state_;
};

}  // namespace luma
