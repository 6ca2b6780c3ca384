// TImageBuffer: storage management, row addressing, copies and fills. Conversions between pixel
// kinds are in pixel_kind_convert.cpp; they reach the storage through Reformat.

#include "imaging/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/surface.h"

namespace luma {

namespace {

// Threshold in bytes when /proc/meminfo cannot be read or gives no positive MemAvailable figure.
// Allocate compares it with a buffer's whole pixel size, so 32 MiB here means a 24-bit image of
// about 3300×3300 still fits in memory.
constexpr int64_t kFallbackThreshold = 32 * 1024 * 1024;
// Chunk size for the file-to-file copy in CopyPixelsFrom.
constexpr size_t kBounceSize = 1024 * 1024;

// Little-endian: the low byte comes first, so the bytes 0x34 0x12 read as 0x1234.
inline uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Stores only the low 16 bits of v, low byte first; higher bits are dropped.
inline void Write16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Bits are numbered most significant first: pixel 0 is bit 7 of byte 0, and pixel 10 is bit 5 of
// byte 1.
inline bool BitAt(const uint8_t* row, int32_t x) {
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

// 16-bit gray words to 8-bit gray levels: the high byte of each word.
void HighBytes(const uint8_t* words, int32_t width, uint8_t* levels) {
    // Words are little-endian, so the high byte sits at the odd offset: the word 0xABCD, stored as
    // CD AB, gives the level 0xAB.
    for (int32_t x = 0; x < width; ++x) levels[x] = words[2 * x + 1];
}

// Surfaces have no 16-bit gray, so it shares the 8-bit format with palette and gray. pk24RGB and
// every other kind, pkNone included, fall to 24 bits.
TSurfaceFormat FormatForKind(TPixelKind kind) {
    switch (kind) {
    case pk1Bit: return sf1Bit;
    case pk8Palette:
    case pk8Gray:
    case pk16Gray: return sf8Bit;
    default: return sf24Bit;
    }
}

// Copies `count` bits, most significant bit first, from any bit position to any bit position,
// leaving the target bits outside the run unchanged. Reads no byte beyond the run.
void CopyBits(const uint8_t* src, int64_t srcBit, uint8_t* dst, int64_t dstBit, int64_t count) {
    // An empty or negative run writes nothing.
    if (count <= 0) return;
    // When both ends are byte-aligned, whole bytes go through memmove. Only a trailing partial
    // byte needs masking.
    if ((srcBit & 7) == 0 && (dstBit & 7) == 0) {
        const auto whole = static_cast<size_t>(count >> 3);
        std::memmove(dst + (dstBit >> 3), src + (srcBit >> 3), whole);
        const int rest = static_cast<int>(count & 7);
        if (rest > 0) {
            // Mask of the top `rest` bits: rest 3 gives 0xFF00 >> 3 = 0x1FE0, which truncates to
            // 0xE0.
            const auto mask = static_cast<uint8_t>(0xFF00u >> rest);
            uint8_t& d = dst[(dstBit >> 3) + static_cast<int64_t>(whole)];
            d = static_cast<uint8_t>((d & ~mask) | (src[(srcBit >> 3) + static_cast<int64_t>(whole)] & mask));
        }
        return;
    }
    // Unaligned path: each pass fills at most up to the end of the current destination byte, so
    // `take` is 1 to 8 bits.
    while (count > 0) {
        const int dOff = static_cast<int>(dstBit & 7);
        const int take = static_cast<int>(std::min<int64_t>(8 - dOff, count));
        const int64_t si = srcBit >> 3;
        const int sOff = static_cast<int>(srcBit & 7);
        // The source byte goes in bits 15..8 of the window. The next byte is added only when the
        // run crosses into it, which keeps reads inside the run.
        uint32_t window = static_cast<uint32_t>(src[si]) << 8;
        if (sOff + take > 8) window |= src[si + 1];
        // Takes window bits sOff..sOff+take-1 counted from the top. For sOff 6 and take 4 that is
        // a shift right by 16-6-4 = 6 and a mask of 0xF.
        const uint32_t bits = (window >> (16 - sOff - take)) & ((1u << take) - 1);
        // Places the bits at offset dOff of the destination byte: dOff 2 with take 4 gives shift 2
        // and mask 0x3C.
        const int shift = 8 - dOff - take;
        const auto mask = static_cast<uint8_t>(((1u << take) - 1) << shift);
        uint8_t& d = dst[dstBit >> 3];
        d = static_cast<uint8_t>((d & ~mask) | (bits << shift));
        dstBit += take;
        srcBit += take;
        count -= take;
    }
}

// Sets or clears the bits of pixels x1..x2 (inclusive) of a 1-bit row.
void SetBitRange(uint8_t* row, int32_t x1, int32_t x2, bool on) {
    // Single bits are set up to a byte boundary, then whole bytes by memset, then single bits
    // again. For x1 3 and x2 20: bits 3..7, then byte 1 (pixels 8..15), then bits 16..20.
    for (int32_t x = x1; x <= x2;) {
        if ((x & 7) == 0 && x + 7 <= x2) {
            const int32_t bytes = (x2 + 1 - x) / 8;
            std::memset(row + (x >> 3), on ? 0xFF : 0x00, static_cast<size_t>(bytes));
            x += bytes * 8;
            continue;
        }
        // Same most-significant-first order as BitAt.
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        if (on) row[x >> 3] |= mask; else row[x >> 3] &= static_cast<uint8_t>(~mask);
        ++x;
    }
}

// Half of the available memory, in bytes. For "MemAvailable: 8000000 kB" that is 8000000 × 1024 /
// 2 = 4,096,000,000.
int64_t MeasureTempFileThreshold() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only for the prefix.
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        // 13 is the length of "MemAvailable:". strtoll skips the following blanks and stops at "
        // kB".
        const int64_t kib = std::strtoll(line.c_str() + 13, nullptr, 10);
        // A zero or unparsable figure stops the search and takes the fallback. So does a missing
        // file, which gives no lines at all.
        if (kib > 0) return kib * 1024 / 2;
        break;
    }
    return kFallbackThreshold;
}

}  // namespace

