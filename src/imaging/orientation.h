#pragma once
// Turning a picture upright from the orientation its file records (the EXIF Orientation values
// 1..8: where the stored first row and first column belong in the picture as it is meant to be
// seen). The alpha plane turns with the picture.

#include <cstdint>

namespace luma {

class TImageProc;

// True for the orientations that need a turn or a mirror (2..8).
constexpr bool TurnsPicture(int32_t orientation) { return orientation >= 2 && orientation <= 8; }
// True for the orientations that swap width and height (5..8).
constexpr bool SwapsSides(int32_t orientation) { return orientation >= 5 && orientation <= 8; }

// Turns the picture attached to `proc` upright: 2 mirror, 3 half turn, 4 upside-down mirror,
// 5 transpose, 6 quarter turn clockwise, 7 transverse, 8 quarter turn counter-clockwise. Other
// values leave it alone. Pictures of a kind the turns do not take are made 24-bit first.
void TurnUpright(TImageProc& proc, int32_t orientation);

}  // namespace luma
