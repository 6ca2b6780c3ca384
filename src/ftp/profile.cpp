/*
 * Reads and writes server profiles and firewall entries in the INI store and lists their names.
 * Every name passes IsStorableName (through Refuse) before the store is opened. Writes go through
 * UpdateStore, which loads the file, runs one edit and saves only when the text changed. Reads
 * that change nothing use ReadStore. Passwords are enciphered before the store is opened and
 * deciphered as each entry is read. The public member functions only pick whether a prompt is
 * shown and pass the work to the helpers in the unnamed namespace.
 */
#include "ftp/profile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/types.h>

#include "ftp/profile_rules.h"
#include "ftp/text_cipher.h"
#include "util/ascii_case.h"
#include "util/ini_file.h"
#include "util/paths.h"

namespace luma {
namespace {

// Owner read and write only; every save passes this mode.
constexpr mode_t kStoreMode = 0600;
constexpr std::string_view kProfilesKey = "Profiles";
constexpr std::string_view kFirewallsKey = "Firewalls";
constexpr std::string_view kCurrentServer = "CurrentServer";

// Example: parent "Profiles" and name "Home" give the section "Profiles\Home".
std::string EntrySection(std::string_view parent, const std::string& name) {
    return std::string(parent) + "\\" + name;
}

// The store read once, changed by edit and, when its text changed, written once.
bool UpdateStore(const std::function<bool(TIniFile&)>& edit) {
    // If the file cannot be loaded, edit never runs. An edit that returns false saves nothing, so
    // a chain of writes that stops halfway never reaches the disk.
    const std::string path = InternetStorePath();
    TIniFile ini;
    if (!ini.Load(path)) return false;
    const std::string before = ini.Text();
    if (!edit(ini)) return false;
    // An unchanged text skips the save, so loading the profile that is already CurrentServer
    // writes nothing and still succeeds.
    if (ini.Text() == before) return true;
    return ini.Save(path, kStoreMode);
}

std::optional<TIniFile> ReadStore() {
    TIniFile ini;
    if (!ini.Load(InternetStorePath())) return std::nullopt;
    return ini;
}

// The names of the entries directly below parent, without duplicates, in case-insensitive order.
std::vector<std::string> EntryNames(const TIniFile& ini, std::string_view parent) {
    std::vector<std::string> names;
    for (const std::string& section : ini.Sections()) {
        // A section qualifies only when it is longer than parent plus the separator, has "\" right
        // after the parent part, and that part matches parent without regard to case. Example:
        // "profiles\Home" under "Profiles" gives "Home"; "Profiles" itself fails the length test.
        if (section.size() <= parent.size() + 1 || section[parent.size()] != '\\' ||
            !SameEntryName(std::string_view(section).substr(0, parent.size()), parent))
            continue;
        std::string name = section.substr(parent.size() + 1);
        if (name.find('\\') != std::string::npos) continue;  // a key further down
        // Names that differ only in case appear once, spelled as in the first section Sections()
        // gives.
        const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameEntryName(n, name); });
        if (!seen) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessIgnoreAsciiCase(a, b); });
    return names;
}

// Removes the entry's section and every section below it.
void EraseEntry(TIniFile& ini, const std::string& section) {
    // The trailing "\" in the prefix keeps "Profiles\Home" from also erasing "Profiles\Homepage".
    const std::string below = section + "\\";
    for (const std::string& name : ini.Sections())
        if (SameEntryName(name, section) || (name.size() > below.size() && SameEntryName(std::string_view(name).substr(0, below.size()), below)))
            ini.EraseSection(name);
}

// A stored number: decimal digits with an optional minus sign, nothing else.
std::optional<long long> ParseDecimal(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading blank or "+", ptr != end rejects trailing text, and a value
    // beyond long long gives an error. Examples: "-5" gives -5; "12x" and "" give nullopt.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string ReadText(const TIniFile& ini, const std::string& section, std::string_view key, const std::string& def) {
    return ini.Read(section, key).value_or(def);
}

