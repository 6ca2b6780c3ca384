/*
 * Turns command-line inputs into a TSourceList. A folder is searched with TFileFinder, including
 * sub-folders when recursive, and each found file is added. An existing regular file is added by
 * its absolute, normalised path. A missing input, or one that is not a regular file, prints a
 * message on standard error and returns false at once, keeping what the list already holds.
 */
#include "cli/source_args.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch/source_list.h"
#include "util/file_finder.h"
#include "util/paths.h"

namespace luma::cli {

namespace fs = std::filesystem;

bool CollectSources(const char* command, const std::vector<std::string>& inputs, bool recursive,
                    TSourceList& list) {
    for (const std::string& input : inputs) {
        std::error_code ec;
        const std::string absolute = fs::absolute(input, ec).lexically_normal().string();
        // is_directory follows symlinks, so a link to a folder is searched like the folder itself.
        if (fs::is_directory(input, ec)) {
            TFileFinder finder;
            finder.SetFilename("*.*");
            finder.SetLocation(absolute);
            finder.SetSubfolders(recursive);
            finder.OnFound = [&](TFileFinder&, const std::string& folder, const TSearchRec& rec) {
                list.AddFile(AddTrailingSeparator(folder) + rec.Name);
            };
            finder.RunSearch();
        } else if (fs::exists(input, ec)) {
            if (!fs::is_regular_file(input, ec)) {
                std::fprintf(stderr, "lumatrans-cli %s: '%s' is not a regular file (a pipe, device or socket)\n",
                             command, input.c_str());
                return false;
            }
            if (!IsAcceptedImageFile(input)) {
                std::fprintf(stderr, "lumatrans-cli %s: skipping '%s': not a BMP, JPEG, GIF, PCX, PNG, TIFF, WebP, AVIF, HEIC or JPEG XL file\n",
                             command, input.c_str());
            }
            list.AddFile(absolute);
        } else {
            std::fprintf(stderr, "lumatrans-cli %s: '%s' does not exist\n", command, input.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace luma::cli
