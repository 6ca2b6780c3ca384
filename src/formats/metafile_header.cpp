/*
 * Recognises a byte buffer as an EMF or a WMF, with or without the placeable prefix, and fills a
 * TMetafileHeader with its kind, record range, object count and a pixel size at 96 dpi.
 * ParseMetafileHeader resets the header and checks the minimum length. It chooses EMF only when
 * the first word is 1 and the signature sits at offset 40; every other buffer goes to ParseWmf.
 * ParseWmf reads the optional placeable box and the fixed WMF header, then sizes the picture from
 * the box or, for a plain WMF, from FindWindow's walk of the records. ParseEmf sizes from the
 * frame and falls back to the bounds, scaled by the reference device.
 */
#include "formats/metafile_header.h"

#include <cmath>
#include <cstdlib>

#include "formats/byte_io.h"

namespace luma {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
// Byte length of the placeable prefix; when the prefix is there, the WMF header begins at this
// offset.
constexpr size_t kPlaceableSize = 22;
// Fixed WMF header length, which is also the least a buffer must hold before either parser runs.
constexpr size_t kWmfHeaderSize = 18;
constexpr uint32_t kEmfSignature = 0x464D4520u;  // " EMF"
// ParseEmf reads exactly 88 bytes of fields, up to the reference device's millimetres, so a
// smaller declared header could not hold them.
constexpr size_t kEmfMinHeader = 88;
constexpr uint16_t kWmfSetWindowOrg = 0x020B;
constexpr uint16_t kWmfSetWindowExt = 0x020C;

// Gives 0 for zero, negative and NaN (the negated test catches NaN) and caps anything above 1e9.
// The rest rounds in the default mode, ties to even, so 2.5 becomes 2 and 3.5 becomes 4.
int32_t RoundPixels(double value) {
    if (!(value > 0.0)) return 0;
    if (value > 1e9) return 1'000'000'000;
    return static_cast<int32_t>(std::nearbyint(value));
}

// Reads a little-endian 16-bit field as signed, because window origins and extents may be
// negative.
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(LoadLE16(p)); }

// A plain WMF has no size of its own: take the window origin and extent its records set
// (the first of each), walking the records as far as they are well formed.
void FindWindow(std::span<const uint8_t> file, size_t begin, size_t end, TMetafileHeader& h) {
    bool haveOrg = false;
    size_t pos = begin;
    // Each record starts with a 32-bit size in 16-bit words and a 16-bit function number, so 6
    // bytes must remain.
    while (pos + 6 <= end) {
        const uint64_t words = LoadLE32(file.data() + pos);
        const uint16_t function = LoadLE16(file.data() + pos + 4);
        // Stops at a record shorter than its own 3-word prefix, a record running past end, or
        // function 0. words is 64-bit, so words * 2 cannot overflow.
        if (words < 3 || words * 2 > end - pos || function == 0) break;
        // Five words hold the 6-byte prefix plus two 16-bit parameters, stored y first and then x.
        if (words >= 5 && (function == kWmfSetWindowOrg || function == kWmfSetWindowExt)) {
            const int32_t y = S16(file.data() + pos + 6);
            const int32_t x = S16(file.data() + pos + 8);
            // Only the first origin is kept; a later origin that comes before the extent is
            // ignored.
            if (function == kWmfSetWindowOrg && !haveOrg) {
                h.logicalBounds.left = x;
                h.logicalBounds.top = y;
                haveOrg = true;
            } else if (function == kWmfSetWindowExt) {
                // The first extent ends the search: the rectangle is the origin (zero when none
                // came first) plus the extent, and the size is the extent's magnitude. For
                // example, origin (10,20) and extent (-100,50) give right -90, bottom 70 and a 100
                // x 50 picture.
                h.logicalBounds.right = h.logicalBounds.left + x;
                h.logicalBounds.bottom = h.logicalBounds.top + y;
                h.width = std::abs(x);
                h.height = std::abs(y);
                return;
            }
        }
        // Advances by the record's byte length; the checks above guarantee at least 6 bytes of
        // progress.
        pos += static_cast<size_t>(words) * 2;
    }
}