// The static local is initialised once, and C++ makes that initialisation thread-safe.
int64_t TImageBuffer::DefaultTempFileThreshold() {
    // Measured once: every decode, scratch copy and alpha plane makes buffers, and the figure
    // only steers where large images go, so it need not follow the machine's load.
    static const int64_t threshold = MeasureTempFileThreshold();
    return threshold;
}

// Every constructor creates a TMappedTempFile object, so tempFile_ is never null. MoveTo relies on
// this when it swaps the objects.
TImageBuffer::TImageBuffer()
    : tempFile_(std::make_unique<TMappedTempFile>()),
      tempFileThreshold_(DefaultTempFileThreshold()) {}

// Used for scratch and holding buffers: they take their parent's threshold. A surface request
// becomes a temp file, so they never make a surface; Allocate still turns a temp file into memory
// below the threshold.
TImageBuffer::TImageBuffer(TNoMeasure, int64_t threshold, TPixelStorage storage)
    : tempFile_(std::make_unique<TMappedTempFile>()),
      storage_(storage == psSurface ? psTempFile : storage),
      tempFileThreshold_(threshold) {}

// Alpha planes never live in a surface. They start at 255 in every pixel, which Fill records as
// full.
TImageBuffer::TImageBuffer(TAsAlphaPlane, int32_t width, int32_t height, TPixelStorage storage)
    : tempFile_(std::make_unique<TMappedTempFile>()),
      storage_(storage == psSurface ? psMemory : storage),
      tempFileThreshold_(DefaultTempFileThreshold()) {
    isAlphaPlane_ = true;
    Allocate(width, height, pk8Gray);
    Fill(255);
}

TImageBuffer::~TImageBuffer() { DetachSurface(); }

// ---------------------------------------------------------------------------------------------
// Storage

void TImageBuffer::SetKindFields(TPixelKind kind) {
    // Rows are padded to a multiple of 4 bytes. Width 10 at 24 bits gives (240+31)/32×4 = 32
    // bytes; at 1 bit it gives (10+31)/32×4 = 4.
    kind_ = kind;
    bitCount_ = KindBitCount(kind);
    const int64_t rowLen = (static_cast<int64_t>(width_) * bitCount_ + 31) / 32 * 4;
    // Row lengths above INT32_MAX are refused as an allocation failure rather than being
    // truncated.
    if (rowLen > INT32_MAX) throw std::bad_alloc();
    rowLen_ = static_cast<int32_t>(rowLen);
}

// Only the pixel fields are cleared. storage_, the threshold, the alpha plane and any surface stay
// as they are.
void TImageBuffer::ClearPixels() {
    memory_.reset();
    tempFile_->Close();
    ownPalette_.reset();
    palette_ = nullptr;
    paletteUsed_ = 0;
    width_ = 0;
    height_ = 0;
    bitCount_ = 0;
    rowLen_ = 0;
    kind_ = pkNone;
    rowBase_ = nullptr;
    rowStep_ = 0;
    isFull_ = false;
}

// Both sides are linked. DetachSurface undoes the link before an owned surface is destroyed.
void TImageBuffer::AttachSurface(TSurface* surface) {
    surface_ = surface;
    surface_->Attach(this);
}

// Detach comes before ownSurface_.reset, so a surface this buffer owns is unlinked before it is
// deleted.
void TImageBuffer::DetachSurface() {
    if (surface_ != nullptr) surface_->Detach(this);
    surface_ = nullptr;
    ownSurface_.reset();
    surfaceBorrowed_ = false;
}

// A borrowed surface stays attached, so the buffer keeps addressing it; everything else is
// released.
void TImageBuffer::FreeImage() {
    alpha_.reset();
    ClearPixels();
    if (!surfaceBorrowed_) DetachSurface();
}