int32_t ReadNumber(const TIniFile& ini, const std::string& section, std::string_view key, int32_t def) {
    const auto text = ini.Read(section, key);
    const auto value = text ? ParseDecimal(*text) : std::nullopt;
    // A number that fits long long but not int32 falls back as well: "3000000000" read as Timeout
    // gives 60.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return def;
    return static_cast<int32_t>(*value);
}

bool ReadFlag(const TIniFile& ini, const std::string& section, std::string_view key, bool def) {
    const auto text = ini.Read(section, key);
    const auto value = text ? ParseDecimal(*text) : std::nullopt;
    // Any non-zero number sets the flag ("2" is true); text such as "yes" gives def.
    return value ? *value != 0 : def;
}

bool WriteNumber(TIniFile& ini, const std::string& section, std::string_view key, int32_t value) {
    return ini.Write(section, key, std::to_string(value));
}

bool WriteFlag(TIniFile& ini, const std::string& section, std::string_view key, bool value) {
    return ini.Write(section, key, value ? "1" : "0");
}

// The stored form of a password; nullopt when it cannot be enciphered, so that it is never stored plain.
std::optional<std::string> StoredPassword(const std::string& plain) {
    std::string stored = EncipherPassword(plain);
    if (stored.empty()) return std::nullopt;
    return stored;
}

// True means the name must be refused. The message is shown only when a prompt is given.
bool Refuse(const std::string& name, const char* kind, TUserPrompt* prompt) {
    if (IsStorableName(name)) return false;
    if (prompt != nullptr) ShowInvalidNameChars(kind, *prompt);
    return true;
}

// The profile entry of that name, missing values as their defaults.
TProfile ReadProfileEntry(const TIniFile& ini, const std::string& name) {
    const std::string section = EntrySection(kProfilesKey, name);
    TProfile loaded;
    loaded.KeyName = name;
    loaded.ItemName = ReadText(ini, section, "ItemName", name);
    loaded.Username = ReadText(ini, section, "Username", "");
    // The stored text goes through DecipherPassword before it reaches the object.
    loaded.Password = DecipherPassword(ReadText(ini, section, "Password", ""));
    loaded.HostName = ReadText(ini, section, "HostName", "");
    loaded.HostDirName = ReadText(ini, section, "HostDirName", "");
    loaded.Port = ReadText(ini, section, "Port", "21");
    loaded.PassiveMode = ReadFlag(ini, section, "PassiveMode", false);
    loaded.Comment = ReadText(ini, section, "Comment", "");
    loaded.Firewall = ReadText(ini, section, "Firewall", "");
    loaded.Timeout = ReadNumber(ini, section, "Timeout", 60);
    loaded.UseTls = ReadFlag(ini, section, "UseTls", false);
    return loaded;
}

bool LoadProfile(TProfile& profile, const std::string& name, TUserPrompt* prompt) {
    if (Refuse(name, "profile", prompt)) return false;
    TProfile loaded;
    // The entry is read and CurrentServer is written on the same loaded file, and the caller's
    // profile is assigned only after the store saved (or had no change). A failure leaves the
    // caller's object as it was.
    const bool ok = UpdateStore([&](TIniFile& ini) {
        loaded = ReadProfileEntry(ini, name);
        return ini.Write(kProfilesKey, kCurrentServer, name);
    });
    if (ok) profile = std::move(loaded);
    return ok;
}

bool SaveProfile(TProfile& profile, const std::string& name, TUserPrompt* prompt) {
    if (Refuse(name, "profile", prompt)) return false;
    // Enciphering happens before the store is opened, so a cipher failure leaves the file
    // untouched.
    const auto password = StoredPassword(profile.Password);
    if (!password) return false;
    const std::string section = EntrySection(kProfilesKey, name);
    const bool ok = UpdateStore([&](TIniFile& ini) {
        // The && chain stops at the first failed write and the edit then returns false, so
        // UpdateStore saves nothing.
        return ini.Write(kProfilesKey, kCurrentServer, name) && ini.Write(section, "ItemName", name) &&
               ini.Write(section, "Username", profile.Username) && ini.Write(section, "Password", *password) &&
               ini.Write(section, "HostName", profile.HostName) &&
               ini.Write(section, "HostDirName", profile.HostDirName) && ini.Write(section, "Port", profile.Port) &&
               WriteFlag(ini, section, "PassiveMode", profile.PassiveMode) &&
               ini.Write(section, "Comment", profile.Comment) && ini.Write(section, "Firewall", profile.Firewall) &&
               WriteNumber(ini, section, "Timeout", profile.Timeout) &&
               WriteFlag(ini, section, "UseTls", profile.UseTls);
    });
    // KeyName and ItemName follow the name only after a successful save.
    if (ok) {
        profile.KeyName = name;
        profile.ItemName = name;
    }
    return ok;
}

