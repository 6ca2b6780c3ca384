// Fuzz target: the TIFF reader. Every input is read for its first page and again for its second.

#include "fuzz_target.h"
#include "reader_target.h"

namespace {
int32_t wantedPage = 0;
void PickPage(luma::TImageIO& io) { io.Params().TiffImageIndex = wantedPage; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wantedPage = 0;
    luma::fuzz::LoadOnce(data, size, luma::ftTIFF, &PickPage);
    wantedPage = 1;
    luma::fuzz::LoadOnce(data, size, luma::ftTIFF, &PickPage);
    return 0;
}