void TImageBuffer::Allocate(int32_t width, int32_t height, TPixelKind kind) {
    if (!surfaceBorrowed_) {
        FreeImage();
    } else {
        ClearPixels();  // a borrowed surface is re-formatted below; the alpha plane stays
    }
    // Kinds past pk24RGB are treated as no kind, so nothing is allocated for them.
    if (kind > pk24RGB) kind = pkNone;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    kind_ = kind;
    // With no area or no kind the size is recorded but nothing is allocated, and rowBase_ stays
    // null from ClearPixels.
    if (width <= 0 || height <= 0 || kind == pkNone) return;

    SetKindFields(kind);
    const int64_t size = static_cast<int64_t>(rowLen_) * height_;
    // A temp file is kept only at or above the threshold. Memory moves to a file above the
    // threshold or beyond 4 GiB−1. With 32 MiB, 4000×3000 at 24 bits has 12000-byte rows,
    // 36,000,000 bytes in all, and goes to a file.
    if (storage_ == psTempFile && size < tempFileThreshold_) {
        storage_ = psMemory;
    } else if (storage_ == psMemory && (size > tempFileThreshold_ || size > int64_t{UINT32_MAX})) {
        storage_ = psTempFile;
    }

    if (storage_ == psTempFile) {
        // File rows run top-down with a positive step. If the file cannot be created, the buffer
        // falls back to memory.
        if (tempFile_->Create(static_cast<uint64_t>(size))) {
            rowBase_ = tempFile_->Data();
            rowStep_ = rowLen_;
        } else {
            storage_ = psMemory;
        }
    }
    // Memory rows are stored bottom-up: rowBase_ points at the last row in memory, and the step is
    // negative.
    if (storage_ == psMemory) {
        memory_ = TPixelMemory(static_cast<size_t>(size));
        rowBase_ = memory_.data() + static_cast<std::ptrdiff_t>(height_ - 1) * rowLen_;
        rowStep_ = -static_cast<std::ptrdiff_t>(rowLen_);
    }
    // On a surface, SetupSurfaceFor replaces every field set above. Only palette images outside a
    // surface get a 256-entry palette of their own.
    if (storage_ == psSurface) {
        SetupSurfaceFor(width_, height_, kind);
    } else if (kind_ == pk8Palette) {
        ownPalette_ = std::make_unique<std::array<TRGB, 256>>();
        palette_ = ownPalette_->data();
        paletteUsed_ = 256;
    }
    isFull_ = false;
}

// Formats the buffer's own or attached surface for the request and points the row fields at it.
// Any memory or file storage is dropped.
void TImageBuffer::SetupSurfaceFor(int32_t width, int32_t height, TPixelKind kind) {
    if (surface_ == nullptr) {
        ownSurface_ = std::make_unique<TSurface>();
        AttachSurface(ownSurface_.get());
    }
    if (kind == pk16Gray) kind = pk8Gray;  // surfaces hold no 16-bit gray
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (kind == pkNone) width = height = 0;

    // Marks the buffer busy for the whole scope, so SurfaceChanged ignores the surface's changes
    // here. The destructor clears the flag even when a surface call throws.
    struct TBusy {
        bool& flag;
        explicit TBusy(bool& f) : flag(f) { flag = true; }
        ~TBusy() { flag = false; }
    } busy(surfaceBusy_);
    // The format and palette are set while the surface is 1×1, and only then is it sized to the
    // request.
    surface_->SetSize(1, 1);
    surface_->SetFormat(FormatForKind(kind));
    if (kind == pk1Bit) {
        surface_->Palette()[0] = TRGB{0, 0, 0};
        surface_->Palette()[1] = TRGB{255, 255, 255};
    } else if (kind == pk8Gray) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            surface_->Palette()[i] = TRGB{v, v, v};
        }
    }
    surface_->SetSize(width, height);

    // The pixels now live in the surface, so memory, file and own palette are let go.
    memory_.reset();
    tempFile_->Close();
    ownPalette_.reset();
    width_ = width;
    height_ = height;
    // A zero-sized surface leaves the buffer with no kind.
    SetKindFields(width > 0 && height > 0 ? kind : pkNone);
    if (kind_ == pkNone) {
        rowBase_ = nullptr;
        rowStep_ = 0;
    } else {
        rowBase_ = surface_->Row(0);
        rowStep_ = surface_->Stride();
    }
    // A palette image uses the surface's palette directly, so changes through SetPaletteEntry
    // reach the surface.
    palette_ = kind_ == pk8Palette ? surface_->Palette() : nullptr;
    paletteUsed_ = kind_ == pk8Palette ? 256 : 0;
}

// Derives kind, size and row addressing from the attached surface. With no surface the buffer is
// cleared.
void TImageBuffer::TakeFieldsFromSurface() {
    memory_.reset();
    tempFile_->Close();
    ownPalette_.reset();
    TSurface* s = surface_;
    if (s == nullptr) {
        ClearPixels();
        return;
    }
    TPixelKind kind = pk24RGB;
    switch (s->Format()) {
    case sf1Bit: kind = pk1Bit; break;
    // An 8-bit surface reads as gray only if the buffer was gray already. CopyFromSurface clears
    // kind_ first to get a palette image.
    case sf8Bit: kind = kind_ == pk8Gray ? pk8Gray : pk8Palette; break;
    case sf24Bit: kind = pk24RGB; break;
    // Other formats are converted in place to 24 bits. The busy flag is saved and restored, so an
    // outer busy scope is not ended early.
    default: {
        // Formats a buffer cannot address are turned into 24 bits.
        const bool was = surfaceBusy_;
        surfaceBusy_ = true;
        s->SetFormat(sf24Bit);
        surfaceBusy_ = was;
        kind = pk24RGB;
        break;
    }
    }
    width_ = s->Width();
    height_ = s->Height();
    // An empty surface gives an empty buffer with no kind, whatever its reported size.
    if (s->Empty()) {
        width_ = height_ = 0;
        kind = pkNone;
    }
    SetKindFields(kind);
    if (kind_ == pkNone) {
        rowBase_ = nullptr;
        rowStep_ = 0;
    } else {
        rowBase_ = s->Row(0);
        rowStep_ = s->Stride();
    }
    palette_ = kind_ == pk8Palette ? s->Palette() : nullptr;
    paletteUsed_ = kind_ == pk8Palette ? 256 : 0;
}

// Changes the buffer makes itself are marked busy and skipped here, because the caller re-reads
// the fields afterwards.
void TImageBuffer::SurfaceChanged() {
    if (surfaceBusy_) return;
    TakeFieldsFromSurface();
    isFull_ = false;
}

