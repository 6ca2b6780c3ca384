// The format table: which reader and writer serve each format identifier. A row whose function
// is null makes loads or saves of that format fail cleanly (Aborting, nothing read or created).
// Loads of the two metafile rows run the metafile import's own sequence (TImageIO::ImportMetafile).

#include "formats/image_io.h"

namespace luma {

namespace {

const TFormatInfo kFormats[] = {
    {ftTIFF, ReadTiff, WriteTiff},
    {ftGIF, ReadGif, WriteGif},
    {ftJPEG, ReadJpeg, WriteJpeg},
    {ftPCX, ReadPcx, WritePcx},
    {ftBMP, ReadBmp, WriteBmp},
    {ftPNG, ReadPng, WritePng, true},
    {ftWMF, ReadMetafile, nullptr},
    {ftEMF, ReadMetafile, nullptr},
    {ftWEBP, ReadWebp, WriteWebp, true},
    {ftAVIF, ReadAvif, WriteAvif, true},
    {ftHEIC, ReadHeic, nullptr},
    {ftJXL, ReadJxl, WriteJxl, true},
};

}  // namespace

const TFormatInfo* FindFormat(int32_t fileType) {
    for (const auto& row : kFormats)
        if (row.FileType == fileType) return &row;
    return nullptr;
}

}  // namespace luma
