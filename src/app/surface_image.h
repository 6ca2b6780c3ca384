#pragma once
// A drawing surface shown by Qt: a QImage copy of its pixels.

#include <QImage>

namespace luma {

class TSurface;

// A 24-bit copy of the surface (indexed and 15/16/32-bit surfaces are converted); a null image
// for an empty surface.
QImage SurfaceToImage(const TSurface& surface);

}  // namespace luma