// ownSurface_ is released, not reset, so a surface already being destroyed is not deleted again.
void TImageBuffer::SurfaceDestroyed() {
    surface_ = nullptr;
    ownSurface_.release();  // never set for a surface destroyed by somebody else
    surfaceBorrowed_ = false;
    ClearPixels();
}

// ---------------------------------------------------------------------------------------------
// Moving and copying whole images

void TImageBuffer::MoveTo(TImageBuffer& target) {
    // Moves the image, alpha plane and surface link into the target. This buffer ends empty but
    // keeps its storage_, threshold and alpha-plane role.
    if (&target == this) return;
    target.FreeImage();
    target.DetachSurface();

    // A swap, not a move, so both keep a temp file object. The target's own file was closed by
    // FreeImage just before.
    std::swap(target.tempFile_, tempFile_);
    target.width_ = width_;
    target.height_ = height_;
    target.bitCount_ = bitCount_;
    target.rowLen_ = rowLen_;
    target.kind_ = kind_;
    target.rowBase_ = rowBase_;
    target.rowStep_ = rowStep_;
    target.ownPalette_ = std::move(ownPalette_);
    target.palette_ = palette_;
    target.paletteUsed_ = paletteUsed_;
    // An alpha plane stays an alpha plane and never gets a plane of its own.
    if (!target.isAlphaPlane_) target.alpha_ = std::move(alpha_);
    // When the target is an alpha plane, this buffer's plane is dropped here.
    alpha_.reset();
    target.memory_ = std::move(memory_);
    // The surface is relinked to the target, and an owned surface changes owner with it.
    if (surface_ != nullptr) {
        TSurface* s = surface_;
        s->Detach(this);
        target.ownSurface_ = std::move(ownSurface_);
        target.surface_ = s;
        s->Attach(&target);
        surface_ = nullptr;
    }
    target.storage_ = storage_;
    target.isFull_ = isFull_;
    target.surfaceBorrowed_ = surfaceBorrowed_;
    target.tempFileThreshold_ = tempFileThreshold_;
    target.bwConversion_ = bwConversion_;

    surfaceBorrowed_ = false;
    palette_ = nullptr;
    ClearPixels();
}

// Copies the common rows and the shorter row length, with no check of kinds. Rows run through
// ScanLine, so top-down files and bottom-up memory mix.
void TImageBuffer::CopyPixelsFrom(const TImageBuffer& source) {
    const int32_t rows = std::min(height_, source.height_);
    const auto bytes = static_cast<size_t>(std::min(rowLen_, source.rowLen_));
    // With both buffers in files of the same geometry, both files hold the same bytes in the same
    // order. So the whole file, padding included, is copied in 1-MiB chunks.
    if (storage_ == psTempFile && source.storage_ == psTempFile && rowLen_ == source.rowLen_ &&
        height_ == source.height_) {
        // Both files hold the rows top-down with the same length: copy in 1-MiB chunks.
        const uint64_t total = tempFile_->Size();
        for (uint64_t done = 0; done < total; done += kBounceSize) {
            const auto n = static_cast<size_t>(std::min<uint64_t>(kBounceSize, total - done));
            std::memcpy(tempFile_->Data() + done, source.tempFile_->Data() + done, n);
        }
        return;
    }
    for (int32_t y = 0; y < rows; ++y) std::memcpy(ScanLine(y), source.ScanLine(y), bytes);
}

// Copies the pixels and palette of a source of the same kind. The one kind change storage makes
// on its own is the surface's 8-bit gray in place of 16-bit gray: that takes the high bytes.
void TImageBuffer::CopyRowsFrom(const TImageBuffer& source) {
    if (source.kind_ == pk16Gray && kind_ == pk8Gray) {
        const int32_t w = std::min(width_, source.width_);
        const int32_t h = std::min(height_, source.height_);
        for (int32_t y = 0; y < h; ++y) HighBytes(source.ScanLine(y), w, ScanLine(y));
        return;
    }
    CopyPixelsFrom(source);
    // Palette entries are copied up to the source's count, at most 256.
    if (palette_ != nullptr && source.palette_ != nullptr) {
        std::memcpy(palette_, source.palette_,
                    sizeof(TRGB) * static_cast<size_t>(std::min(source.paletteUsed_, 256)));
    }
}

// Copies from another TImageBuffer, or from any other TImageBufferBase through its interface.
void TImageBuffer::Assign(const TImageBufferBase& base) {
    const auto* source = dynamic_cast<const TImageBuffer*>(&base);
    if (source == this) return;
    if (source == nullptr) {
        // Another buffer class: copy size, kind and rows through its interface.
        auto& other = const_cast<TImageBufferBase&>(base);
        FreeImage();
        // Only size, kind and raw rows come across from another class, up to the shorter row
        // length. Palette and alpha are not copied here.
        Allocate(other.Width(), other.Height(), other.PixelKind());
        for (int32_t y = 0; y < height_; ++y) {
            std::memcpy(ScanLine(y), other.ScanLine(y),
                        static_cast<size_t>(std::min(rowLen_, other.RowLen())));
        }
        return;
    }
    CopyImageFrom(*source);
    isFull_ = source->isFull_;
    // The alpha plane is copied only into an image that is not itself a plane. AlphaChannel
    // creates the target's plane when it has none.
    if (!isAlphaPlane_ && source->alpha_) AlphaChannel().Assign(*source->alpha_);
    bwConversion_ = source->bwConversion_;
}

void TImageBuffer::Assign(const TSurface& source) { CopyFromSurface(source); }

