/*
 * Plans a batch run before anything is written. PlanFiles works out each source's name, folders
 * and destination with a running counter, and marks any file whose destination normalises to one
 * an earlier file already claims. PlannedAction then decides per file whether it would be
 * converted, copied, renamed, skipped or fail, from the overwrite setting and whether the
 * destination exists. ActionName and CollisionText give the text for the result.
 */
#include "batch/batch_plan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <system_error>

#include "batch/batch_run.h"
#include "batch/output_naming.h"
#include "util/paths.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

// The counter of the file at `offset`, held within the counter's range.
int32_t CounterValue(int32_t firstIndex, size_t offset) {
    // A firstIndex below 1 starts at 1, and the sum is capped. For example, firstIndex 5 at offset
    // 2 gives 7, and firstIndex INT32_MAX at offset 3 stays INT32_MAX.
    const int64_t value = int64_t{std::max(firstIndex, 1)} + static_cast<int64_t>(std::min<size_t>(offset, INT32_MAX));
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

}  // namespace

std::vector<TPlannedFile> PlanFiles(const TImgSettings& s, const std::vector<std::string>& sources,
                                    const TDate& today, int32_t firstIndex) {
    // An empty folder name means each file goes to its own source folder.
    const std::string destinationFolder = s.OutFolderSame ? std::string() : s.OutFolderName;
    std::vector<TPlannedFile> plan(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const fs::path path(sources[i]);
        TPlannedFile& file = plan[i];
        file.Name = path.filename().string();
        // The trailing separator lets the name be appended by plain concatenation.
        file.SourceFolder = AddTrailingSeparator(path.parent_path().string());
        file.Source = file.SourceFolder + file.Name;
        file.DestinationFolder =
            destinationFolder.empty() ? file.SourceFolder : AddTrailingSeparator(destinationFolder);
        file.Destination =
            file.DestinationFolder + BuildOutputName(s, file.Name, CounterValue(firstIndex, i), today);
    }
    std::unordered_map<std::string, size_t> firstWriter;
    for (size_t i = 0; i < plan.size(); ++i) {
        std::error_code ec;
        // Absolute, normalised paths make "out/./a.jpg" and "out/a.jpg" collide; the comparison is
        // exact, so names that differ only in case are kept apart.
        const std::string key = fs::absolute(plan[i].Destination, ec).lexically_normal().string();
        const auto [first, added] = firstWriter.emplace(key, i);
        // Only later files are marked; the first writer keeps an empty CollidesWith.
        if (!added) plan[i].CollidesWith = plan[first->second].Source;
    }
    return plan;
}

TPlannedAction PlannedAction(const TImgSettings& s, const TPlannedFile& file) {
    if (!file.CollidesWith.empty()) return TPlannedAction::Collision;
    std::error_code ec;
    // symlink_status counts a link whose target is missing as an existing destination.
    const bool exists = fs::exists(fs::symlink_status(file.Destination, ec));
    if (NeedsProcessing(s, file.Destination)) {
        if (!exists || s.OutOverwrite == owOverwrite) return TPlannedAction::Convert;
        // This setting converts unless the destination is the source file itself.
        if (s.OutOverwrite == owOverwriteUnlessOriginal && !SameFile(file.Destination, file.Source)) {
            return TPlannedAction::Convert;
        }
        return TPlannedAction::Skip;
    }
    const bool sameFolder = SameFile(file.DestinationFolder, file.SourceFolder);
    // A destination that is the source itself is renamed whatever the overwrite setting.
    if (sameFolder && SameFile(file.Destination, file.Source)) return TPlannedAction::Rename;
    if (exists && s.OutOverwrite != owOverwrite) return TPlannedAction::Skip;
    // With no conflict, a file renames within its own folder and copies to any other folder.
    return sameFolder ? TPlannedAction::Rename : TPlannedAction::Copy;
}

const char* ActionName(TPlannedAction action) {
    switch (action) {
        case TPlannedAction::Convert: return "convert";
        case TPlannedAction::Copy: return "copy";
        case TPlannedAction::Rename: return "rename";
        case TPlannedAction::Skip: return "skip";
        case TPlannedAction::Collision: return "FAIL: same destination as an earlier file";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

std::string CollisionText(const TPlannedFile& file) {
    return file.Name + " Failed: destination already written by " + file.CollidesWith + " in this run";
}

}  // namespace luma