bool LoadFirewall(TFirewall& firewall, const std::string& name, TUserPrompt* prompt) {
    if (Refuse(name, "firewall", prompt)) return false;
    // Read only: no CurrentServer is kept for firewalls, so nothing is written.
    const auto ini = ReadStore();
    if (!ini) return false;
    const std::string section = EntrySection(kFirewallsKey, name);
    TFirewall loaded;
    loaded.ItemName = ReadText(*ini, section, "ItemName", name);
    loaded.Comment = ReadText(*ini, section, "Comment", "");
    loaded.ProxyServer = ReadText(*ini, section, "ProxyServer", "");
    loaded.SocksPassword = DecipherPassword(ReadText(*ini, section, "SocksPassword", ""));
    loaded.SocksServer = ReadText(*ini, section, "SocksServer", "");
    loaded.SocksUserCode = ReadText(*ini, section, "SocksUserCode", "");
    loaded.SavePassword = ReadFlag(*ini, section, "SavePassword", false);
    loaded.Shared = ReadFlag(*ini, section, "Shared", true);
    loaded.FirewallType = ReadNumber(*ini, section, "FirewallType", ftProxy);
    loaded.SocksPort = ReadNumber(*ini, section, "SocksPort", 60);
    // Assigned only once the store has been read; on failure the object stays as it was.
    firewall = std::move(loaded);
    return true;
}

bool SaveFirewall(TFirewall& firewall, const std::string& name, TUserPrompt* prompt) {
    if (Refuse(name, "firewall", prompt)) return false;
    const auto password = StoredPassword(firewall.SocksPassword);
    if (!password) return false;
    const std::string section = EntrySection(kFirewallsKey, name);
    const bool ok = UpdateStore([&](TIniFile& ini) {
        return ini.Write(section, "ItemName", name) && ini.Write(section, "Comment", firewall.Comment) &&
               ini.Write(section, "ProxyServer", firewall.ProxyServer) &&
               ini.Write(section, "SocksPassword", *password) &&
               ini.Write(section, "SocksServer", firewall.SocksServer) &&
               ini.Write(section, "SocksUserCode", firewall.SocksUserCode) &&
               WriteFlag(ini, section, "SavePassword", firewall.SavePassword) &&
               WriteFlag(ini, section, "Shared", firewall.Shared) &&
               WriteNumber(ini, section, "FirewallType", firewall.FirewallType) &&
               WriteNumber(ini, section, "SocksPort", firewall.SocksPort);
    });
    if (ok) firewall.ItemName = name;
    return ok;
}

bool DeleteEntry(std::string_view parent, const std::string& name) {
    const std::string section = EntrySection(parent, name);
    // The edit always succeeds. Deleting a name with no entry leaves the text unchanged, writes
    // nothing and returns true.
    return UpdateStore([&](TIniFile& ini) {
        EraseEntry(ini, section);
        return true;
    });
}

}  // namespace

bool SameEntryName(std::string_view a, std::string_view b) { return EqualsIgnoreAsciiCase(a, b); }

std::string InternetStorePath() { return SettingsFolder() + "internet.ini"; }

bool IsStorableName(const std::string& name) {
    // Section names lose trailing blanks when read, so such a name would never find its entry again.
    return !name.empty() && name.find_first_of("]\\\r\n") == std::string::npos && name.back() != ' ' &&
           name.back() != '\t';
}

