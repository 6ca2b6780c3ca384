/*
 * Reads the resolution and Orientation from IFD0 of an EXIF TIFF structure and rewrites the
 * Orientation in place. OpenIfd0 checks the byte-order mark, the magic 42 and that the whole
 * directory lies inside the block, so later entry reads need no bounds checks of their own. Only
 * values reached through an offset, such as rationals, are checked again with Has.
 * ParseExifResolution takes a full APP1 payload and strips the signature through ExifTiffOf, while
 * the Orientation functions take the TIFF structure directly.
 */
#include "formats/jpeg_exif.h"

#include <cstring>

namespace luma {

namespace {

// A bounded view of the TIFF structure inside the EXIF block, in its own byte order.
class TTiffView {
public:
    TTiffView(const uint8_t* data, size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    // Written as count <= size - offset so that a large offset plus count cannot overflow; a zero
    // count at the very end of the block is accepted.
    bool Has(size_t offset, size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    uint16_t U16(size_t offset) const {
        const uint8_t* p = data_ + offset;
        // The view's byte order comes from the 'II' or 'MM' mark of the structure, not from the
        // host.
        return bigEndian_ ? static_cast<uint16_t>((p[0] << 8) | p[1])
                          : static_cast<uint16_t>((p[1] << 8) | p[0]);
    }
    uint32_t U32(size_t offset) const {
        const uint8_t* p = data_ + offset;
        return bigEndian_ ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                          : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_;
};

constexpr uint16_t kTagXResolution = 0x011A;
constexpr uint16_t kTagYResolution = 0x011B;
constexpr uint16_t kTagResolutionUnit = 0x0128;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr char kSignature[6] = {'E', 'x', 'i', 'f', '\0', '\0'};
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kTypeSRational = 10;

// The rational an IFD entry points at, or 0 when it is of another type or out of bounds.
double ReadRational(const TTiffView& view, size_t entry) {
    const uint16_t type = view.U16(entry + 2);
    if (type != kTypeRational && type != kTypeSRational) {
        return 0;
    }
    // A rational takes 8 bytes, more than the 4-byte value field holds, so the field carries an
    // offset from the start of the TIFF structure.
    const size_t offset = view.U32(entry + 8);
    if (!view.Has(offset, 8)) {
        return 0;
    }
    const uint32_t num = view.U32(offset);
    const uint32_t den = view.U32(offset + 4);
    if (den == 0) {
        return 0;
    }
    if (type == kTypeSRational) {
        // Signed values are reinterpreted bit for bit: numerator 0xFFFFFFB8 over 1 gives -72.
        return static_cast<double>(static_cast<int32_t>(num)) / static_cast<int32_t>(den);
    }
    return static_cast<double>(num) / den;
}

// IFD0 of a TIFF structure: its view, the offset of its first entry and its entry count, all
// entries inside the block. Empty when the header or the directory is unusable.
struct TIfd0 {
    TTiffView view;
    size_t first = 0;
    size_t count = 0;
    // Each IFD entry is 12 bytes: tag, type, count and value field.
    size_t Entry(size_t i) const { return first + i * 12; }
};

std::optional<TIfd0> OpenIfd0(std::span<const uint8_t> tiff) {
    if (tiff.size() < 8) return std::nullopt;
    bool bigEndian = false;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        bigEndian = false;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else {
        return std::nullopt;
    }
    const TTiffView view(tiff.data(), tiff.size(), bigEndian);
    if (view.U16(2) != 42) return std::nullopt;
    const size_t ifd = view.U32(4);
    if (!view.Has(ifd, 2)) return std::nullopt;
    const size_t count = view.U16(ifd);
    // The entry count is at most 65535, so count * 12 cannot overflow size_t.
    if (!view.Has(ifd + 2, count * 12)) return std::nullopt;
    return TIfd0{view, ifd + 2, count};
}

// The offset of IFD0's Orientation entry when it is a single SHORT, else nothing.
std::optional<size_t> OrientationEntry(const TIfd0& ifd) {
    for (size_t i = 0; i < ifd.count; ++i) {
        const size_t entry = ifd.Entry(i);
        if (ifd.view.U16(entry) == kTagOrientation && ifd.view.U16(entry + 2) == kTypeShort &&
            ifd.view.U32(entry + 4) == 1) {
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace

std::span<const uint8_t> ExifTiffOf(std::span<const uint8_t> app1) {
    if (app1.size() < sizeof(kSignature) || std::memcmp(app1.data(), kSignature, sizeof(kSignature)) != 0) {
        return {};
    }
    return app1.subspan(sizeof(kSignature));
}

std::optional<TExifResolution> ParseExifResolution(const uint8_t* data, size_t size) {
    // Requires the six signature bytes plus an 8-byte TIFF header before parsing anything.
    if (data == nullptr || size < sizeof(kSignature) + 8) return std::nullopt;
    const std::optional<TIfd0> ifd = OpenIfd0(ExifTiffOf({data, size}));
    if (!ifd) return std::nullopt;
    const TTiffView& view = ifd->view;
    TExifResolution result;
    // When a tag appears twice, the later entry wins; a missing tag leaves the default from
    // TExifResolution.
    for (size_t i = 0; i < ifd->count; ++i) {
        const size_t entry = ifd->Entry(i);
        const uint16_t tag = view.U16(entry);
        if (tag == kTagXResolution) {
            result.x = ReadRational(view, entry);
        } else if (tag == kTagYResolution) {
            result.y = ReadRational(view, entry);
        } else if (tag == kTagResolutionUnit) {
            const uint16_t type = view.U16(entry + 2);
            if (type == kTypeShort) {
                // A SHORT value sits in the first two bytes of the value field, read in the
                // block's byte order.
                result.unit = view.U16(entry + 8);
            } else if (type == kTypeLong) {
                result.unit = static_cast<int>(view.U32(entry + 8));
            }
        }
    }
    return result;
}

int32_t ReadExifOrientation(std::span<const uint8_t> tiff) {
    const std::optional<TIfd0> ifd = OpenIfd0(tiff);
    if (!ifd) return 1;
    const std::optional<size_t> entry = OrientationEntry(*ifd);
    if (!entry) return 1;
    const int32_t value = ifd->view.U16(*entry + 8);
    // Values outside 1..8 are treated like a missing entry and give 1 (upright).
    return value >= 1 && value <= 8 ? value : 1;
}

bool WriteExifOrientation(std::span<uint8_t> tiff, uint16_t value) {
    const std::optional<TIfd0> ifd = OpenIfd0(tiff);
    if (!ifd) return false;
    const std::optional<size_t> entry = OrientationEntry(*ifd);
    if (!entry) return false;
    // A SHORT value sits in the first two bytes of the entry's value field.
    uint8_t* p = tiff.data() + *entry + 8;
    // OpenIfd0 has already accepted only 'II' or 'MM', so the first byte alone tells the order.
    const bool bigEndian = tiff[0] == 'M';
    // For value 6 in a big-endian block, p[0] becomes 0 and p[1] becomes 6; little-endian swaps
    // them.
    p[bigEndian ? 0 : 1] = static_cast<uint8_t>(value >> 8);
    p[bigEndian ? 1 : 0] = static_cast<uint8_t>(value & 0xFF);
    return true;
}

}  // namespace luma
