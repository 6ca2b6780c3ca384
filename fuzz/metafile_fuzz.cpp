// Fuzz target of the metafile player: any bytes, played as a WMF or (with an EMF header) an
// EMF at a width of 256 pixels. A file that is not a metafile throws EInvalidGraphic, which is
// the expected answer; anything else that escapes, or any sanitizer report, is a finding.

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace luma;
    TImageBuffer image;
    TIOParamsVals params;
    bool aborting = false;
    TIOProgress progress(aborting, {});
    try {
        ImportMetafileData(std::span<const uint8_t>(data, size), 256, -1, image, params, progress);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