bool TProfile::LoadFromRegistry(const std::string& name) { return LoadProfile(*this, name, nullptr); }
bool TProfile::LoadFromRegistry(const std::string& name, TUserPrompt& prompt) { return LoadProfile(*this, name, &prompt); }
bool TProfile::SaveToRegistry(const std::string& name) { return SaveProfile(*this, name, nullptr); }
bool TProfile::SaveToRegistry(const std::string& name, TUserPrompt& prompt) { return SaveProfile(*this, name, &prompt); }

bool TProfile::DeleteFromRegistry(const std::string& name) {
    if (!IsStorableName(name)) return false;
    const bool ok = DeleteEntry(kProfilesKey, name);
    // Reset even when the store write failed, but not when the name was refused above.
    Clear();
    return ok;
}

bool TProfile::DeleteFromRegistry(const std::string& name, TUserPrompt& prompt) {
    // Refuse shows the message; the overload without a prompt then checks the name again, and the
    // name passes.
    if (Refuse(name, "profile", &prompt)) return false;
    return DeleteFromRegistry(name);
}

void TProfile::Clear() {
    TProfile fresh;
    // ItemName is moved into the default object before the whole object is replaced, so it is the
    // only field that survives.
    fresh.ItemName = std::move(ItemName);
    *this = std::move(fresh);
}

bool TFirewall::LoadFromRegistry(const std::string& name) { return LoadFirewall(*this, name, nullptr); }
bool TFirewall::LoadFromRegistry(const std::string& name, TUserPrompt& prompt) { return LoadFirewall(*this, name, &prompt); }
bool TFirewall::SaveToRegistry(const std::string& name) { return SaveFirewall(*this, name, nullptr); }
bool TFirewall::SaveToRegistry(const std::string& name, TUserPrompt& prompt) { return SaveFirewall(*this, name, &prompt); }

bool TFirewall::DeleteFromRegistry(const std::string& name) {
    if (!IsStorableName(name)) return false;
    const bool ok = DeleteEntry(kFirewallsKey, name);
    Clear();
    return ok;
}

bool TFirewall::DeleteFromRegistry(const std::string& name, TUserPrompt& prompt) {
    if (Refuse(name, "firewall", &prompt)) return false;
    return DeleteFromRegistry(name);
}

// Unlike TProfile::Clear, this also resets ItemName to "Untitled".
void TFirewall::Clear() { *this = TFirewall(); }

int ListProfiles(std::vector<std::string>& list) {
    // The list is emptied first, so a store that cannot be read gives an empty list and -1.
    list.clear();
    const auto ini = ReadStore();
    if (!ini) return -1;
    list = EntryNames(*ini, kProfilesKey);
    const auto current = ini->Read(kProfilesKey, kCurrentServer);
    if (!current) return -1;
    // Example: list {"home", "Work"} with CurrentServer "WORK" returns 1. A CurrentServer that
    // names no listed profile returns -1.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameEntryName(list[i], *current)) return static_cast<int>(i);
    return -1;
}

bool ReadStoredProfile(const std::string& name, TProfile& profile) {
    if (!IsStorableName(name)) return false;
    const auto ini = ReadStore();
    if (!ini) return false;
    const std::vector<std::string> names = EntryNames(*ini, kProfilesKey);
    // Existence is checked first, because ReadProfileEntry alone would give the defaults for a
    // name that has no entry.
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameEntryName(n, name); }))
        return false;
    profile = ReadProfileEntry(*ini, name);
    return true;
}

std::string CurrentServer() {
    const auto ini = ReadStore();
    // Empty both when the store cannot be read and when it holds no CurrentServer value.
    return ini ? ini->Read(kProfilesKey, kCurrentServer).value_or("") : std::string();
}

void ListFirewalls(std::vector<std::string>& list) {
    list.clear();
    // A store that cannot be read leaves the list empty.
    if (const auto ini = ReadStore()) list = EntryNames(*ini, kFirewallsKey);
}

bool FirewallExists(const std::string& name) {
    std::vector<std::string> names;
    // Reads the store again on every call.
    ListFirewalls(names);
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameEntryName(n, name); });
}

TProfile& CurrentProfile() {
    // Constructed on the first call and kept until program end; callers reach the object itself
    // without any locking.
    static TProfile profile;
    return profile;
}

}  // namespace luma
