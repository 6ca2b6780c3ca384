#pragma once
// Finding one chunk in a PNG stream held in memory, without libpng: for the ancillary chunks the
// reader tells libpng to skip (so that a bogus length never makes it allocate), but whose
// content this program still wants, such as eXIf.

#include <cstdint>
#include <span>
#include <string_view>

namespace luma {

// The data of the first chunk of `type` (four letters) with an intact CRC, or an empty span. The
// walk stops at IEND or at the first chunk that does not fit in `file`.
std::span<const uint8_t> FindPngChunk(std::span<const uint8_t> file, std::string_view type);

}  // namespace luma
