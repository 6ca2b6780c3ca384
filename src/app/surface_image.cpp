/*
 * Copies a surface into a BGR888 QImage. A surface in another format is first converted in a local
 * copy, so the caller's surface is never changed.
 */
#include "app/surface_image.h"

#include <cstring>

#include "imaging/surface.h"

namespace luma {

QImage SurfaceToImage(const TSurface& surface) {
    if (surface.Empty()) return {};
    TSurface converted;
    const TSurface* source = &surface;
    if (surface.Format() != sf24Bit) {
        converted.Assign(surface);
        converted.SetFormat(sf24Bit);
        source = &converted;
    }
    // Surface rows are blue, green, red bytes: the layout of QImage's BGR888.
    QImage image(source->Width(), source->Height(), QImage::Format_BGR888);
    if (image.isNull()) return {};
    const size_t rowBytes = static_cast<size_t>(source->Width()) * 3;
    // Copied row by row because QImage pads each scan line to four bytes; a width of 5 gives 15
    // data bytes in a 16-byte line.
    for (int32_t y = 0; y < source->Height(); ++y) {
        std::memcpy(image.scanLine(y), source->Row(y), rowBytes);
    }
    return image;
}

}  // namespace luma
