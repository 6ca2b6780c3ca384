#pragma once
// TImageIO: reads image files into an image buffer and writes the buffer to files, the format
// chosen by the file name's extension (never by the content). It owns the parameter record
// (Params) that describes the last file read and tells the next write how to encode.
//
// Failures: a reader that meets unusable data sets Aborting and the load still finishes (FileName
// and FileType then name the failed file); an unknown extension sets Aborting and touches nothing.
// Opening a file that cannot be read, or creating one that cannot be written, throws
// EFileStreamError with Aborting left True; the JPEG and PNG writers throw their own errors.
// Nothing is ever shown to the user. Beside Aborting, Failure holds the first reason found
// (io_failure.h); a triggered StopToken ends a read or write within a row with Failure Stopped.
//
// Saves never damage what they replace: the writer's output goes to a temporary file next to the
// destination, which takes the destination's place only when the writer finished without
// Aborting or an exception (see safe_output.h).
//
// The LZW coder hook types and the four global slots are declared in io_params.h; the contract
// of the format modules (signatures, progress record, abort rules) in format_codec.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/io_failure.h"
#include "formats/io_params.h"
#include "formats/safe_output.h"
#include "imaging/image_buffer.h"

namespace luma {

class TImageIO;
class TJpegRowConsumer;

// What the I/O object needs from the component it is attached to (the view).
class TImageIOHost {
public:
    virtual ~TImageIOHost() = default;
    // The view's background colour.
    virtual TColor HostBackground() const = 0;
    // Receives the resolution of a file just read.
    virtual void HostSetDpi(int32_t dpiX, int32_t dpiY) = 0;
    // Refresh after a load.
    virtual void HostImageChanged() = 0;
};

// One row of the format table.
struct TFormatInfo {
    int32_t FileType;
    TFormatReader Reader;  // null: not available (loads fail with Aborting)
    TFormatWriter Writer;  // null: not writable / not available (saves fail with Aborting)
    bool WritesAlpha = false;  // the writer is handed the image's alpha plane
};
// The row of a format identifier, or null.
const TFormatInfo* FindFormat(int32_t fileType);

// The lower-case extension of a name: from its last "." on ("" when there is none, or when the
// last "." belongs to a folder name).
std::string FileExtension(const std::string& fileName);
// The format a load of `fileName` uses: TIFF, GIF, JPEG, PCX, BMP, PNG, WMF, EMF, WebP, AVIF,
// HEIC (.heic and .heif), JPEG XL or ftNone.
int32_t LoadFileTypeOf(const std::string& fileName);
// The format a save of `fileName` uses: TIFF, GIF, JPEG, PCX, BMP, PNG, WebP, AVIF, JPEG XL or
// ftNone.
int32_t SaveFileTypeOf(const std::string& fileName);

class TImageIO {
public:
    using TProgressHandler = std::function<void(TImageIO& sender, int32_t percent)>;
    using TFinishHandler = std::function<void(TImageIO& sender)>;

    // A free-standing object with an image buffer of its own.
    TImageIO();
    // Attached to `image`; `host` (may be null) is the owning view.
    explicit TImageIO(TImageBuffer& image, TImageIOHost* host = nullptr);
    ~TImageIO();
    TImageIO(const TImageIO&) = delete;
    TImageIO& operator=(const TImageIO&) = delete;

    TIOParamsVals& Params() { return params_; }
    const TIOParamsVals& Params() const { return params_; }
    TImageBuffer& Image() { return *image_; }
    const TImageBuffer& Image() const { return *image_; }

    // Copies the parameters of another I/O object.
    void Assign(const TImageIO& source) { params_ = source.params_; }

