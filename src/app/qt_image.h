#pragma once
// Image buffers as Qt images, for showing them on screen.

#include <QImage>

namespace luma {

class TImageBuffer;

// A copy of the buffer's pixels as a 24-bit Qt image; a null image for an empty buffer. The
// alpha plane is not shown: the windows show the pixels as they would be written.
QImage ToQImage(const TImageBuffer& image);

}  // namespace luma
