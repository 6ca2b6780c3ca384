#pragma once
// The scalers behind TImageProc::Resample.
//
// - ScalePlain: pixel replication / dropping (rfNone), any pixel kind, same kind in and out.
// - ScaleFiltered: the two-pass filtered scaler (rfTriangle .. rfLinear) with integer weights,
//   the fast linear scaler (rfFastLinear) and the area scaler (rfBilinear, rfBicubic). The target
//   is always 24-bit; a 1-bit source gives gray levels, palette and gray sources are read as
//   24-bit colours.
// - ScalePlaneFiltered: the same for one 8-bit plane (alpha planes), filters rfTriangle ..
//   rfBicubic, where rfFastLinear .. rfBicubic all take the fast linear scaler.
//
// The target must already be allocated at its size and kind; scalers never reallocate it.

#include <cstdint>
#include <functional>

#include "imaging/resample_filter.h"
#include "util/work_control.h"

namespace luma {

class TImageBuffer;
class TPlaneMask;

// Receives a percentage 0..100 as the work goes on and carries the stop token, polled after
// every target row (a stopped scaler leaves the rest of the target unwritten); may be empty.
using TResampleProgress = TWorkControl;

// Which implementation of the filtered scaler's inner loops to use. Both give identical pixels;
// Plain exists as the portable fallback and to check the vector code against.
enum class TScalerPath : uint8_t {
    Best,   // vector code when the processor has it
    Plain,  // scalar loops only
};

// True when ScaleFiltered's vector code can run on this processor.
bool ResampleVectorPathAvailable();

// rfNone: target pixel (x, y) = source pixel (trunc(x sw / dw), trunc(y sh / dh)). Source and
// target must have the same kind; a palette is copied along.
void ScalePlain(const TImageBuffer& source, TImageBuffer& target,
                const TResampleProgress& progress = {});

// Filters rfTriangle .. rfBicubic into a 24-bit target. Does nothing for rfNone, values past
// rfBicubic, an empty source or a target that is not 24-bit. A 1 x 1 source fills the target with its pixel.
void ScaleFiltered(const TImageBuffer& source, TImageBuffer& target, TResampleFilter filter,
                   const TResampleProgress& progress = {}, TScalerPath path = TScalerPath::Best);

// A picture whose rows arrive top to bottom, each once (a decoder's output): `width` x `height`
// 24-bit rows in blue, green, red order. `next` gives the next row, valid until the following
// call, or null when the source failed.
struct TRowStream {
    int32_t width = 0;
    int32_t height = 0;
    std::function<const uint8_t*()> next;
};

// True when ScaleFilteredStream takes `filter`: rfTriangle .. rfLinear.
bool CanScaleFilteredStream(TResampleFilter filter);

// ScaleFiltered of the whole picture, pixel for pixel, with the picture given as a row stream:
// only the few horizontally filtered rows one target row needs are held. The rows the target
// needs are read from the stream (the ones past the last such row may be left unread). Returns
// false for a filter CanScaleFilteredStream refuses, an empty source or a target that is not
// 24-bit (nothing read); a source that fails (null row) ends the work as a stop does, with the
// target unfinished.
bool ScaleFilteredStream(const TRowStream& source, TImageBuffer& target, TResampleFilter filter,
                         const TResampleProgress& progress = {}, TScalerPath path = TScalerPath::Best);

// One 8-bit plane into another (both allocated, 8 bits per pixel).
void ScalePlaneFiltered(const TPlaneMask& source, TPlaneMask& target, TResampleFilter filter,
                        TScalerPath path = TScalerPath::Best);

}  // namespace luma
