/*
 * Tests for small pure helpers. ParentFolder finds the folder above a remote path, NewFolderPath
 * joins a folder and a name, and NoProxy and ProxyFor turn firewall fields into proxy settings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ftp/proxy_settings.h"
#include "ftp/remote_path.h"

namespace luma {
namespace {

TEST(RemotePath, ParentFolder) {
    struct Case {
        const char* path;
        std::optional<std::string> parent;
    };
    const Case cases[] = {
        {"/www/images", "/www"},
        {"/www", "/"},
        {"/", std::nullopt},
        {"/a/b/", "/a/b"},
        {"\\", std::nullopt},
        {"\\www\\images", "\\www"},
        {"www", std::nullopt},
        {"", std::nullopt},
    };
    // Only a separator at the end is dropped from "/a/b/". Backslashes work like slashes, and the
    // root, relative paths and the empty path have no parent.
    for (const Case& c : cases) EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
}

TEST(RemotePath, NewFolderPath) {
    EXPECT_EQ(NewFolderPath("/www", "pics"), "/www/pics");
    // The root gets no special case, so joining "/" and "pics" gives "//pics".
    EXPECT_EQ(NewFolderPath("/", "pics"), "//pics");
}

TEST(ProxySettings, WithoutFirewall) {
    const TProxySettings none = NoProxy();
    EXPECT_EQ(none.proxyType, 0);
    EXPECT_EQ(none.port, 1080);
    EXPECT_TRUE(none.hostname.empty() && none.login.empty() && none.password.empty());
}

TEST(ProxySettings, FirewallKinds) {
    struct Case {
        int firewallType;
        int proxyType;
        const char* host;
    };
    // Firewall type 0 uses the proxy host with proxy type 102. Types 1, 2 and 3 become 1, 5 and 2
    // with the SOCKS host, and the unknown types 7 and -1 give type 0 while still taking the SOCKS
    // host.
    const Case cases[] = {
        {0, 102, "proxy.example"}, {1, 1, "socks.example"}, {2, 5, "socks.example"},
        {3, 2, "socks.example"},   {7, 0, "socks.example"}, {-1, 0, "socks.example"},
    };
    for (const Case& c : cases) {
        const TFirewallFields firewall{c.firewallType, "proxy.example", "socks.example", "me", "secret", 1081};
        const TProxySettings proxy = ProxyFor(firewall);
        // Login, password and port are passed through unchanged for every type.
        EXPECT_EQ(proxy, (TProxySettings{c.proxyType, c.host, "me", "secret", 1081})) << c.firewallType;
    }
}

}  // namespace
}  // namespace luma
