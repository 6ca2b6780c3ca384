#pragma once
// What a written file keeps of the source's camera metadata (EXIF, XMP, IPTC), by policy:
// everything, everything but the place it was taken, or nothing. The ICC profile is colour, not
// metadata, and is kept by every policy.
//
// EXIF and XMP are rewritten through exiv2 (metadata_exiv2.h); a block exiv2 cannot parse is
// dropped when the location has to go, so that a location never survives by accident.

#include <cstdint>

namespace luma {

class TIOParamsVals;

enum TMetadataPolicy : int32_t {
    mpKeep = 0,        // as read
    mpNoLocation = 1,  // without the GPS data and the place names
    mpNone = 2,        // no EXIF, XMP, IPTC, comments or TIFF image description
};

// Applies `policy` to the metadata a write carries: the JPEG markers and the IPTC records.
void ApplyMetadataPolicy(TIOParamsVals& params, int32_t policy);

}  // namespace luma