// Copying onto itself only clears the full flag.
void TImageBuffer::CopyImageFrom(const TImageBuffer& source) {
    if (&source == this) {
        isFull_ = false;
        return;
    }
    // Surface storage is re-formatted in place, so the attached surface and any alpha plane stay.
    if (storage_ == psSurface) {
        SetupSurfaceFor(source.width_, source.height_, source.kind_);
    } else {
        FreeImage();
        Allocate(source.width_, source.height_, source.kind_);
    }
    // On a surface a 16-bit gray source lands in 8-bit gray: CopyRowsFrom takes the high bytes
    // instead of copying raw words into the narrower rows.
    if (!Empty() && !source.Empty()) CopyRowsFrom(source);
    isFull_ = false;
}

// ---------------------------------------------------------------------------------------------
// Size changes

void TImageBuffer::SetWidth(int32_t width) {
    // The alpha plane is resized first, so it matches when it is copied back below.
    if (width == width_) return;
    if (alpha_) alpha_->SetWidth(width);
    if (storage_ == psSurface) {
        // The surface changes its own width. The fields are then re-read, and the busy flag keeps
        // SurfaceChanged from doing it a second time.
        if (surface_ != nullptr && kind_ != pkNone) {
            surfaceBusy_ = true;
            surface_->SetWidth(std::max(width, 0));
            surfaceBusy_ = false;
            TakeFieldsFromSurface();
            isFull_ = false;
        } else {
            width_ = std::max(width, 0);
        }
        return;
    }
    // With nothing allocated, only the recorded width changes.
    if (kind_ == pkNone || height_ <= 0 || rowBase_ == nullptr) {
        width_ = std::max(width, 0);
        return;
    }
    // The pixels and alpha plane move into `old`. This buffer is then reallocated and copied back
    // from it.
    TImageBuffer old(TNoMeasure{}, tempFileThreshold_, storage_);
    MoveTo(old);
    storage_ = old.storage_;
    Allocate(width, old.height_, old.kind_);
    if (!Empty()) {
        // Each row copies up to the shorter length. Columns added by widening keep whatever
        // Allocate left in them.
        const auto bytes = static_cast<size_t>(std::min(rowLen_, old.rowLen_));
        for (int32_t y = 0; y < height_; ++y) std::memcpy(ScanLine(y), old.ScanLine(y), bytes);
        if (palette_ != nullptr && old.palette_ != nullptr) {
            std::memcpy(palette_, old.palette_, sizeof(TRGB) * 256);
        }
    }
    if (old.alpha_) AlphaChannel().Assign(*old.alpha_);
    isFull_ = false;
}

// Same as SetWidth for rows: the common rows are copied, and added rows are not filled here.
void TImageBuffer::SetHeight(int32_t height) {
    if (height == height_) return;
    if (alpha_) alpha_->SetHeight(height);
    if (storage_ == psSurface) {
        if (surface_ != nullptr && kind_ != pkNone) {
            surfaceBusy_ = true;
            surface_->SetHeight(std::max(height, 0));
            surfaceBusy_ = false;
            TakeFieldsFromSurface();
            isFull_ = false;
        } else {
            height_ = std::max(height, 0);
        }
        return;
    }
    if (kind_ == pkNone || width_ <= 0 || rowBase_ == nullptr) {
        height_ = std::max(height, 0);
        return;
    }
    TImageBuffer old(TNoMeasure{}, tempFileThreshold_, storage_);
    MoveTo(old);
    storage_ = old.storage_;
    Allocate(old.width_, height, old.kind_);
    if (!Empty()) {
        const int32_t rows = std::min(height_, old.height_);
        for (int32_t y = 0; y < rows; ++y) {
            std::memcpy(ScanLine(y), old.ScanLine(y), static_cast<size_t>(rowLen_));
        }
        if (palette_ != nullptr && old.palette_ != nullptr) {
            std::memcpy(palette_, old.palette_, sizeof(TRGB) * 256);
        }
    }
    if (old.alpha_) AlphaChannel().Assign(*old.alpha_);
    isFull_ = false;
}

// The rectangle goes through a scratch buffer, so source and destination may overlap. The source
// area is filled before the paste, so any uncovered part shows `fill`. The scratch asks for a temp
// file, but Allocate keeps small ones in memory.
void TImageBuffer::MoveRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx,
                            int32_t dy, uint32_t fill) {
    if (width <= 0 || height <= 0) return;
    TImageBuffer scratch(TNoMeasure{}, tempFileThreshold_, psTempFile);
    scratch.Allocate(width, height, kind_);
    CopyRect(scratch, x, y, width, height, 0, 0);
    FillRect(x, y, x + width - 1, y + height - 1, fill);
    scratch.CopyRect(*this, 0, 0, width, height, dx, dy);
}

