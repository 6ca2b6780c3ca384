#pragma once
// Colour profiles of the files read: the ICC profile a JPEG carries (APP2 "ICC_PROFILE" chunks),
// its name, and turning pixels described by it into sRGB (through lcms2) for outputs that cannot
// carry one. JPEG outputs keep the profile's markers as they are; the writers of the other formats
// that hold a profile take it out of them (camera_data.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace luma {

class TImageBuffer;
class TJpegMarkerList;

// The profile the APP2 chunks hold, put together in their sequence order; empty when there is
// none or the chunks do not make one whole profile.
std::vector<uint8_t> JpegIccProfile(const TJpegMarkerList& markers);

// The profile's description (empty when lcms2 cannot read it).
std::string IccProfileName(std::span<const uint8_t> profile);

// Chromaticities (CIE xy) of a picture's red, green and blue primaries and its white.
struct TPrimaries {
    double RedX, RedY, GreenX, GreenY, BlueX, BlueY, WhiteX, WhiteY;
};

// An RGB profile with these primaries and the sRGB tone curve (or a linear one), described as
// `description`; empty when lcms2 cannot make one of them. For files that state their colours by
// primaries instead of a profile (HEIF and AVIF "nclx").
std::vector<uint8_t> RgbProfileFromPrimaries(const TPrimaries& primaries, bool linear,
                                             const std::string& description);

// Whether the profile's header says it describes RGB samples: the only kind the pictures read here
// have once decoded, so the only kind worth carrying to an output.
bool IsRgbProfile(std::span<const uint8_t> profile);

// Whether the profile describes sRGB (by its description), so that the pixels need no change.
bool IsSrgbProfile(std::span<const uint8_t> profile);

// Turns a 24-bit picture described by an RGB `profile` into sRGB. False, pixels untouched, when
// the profile is unreadable, not RGB, already sRGB, or the picture is not 24-bit.
bool ConvertToSrgb(TImageBuffer& image, std::span<const uint8_t> profile);

}  // namespace luma
