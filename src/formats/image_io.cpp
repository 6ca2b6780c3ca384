/*
 * Maps file names to format identifiers by their lower-cased extension, and runs TImageIO's load
 * and save sequences around the reader and writer functions of the format table. Most loads and
 * saves start with BeginWork, which sets Aborting and clears Failure, so any early return still
 * reports a failure. RunReader and RunWriter clear Aborting just before the codec runs, and the
 * codec or the stream can set it again. Failure keeps the first reason recorded, so the general
 * reasons added after a codec returns never hide a more precise one. The metafile import keeps its
 * own sequence, which starts with Aborting False.
 */
#include "formats/image_io.h"

#include <optional>
#include <utility>

#include "formats/jpeg.h"
#include "formats/metafile.h"
#include "imaging/pixel_kind_convert.h"
#include "imaging/plane_mask.h"

namespace luma {

namespace {

// The code byte of the JPEG APP13 marker, which carries the Photoshop resource block that holds
// the IPTC data.
constexpr uint8_t kApp13 = 237;

// Pairs a lower-case extension, dot included, with a format identifier. The load and save tables
// differ because metafiles and HEIC appear only in the load table.
struct TExtensionRow {
    const char* Extension;
    int32_t FileType;
};

constexpr TExtensionRow kLoadExtensions[] = {
    {".jpg", ftJPEG}, {".jpeg", ftJPEG}, {".jpe", ftJPEG}, {".png", ftPNG},
    {".tif", ftTIFF}, {".tiff", ftTIFF}, {".fax", ftTIFF}, {".g3n", ftTIFF},
    {".g3f", ftTIFF}, {".pcx", ftPCX},   {".gif", ftGIF},  {".wmf", ftWMF},
    {".emf", ftEMF},  {".bmp", ftBMP},   {".dib", ftBMP},  {".rle", ftBMP},
    {".webp", ftWEBP}, {".avif", ftAVIF}, {".heic", ftHEIC}, {".heif", ftHEIC},
    {".jxl", ftJXL},
};

constexpr TExtensionRow kSaveExtensions[] = {
    {".jpg", ftJPEG}, {".jpeg", ftJPEG}, {".jpe", ftJPEG}, {".pcx", ftPCX},
    {".gif", ftGIF},  {".tif", ftTIFF},  {".tiff", ftTIFF}, {".fax", ftTIFF},
    {".g3f", ftTIFF}, {".g3n", ftTIFF},  {".png", ftPNG},  {".bmp", ftBMP},
    {".dib", ftBMP},  {".rle", ftBMP},   {".webp", ftWEBP}, {".avif", ftAVIF},
    {".jxl", ftJXL},
};

// Searches the table in order for the exact extension. "Photo.JPG" gives ".jpg" and so ftJPEG.
// ".heic" finds no row in the save table and gives ftNone. The comparison is exact, so every row
// must be written in lower case.
template <size_t N>
int32_t Lookup(const TExtensionRow (&table)[N], const std::string& fileName) {
    const std::string ext = FileExtension(fileName);
    for (const auto& row : table)
        if (ext == row.Extension) return row.FileType;
    return ftNone;
}

}  // namespace

// Works from the last '.' and the last '/'. In "a/b.c/file" the slash comes after the dot, so the
// result is "". "x.tar.gz" gives ".gz". Only the ASCII letters A to Z are lowered.
std::string FileExtension(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return {};
    const size_t slash = fileName.rfind('/');
    if (slash != std::string::npos && slash > dot) return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

int32_t LoadFileTypeOf(const std::string& fileName) { return Lookup(kLoadExtensions, fileName); }
int32_t SaveFileTypeOf(const std::string& fileName) { return Lookup(kSaveExtensions, fileName); }

// ownImage_ is declared before image_, so it is built first and image_ can take its pointer. host_
// stays null.
TImageIO::TImageIO() : ownImage_(std::make_unique<TImageBuffer>()), image_(ownImage_.get()) {}

TImageIO::TImageIO(TImageBuffer& image, TImageIOHost* host) : image_(&image), host_(host) {}

TImageIO::~TImageIO() = default;

TColor TImageIO::Background() const {
    return host_ != nullptr ? host_->HostBackground() : background_;
}

void TImageIO::SetBackground(TColor color) {
    if (host_ == nullptr) background_ = color;
}

// The report lambda captures this, so the returned record must not outlive the object. The lambda
// stays empty when no OnProgress handler is set. MaxMemory goes in through SetMaxMemory, not
// through the constructor.
TIOProgress TImageIO::MakeProgress() {
    std::function<void(int32_t)> report;
    if (OnProgress) report = [this](int32_t percent) { OnProgress(*this, percent); };
    TIOProgress progress(Aborting, std::move(report), MaxPixels, Background(), &Failure, StopToken);
    progress.SetMaxMemory(MaxMemory);
    return progress;
}

// Aborting starts True so that a return before any codec runs (unknown extension, missing format,
// empty image) still reports a failure.
void TImageIO::BeginWork() {
    Aborting = true;
    Failure.Clear();
}

// Aborting is always set. The reason is stored only if none has been recorded since the last
// Clear, because Set keeps the first one.
void TImageIO::Fail(TIOFailure reason, std::string_view detail) {
    Aborting = true;
    Failure.Set(reason, detail);
}

// Reports 100 percent and the finish event whether or not Aborting is set.
void TImageIO::FinishWork() {
    if (OnProgress) OnProgress(*this, 100);
    if (OnFinishWork) OnFinishWork(*this);
}

// --- loading ---------------------------------------------------------------------------------

void TImageIO::LoadFromFile(const std::string& fileName) {
    // Metafiles are routed off before BeginWork, so they follow the import's own sequence at the
    // picture's own size (-1, -1).
    const int32_t fileType = LoadFileTypeOf(fileName);
    if (fileType == ftWMF || fileType == ftEMF) return ImportMetafile(fileName, -1, -1);
    BeginWork();
    if (fileType == ftNone) {
        params_.FileType = ftNone;
        Fail(TIOFailure::UnknownExtension);
        return;
    }
    // Drops the metadata of the previous file (IPTC, markers, comments, TIFF names, frame data) so
    // that it cannot leak into the new load. The other parameters are kept.
    params_.ClearFileInfo();
    // Larger files give their memory back after the load.
    constexpr size_t kKeptFileBytes = size_t{16} << 20;
    // The destructor runs on every exit, including the rethrow below and exceptions from the
    // reader. It frees a buffer that grew past 16 MiB; smaller buffers keep their capacity for the
    // next load.
    struct TRelease {
        std::vector<uint8_t>& bytes;
        ~TRelease() {
            if (bytes.capacity() > kKeptFileBytes) std::vector<uint8_t>().swap(bytes);
        }
    } release{fileBytes_};
    try {
        ReadWholeFile(fileName, fileBytes_);
    } catch (const EFileStreamError& e) {
        Fail(TIOFailure::CannotOpen, e.what());  // Aborting stays set
        throw;
    }
    // FindFormat cannot return null here, because every identifier the load table yields has a row
    // in the format table.
    RunReader(*FindFormat(fileType), fileBytes_, fileName);
}

void TImageIO::LoadFromBytes(std::span<const uint8_t> data, int32_t fileType,
                             const std::string& fileName) {
    const TFormatInfo* format = FindFormat(fileType);
    BeginWork();
    if (format == nullptr) {
        params_.FileType = ftNone;
        Fail(TIOFailure::FormatNotAvailable);
        return;
    }
    // Metafile bytes leave the load sequence here, after the format check. The import then clears
    // the Aborting that BeginWork just set.
    if (fileType == ftWMF || fileType == ftEMF) return ImportMetafileBytes(data, fileName, -1, -1);
    params_.ClearFileInfo();
    RunReader(*format, data, fileName);
}

void TImageIO::ImportMetafile(const std::string& fileName, int32_t width, int32_t height) {
    // A zero in either dimension returns before any state changes, so Aborting and Failure keep
    // their previous values.
    if (width == 0 || height == 0) return;
    std::vector<uint8_t> data;
    try {
        data = ReadWholeFile(fileName);
    } catch (const EFileStreamError& e) {
        // Follows the import's own convention: Aborting is cleared, not set. The reason is stored
        // in a cleared Failure, so an older reason cannot hide it.
        Aborting = false;
        Failure.Clear();
        Failure.Set(TIOFailure::CannotOpen, e.what());
        throw;
    }
    ImportMetafileBytes(data, fileName, width, height);
}

void TImageIO::ImportMetafileBytes(std::span<const uint8_t> data, const std::string& fileName,
                                   int32_t width, int32_t height) {
    if (width == 0 || height == 0) return;
    Aborting = false;
    Failure.Clear();
    params_.ClearFileInfo();
    TIOProgress progress = MakeProgress();
    // Only a Drawn result continues. Any other result returns without setting FileName, notifying
    // the host or calling FinishWork.
    if (ImportMetafileData(data, width, height, *image_, params_, progress) != TMetafileImport::Drawn)
        return;
    params_.FileName = fileName;
    if (host_ != nullptr) {
        host_->HostSetDpi(params_.DpiX, params_.DpiY);
        host_->HostImageChanged();
    }
    FinishWork();
}

void TImageIO::RunReader(const TFormatInfo& format, std::span<const uint8_t> data,
                         const std::string& fileName) {
    Aborting = false;
    // Removes the previous picture's alpha plane so that a file without transparency cannot
    // inherit it.
    image_->RemoveAlphaChannel();
    // The PNG reader is handed the current background. The file's own background can replace it,
    // and the value is copied back after the read.
    if (format.FileType == ftPNG) params_.PngBackground = ToRGB(Background());
    // PCX receives FileName and FileType before its reader runs. For the other formats they are
    // set only after the reader returns.
    if (format.FileType == ftPCX) {
        params_.FileName = fileName;
        params_.FileType = format.FileType;
    }

    TPlaneMask alpha;
    if (format.Reader != nullptr) {
        TIOProgress progress = MakeProgress();
        // With a row consumer installed, JPEG goes through ReadJpegRows. The plane mask then stays
        // empty, so no alpha plane is attached.
        if (format.FileType == ftJPEG && JpegRows != nullptr) {
            ReadJpegRows(data, *image_, params_, progress, *JpegRows);
        } else {
            format.Reader(data, *image_, params_, alpha, progress);
        }
        // Set keeps any reason the reader already recorded, so Unspecified is only a fallback.
        if (Aborting) Failure.Set(TIOFailure::Unspecified);
    } else {
        Fail(TIOFailure::FormatNotAvailable);
    }

    // The reader's mask is attached only when its size matches the decoded picture. For example, a
    // 100x80 mask on a 100x79 image is dropped.
    if (!alpha.Empty() && alpha.Width() == image_->Width() && alpha.Height() == image_->Height())
        alpha.CopyTo(image_->NewAlphaChannel());
    if (format.FileType == ftJPEG) AfterJpegRead();

    params_.FileName = fileName;
    params_.FileType = format.FileType;
    if (host_ != nullptr) host_->HostSetDpi(params_.DpiX, params_.DpiY);
    // For GIF, the transparent colour, when the file has one, takes precedence over the declared
    // background. With a host attached, SetBackground changes nothing.
    if (format.FileType == ftGIF) {
        SetBackground(ToColor(params_.GifHasTransparentColor ? params_.GifTransparentColor
                                                             : params_.GifBackground));
    } else if (format.FileType == ftPNG) {
        SetBackground(ToColor(params_.PngBackground));
    }
    if (host_ != nullptr) host_->HostImageChanged();
    FinishWork();
}

// Reads IPTC from the first APP13 marker and marks the list unmodified, so PrepareSave rebuilds
// that marker only after the list is edited.
void TImageIO::AfterJpegRead() {
    const int32_t app13 = params_.JpegMarkers.IndexOf(kApp13);
    if (app13 >= 0) {
        params_.IptcInfo.LoadFromApp13(params_.JpegMarkers[app13].Data);
        params_.IptcInfo.SetModified(false);
    }
}

// --- saving ----------------------------------------------------------------------------------

void TImageIO::SaveToFile(const std::string& fileName) {
    const int32_t fileType = SaveFileTypeOf(fileName);
    if (fileType == ftNone) {
        BeginWork();
        Fail(TIOFailure::UnknownExtension);
        return;
    }
    SaveAs(fileType, fileName);
}

// Calls BeginWork again, which leaves Failure clear. Any pixel kind other than 24-bit RGB or 1-bit
// is converted in place, so a save changes the buffer the caller holds.
bool TImageIO::PrepareSave(int32_t fileType) {
    BeginWork();
    if (image_->Empty()) {
        Fail(TIOFailure::EmptyImage);
        FinishWork();
        return false;
    }
    const TPixelKind kind = image_->PixelKind();
    if (kind != pk24RGB && kind != pk1Bit) ConvertPixelKind(*image_, pk24RGB);
    // A modified IPTC list is rebuilt into APP13. The first existing APP13 marker is overwritten;
    // if there is none, a new marker is appended at the end.
    if (fileType == ftJPEG && params_.IptcInfo.Modified()) {
        const std::vector<uint8_t> payload = params_.IptcInfo.SaveToApp13();
        const int32_t at = params_.JpegMarkers.IndexOf(kApp13);
        if (at >= 0)
            params_.JpegMarkers[at].Data = payload;
        else
            params_.JpegMarkers.Add(kApp13, payload);
    }
    return true;
}

void TImageIO::RunWriter(const TFormatInfo& format, TOutputStream& output) {
    Aborting = false;
    output.SetAbortFlag(&Aborting);
    TPlaneMask alphaCopy;
    const TPlaneMask* alpha = nullptr;
    // A format that writes alpha gets a copy of the plane. Otherwise, or when the image has no
    // alpha, the writer receives null.
    if (format.WritesAlpha && image_->HasAlphaChannel()) {
        alphaCopy.CopyFrom(*image_->AlphaPlane());
        alpha = &alphaCopy;
    }
    TIOProgress progress = MakeProgress();
    try {
        format.Writer(output, *image_, params_, alpha, progress);
    } catch (const std::exception& e) {
        Fail(TIOFailure::LibraryError, e.what());
        throw;
    } catch (...) {
        Fail(TIOFailure::Unspecified);
        throw;
    }
    // After an abort, the reason is CannotWrite when the stream reports a failure and Unspecified
    // otherwise. Either one only fills in when no reason was recorded before.
    if (Aborting) Failure.Set(output.Failed() ? TIOFailure::CannotWrite : TIOFailure::Unspecified);
}

void TImageIO::SaveAs(int32_t fileType, const std::string& fileName) {
    BeginWork();
    const TFormatInfo* format = FindFormat(fileType);
    // Checked before PrepareSave, so a format without a writer fails without converting the image.
    if (format == nullptr || format->Writer == nullptr) return Fail(TIOFailure::FormatNotAvailable);
    if (!PrepareSave(fileType)) return;
    // The optional lets the constructor's exception be caught here while the stream still outlives
    // the try block.
    std::optional<TSafeFileOutput> output;
    try {
        output.emplace(fileName);
    } catch (const EFileStreamError& e) {
        Fail(TIOFailure::CannotWrite, e.what());  // Aborting stays set
        throw;
    }
    RunWriter(*format, *output);  // an exception discards the temporary file
    // Commit runs only after a writer that finished without Aborting. A false result or an
    // exception from Commit is recorded as CannotWrite.
    if (!Aborting) {
        try {
            if (!output->Commit()) Fail(TIOFailure::CannotWrite);
        } catch (const std::exception& e) {
            Fail(TIOFailure::CannotWrite, e.what());
            throw;
        }
    }
    FinishWork();
}

// Follows the same sequence as SaveAs, but without the temporary file and the commit: the writer's
// bytes go straight to output.
void TImageIO::SaveToStream(int32_t fileType, TOutputStream& output) {
    BeginWork();
    const TFormatInfo* format = FindFormat(fileType);
    if (format == nullptr || format->Writer == nullptr) return Fail(TIOFailure::FormatNotAvailable);
    if (!PrepareSave(fileType)) return;
    RunWriter(*format, output);
    FinishWork();
}

}  // namespace luma