// Alignment 1 centres and 2 aligns right or bottom; other values keep the left or top. When
// shrinking, the kept part moves to the origin before the crop. With an old width of 10, a width
// of 6 and centring, columns 2..7 move to 0..5.
void TImageBuffer::ResizeOne(int32_t width, int32_t height, uint32_t fill, int32_t hAlign,
                             int32_t vAlign) {
    const int32_t oldW = width_;
    const int32_t oldH = height_;
    if (width < oldW) {
        if (hAlign == 1) MoveRect((oldW - width) / 2, 0, width, oldH, 0, 0, fill);
        else if (hAlign == 2) MoveRect(oldW - width, 0, width, oldH, 0, 0, fill);
    }
    if (height < oldH) {
        // width_ is still the old width here, since SetWidth comes after.
        if (vAlign == 1) MoveRect(0, (oldH - height) / 2, width_, height, 0, 0, fill);
        else if (vAlign == 2) MoveRect(0, oldH - height, width_, height, 0, 0, fill);
    }
    SetWidth(width);
    SetHeight(height);
    // When growing, new columns are filled, then the old block moves. With an old width of 6, a
    // width of 10 and centring, the block lands at columns 2..7, and MoveRect fills columns 0..1.
    if (oldW < width) {
        FillRect(oldW, 0, width - 1, height_ - 1, fill);
        if (hAlign == 1) MoveRect(0, 0, oldW, oldH, (width - oldW) / 2, 0, fill);
        else if (hAlign == 2) MoveRect(0, 0, oldW, oldH, width - oldW, 0, fill);
    }
    // width_ is already the new width here, so the fill and move cover the full new rows.
    if (oldH < height) {
        FillRect(0, oldH, width_ - 1, height - 1, fill);
        if (vAlign == 1) MoveRect(0, 0, width_, oldH, 0, (height - oldH) / 2, fill);
        else if (vAlign == 2) MoveRect(0, 0, width_, oldH, 0, height - oldH, fill);
    }
}

// The alpha plane is resized the same way, but its new area takes alphaFill.
void TImageBuffer::Resize(int32_t width, int32_t height, uint32_t fill, int32_t hAlign,
                          int32_t vAlign, uint32_t alphaFill) {
    if (alpha_) alpha_->ResizeOne(width, height, alphaFill, hAlign, vAlign);
    ResizeOne(width, height, fill, hAlign, vAlign);
    isFull_ = false;
}

// ---------------------------------------------------------------------------------------------
// Kind changes and storage moves

std::unique_ptr<TImageBuffer> TImageBuffer::Reformat(TPixelKind kind) {
    // Returns a buffer holding the old image, while this buffer gets `kind` at the same size with
    // unconverted pixels. Callers convert from the returned buffer into this one.
    std::unique_ptr<TImageBuffer> old(new TImageBuffer(TNoMeasure{}, tempFileThreshold_, storage_));
    if (storage_ == psSurface) {
        // Re-formatted in place, so that an image kept in a surface (the image component's)
        // stays visible there; the alpha plane stays too.
        old->CopyImageFrom(*this);
        SetupSurfaceFor(width_, height_, kind);
        isFull_ = false;
        return old;
    }
    MoveTo(*old);
    storage_ = old->storage_;
    Allocate(old->width_, old->height_, kind);
    return old;
}

void TImageBuffer::SetStorage(TPixelStorage storage) {
    // Values past psSurface are ignored.
    if (storage == storage_ || storage > psSurface) return;
    TImageBuffer old(TNoMeasure{}, tempFileThreshold_, storage_);
    MoveTo(old);
    storage_ = storage;
    if (old.Empty()) return;
    // Allocate may still switch between file and memory by the threshold. CopyRowsFrom narrows
    // 16-bit gray when the target is a surface.
    Allocate(old.width_, old.height_, old.kind_);
    CopyRowsFrom(old);
    isFull_ = old.isFull_;
}

// ---------------------------------------------------------------------------------------------
// Rectangles and pixels

void TImageBuffer::CopyRect(TImageBuffer& target, int32_t srcX, int32_t srcY, int32_t width,
                            int32_t height, int32_t dstX, int32_t dstY) const {
    // Works only between buffers of the same kind. A negative destination origin trims the same
    // amount from the source start: dstX −3, srcX 5 and width 10 become dx 0, srcX 8 and width 7.
    if (kind_ != target.kind_ || Empty() || target.Empty()) return;
    int32_t dx = std::min(std::max(dstX, 0), target.width_ - 1);
    int32_t dy = std::min(std::max(dstY, 0), target.height_ - 1);
    if (dstX < 0) {
        srcX -= dstX;
        width += dstX;
    }
    if (dstY < 0) {
        srcY -= dstY;
        height += dstY;
    }
    // Width and height are then cut to what both the source and the target hold from the clamped
    // origins.
    const int32_t sx = std::min(std::max(srcX, 0), width_ - 1);
    const int32_t sy = std::min(std::max(srcY, 0), height_ - 1);
    width = std::min({width, width_ - sx, target.width_ - dx});
    height = std::min({height, height_ - sy, target.height_ - dy});
    if (width <= 0 || height <= 0) return;

    // Within one buffer, copy rows in the order that never overwrites unread rows; 1-bit runs
    // that may overlap inside a row go through a copy of the source row.
    const bool same = &target == this;
    // Rows are copied bottom-first when the destination lies below the source in the same buffer.
    const bool upwards = same && dy > sy;
    // The row copy is needed only for 1-bit copies within one buffer, because CopyBits works bit
    // by bit.
    std::vector<uint8_t> rowCopy(same && kind_ == pk1Bit ? static_cast<size_t>(rowLen_) : 0);
    for (int32_t i = 0; i < height; ++i) {
        const int32_t r = upwards ? height - 1 - i : i;
        const uint8_t* s = ScanLine(sy + r);
        uint8_t* d = target.ScanLine(dy + r);
        if (kind_ == pk1Bit) {
            if (same) {
                std::memcpy(rowCopy.data(), s, rowCopy.size());
                s = rowCopy.data();
            }
            CopyBits(s, sx, d, dx, width);
        } else {
            // Byte kinds move whole pixels; memmove handles overlap within one row.
            const int32_t bpp = bitCount_ / 8;
            std::memmove(d + static_cast<std::ptrdiff_t>(dx) * bpp, s + static_cast<std::ptrdiff_t>(sx) * bpp,
                         static_cast<size_t>(width) * static_cast<size_t>(bpp));
        }
    }
}

