/*
 * Toolkit-independent rules for the profile list and the profile and firewall editors. Name checks
 * show a message through TUserPrompt and report whether the name may stay. List edits return the
 * index to select next, and a set of helpers maps between a profile's Firewall field and the
 * editor's choice list and parses the Port text. The list functions work on a plain vector of
 * names and share IndexOfName, so every lookup takes the first entry SameEntryName matches.
 * Nothing is kept between calls; the caller passes the list in each time.
 */
#include "ftp/profile_rules.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "ftp/profile.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {
std::string InvalidNameCharsMessage(const std::string& kind) {
    return "Sorry, a " + kind + " name cannot contain any of the following characters:\n\\, /, :, *, ?, \", <, >";
}

std::string DuplicateProfileMessage(const std::string& name) {
    return "The server profile name \"" + name + "\" already exists. Please select another name.";
}

void ShowInvalidNameChars(const std::string& kind, TUserPrompt& prompt) {
    prompt.MessageBox(kApplicationTitle, InvalidNameCharsMessage(kind), TMsgIcon::Information, TMsgButtons::OK);
}

// The eight characters are the ones InvalidNameCharsMessage lists, so a typed character is blocked
// exactly when the message would name it.
bool ProfileNameAcceptsChar(char c) { return std::string_view("\\/:*?\"<>").find(c) == std::string_view::npos; }

// Only spaces and tabs count as blanks: " \t " is incomplete, while " a " is complete.
bool NameFieldComplete(const std::string& name) { return name.find_first_not_of(" \t") != std::string::npos; }

int IndexOfName(const std::vector<std::string>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameEntryName(list[i], name)) return static_cast<int>(i);
    return -1;
}

// The file-name check runs first, so a name that is both invalid and a duplicate gets only the
// invalid-characters message.
bool CheckNewProfileName(const std::string& name, const std::vector<std::string>& list, TUserPrompt& prompt) {
    if (HasInvalidFileNameChars(name)) {
        ShowInvalidNameChars("profile", prompt);
        return false;
    }
    if (IndexOfName(list, name) >= 0) {
        prompt.MessageBox(kApplicationTitle, DuplicateProfileMessage(name), TMsgIcon::Information, TMsgButtons::OK);
        return false;
    }
    return true;
}

// Example: index 5 with 3 entries is out of range and gives 0; index 1 gives 1; any index with 0
// entries gives -1.
int InitialProfileSelection(int currentServerIndex, int count) {
    if (count <= 0) return -1;
    return currentServerIndex >= 0 && currentServerIndex < count ? currentServerIndex : 0;
}

// A matching entry is not appended again and its index becomes the selection, so adding "Site"
// twice leaves one entry.
int AddProfileToList(std::vector<std::string>& list, const std::string& name) {
    const int found = IndexOfName(list, name);
    if (found >= 0) return found;
    list.push_back(name);
    return static_cast<int>(list.size()) - 1;
}

// The lookup runs after the rename, so an earlier equal name wins: ["A", "b", "c"] with selected 2
// and name "B" becomes ["A", "b", "B"] and returns 1. An out-of-range selected renames nothing and
// returns any existing match, or -1.
int RenameProfileInList(std::vector<std::string>& list, int selected, const std::string& name) {
    if (selected >= 0 && static_cast<std::size_t>(selected) < list.size()) list[static_cast<std::size_t>(selected)] = name;
    return IndexOfName(list, name);
}

bool ConfirmRemoveProfile(const std::string& name, TUserPrompt& prompt) {
    const std::string text = "Do you really want to delete \"" + name + "\" server profile?";
    return prompt.MessageBox(kApplicationTitle, text, TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes;
}

int RemoveProfileFromList(std::vector<std::string>& list, int index) {
    // An out-of-range index returns 0 for a non-empty list, so the selection still lands on a
    // valid entry.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return list.empty() ? -1 : 0;
    list.erase(list.begin() + index);
    if (list.empty()) return -1;
    // Example: removing index 2 of three entries selects 1; removing index 0 selects the new first
    // entry, 0.
    return index > 0 ? index - 1 : 0;
}

// kNoFirewall always sits at index 0, and FirewallChoiceIndex relies on that by starting its
// search at 1.
std::vector<std::string> FirewallChoices() {
    std::vector<std::string> names;
    ListFirewalls(names);
    std::vector<std::string> choices{kNoFirewall};
    choices.insert(choices.end(), names.begin(), names.end());
    return choices;
}

int FirewallChoiceIndex(const std::vector<std::string>& choices, const std::string& firewall) {
    // An empty Firewall field means no firewall; a name that is no longer stored also falls back
    // to 0 below.
    if (firewall.empty()) return 0;
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (SameEntryName(choices[i], firewall)) return static_cast<int>(i);
    return 0;
}

std::string FirewallFromChoice(const std::string& choice) { return choice == kNoFirewall ? std::string() : choice; }

std::string CheckChosenFirewall(const std::string& chosen, TUserPrompt& prompt) {
    // kNoFirewall passes without a store lookup.
    if (chosen == kNoFirewall || FirewallExists(chosen)) return chosen;
    prompt.MessageBox("Firewall Changed",
                      "The profile for the selected firewall was removed, therefore the firewall setting has been "
                      "changed to none.",
                      TMsgIcon::Warning, TMsgButtons::OK);
    return kNoFirewall;
}

bool ConfirmRemoveFirewall(const std::string& name, TUserPrompt& prompt) {
    const std::string text = "Are you sure you wish to permanently delete \"" + name + "\"?";
    return prompt.MessageBox("Delete Firewall Profile?", text, TMsgIcon::Question, TMsgButtons::YesNo) ==
           TMsgResult::Yes;
}

std::string FirewallServerLabel(int firewallType) {
    return firewallType == ftProxy ? "Proxy &Server" : "Socks &Server";
}

// Every type other than ftProxy counts as SOCKS here, in step with FirewallServerLabel.
bool FirewallSocksControlsEnabled(int firewallType) { return firewallType != ftProxy; }

namespace {

// The whole text as a decimal number (an optional sign, then digits), like a string-to-integer
// conversion; nullopt when it is not one or does not fit.
std::optional<long long> DecimalValue(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but not a plus sign.
    if (first != last && *first == '+') {
        ++first;
        // "+-5" is refused here, since from_chars would otherwise accept the "-5" after the plus.
        if (first != last && *first == '-') return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // A leading blank, trailing text ("21x"), an empty string or a value beyond long long all fail
    // here.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> ProfilePortNumber(const std::string& port) {
    const std::optional<long long> value = DecimalValue(port);
    // Example: "21" and "+21" give 21; "0" and "70000" are numbers but not ports, so nullopt.
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return static_cast<int>(*value);
}

bool CheckProfilePort(const std::string& port, TUserPrompt& prompt) {
    if (ProfilePortNumber(port)) return true;
    // DecimalValue tells the two failures apart: "70000" gets the port-range text, while "abc" or
    // an overflowing digit string gets the integer text.
    const std::string text = DecimalValue(port)
                                 ? port + " is not a valid port number: a port is a number from 1 to 65535."
                                 : "'" + port + "' is not a valid integer value.";
    prompt.MessageBox(kApplicationTitle, text, TMsgIcon::Error, TMsgButtons::OK);
    return false;
}

}  // namespace luma
