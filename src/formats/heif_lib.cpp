/*
 * Turns a failed libheif error into the matching abort reason; the end-of-data and security-limit
 * subcodes are checked before the memory-allocation code, so the subcode decides first.
 */
#include "formats/heif_lib.h"

namespace luma::heiflib {

bool FailOn(const heif_error& error, TIOProgress& progress) {
    if (error.code == heif_error_Ok) return false;
    // A null message becomes an empty string, so Abort always receives text.
    const char* message = error.message != nullptr ? error.message : "";
    if (error.subcode == heif_suberror_End_of_data) {
        progress.Abort(TIOFailure::Truncated, message);
    } else if (error.subcode == heif_suberror_Security_limit_exceeded) {
        progress.Abort(TIOFailure::TooLarge, message);
    } else if (error.code == heif_error_Memory_allocation_error) {
        progress.Abort(TIOFailure::OutOfMemory, message);
    } else {
        progress.Abort(TIOFailure::LibraryError, message);
    }
    return true;
}

}  // namespace luma::heiflib
