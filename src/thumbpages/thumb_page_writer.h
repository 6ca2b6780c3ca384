#pragma once
// The markup of the generated pages, one writer per page style. The generator makes the image
// files and hands each writer what it made; a writer only turns that into page text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "thumbpages/thumb_settings.h"

namespace luma {

// One image as it ended up in its cell. Names are file names in the output folder.
struct TThumbEntry {
    std::string SourceName;  // the source's own file name
    std::string ThumbName;
    int32_t ThumbWidth = 0, ThumbHeight = 0;
    // The smaller version or the copy of the original the image page shows (it may be missing
    // when it could not be written).
    std::string TargetName;
    int32_t TargetWidth = 0, TargetHeight = 0;
    bool SmallerWritten = false;  // TargetName is a smaller version that was written
    // The image page the thumbnail links to; empty when thumbnails are not linked.
    std::string Link;
    std::optional<std::uintmax_t> FileSize;  // of the linked image, or of the source without links
    int32_t CaptionWidth = 0, CaptionHeight = 0;  // the dimensions the caption names
};

// A table page's cells row by row; a cell is empty when its source was left out or the last row
// has no image for it. A stopped run may leave the last row short.
using TThumbRows = std::vector<std::vector<std::optional<TThumbEntry>>>;

class TThumbPageWriter {
public:
    virtual ~TThumbPageWriter() = default;
    // The page that shows entry's target; back is the file name of the table page it belongs to.
    virtual std::string ImagePage(const TThumbEntry& entry, const std::string& back) const = 0;
    // Table page k (1-based) of pageCount.
    virtual std::string TablePage(int32_t k, int32_t pageCount, const TThumbRows& rows) const = 0;
};

// The table pages of the original design, byte for byte (CRLF line ends).
std::unique_ptr<TThumbPageWriter> MakeClassicPageWriter(const TThumbSettings& s);
// HTML5 pages with a grid that reflows to the screen's width.
std::unique_ptr<TThumbPageWriter> MakeModernPageWriter(const TThumbSettings& s);

}  // namespace luma
