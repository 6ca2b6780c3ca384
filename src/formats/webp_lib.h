#pragma once
// Owners of libwebp's handles and the text of its status codes, for the WebP reader and writer.

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace luma::webplib {

struct TDemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct TAnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
using TDemuxPtr = std::unique_ptr<WebPDemuxer, TDemuxDelete>;
struct TMuxDelete {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
using TAnimDecoderPtr = std::unique_ptr<WebPAnimDecoder, TAnimDecoderDelete>;
using TMuxPtr = std::unique_ptr<WebPMux, TMuxDelete>;

// Bytes the muxer allocated, released with the owner.
class TMuxData {
public:
    TMuxData() { WebPDataInit(&data_); }
    ~TMuxData() { WebPDataClear(&data_); }
    TMuxData(const TMuxData&) = delete;
    TMuxData& operator=(const TMuxData&) = delete;
    WebPData& Get() { return data_; }

private:
    WebPData data_{};
};

// A decoder configuration whose output buffer is released with it (for output into memory of
// our own libwebp only forgets the pointer).
class TDecoderConfig {
public:
    TDecoderConfig() { ok_ = WebPInitDecoderConfig(&config_) != 0; }
    ~TDecoderConfig() { WebPFreeDecBuffer(&config_.output); }
    TDecoderConfig(const TDecoderConfig&) = delete;
    TDecoderConfig& operator=(const TDecoderConfig&) = delete;
    bool Ok() const { return ok_; }
    WebPDecoderConfig& Get() { return config_; }

private:
    WebPDecoderConfig config_{};
    bool ok_ = false;
};

// A picture for the encoder, its memory released with it.
class TPicture {
public:
    TPicture() { ok_ = WebPPictureInit(&picture_) != 0; }
    ~TPicture() { WebPPictureFree(&picture_); }
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    bool Ok() const { return ok_; }
    WebPPicture& Get() { return picture_; }

private:
    WebPPicture picture_{};
    bool ok_ = false;
};

// "bitstream error", ... for a decoder status.
const char* DecodeStatusText(VP8StatusCode status);
// "out of memory", ... for an encoder error.
const char* EncodeErrorText(WebPEncodingError error);

}  // namespace luma::webplib