    // Set when a read or write failed or was stopped.
    bool Aborting = false;
    // Why the last read or write set Aborting (None after a success); cleared when one starts.
    // A GIF read whose index is past the last image leaves Aborting False and the buffer alone
    // by design; Failure then says NoSuchImage.
    TIOFailureInfo Failure;
    // Stops a read or write in progress (checked after every row); empty: never stops.
    std::stop_token StopToken;
    // Never set by this system: the 12-byte stream wrapper and square-pixel adjustment.
    bool StreamHeaders = false;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    TProgressHandler OnProgress;
    TFinishHandler OnFinishWork;
    // Largest width x height a reader may allocate (guards against hostile headers).
    int64_t MaxPixels = kDefaultMaxPixels;
    // Most bytes a read may commit to the picture, its alpha plane and the reader's own arrays.
    int64_t MaxMemory = kDefaultMaxMemory;
    // When set, JPEG loads offer their decoded rows to it (see TJpegRowConsumer in jpeg.h); a
    // consumer that accepts them decides what the image buffer holds afterwards.
    TJpegRowConsumer* JpegRows = nullptr;

    // The attached view's background when there is one, else the object's own.
    TColor Background() const;
    // Ignored while a view is attached.
    void SetBackground(TColor color);

    // Reads a file, the reader chosen by the extension.
    void LoadFromFile(const std::string& fileName);
    // Imports a metafile (.wmf or .emf) at a requested size (see metafile.h; -1, -1 keeps the
    // picture's own size, as LoadFromFile does). Its own sequence: Aborting False at the start;
    // a file that cannot be read throws EFileStreamError, one that is not a metafile throws
    // EInvalidGraphic, both with Aborting left False; a picture of size 0 or 1 sets Aborting and
    // changes nothing else; a 0 in the request does nothing at all.
    void ImportMetafile(const std::string& fileName, int32_t width, int32_t height);
    // Reads bytes already in memory with the reader of `fileType` (the load sequence minus the
    // file opening; FileName becomes `fileName`).
    void LoadFromBytes(std::span<const uint8_t> data, int32_t fileType,
                       const std::string& fileName = {});
    // Writes a file, the writer chosen by the extension.
    void SaveToFile(const std::string& fileName);

    // Write in one format whatever the extension, with the current Params.
    void SaveAsBMP(const std::string& fileName) { SaveAs(ftBMP, fileName); }
    void SaveAsJPEG(const std::string& fileName) { SaveAs(ftJPEG, fileName); }
    void SaveAsGIF(const std::string& fileName) { SaveAs(ftGIF, fileName); }
    void SaveAsPCX(const std::string& fileName) { SaveAs(ftPCX, fileName); }
    void SaveAsPNG(const std::string& fileName) { SaveAs(ftPNG, fileName); }
    void SaveAsTIFF(const std::string& fileName) { SaveAs(ftTIFF, fileName); }
    void SaveAs(int32_t fileType, const std::string& fileName);
    // The save sequence into a stream instead of a file (no temporary file involved).
    void SaveToStream(int32_t fileType, TOutputStream& output);

private:
    TIOProgress MakeProgress();
    void ImportMetafileBytes(std::span<const uint8_t> data, const std::string& fileName,
                             int32_t width, int32_t height);
    void RunReader(const TFormatInfo& format, std::span<const uint8_t> data,
                   const std::string& fileName);
    void AfterJpegRead();
    bool PrepareSave(int32_t fileType);
    void RunWriter(const TFormatInfo& format, TOutputStream& output);
    void FinishWork();
    // Starts a read or write: Aborting set until the work succeeds, no reason yet.
    void BeginWork();
    void Fail(TIOFailure reason, std::string_view detail = {});

    TIOParamsVals params_;
    // The bytes of the file being read. Kept between loads up to 16 MiB, so that a batch
    // worker does not map and fault in fresh memory for every file.
    std::vector<uint8_t> fileBytes_;
    std::unique_ptr<TImageBuffer> ownImage_;
    TImageBuffer* image_ = nullptr;
    TImageIOHost* host_ = nullptr;
    TColor background_ = clWhite;
};

}  // namespace luma
