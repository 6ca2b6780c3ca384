#include "app/image_filters.h"

namespace luma {

std::vector<TFileFilter> ImageOpenFilters() {
    return {{"All graphics", "*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf"},
            {"JPEG Bitmap (JPG;JPEG)", "*.jpg;*.jpeg"},
            {"Graphics Interchange Format (GIF)", "*.gif"},
            {"PaintBrush (PCX)", "*.pcx"},
            {"Portable Network Graphics (PNG)", "*.png"},
            {"Windows Bitmap (BMP)", "*.bmp"},
            {"Tagged Image Format (TIF)", "*.tif;*.tiff"}};
}

}  // namespace luma
