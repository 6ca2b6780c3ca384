/*
 * Builds the file types for image open dialogs. Each entry pairs a label with semicolon-separated
 * patterns. The first entry holds every pattern of the later entries, plus wmf and emf, which have
 * no entry of their own.
 */
#include "app/image_filters.h"

namespace luma {

std::vector<TFileFilter> ImageOpenFilters() {
    // A new vector is returned by value on each call, so a caller can change its copy without
    // affecting any other.
    return {{"All graphics",
             "*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.webp;*.avif;*.heic;*.heif;*.jxl"},
            {"JPEG Bitmap (JPG;JPEG)", "*.jpg;*.jpeg"},
            {"Graphics Interchange Format (GIF)", "*.gif"},
            {"PaintBrush (PCX)", "*.pcx"},
            {"Portable Network Graphics (PNG)", "*.png"},
            {"Windows Bitmap (BMP)", "*.bmp"},
            {"Tagged Image Format (TIF)", "*.tif;*.tiff"},
            {"WebP Image (WEBP)", "*.webp"},
            {"AV1 Image File (AVIF)", "*.avif"},
            {"High Efficiency Image File (HEIC;HEIF)", "*.heic;*.heif"},
            {"JPEG XL Image (JXL)", "*.jxl"}};
}

}  // namespace luma
