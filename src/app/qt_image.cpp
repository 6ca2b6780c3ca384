/*
 * Copies a buffer's pixels into a new QImage with three bytes per pixel in blue, green, red order.
 * The result owns its own pixels, so it stays valid after the buffer changes.
 */
#include "app/qt_image.h"

#include <cstring>

#include "imaging/image_buffer.h"

namespace luma {

QImage ToQImage(const TImageBuffer& image) {
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    // A buffer with no size or no pixel kind gives a null image, which the preview draws as
    // nothing.
    if (width <= 0 || height <= 0 || image.PixelKind() == pkNone) return {};
    QImage result(width, height, QImage::Format_BGR888);
    // A failed allocation also gives a null image rather than writing into it.
    if (result.isNull()) return {};
    // For example, a width of 640 gives 1920 bytes. QImage pads each scan line to 4 bytes, so rows
    // are copied one by one, never as one block.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        uchar* out = result.scanLine(y);
        if (image.PixelKind() == pk24RGB) {
            // Rows of 24-bit buffers are already blue, green, red.
            std::memcpy(out, image.ScanLine(y), rowBytes);
            continue;
        }
        // Every other pixel kind goes through PixelRGB one pixel at a time, and the channels are
        // reordered into blue, green, red.
        for (int32_t x = 0; x < width; ++x) {
            const TRGB p = image.PixelRGB(x, y);
            out[3 * x] = p.b;
            out[3 * x + 1] = p.g;
            out[3 * x + 2] = p.r;
        }
    }
    return result;
}

}  // namespace luma