bool ParseWmf(std::span<const uint8_t> file, TMetafileHeader& h, std::string& why) {
    TByteCursor in(file);
    // A placeable prefix is recognised only by its key in the first four bytes; its bounding box
    // is read as signed 16-bit values.
    if (in.LE32() == kPlaceableKey) {
        in.Skip(2);  // handle, always 0
        h.placeable = true;
        h.logicalBounds.left = static_cast<int16_t>(in.LE16());
        h.logicalBounds.top = static_cast<int16_t>(in.LE16());
        h.logicalBounds.right = static_cast<int16_t>(in.LE16());
        h.logicalBounds.bottom = static_cast<int16_t>(in.LE16());
        h.unitsPerInch = in.LE16();
        in.Seek(kPlaceableSize);  // reserved word and checksum (not checked: writers get it wrong)
    } else {
        // Without the key the WMF header begins at offset 0, so the four bytes already read are
        // read again.
        in.Seek(0);
    }
    // start is 22 or 0 and anchors recordsBegin.
    const size_t start = in.Position();
    const uint16_t type = in.LE16();
    const uint16_t headerWords = in.LE16();
    in.LE16();  // version
    in.LE32();  // size in words (not trusted: the file's own length bounds the records)
    h.objectCount = in.LE16();
    // Reads are not checked one by one; the cursor's state is checked once, after the whole
    // header.
    if (!in.Ok() || !in.Has(6)) {
        why = "metafile header";
        return false;
    }
    // Only type 1 or 2 with a 9-word (18-byte) header is accepted.
    if ((type != 1 && type != 2) || headerWords != 9) {
        why = "not a metafile";
        return false;
    }
    h.kind = TMetafileKind::Wmf;
    // Records follow the 18-byte header and run to the end of the file, since the header's own
    // size field is ignored.
    h.recordsBegin = start + kWmfHeaderSize;
    h.recordsEnd = file.size();
    if (h.placeable) {
        // Spans are taken in 64 bits and as absolute values, so a reversed box still gives a
        // positive size.
        const int64_t w = std::abs(static_cast<int64_t>(h.logicalBounds.right) - h.logicalBounds.left);
        const int64_t ht = std::abs(static_cast<int64_t>(h.logicalBounds.bottom) - h.logicalBounds.top);
        // Size = span x 96 / unitsPerInch; for example, a 0..1440 box at 1440 units per inch gives
        // 96 pixels. With unitsPerInch 0 the size stays 0.
        if (h.unitsPerInch > 0) {
            h.width = RoundPixels(static_cast<double>(w) * 96.0 / h.unitsPerInch);
            h.height = RoundPixels(static_cast<double>(ht) * 96.0 / h.unitsPerInch);
        }
    } else {
        // With no window extent in the records, width and height stay 0.
        FindWindow(file, h.recordsBegin, h.recordsEnd, h);
    }
    return true;
}