// The full flag is set only for the kind's maximum value: white for 24 bits, and any nonzero value
// for 1 bit.
bool TImageBuffer::Fill(uint32_t value) {
    bool full = false;
    switch (kind_) {
    case pk1Bit: full = value != 0; break;
    case pk8Palette:
    case pk8Gray: full = value == 255; break;
    case pk16Gray: full = value == 65535; break;
    case pk24RGB: full = value == clWhite; break;
    default: break;
    }
    if (!Empty()) {
        uint8_t* first = ScanLine(0);
        switch (kind_) {
        case pk1Bit: std::memset(first, value > 0 ? 0xFF : 0x00, static_cast<size_t>(rowLen_)); break;
        case pk8Palette:
        case pk8Gray: std::memset(first, static_cast<int>(value & 0xFF), static_cast<size_t>(rowLen_)); break;
        case pk16Gray:
            // Only the low 16 bits of value are stored.
            for (int32_t x = 0; x < width_; ++x) Write16(first + 2 * x, value);
            break;
        case pk24RGB: {
            // Each pixel is stored as blue, green, red.
            const TRGB c = ToRGB(value);
            for (int32_t x = 0; x < width_; ++x) {
                first[3 * x] = c.b;
                first[3 * x + 1] = c.g;
                first[3 * x + 2] = c.r;
            }
            break;
        }
        default: break;
        }
        // Row 0 is built once and copied to the others, padding included.
        for (int32_t y = 1; y < height_; ++y) {
            std::memcpy(ScanLine(y), ScanLine(0), static_cast<size_t>(rowLen_));
        }
    }
    isFull_ = full;
    return full;
}

// The corners are inclusive and are clipped to the image. The full flag is left unchanged.
void TImageBuffer::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t value) {
    if (Empty()) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_ - 1);
    y2 = std::min(y2, height_ - 1);
    if (x1 > x2 || y1 > y2) return;
    const TRGB c = ToRGB(value);
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = ScanLine(y);
        switch (kind_) {
        case pk1Bit: SetBitRange(row, x1, x2, value != 0); break;
        case pk8Palette:
        case pk8Gray: std::memset(row + x1, static_cast<int>(value & 0xFF), static_cast<size_t>(x2 - x1 + 1)); break;
        case pk16Gray:
            for (int32_t x = x1; x <= x2; ++x) Write16(row + 2 * x, value);
            break;
        case pk24RGB:
            for (int32_t x = x1; x <= x2; ++x) {
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
            break;
        default: break;
        }
    }
}

// x and y are not checked: callers keep them inside the image. An empty image gives a default
// TRGB.
TRGB TImageBuffer::PixelRGB(int32_t x, int32_t y) const {
    if (Empty()) return TRGB{};
    const uint8_t* row = ScanLine(y);
    switch (kind_) {
    case pk1Bit: return BitAt(row, x) ? TRGB{255, 255, 255} : TRGB{0, 0, 0};
    case pk8Palette: return palette_[row[x]];
    case pk8Gray: return TRGB{row[x], row[x], row[x]};
    // The high byte of the little-endian word is the 8-bit level.
    case pk16Gray: return TRGB{row[2 * x + 1], row[2 * x + 1], row[2 * x + 1]};
    case pk24RGB: return TRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    default: return TRGB{};
    }
}

// Out-of-range indices, or no palette at all, give a default TRGB.
TRGB TImageBuffer::PaletteEntry(int32_t index) const {
    if (palette_ == nullptr || index < 0 || index >= paletteUsed_) return TRGB{};
    return palette_[index];
}

// Out-of-range indices, or no palette at all, change nothing.
void TImageBuffer::SetPaletteEntry(int32_t index, TRGB color) {
    if (palette_ == nullptr || index < 0 || index >= paletteUsed_) return;
    palette_[index] = color;
}

// ---------------------------------------------------------------------------------------------
// Alpha plane

void TImageBuffer::MakeAlphaPlane(int32_t width, int32_t height, bool opaque) {
    // A plane never lives in a surface: surface storage becomes memory. It shares the parent's
    // threshold.
    alpha_.reset(new TImageBuffer(TNoMeasure{}, tempFileThreshold_,
                                  storage_ == psSurface ? psMemory : storage_));
    alpha_->isAlphaPlane_ = true;
    alpha_->Allocate(width, height, pk8Gray);
    if (opaque) alpha_->Fill(255);
}

// Always replaces the plane with a new one that is not filled. On a plane it returns the plane
// itself.
TImageBuffer& TImageBuffer::NewAlphaChannel() {
    if (isAlphaPlane_) return *this;
    MakeAlphaPlane(width_, height_, false);
    return *alpha_;
}

// Creates a plane only when there is none yet.
TImageBuffer& TImageBuffer::AlphaChannel() {
    if (isAlphaPlane_) return *this;
    if (!alpha_) MakeAlphaPlane(width_, height_);
    return *alpha_;
}

void TImageBuffer::RemoveAlphaChannel() {
    if (!isAlphaPlane_) alpha_.reset();
}

// ---------------------------------------------------------------------------------------------
// Surfaces

TCanvas& TImageBuffer::Canvas() {
    // Moves the pixels into surface storage first, so drawing on the canvas reaches this image.
    if (storage_ != psSurface) SetStorage(psSurface);
    if (surface_ == nullptr) {
        ownSurface_ = std::make_unique<TSurface>();
        AttachSurface(ownSurface_.get());
    }
    return surface_->Canvas();
}

