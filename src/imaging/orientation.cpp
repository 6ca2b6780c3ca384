/*
 * Turns a picture upright for its recorded orientation value using the processor's Rotate and
 * Flip. Any picture that is neither 24-bit nor 1-bit is first converted to 24-bit. Orientations
 * that need both a turn and a mirror turn first and mirror after. The mirror also reverses the
 * alpha plane with FlipPlaneHorizontal, since Flip leaves it alone.
 */
#include "imaging/orientation.h"

#include "imaging/flip.h"
#include "imaging/image_buffer.h"
#include "imaging/image_proc.h"
#include "imaging/pixel_kind_convert.h"

namespace luma {

namespace {

// Left-right mirror of the picture and of its alpha plane, which Flip leaves alone.
void Mirror(TImageProc& proc, TImageBuffer& image) {
    proc.Flip(fdHorizontal);
    TImageBuffer* alpha = image.AlphaPlane();
    if (alpha == nullptr || alpha->Empty()) return;
    TPlaneView view;
    view.width = alpha->Width();
    view.height = alpha->Height();
    view.base = alpha->ScanLine(0);
    // This is the distance between consecutive scan lines, which is negative if rows are stored
    // bottom-up; a one-row plane has no second line, so its row length is used.
    view.stride = alpha->Height() > 1 ? alpha->ScanLine(1) - alpha->ScanLine(0) : alpha->RowLen();
    FlipPlaneHorizontal(view, alpha->BitCount());
}

}  // namespace

void TurnUpright(TImageProc& proc, int32_t orientation) {
    TImageBuffer* image = proc.AttachedBuffer();
    if (!TurnsPicture(orientation) || image == nullptr || image->Empty()) return;
    if (image->PixelKind() != pk24RGB && image->PixelKind() != pk1Bit) ConvertPixelKind(*image, pk24RGB);
    // Positive angles turn counter-clockwise; quarter and half turns are exact.
    switch (orientation) {
    case 2: Mirror(proc, *image); break;
    case 3: proc.Rotate(180, false, 0, clWhite); break;
    case 4: proc.Rotate(180, false, 0, clWhite); Mirror(proc, *image); break;
    case 5: proc.Rotate(-90, false, 0, clWhite); Mirror(proc, *image); break;
    case 6: proc.Rotate(-90, false, 0, clWhite); break;
    case 7: proc.Rotate(90, false, 0, clWhite); Mirror(proc, *image); break;
    case 8: proc.Rotate(90, false, 0, clWhite); break;
    default: break;
    }
}

}  // namespace luma
