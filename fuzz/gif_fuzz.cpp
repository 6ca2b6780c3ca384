// Fuzz target: the GIF reader. Every input is read for its first image and again for a later one
// (which one depends on the input's size), so the frames after the first and the walk past the
// last one are reached too.

#include "fuzz_target.h"
#include "reader_target.h"

namespace {
int32_t wantedIndex = 0;
void PickIndex(luma::TImageIO& io) { io.Params().GifImageIndex = wantedIndex; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wantedIndex = 0;
    luma::fuzz::LoadOnce(data, size, luma::ftGIF, &PickIndex);
    wantedIndex = 1 + static_cast<int32_t>(size % 3);
    luma::fuzz::LoadOnce(data, size, luma::ftGIF, &PickIndex);
    return 0;
}