// Wrapping the buffer's own surface only switches the storage mode. A foreign surface is borrowed:
// it is linked, and the buffer's fields are read from it.
void TImageBuffer::WrapSurface(TSurface& surface, bool freeFirst) {
    if (freeFirst) FreeImage();
    if (&surface == ownSurface_.get()) {
        storage_ = psSurface;
        return;
    }
    DetachSurface();
    ClearPixels();
    AttachSurface(&surface);
    surfaceBorrowed_ = true;
    storage_ = psSurface;
    TakeFieldsFromSurface();
    isFull_ = false;
}

// Writing to the buffer's own surface does nothing. The format and palette are set at 1×1 before
// sizing, as in SetupSurfaceFor.
void TImageBuffer::CopyToSurface(TSurface& surface) const {
    if (&surface == surface_) return;
    surface.SetSize(1, 1);
    surface.SetFormat(FormatForKind(kind_));
    TRGB* pal = surface.Palette();
    switch (kind_) {
    case pk1Bit:
        pal[0] = TRGB{0, 0, 0};
        pal[1] = TRGB{255, 255, 255};
        break;
    case pk8Palette: std::memcpy(pal, palette_, sizeof(TRGB) * 256); break;
    case pk8Gray:
    case pk16Gray:
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            pal[i] = TRGB{v, v, v};
        }
        break;
    default: break;
    }
    // An empty buffer leaves a 0×0 surface in the matching format.
    if (Empty()) {
        surface.SetSize(0, 0);
        return;
    }
    surface.SetSize(width_, height_);
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* s = ScanLine(y);
        uint8_t* d = surface.Row(y);
        // 16-bit gray goes out as its high bytes, since the surface holds 8-bit gray.
        if (kind_ == pk16Gray) {
            HighBytes(s, width_, d);
        } else {
            std::memcpy(d, s, static_cast<size_t>(rowLen_));
        }
    }
}

// In surface storage the surface content is assigned into the own surface. kind_ is cleared so
// that an 8-bit surface reads as a palette image.
void TImageBuffer::CopyFromSurface(const TSurface& surface) {
    if (&surface == surface_) return;
    if (storage_ == psSurface) {
        if (surface_ == nullptr) {
            ownSurface_ = std::make_unique<TSurface>();
            AttachSurface(ownSurface_.get());
        }
        surfaceBusy_ = true;
        surface_->Assign(surface);
        surfaceBusy_ = false;
        kind_ = pkNone;  // an 8-bit surface gives a palette image
        TakeFieldsFromSurface();
        isFull_ = false;
        return;
    }
    const int32_t w = surface.Width();
    const int32_t h = surface.Height();
    TPixelKind kind = pk24RGB;
    switch (surface.Format()) {
    // Only a monochrome 1-bit surface stays 1-bit. Other 1-bit surfaces become palette images with
    // indices 0 and 1.
    case sf1Bit: kind = surface.IsMonochrome() ? pk1Bit : pk8Palette; break;
    case sf4Bit:
    case sf8Bit: kind = pk8Palette; break;
    default: kind = pk24RGB; break;
    }
    Allocate(w, h, surface.Empty() ? pkNone : kind);
    if (Empty()) return;
    if (kind == pk8Palette) {
        const int32_t n = surface.PaletteSize();
        // Palette entries are copied up to the surface's palette size; Allocate gave 256.
        for (int32_t i = 0; i < n; ++i) palette_[i] = surface.Palette()[i];
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = surface.Row(y);
        uint8_t* d = ScanLine(y);
        switch (surface.Format()) {
        case sf1Bit:
            if (kind == pk1Bit) {
                std::memcpy(d, s, static_cast<size_t>(rowLen_));
            } else {
                for (int32_t x = 0; x < w; ++x) d[x] = BitAt(s, x) ? 1 : 0;
            }
            break;
        case sf4Bit:
            // The high nibble comes first: pixel 0 is the top half of byte 0, and pixel 1 the
            // bottom half.
            for (int32_t x = 0; x < w; ++x) {
                d[x] = (x & 1) ? static_cast<uint8_t>(s[x >> 1] & 0x0F) : static_cast<uint8_t>(s[x >> 1] >> 4);
            }
            break;
        case sf8Bit:
        case sf24Bit: std::memcpy(d, s, static_cast<size_t>(rowLen_)); break;
        // 5-5-5 fields are scaled by shifting left 3, so 31 becomes 248. The word 0x7FFF gives
        // 248, 248, 248.
        case sf15Bit:
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = Read16(s + 2 * x);
                d[3 * x] = static_cast<uint8_t>((v & 31u) << 3);
                d[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 31u) << 3);
                d[3 * x + 2] = static_cast<uint8_t>(((v >> 10) & 31u) << 3);
            }
            break;
        // 5-6-5: the 6-bit middle field shifts by 2, so 63 becomes 252.
        case sf16Bit:
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = Read16(s + 2 * x);
                d[3 * x] = static_cast<uint8_t>((v & 31u) << 3);
                d[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 63u) << 2);
                d[3 * x + 2] = static_cast<uint8_t>(((v >> 11) & 31u) << 3);
            }
            break;
        // The fourth byte of each pixel is dropped.
        case sf32Bit:
            for (int32_t x = 0; x < w; ++x) {
                d[3 * x] = s[4 * x];
                d[3 * x + 1] = s[4 * x + 1];
                d[3 * x + 2] = s[4 * x + 2];
            }
            break;
        }
    }
    isFull_ = false;
}

}  // namespace luma
