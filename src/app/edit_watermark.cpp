#include "app/edit_watermark.h"

#include "app/frm_watermark.h"
#include "batch/first_image.h"
#include "batch/settings_file.h"
#include "formats/image_component.h"

namespace luma {

bool EditWatermark(TBatchSettings& settings, const std::string& firstSource, TImageComponent& work,
                   TImageComponent& watermark, TUserPrompt& prompt, TChooser& chooser, QWidget* parent,
                   const std::function<void(const TImageBuffer&)>& showFullSize) {
    TImgSettings* preset = settings.Current();
    if (preset == nullptr) return false;
    // The stored marks stay off the base image: the dialog draws the edited ones over it, and a
    // moved or removed mark must not still show in its old place.
    TImgSettings unmarked = *preset;
    unmarked.UseTextWatermark = false;
    unmarked.UseImageWatermark = false;
    ProcessFirstImage(unmarked, firstSource, work, watermark, [](const std::string&) {});

    TfrmWatermark dialog(WatermarkFieldsOf(*preset), work.Bitmap(), chooser, prompt, parent);
    dialog.OnShowFullSize = showFullSize;
    if (dialog.exec() != QDialog::Accepted) return false;
    StoreWatermarkFields(dialog.Fields(), *preset);
    return true;
}

}  // namespace luma
