#pragma once
// The list of local files to publish and its split into the text and binary upload lists.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace luma {

class TUserPrompt;

class TPublishList {
public:
    // Appends path unless it names a file already listed (SameFile); returns the index of the
    // entry for it, new or existing, which becomes the selection.
    std::size_t Add(const std::string& path);

    // Removes the entry at index and returns the entry to select next: the one before it, or the
    // first; nullopt when the list is now empty. An index out of range changes nothing and
    // returns nullopt.
    std::optional<std::size_t> Remove(std::size_t index);

    const std::vector<std::string>& Paths() const { return paths_; }
    std::size_t Count() const { return paths_.size(); }

private:
    std::vector<std::string> paths_;
};

struct TUploadLists {
    std::vector<std::string> text;
    std::vector<std::string> binary;

    std::size_t Count() const { return text.size() + binary.size(); }
};

// Asks whether the entry path is to be removed from the publish list; true on Yes.
bool ConfirmRemoveFromPublishList(const std::string& path, TUserPrompt& prompt);

// Each path into the text or the binary list by IsBinaryFile, keeping the order of paths.
TUploadLists SplitByTransferMode(const std::vector<std::string>& paths,
                                 const std::vector<std::string>& binaryExtensions);

}  // namespace luma
