// Fuzz target: the JPEG XL reader.

#include "fuzz_target.h"
#include "reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    luma::fuzz::LoadOnce(data, size, luma::ftJXL);
    return 0;
}
