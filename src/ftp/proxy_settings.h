#pragma once
// The proxy properties the FTP control gets from a server profile's firewall entry.

#include <string>

namespace luma {

// Firewall kinds as stored with a firewall entry.
enum TFirewallKind { fkProxy = 0, fkSocks = 1, fkSocks4A = 2, fkSocks5 = 3 };

// Proxy kinds as the FTP control takes them.
enum TProxyKind { pkNone = 0, pkSocks = 1, pkSocks5 = 2, pkSocks4A = 5, pkProxy = 102 };

inline constexpr int kDefaultProxyPort = 1080;

// What the mapping reads of a firewall entry.
struct TFirewallFields {
    int firewallType = fkProxy;
    std::string proxyServer;  // the server typed for the kind "Proxy"
    std::string socksServer;
    std::string socksUserCode;
    std::string socksPassword;
    int socksPort = 0;
};

struct TProxySettings {
    int proxyType = pkNone;
    std::string hostname;
    std::string login;
    std::string password;
    int port = kDefaultProxyPort;

    bool operator==(const TProxySettings&) const = default;
};

// The control's proxy kind for a stored firewall type; pkNone for an unknown type.
int ProxyTypeFor(int firewallType);

// The proxy properties for a profile without firewall (or whose firewall entry is gone): none.
TProxySettings NoProxy();

// The proxy properties for a firewall entry. The host is the entry's proxy server for the kind
// "Proxy" (the only server the firewall editor shows for that kind) and its SOCKS server otherwise.
TProxySettings ProxyFor(const TFirewallFields& firewall);

}  // namespace luma
