#pragma once
// TfrmWatermark: the "Watermark Properties" dialog. It edits a copy of a preset's watermark fields
// and shows them drawn on a base image it does not own, re-drawn on every change. Like every
// dialog with a parent it opens centred over that parent.

#include <QDialog>
#include <functional>
#include <memory>

#include "batch/watermark_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace luma {

class TChooser;
class TImageBuffer;
class TImageComponent;
class TSurface;
class TUserPrompt;

class TfrmWatermark : public QDialog {
    Q_OBJECT

public:
    // `base` must outlive the dialog; it is copied for every rendering, never drawn on.
    TfrmWatermark(const TWatermarkFields& fields, const TSurface& base, TChooser& chooser, TUserPrompt& prompt,
                  QWidget* parent = nullptr);
    ~TfrmWatermark() override;

    // The fields handed in, replaced by the controls' values when OK closes the dialog.
    const TWatermarkFields& Fields() const { return fields_; }
    // What the controls show now.
    TWatermarkFields ControlFields() const;
    // The base image with the marks as the controls set them.
    const TImageComponent& PreviewImage() const { return *preview_; }
    const TSurface& PreviewBitmap() const;

    // Opens the full-size preview on the preview image ("   Preview First Image..." or a double
    // click on the preview).
    std::function<void(const TImageBuffer&)> OnShowFullSize;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillControls();
    void UpdateEnabling();
    void ApplySampleFont();
    void Render();
    void ShowPreview();
    void FontClick();
    void BrowseClick();
    void ShowFullSize();

    TWatermarkFields fields_;
    const TSurface& base_;
    TChooser& chooser_;
    TUserPrompt& prompt_;
    std::unique_ptr<TImageComponent> preview_;
    std::unique_ptr<TImageComponent> watermark_;
    bool filling_ = false;

    // The sample line's font.
    std::string fontName_;
    int32_t fontSize_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    int32_t fontColor_ = 0;

    QTabWidget* tabs_ = nullptr;
    QCheckBox* chkUseText_ = nullptr;
    QLabel* lblText_ = nullptr;
    QLineEdit* edtText_ = nullptr;
    QLabel* lblFont_ = nullptr;
    QLabel* lblSample_ = nullptr;
    QPushButton* btnFont_ = nullptr;
    QLabel* lblTextPosition_ = nullptr;
    QComboBox* cmbTextPosition_ = nullptr;
    QCheckBox* chkUseImage_ = nullptr;
    QLabel* lblImage_ = nullptr;
    QLineEdit* edtImage_ = nullptr;
    QPushButton* btnBrowse_ = nullptr;
    QLabel* lblImagePosition_ = nullptr;
    QComboBox* cmbImagePosition_ = nullptr;
    QLabel* imgPreview_ = nullptr;
    QPushButton* btnPreviewFirst_ = nullptr;
};

}  // namespace luma
