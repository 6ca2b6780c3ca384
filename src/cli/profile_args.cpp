/*
 * Turns the words after `profiles` into a TProfilesArgs and builds the listing table.
 * ParseProfilesArgs picks the action from the first word and checks the NAME. For add, ParseAdd
 * then reads the options into the profile. Parsing stops at the first problem and leaves its
 * message in Error, which callers treat as a usage error; nothing here reads or writes the store.
 */
#include "cli/profile_args.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>

#include "cli/text_table.h"
#include "ftp/profile_rules.h"
#include "util/paths.h"

namespace luma::cli {

const char* const kProfilesUsage =
    "Usage: lumatrans-cli profiles\n"
    "       lumatrans-cli profiles add NAME --host HOST [options]\n"
    "       lumatrans-cli profiles remove NAME\n"
    "\n"
    "Lists, adds and removes the FTP server profiles that `upload` and the --upload option of\n"
    "`convert` and `thumbs` send to. They are kept in internet.ini in the settings folder with\n"
    "the passwords enciphered; no password is ever printed. The listing marks the current\n"
    "profile (the one used when none is named) with \"*\".\n"
    "\n"
    "Options of add:\n"
    "  --host HOST              server name or address (required)\n"
    "  --port N                 1..65535 (default 21)\n"
    "  --user NAME              login name\n"
    "  --password-stdin         read the password as one line from standard input (not echoed\n"
    "                           on a terminal); a password is never taken from the command line\n"
    "  --folder DIR             folder to change to after logging in (default: the server's own)\n"
    "  --passive, --active      data connection mode (default passive)\n"
    "  --tls                    explicit FTPS: log in and send encrypted, the server's\n"
    "                           certificate verified (see upload --cacert)\n"
    "  --timeout S              seconds allowed for connecting and for each reply, 1..3600\n"
    "                           (default 60)\n"
    "  --firewall NAME          a stored firewall entry to connect through\n"
    "  --comment TEXT           a note kept with the profile\n"
    "  --replace                replace a stored profile of that name; without it adding a name\n"
    "                           that is already stored is refused. The new profile takes only\n"
    "                           the values given, so give the password again.\n"
    "\n"
    "The added profile becomes the current one. Names are compared without regard to letter\n"
    "case; they cannot contain \\ / : * ? \" < > ] or a line break, nor end in a blank.\n"
    "\n"
    "Exit status: 0 done, 1 failure (no such profile to remove, the name is taken and --replace\n"
    "was not given, no stored firewall of that name, the store cannot be written), 2 usage error.\n";

namespace {

// The whole text must parse as an int inside [low, high]. For example, "0021" gives 21, but "21x",
// " 21", "+21" and "70000" for a port all give nullopt.
std::optional<int> Number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A name the store keeps, and that holds none of the characters the profile dialog refuses.
bool AcceptableName(const std::string& name, bool adding) {
    // Remove only needs a name the store can hold, so a stored profile whose name the dialog would
    // refuse can still be removed; add also rejects those characters.
    if (!IsStorableName(name)) return false;
    return !adding || !HasInvalidFileNameChars(name);
}

// args[0] is "add" and args[1] the NAME, both checked by the caller, so options start at index 2.
void ParseAdd(const std::vector<std::string>& args, TProfilesArgs& parsed) {
    TProfile& p = parsed.Profile;
    bool hostGiven = false;
    for (size_t i = 2; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only words starting with "--" are split at their first '=': "--port=2121" becomes name
        // "--port" with value "2121", and "--host=" gives an empty value.
        if (const size_t eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // An attached value on a switch, such as "--tls=yes", is an error. Returning from the
        // lambda does not end the loop; the check at the bottom does.
        const auto flag = [&](bool& target, bool setting) {
            if (value) {
                parsed.Error = "option " + name + " takes no value";
                return;
            }
            target = setting;
        };
        // Switches may repeat and the last one wins, so "--active --passive" leaves passive mode.
        if (name == "--password-stdin") {
            flag(parsed.PasswordFromStdin, true);
        } else if (name == "--replace") {
            flag(parsed.Replace, true);
        } else if (name == "--passive") {
            flag(p.PassiveMode, true);
        } else if (name == "--active") {
            flag(p.PassiveMode, false);
        } else if (name == "--tls") {
            flag(p.UseTls, true);
        } else if (name == "--password") {
            // Refused with or without a value, so a password never passes through the arguments.
            parsed.Error = "a password is only read from standard input: use --password-stdin";
        } else if (name == "--host" || name == "--port" || name == "--user" || name == "--folder" ||
                   name == "--timeout" || name == "--firewall" || name == "--comment") {
            if (!value) {
                if (i + 1 >= args.size()) {
                    parsed.Error = "option " + name + " needs a value";
                    return;
                }
                // Without '=', the next word is the value as it stands, even if it begins with a
                // dash.
                value = args[++i];
            }
            if (name == "--host") {
                // An empty host or one holding a blank or line break is refused; the loop ends at
                // the error check below.
                if (value->empty() || value->find_first_of(" \t\r\n") != std::string::npos) {
                    parsed.Error = "bad host name '" + *value + "'";
                }
                p.HostName = *value;
                hostGiven = true;
            } else if (name == "--port") {
                const auto port = Number(*value, 1, 65535);
                // The port is kept as text rebuilt from the number, so "0021" is stored as "21".
                if (!port) parsed.Error = "bad port '" + *value + "' (1..65535)";
                else p.Port = std::to_string(*port);
            } else if (name == "--user") {
                p.Username = *value;
            } else if (name == "--folder") {
                p.HostDirName = *value;
            } else if (name == "--timeout") {
                const auto timeout = Number(*value, 1, 3600);
                if (!timeout) parsed.Error = "bad time-out '" + *value + "' (1..3600 seconds)";
                else p.Timeout = *timeout;
            } else if (name == "--firewall") {
                // An empty firewall value is allowed and means none; the listing shows it as
                // "(none)".
                if (!value->empty() && !IsStorableName(*value)) parsed.Error = InvalidNameCharsMessage("firewall");
                p.Firewall = *value;
            } else {
                // Only --comment reaches this branch.
                p.Comment = *value;
            }
        } else if (name.rfind("-", 0) == 0) {
            // The message quotes the word as typed, including any "=value" part.
            parsed.Error = "unknown option " + args[i];
        } else {
            parsed.Error = "unexpected argument '" + args[i] + "'";
        }
        // The first error ends parsing, so later words are not looked at.
        if (!parsed.Error.empty()) return;
    }
    // Checked only after every option parsed cleanly, so an earlier error takes precedence over
    // the missing host.
    if (!hostGiven) parsed.Error = "add needs --host";
}

}  // namespace

// With no words, the action stays List and Error stays empty.
TProfilesArgs ParseProfilesArgs(const std::vector<std::string>& args) {
    TProfilesArgs parsed;
    if (args.empty()) return parsed;
    const std::string& verb = args[0];
    // A --help or -h anywhere wins before any other check, so "profiles add --help" and "profiles
    // bogus -h" both show help.
    if (verb == "--help" || verb == "-h" ||
        std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; }) !=
            args.end()) {
        parsed.Action = TProfilesAction::Help;
        return parsed;
    }
    if (verb != "add" && verb != "remove") {
        parsed.Error = "unknown action '" + verb + "' (add or remove)";
        return parsed;
    }
    const bool adding = verb == "add";
    parsed.Action = adding ? TProfilesAction::Add : TProfilesAction::Remove;
    // A NAME must come second and cannot start with '-': "add --host h" reports the missing name
    // instead of taking "--host" as one.
    if (args.size() < 2 || args[1].rfind("-", 0) == 0) {
        parsed.Error = verb + " needs a profile NAME";
        return parsed;
    }
    parsed.Name = args[1];
    // The name is checked before any option is parsed.
    if (!AcceptableName(parsed.Name, adding)) {
        parsed.Error = InvalidNameCharsMessage("profile");
        return parsed;
    }
    if (adding) {
        ParseAdd(args, parsed);
    } else if (args.size() > 2) {
        parsed.Error = "unexpected argument '" + args[2] + "'";
    }
    return parsed;
}

// The first row is the heading, with a blank heading over the current-profile marker column. Each
// row shows the server as "user@host:port", or "host:port" when no user is set, and the mode as
// "passive" or "active" with " tls" appended when TLS is on.
std::string FormatProfileTable(const std::vector<TProfileRow>& rows) {
    std::vector<std::vector<std::string>> table = {{"", "NAME", "SERVER", "FOLDER", "MODE", "FIREWALL"}};
    for (const TProfileRow& row : rows) {
        const TProfile& p = row.Profile;
        std::string server = p.HostName + ":" + p.Port;
        if (!p.Username.empty()) server = p.Username + "@" + server;
        table.push_back({row.Current ? "*" : "", row.Name, server, p.HostDirName.empty() ? "(default)" : p.HostDirName,
                         std::string(p.PassiveMode ? "passive" : "active") + (p.UseTls ? " tls" : ""),
                         p.Firewall.empty() ? "(none)" : p.Firewall});
    }
    // The rows are laid out by FormatColumns with a single blank between columns.
    return FormatColumns(table, " ");
}

}  // namespace luma::cli
