/*
 * Keeps the local files to publish without duplicates, as SameFile judges them, and hands back the
 * index to select after each Add or Remove. SplitByTransferMode then sorts the paths into the text
 * and binary lists an upload takes.
 */
#include "ftp/publish_list.h"

#include "ftp/transfer_mode.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {

std::size_t TPublishList::Add(const std::string& path) {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        // The path is compared with SameFile rather than as text, so two spellings of one file
        // share an entry.
        if (SameFile(paths_[i], path)) return i;
    }
    paths_.push_back(path);
    return paths_.size() - 1;
}

std::optional<std::size_t> TPublishList::Remove(std::size_t index) {
    if (index >= paths_.size()) return std::nullopt;
    paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
    if (paths_.empty()) return std::nullopt;
    // Example: removing index 2 of three entries selects 1; removing index 0 selects the new first
    // entry, 0.
    return index > 0 ? index - 1 : 0;
}

bool ConfirmRemoveFromPublishList(const std::string& path, TUserPrompt& prompt) {
    const std::string text = "Do you really want to delete \"" + path + "\" from the publish list?";
    return prompt.MessageBox(kApplicationTitle, text, TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes;
}

TUploadLists SplitByTransferMode(const std::vector<std::string>& paths,
                                 const std::vector<std::string>& binaryExtensions) {
    TUploadLists lists;
    for (const std::string& path : paths) {
        (IsBinaryFile(path, binaryExtensions) ? lists.binary : lists.text).push_back(path);
    }
    return lists;
}

}  // namespace luma
