#pragma once
// The JPEG reader's row feed for a TJpegRowConsumer (jpeg.h): decodes rows in small batches into
// a scratch block and hands them over one at a time.

#include <cstdint>

#include "formats/format_codec.h"
#include "formats/jpeg.h"
#include "formats/jpeg_lib.h"

namespace luma {

// Feeds the started decompressor's rows (blue, green, red output) to `consumer`, then decodes and
// drops any it left unread. Returns the number of rows decoded; a libjpeg error or a stop ends
// the feed early (the error manager and `progress` say which), as in a plain read. When the data
// of a single-scan file ends early, decoding stops where the plain read stops (stoppedAtEnd) and
// the rows after it are fed black, as the plain read leaves them.
int32_t FeedJpegRows(jpeglib::TJpegDecompressor& dec, const jpeglib::TJpegSource& source,
                     TJpegRowConsumer& consumer, TIOProgress& progress, bool& stoppedAtEnd);

}  // namespace luma
