#pragma once
// Server profiles and firewall (proxy) entries, and their store.
//
// The store is the INI-form file "internet.ini" in the settings folder, created with mode 0600 and
// replaced atomically on every change. Each stored key is one section named by its key path:
// "Profiles" holds the value "CurrentServer", "Profiles\<name>" one profile and "Firewalls\<name>" one
// firewall entry. Every value is text: numbers and flags as decimal text, flags as 1 or 0. Reading
// a value that is missing or not a decimal number gives the default of that field; a flag is set for
// any non-zero number. Names compare without regard to letter case, and listing gives them in
// case-insensitive name order. Passwords are stored enciphered (text_cipher.h).
//
// A name that cannot name a section (empty, holding "]", "\" or a line break, or ending in a blank or
// tab) is refused: the operation changes nothing and returns false; the overloads taking a prompt
// also show the invalid-characters message.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace luma {

class TUserPrompt;

// The store file: "internet.ini" in SettingsFolder().
std::string InternetStorePath();

// Whether two entry names are the same name (ASCII letters compared without regard to case).
bool SameEntryName(std::string_view a, std::string_view b);

// Whether name can name a stored profile or firewall entry.
bool IsStorableName(const std::string& name);

class TProfile {
public:
    std::string ItemName;  // copy of the name kept in the stored entry
    std::string KeyName = "Untitled";
    std::string HostName;
    std::string HostDirName;  // empty: the server's default folder
    std::string Password;     // plain in memory, enciphered in the store
    std::string Port = "21";
    std::string Username;
    std::string Comment;
    std::string Firewall;  // name of a firewall entry; empty for none
    bool PassiveMode = true;
    int32_t Timeout = 60;  // seconds
    bool UseTls = false;   // explicit FTPS ("AUTH TLS") with the server's certificate verified

    // Sets KeyName, makes name the CurrentServer and reads the entry; fields without a stored value
    // take the missing-value defaults (ItemName the name, Port "21", PassiveMode off, Timeout 60). A
    // password that does not decipher reads as empty. False, with nothing changed, for a refused
    // name or a store that cannot be read or written.
    bool LoadFromRegistry(const std::string& name);
    bool LoadFromRegistry(const std::string& name, TUserPrompt& prompt);
    // Sets KeyName, makes name the CurrentServer and writes every field into the entry of that name,
    // ItemName as the name. False, with nothing stored, when the name is refused or the write fails.
    bool SaveToRegistry(const std::string& name);
    bool SaveToRegistry(const std::string& name, TUserPrompt& prompt);
    // Removes the entry of that name with everything below it and resets to the new-profile defaults.
    // False when the name is refused or the store cannot be written (the object is reset anyway
    // unless the name was refused).
    bool DeleteFromRegistry(const std::string& name);
    bool DeleteFromRegistry(const std::string& name, TUserPrompt& prompt);
    // The new-profile defaults; ItemName is left as it is.
    void Clear();

    bool operator==(const TProfile&) const = default;
};

enum TFirewallType : int32_t { ftProxy = 0, ftSocks = 1, ftSocks4A = 2, ftSocks5 = 3 };

class TFirewall {
public:
    std::string ItemName = "Untitled";
    std::string Comment;
    std::string ProxyServer;  // the server of the type "Proxy"
    std::string SocksPassword;  // plain in memory, enciphered in the store
    std::string SocksServer;
    std::string SocksUserCode;
    bool SavePassword = true;
    bool Shared = true;
    int32_t FirewallType = ftProxy;
    int32_t SocksPort = 0;

    // Reads the entry with the missing-value defaults (SavePassword off, Shared on, FirewallType 0,
    // SocksPort 60). An entry without an "ItemName" value reads it as the name it was loaded by, so
    // that saving it back under its ItemName keeps it where it was. No current-entry value is kept.
    bool LoadFromRegistry(const std::string& name);
    bool LoadFromRegistry(const std::string& name, TUserPrompt& prompt);
    // Sets ItemName to name and writes every field into the entry of that name.
    bool SaveToRegistry(const std::string& name);
    bool SaveToRegistry(const std::string& name, TUserPrompt& prompt);
    bool DeleteFromRegistry(const std::string& name);
    bool DeleteFromRegistry(const std::string& name, TUserPrompt& prompt);
    // The new-entry defaults.
    void Clear();

    bool operator==(const TFirewall&) const = default;
};

// Replaces list with the names of all stored profiles in case-insensitive name order and returns the
// position of the stored CurrentServer in it (compared without regard to case), or -1.
int ListProfiles(std::vector<std::string>& list);

// Reads the stored profile of that name as LoadFromRegistry does, but writes nothing: the
// CurrentServer stays as it is. False, with profile unchanged, for a refused name, a store that
// cannot be read, or when no profile of that name is stored.
bool ReadStoredProfile(const std::string& name, TProfile& profile);

// The stored CurrentServer, empty when there is none.
std::string CurrentServer();

// Replaces list with the names of all stored firewall entries in case-insensitive name order.
void ListFirewalls(std::vector<std::string>& list);

// Whether a firewall entry of that name is stored (compared without regard to case).
bool FirewallExists(const std::string& name);

// The one profile shared by the publish dialog, the profile editor and the upload; created with the
// new-profile defaults on first use and kept to program end. For the user-interface thread.
TProfile& CurrentProfile();

}  // namespace luma
