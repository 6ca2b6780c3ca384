/*
 * Turns a stored firewall entry into the FTP control's proxy properties: ProxyTypeFor renumbers
 * the kind, and ProxyFor fills in the settings.
 */
#include "ftp/proxy_settings.h"

namespace luma {

int ProxyTypeFor(int firewallType) {
    switch (firewallType) {
        case fkProxy: return pkProxy;
        case fkSocks: return pkSocks;
        case fkSocks4A: return pkSocks4A;
        case fkSocks5: return pkSocks5;
        default: return pkNone;
    }
}

// The default members: pkNone, empty strings and kDefaultProxyPort.
TProxySettings NoProxy() { return {}; }

TProxySettings ProxyFor(const TFirewallFields& firewall) {
    TProxySettings proxy;
    proxy.proxyType = ProxyTypeFor(firewall.firewallType);
    proxy.hostname = firewall.firewallType == fkProxy ? firewall.proxyServer : firewall.socksServer;
    // Login, password and port come from the SOCKS fields for every kind, the proxy kind included.
    proxy.login = firewall.socksUserCode;
    proxy.password = firewall.socksPassword;
    proxy.port = firewall.socksPort;
    return proxy;
}

}  // namespace luma
