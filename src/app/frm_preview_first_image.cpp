// The first-image preview lives apart from the window: the watermark header it needs and the
// placement header the window needs both declare a point type of their own.

#include "app/frm_preview.h"
#include "batch/first_image.h"
#include "formats/image_component.h"

namespace luma {

void ShowFirstImage(QWidget* parent, const TImgSettings& settings, const std::string& source,
                    TImageComponent& work, TImageComponent& watermark,
                    const std::function<void(const std::string& line)>& log) {
    ProcessFirstImage(settings, source, work, watermark, log);
    ShowFullSize(parent, work.ImageBuffer());
}

}  // namespace luma
