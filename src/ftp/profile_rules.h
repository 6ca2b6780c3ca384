#pragma once
// The rules of the profile list and the profile and firewall editors that do not depend on a
// toolkit: name checks, the messages and questions, and where the list selection goes.

#include <optional>
#include <string>
#include <vector>

namespace luma {

class TUserPrompt;

// The entry of the firewall choice that stands for no firewall.
inline constexpr const char* kNoFirewall = "(None)";

// "Sorry, a <kind> name cannot contain any of the following characters:" and the list of them on a
// second line; kind is "profile" or "firewall".
std::string InvalidNameCharsMessage(const std::string& kind);
std::string DuplicateProfileMessage(const std::string& name);

// Shows the invalid-characters message (information) for kind.
void ShowInvalidNameChars(const std::string& kind, TUserPrompt& prompt);

// Whether the name field accepts a typed character (\ / : * ? " < > are ignored).
bool ProfileNameAcceptsChar(char c);

// Whether OK may be pressed: the name trimmed of blanks is not empty.
bool NameFieldComplete(const std::string& name);

// Index of name in list compared without regard to case, or -1.
int IndexOfName(const std::vector<std::string>& list, const std::string& name);

// The check made in add mode when the name field is left: false, after the information message,
// when the name holds a character not allowed in file names or is already in the list (compared
// without regard to case); the caller then empties the field and gives it the focus again.
bool CheckNewProfileName(const std::string& name, const std::vector<std::string>& list, TUserPrompt& prompt);

// The selection when the publish dialog fills its list: the CurrentServer's position, else the first
// entry; -1 for an empty list.
int InitialProfileSelection(int currentServerIndex, int count);

// After Add: appends name when it is not in the list yet and returns its position.
int AddProfileToList(std::vector<std::string>& list, const std::string& name);

// After Edit: the selected entry takes the name and the position of the entry with that name is
// returned (the first of equal names, compared without regard to case).
int RenameProfileInList(std::vector<std::string>& list, int selected, const std::string& name);

// Asks whether the named profile is to be removed; true on Yes.
bool ConfirmRemoveProfile(const std::string& name, TUserPrompt& prompt);

// Removes the entry at index and returns the new selection: the entry before it, else the first;
// -1 when the list is empty. An index out of range leaves the list alone.
int RemoveProfileFromList(std::vector<std::string>& list, int index);

// The firewall choice of the profile dialog: "(None)" followed by the stored firewall names.
std::vector<std::string> FirewallChoices();
// The position of firewall in choices (compared without regard to case); 0 ("(None)") when absent.
int FirewallChoiceIndex(const std::vector<std::string>& choices, const std::string& firewall);
// The Firewall field for a chosen entry: empty for "(None)".
std::string FirewallFromChoice(const std::string& choice);

// After the firewall editor closes: when the chosen entry is a firewall that is no longer stored, the
// "Firewall Changed" warning is shown and "(None)" is returned; otherwise chosen as it is.
std::string CheckChosenFirewall(const std::string& chosen, TUserPrompt& prompt);

// Asks whether the named firewall entry is to be removed; true on Yes.
bool ConfirmRemoveFirewall(const std::string& name, TUserPrompt& prompt);

// The firewall editor's server label for a type, and whether the SOCKS controls (user code,
// password, save password, port) are enabled.
std::string FirewallServerLabel(int firewallType);
bool FirewallSocksControlsEnabled(int firewallType);

// A profile's Port as the control port: a decimal number from 1 to 65535, else nullopt.
std::optional<int> ProfilePortNumber(const std::string& port);
// Before the transfer window opens: false, after an error message, when port is not a decimal
// number ("'x' is not a valid integer value.") or not a port number.
bool CheckProfilePort(const std::string& port, TUserPrompt& prompt);

}  // namespace luma