bool ParseEmf(std::span<const uint8_t> file, TMetafileHeader& h, std::string& why) {
    // Every field is read first and validated together afterwards, relying on the cursor to flag a
    // short buffer.
    TByteCursor in(file);
    const uint32_t type = in.LE32();
    const uint32_t size = in.LE32();
    // The bounds stay local because they are needed only when the frame is unusable.
    TMetaRect bounds;
    bounds.left = in.LE32s();
    bounds.top = in.LE32s();
    bounds.right = in.LE32s();
    bounds.bottom = in.LE32s();
    h.frame.left = in.LE32s();
    h.frame.top = in.LE32s();
    h.frame.right = in.LE32s();
    h.frame.bottom = in.LE32s();
    const uint32_t signature = in.LE32();
    in.LE32();  // version
    const uint32_t bytes = in.LE32();
    in.LE32();  // record count (not trusted)
    h.objectCount = in.LE16();
    in.LE16();
    in.LE32();  // description
    in.LE32();
    in.LE32();  // palette entries
    h.devicePixelsX = in.LE32s();
    h.devicePixelsY = in.LE32s();
    h.deviceMillimetresX = in.LE32s();
    h.deviceMillimetresY = in.LE32s();
    if (!in.Ok() || type != 1 || signature != kEmfSignature) {
        why = "not a metafile";
        return false;
    }
    // The declared header size must cover the fields read, fit inside the file and keep 4-byte
    // alignment; it also becomes recordsBegin.
    if (size < kEmfMinHeader || size > file.size() || size % 4 != 0) {
        why = "metafile header size";
        return false;
    }
    h.kind = TMetafileKind::Emf;
    h.recordsBegin = size;
    // The header's byte count limits the records only when it lies between the header size and the
    // file size; otherwise the whole file is used.
    h.recordsEnd = bytes >= size && bytes < file.size() ? bytes : file.size();
    // A single non-positive device dimension replaces all four, so the divisions below never see
    // zero.
    if (h.devicePixelsX <= 0 || h.devicePixelsY <= 0 || h.deviceMillimetresX <= 0 ||
        h.deviceMillimetresY <= 0) {
        // A 96 dpi device.
        h.devicePixelsX = 960;
        h.devicePixelsY = 960;
        h.deviceMillimetresX = 254;
        h.deviceMillimetresY = 254;
    }
    // The frame is in 0.01 mm, so 2540 units make an inch. A 0..21000 frame (210 mm) gives 21000 x
    // 96 / 2540 = 793.7, which rounds to 794 pixels.
    const int64_t fw = static_cast<int64_t>(h.frame.right) - h.frame.left;
    const int64_t fh = static_cast<int64_t>(h.frame.bottom) - h.frame.top;
    if (fw > 0 && fh > 0) {
        h.width = RoundPixels(static_cast<double>(fw) * 96.0 / 2540.0);
        h.height = RoundPixels(static_cast<double>(fh) * 96.0 / 2540.0);
    } else {
        // No usable frame: the bounds, in reference-device pixels (inclusive), become it.
        const double mmPerPixelX = static_cast<double>(h.deviceMillimetresX) / h.devicePixelsX;
        const double mmPerPixelY = static_cast<double>(h.deviceMillimetresY) / h.devicePixelsY;
        // Bounds are inclusive pixel coordinates, hence the +1: left 0 and right 99 make 100
        // pixels.
        const int64_t bw = static_cast<int64_t>(bounds.right) - bounds.left + 1;
        const int64_t bh = static_cast<int64_t>(bounds.bottom) - bounds.top + 1;
        // Bounds outside these limits leave the frame as read and the size at 0.
        const bool sane = std::abs(static_cast<int64_t>(bounds.left)) < 10'000'000 &&
                          std::abs(static_cast<int64_t>(bounds.top)) < 10'000'000 &&
                          bw < 20'000'000 && bh < 20'000'000;
        if (sane && bw > 0 && bh > 0) {
            // The rebuilt frame is in 0.01 mm: pixel edge times mm per pixel times 100. Right and
            // bottom use the far edge of the last pixel.
            h.frame.left = static_cast<int32_t>(std::lround(bounds.left * mmPerPixelX * 100.0));
            h.frame.top = static_cast<int32_t>(std::lround(bounds.top * mmPerPixelY * 100.0));
            h.frame.right = static_cast<int32_t>(std::lround((bounds.right + 1.0) * mmPerPixelX * 100.0));
            h.frame.bottom = static_cast<int32_t>(std::lround((bounds.bottom + 1.0) * mmPerPixelY * 100.0));
            // With the default device, mm per pixel is 254/960, so 100 pixels give 100 x 0.2646 x
            // 96 / 25.4 = 100 pixels.
            h.width = RoundPixels(static_cast<double>(bw) * mmPerPixelX * 96.0 / 25.4);
            h.height = RoundPixels(static_cast<double>(bh) * mmPerPixelY * 96.0 / 25.4);
        }
    }
    return true;
}

}  // namespace

// Starts from a default header, so a failed parse leaves no stale fields. Only type 1 at offset 0
// with the signature at offset 40, in at least 44 bytes, is parsed as EMF; any other buffer is
// tried as WMF.
bool ParseMetafileHeader(std::span<const uint8_t> file, TMetafileHeader& header, std::string& why) {
    header = TMetafileHeader{};
    if (file.size() < kWmfHeaderSize) {
        why = "too short for a metafile";
        return false;
    }
    const uint32_t first = LoadLE32(file.data());
    if (first == 1 && file.size() >= 44 && LoadLE32(file.data() + 40) == kEmfSignature)
        return ParseEmf(file, header, why);
    return ParseWmf(file, header, why);
}

}  // namespace luma
