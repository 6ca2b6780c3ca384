/*
 * Turns a TIOFailure into its display text through a table indexed directly by the reason's
 * numeric value. Two compile-time checks keep that indexing valid. The table's length must equal
 * the last reason plus one, and each row's reason must equal its position. Adding or reordering a
 * reason without the matching row therefore stops the build. TIOFailureInfo::Text builds on the
 * lookup and appends the detail.
 */
#include "formats/io_failure.h"

#include <iterator>

namespace luma {

namespace {

struct TFailureRow {
    TIOFailure Reason;
    const char* Text;
};

// One row per reason, in the enumeration's order.
constexpr TFailureRow kFailureTexts[] = {
    {TIOFailure::None, ""},
    {TIOFailure::Unspecified, "the data could not be used"},
    {TIOFailure::Stopped, "stopped"},
    {TIOFailure::UnknownExtension, "unknown file extension"},
    {TIOFailure::FormatNotAvailable, "format not available"},
    {TIOFailure::CannotOpen, "the file could not be opened"},
    {TIOFailure::CannotWrite, "the file could not be written"},
    {TIOFailure::NotThisFormat, "not a file of this format"},
    {TIOFailure::Truncated, "truncated data"},
    {TIOFailure::CorruptHeader, "corrupt header field"},
    {TIOFailure::CorruptData, "corrupt image data"},
    {TIOFailure::UnsupportedCompression, "unsupported compression"},
    {TIOFailure::UnsupportedDepth, "unsupported bit depth or sample layout"},
    {TIOFailure::TooLarge, "image size beyond the pixel budget"},
    {TIOFailure::LzwCoderMissing, "no LZW coder installed"},
    {TIOFailure::NoSuchImage, "no image with that index"},
    {TIOFailure::LibraryError, "codec library error"},
    {TIOFailure::EmptyImage, "no image to write"},
    {TIOFailure::TooLargeForFormat, "image too large for this format"},
    {TIOFailure::OutOfMemory, "not enough memory"},
    {TIOFailure::OverMemoryBudget, "loading needs more memory than the memory budget"},
};

// A compile-time scan: row i must hold the reason whose value is i, and the first mismatch makes
// the result false.
constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < std::size(kFailureTexts); ++i)
        if (static_cast<size_t>(kFailureTexts[i].Reason) != i) return false;
    return true;
}

static_assert(std::size(kFailureTexts) == static_cast<size_t>(TIOFailure::OverMemoryBudget) + 1);
static_assert(RowsInEnumOrder(), "one row per reason, in the enumeration's order");

}  // namespace

const char* IOFailureText(TIOFailure reason) {
    const auto index = static_cast<size_t>(reason);
    // A value outside the table, for example one cast from a raw number, gives "" instead of
    // reading past the end.
    if (index >= std::size(kFailureTexts)) return "";
    return kFailureTexts[index].Text;
}

std::string TIOFailureInfo::Text() const {
    std::string text = IOFailureText(Reason);
    // An empty detail gives the bare text. For example, CorruptHeader with the detail "width"
    // reads "corrupt header field (width)".
    if (!Detail.empty()) text += " (" + Detail + ")";
    return text;
}

}  // namespace luma
