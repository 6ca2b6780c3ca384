/*
 * Parses the arguments of the firewalls command into a TFirewallsArgs and lays out the listing of
 * stored entries. ParseFirewallsArgs handles help, the verb and the entry name, then hands the
 * options of add to ParseAdd, which fills the TFirewall directly. Each step stops at the first
 * problem and leaves it in Error. TypeName and FormatFirewallTable go the other way, from stored
 * entries back to text for FormatColumns.
 */
#include "cli/firewall_args.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "cli/text_table.h"
#include "ftp/profile_rules.h"
#include "util/ascii_case.h"

namespace luma::cli {

const char* const kFirewallsUsage =
    "Usage: lumatrans-cli firewalls\n"
    "       lumatrans-cli firewalls add NAME --type TYPE --server HOST [options]\n"
    "       lumatrans-cli firewalls remove NAME\n"
    "\n"
    "Lists, adds and removes the firewall entries: proxies that a server profile can connect\n"
    "through (profiles add --firewall NAME). They are kept in internet.ini in the settings\n"
    "folder with the passwords enciphered; no password is ever printed.\n"
    "\n"
    "Options of add:\n"
    "  --type TYPE          socks4, socks4a, socks5, or proxy (an HTTP proxy that tunnels\n"
    "                       with CONNECT); data connections then always go passive\n"
    "  --server HOST        the proxy's name or address (required)\n"
    "  --port N             the proxy's port, 1..65535 (default 1080)\n"
    "  --user NAME          user name (SOCKS 4 user id; SOCKS 5 and proxy login)\n"
    "  --password-stdin     read the proxy password as one line from standard input\n"
    "  --comment TEXT       a note kept with the entry\n"
    "  --replace            replace a stored entry of that name\n"
    "\n"
    "Exit status: 0 done, 1 failure (no such entry to remove, the name is taken and --replace\n"
    "was not given, the store cannot be written), 2 usage error.\n";

namespace {

struct TTypeName {
    const char* name;
    TFirewallType type;
};
// The names --type accepts, matched in any ASCII case, and the names the listing shows; "socks4"
// stands for ftSocks.
constexpr std::array<TTypeName, 4> kTypes = {{
    {"proxy", ftProxy}, {"socks4", ftSocks}, {"socks4a", ftSocks4A}, {"socks5", ftSocks5}}};

// Reverse lookup for the listing; a stored type outside kTypes shows as "unknown".
std::string TypeName(int32_t type) {
    for (const TTypeName& entry : kTypes)
        if (entry.type == type) return entry.name;
    return "unknown";
}

// Starts after the verb and the name, and the loop condition ends it at the first error. The port
// default is set first so that --port overrides it. The two required options are checked only once
// all arguments have been read.
void ParseAdd(const std::vector<std::string>& args, TFirewallsArgs& parsed) {
    TFirewall& f = parsed.Firewall;
    f.ItemName = parsed.Name;
    f.SocksPort = 1080;
    bool typeGiven = false;
    bool serverGiven = false;
    for (size_t i = 2; i < args.size() && parsed.Error.empty(); ++i) {
        const std::string& name = args[i];
        if (name == "--password-stdin") {
            parsed.PasswordFromStdin = true;
            continue;
        }
        if (name == "--replace") {
            parsed.Replace = true;
            continue;
        }
        // Refused with a pointer to --password-stdin instead of being reported as an unknown
        // option.
        if (name == "--password") {
            parsed.Error = "a password is only read from standard input: use --password-stdin";
            break;
        }
        if (name != "--type" && name != "--server" && name != "--port" && name != "--user" && name != "--comment") {
            parsed.Error = name.starts_with("-") ? "unknown option " + name : "unexpected argument '" + name + "'";
            break;
        }
        if (i + 1 >= args.size()) {
            parsed.Error = "option " + name + " needs a value";
            break;
        }
        // The next argument is taken whatever it is, so "--user --comment" makes "--comment" the
        // user name.
        const std::string& value = args[++i];
        if (name == "--type") {
            const auto found = std::find_if(kTypes.begin(), kTypes.end(),
                                            [&](const TTypeName& t) { return EqualsIgnoreAsciiCase(value, t.name); });
            if (found == kTypes.end()) parsed.Error = "bad type '" + value + "' (socks4, socks4a, socks5 or proxy)";
            else f.FirewallType = found->type;
            typeGiven = true;
        } else if (name == "--server") {
            // Empty names and names with blanks or line breaks are refused. The host goes into
            // both server fields, and FormatFirewallTable reads ProxyServer for proxy entries and
            // SocksServer for the others.
            if (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos)
                parsed.Error = "bad server name '" + value + "'";
            serverGiven = true;
            f.SocksServer = value;
            f.ProxyServer = value;
        } else if (name == "--port") {
            int port = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // Rejects anything that is not a whole number from 1 to 65535, e.g. "0", "65536" or
            // "80a".
            if (value.empty() || ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535)
                parsed.Error = "bad port '" + value + "' (1..65535)";
            f.SocksPort = port;
        } else if (name == "--user") {
            f.SocksUserCode = value;
        } else {
            f.Comment = value;
        }
    }
    if (parsed.Error.empty() && !typeGiven) parsed.Error = "add needs --type";
    if (parsed.Error.empty() && !serverGiven) parsed.Error = "add needs --server";
}

}  // namespace

// No arguments mean List, and --help or -h anywhere wins before any other check. A second argument
// that starts with '-' counts as a missing NAME, and remove accepts nothing after the name.
TFirewallsArgs ParseFirewallsArgs(const std::vector<std::string>& args) {
    TFirewallsArgs parsed;
    if (args.empty()) return parsed;
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; }) !=
        args.end()) {
        parsed.Action = TFirewallsAction::Help;
        return parsed;
    }
    const std::string& verb = args[0];
    if (verb != "add" && verb != "remove") {
        parsed.Error = "unknown action '" + verb + "' (add or remove)";
        return parsed;
    }
    parsed.Action = verb == "add" ? TFirewallsAction::Add : TFirewallsAction::Remove;
    if (args.size() < 2 || args[1].starts_with("-")) {
        parsed.Error = verb + " needs a firewall NAME";
        return parsed;
    }
    parsed.Name = args[1];
    if (!IsStorableName(parsed.Name)) {
        parsed.Error = InvalidNameCharsMessage("firewall");
        return parsed;
    }
    if (parsed.Action == TFirewallsAction::Add) ParseAdd(args, parsed);
    else if (args.size() > 2) parsed.Error = "unexpected argument '" + args[2] + "'";
    return parsed;
}

// The first row is the heading. PROXY shows host:port, and an empty user shows as "-". No column
// holds the password.
std::string FormatFirewallTable(const std::vector<TFirewall>& entries) {
    std::vector<std::vector<std::string>> table = {{"NAME", "TYPE", "PROXY", "USER", "COMMENT"}};
    for (const TFirewall& f : entries) {
        const std::string& server = f.FirewallType == ftProxy ? f.ProxyServer : f.SocksServer;
        table.push_back({f.ItemName, TypeName(f.FirewallType), server + ":" + std::to_string(f.SocksPort),
                         f.SocksUserCode.empty() ? "-" : f.SocksUserCode, f.Comment});
    }
    return FormatColumns(table);
}

}  // namespace luma::cli
