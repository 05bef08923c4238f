/*
 * Checks which proxy, if any, is chosen for a request from its scheme, host and port. Each case
 * builds a rule set from a literal list of variables through test::proxyRules and asks proxyFor,
 * where an empty string means a direct connection. The cases cover the variable for each scheme,
 * upper against lower case, loopback hosts, and the entries of NO_PROXY.
 */
#include "net/proxy_env.h"

#include <gtest/gtest.h>

#include <map>

#include "support/proxy_rules.h"

namespace zentaria {
namespace {

TEST(ProxyEnvironment, ChoosesProxyPerScheme) {
  const auto env = test::proxyRules({{"HTTP_PROXY", "http://proxy:3128"}, {"https_proxy", "secure:8443"}});
  EXPECT_EQ(env.proxyFor("http", "updates.test", 80), "http://proxy:3128");
  EXPECT_EQ(env.proxyFor("https", "updates.test", 443), "http://secure:8443");  // no scheme: http proxy
  // With no variable set the answer is direct, and a proxy set for https alone is not borrowed for
  // http.
  EXPECT_EQ(test::proxyRules({}).proxyFor("http", "updates.test", 80), "");
  EXPECT_EQ(test::proxyRules({{"HTTPS_PROXY", "p:1"}}).proxyFor("http", "updates.test", 80), "");
}

TEST(ProxyEnvironment, UpperCaseWinsAndEmptyMeansUnset) {
  EXPECT_EQ(test::proxyRules({{"HTTP_PROXY", "http://upper:1"}, {"http_proxy", "http://lower:2"}})
                .proxyFor("http", "h.test", 80),
            "http://upper:1");
  EXPECT_EQ(test::proxyRules({{"HTTP_PROXY", ""}, {"http_proxy", "http://lower:2"}}).proxyFor("http", "h.test", 80),
            "http://lower:2");
  // The empty NO_PROXY must not hide no_proxy, whose entry then sends h.test direct although a
  // proxy is set.
  EXPECT_EQ(test::proxyRules({{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", ""}, {"no_proxy", "h.test"}})
                .proxyFor("http", "h.test", 80),
            "");
}

TEST(ProxyEnvironment, LoopbackIsNeverProxiedHoweverItIsSpelled) {
  // Both schemes have a proxy and NO_PROXY is not set, so an empty answer below can come only from
  // the loopback rule.
  const auto env = test::proxyRules({{"HTTP_PROXY", "http://p:1"}, {"HTTPS_PROXY", "http://p:1"}});
  for (const char* host : {"localhost",
                           "LOCALHOST",
                           "localhost.",
                           "x.localhost",
                           "a.B.localhost.",
                           "127.0.0.1",
                           "127.8.9.10",
                           "127.255.255.255",
                           "127.0.0.1.",
                           "127.1",
                           "127.1.",
                           "127.0.1",
                           "0x7f.1",
                           "0X7F.0.0.1",
                           "0177.0.0.1",
                           "0177.1",
                           "2130706433",
                           "0x7f000001",
                           "017700000001",
                           "127.0x0.00.1",
                           "127.256",
                           "::1",
                           "[::1]",
                           "[0:0:0:0:0:0:0:1]",
                           "[0000::0001]",
                           "[::ffff:127.0.0.1]",
                           "[::FFFF:7f00:1]",
                           "::ffff:127.200.1.1",
                           "[0:0:0:0:0:ffff:127.0.0.2]"}) {
    EXPECT_EQ(env.proxyFor("http", host, 80), "") << host;
    EXPECT_EQ(env.proxyFor("https", host, 443), "") << host;
  }
  for (const char* host : {"localhost.example", "localhostx", "xlocalhost", "local", "128.0.0.1", "126.255.255.255",
                           "0x80.1", "2147483648", "127.16777216", "127.0.0.256", "127.0.0.1.2", "127..1", "0x", "08.1",
                           "[::2]", "[::ffff:128.0.0.1]", "[::127.0.0.1]", "updates.test", "127.0.0.1.example"}) {
    EXPECT_EQ(env.proxyFor("http", host, 80), "http://p:1") << host;
  }
}

TEST(ProxyEnvironment, NoProxyEntries) {
  const struct {
    const char* noProxy;
    const char* host;
    int port;
    bool direct;
  } cases[] = {
      {"*", "anything.example", 80, true},
      {"updates.test", "updates.test", 80, true},
      {"updates.test", "UPDATES.test", 80, true},
      {"updates.test", "cdn.updates.test", 80, true},
      {"updates.test", "notupdates.test", 80, false},
      {".updates.test", "updates.test", 80, true},
      {".updates.test", "a.b.updates.test", 80, true},
      {"*.updates.test", "a.updates.test", 80, true},
      {"other.test, updates.test ,x", "updates.test", 80, true},
      {"other.test", "updates.test", 80, false},
      {"updates.test:8080", "updates.test", 8080, true},
      {"updates.test:8080", "updates.test", 80, false},
      {"10.1.2.3", "10.1.2.3", 80, true},
      {"10.1.2.3", "10.1.2.4", 80, false},
      {"10.0.0.0/8", "10.200.1.1", 80, true},
      {"10.0.0.0/8", "11.0.0.1", 80, false},
      {"10.0.0.0/8", "ten.example", 80, false},
      {"fd00::/8", "[fd12::1]", 80, true},
      {"fd00::/8", "fe80::1", 80, false},
      {"[fd00::1]:80", "[fd00::1]", 80, true},
      {"[fd00::1]:80", "[fd00::1]", 81, false},
      {",, ,", "updates.test", 80, false},
      {".", "updates.test.", 80, false},
  };
  for (const auto& c : cases) {
    // HTTP_PROXY is set in each row, so a direct answer shows that the NO_PROXY entry matched.
    const auto env = test::proxyRules({{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", c.noProxy}});
    EXPECT_EQ(env.proxyFor("http", c.host, c.port), c.direct ? "" : "http://p:1")
        << "NO_PROXY=" << c.noProxy << " host " << c.host << ":" << c.port;
  }
}

}  // namespace
}  // namespace zentaria
