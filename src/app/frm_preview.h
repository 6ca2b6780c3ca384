#pragma once
// TfrmPreview: one picture at its natural size (100 %) in a window of its own, with scroll bars
// when the picture is larger than the window. Captioned width "x" height; Esc closes it.
//
// The functions below open it modally and free it when it closes: for an image already in
// memory ("Preview Image Full Size", a double-click on the preview), for a file (a double-click
// on a list entry) and for the first file of the list run through the preset ("   Preview First
// Image...").

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

class QLabel;
class QScrollArea;

namespace luma {

class TImageBuffer;
class TImageComponent;
struct TImgSettings;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);

    // Shows a copy of image; the caption becomes width "x" height and the window sizes itself
    // to the picture, within the screen (see PreviewWindowSize).
    void SetPicture(const TImageBuffer& image);

    const QImage& Picture() const { return picture_; }

    QScrollArea* scrPicture = nullptr;
    QLabel* imgPicture = nullptr;

private:
    void SizeToPicture();

    QImage picture_;
};

// Shows image in a modal preview window.
void ShowFullSize(QWidget* parent, const TImageBuffer& image);
// Loads path into work and shows what was read. Throws when the file cannot be opened; nothing
// is shown then.
void ShowFullSizeFile(QWidget* parent, const std::string& path, TImageComponent& work);
// Runs source through the preset's resize, colour-depth and watermark steps into work (see
// ProcessFirstImage) and shows the result; a failing step shows whatever work holds. log takes
// the lines of a missing watermark file.
void ShowFirstImage(QWidget* parent, const TImgSettings& settings, const std::string& source,
                    TImageComponent& work, TImageComponent& watermark,
                    const std::function<void(const std::string& line)>& log);

}  // namespace luma
