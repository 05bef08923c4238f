#include "net/http_url.h"

#include <gtest/gtest.h>

#include <string>

namespace zentaria {
namespace {

// The launcher's one rule for an address it fetches, on the addresses where a reading of the
// text alone (a scheme, "://" and a host) and libcurl's reading disagree, and on some where they
// agree; the publisher's tools ask the same rule (see the site check's test).
TEST(HttpUrl, FetchesWhatLibcurlReadsAsAnAbsoluteHttpAddress) {
  const struct {
    std::string url;
    bool fetched;
    std::string host;  // when fetched
    int port;
  } cases[] = {
      // The text's reading would take these; the launcher does not.
      {"http://h/a b", false, "", 0},
      {"http://h:99999/x", false, "", 0},
      {"http://h:8o/x", false, "", 0},
      {"http://h/\x7f", false, "", 0},
      {"http://h\tx/", false, "", 0},
      // Both readings agree.
      {"http://updates.example/zentaria/a.pak", true, "updates.example", 80},
      {"HTTPS://Updates.Example:8443/a", true, "Updates.Example", 8443},
      {"https://[::1]/x", true, "[::1]", 443},
      {"http://user@h/x", true, "h", 80},
      {"http://", false, "", 0},
      // The text's reading would refuse this one; libcurl reads the path as the host, and the
      // launcher would ask for it.
      {"http:///x", true, "x", 80},
      {"ftp://h/x", false, "", 0},
      {"data/x.pak", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    const auto target = parseHttpUrl(c.url);
    EXPECT_EQ(target.has_value(), c.fetched) << c.url;
    if (target && c.fetched) {
      EXPECT_EQ(target->host, c.host) << c.url;
      EXPECT_EQ(target->port, c.port) << c.url;
    }
  }
  EXPECT_EQ(parseHttpUrl("ftp://h/x").error().message, "unsupported protocol scheme \"ftp\" in \"ftp://h/x\"");
  EXPECT_EQ(parseHttpUrl("http://h/a b").error().message,
            "unsupported URL \"http://h/a b\": not an absolute http or https URL");
}

TEST(HttpUrl, ResolvesRedirectLocations) {
  EXPECT_EQ(resolveLocation("http://h/a/b", "c").value_or(""), "http://h/a/c");
  EXPECT_EQ(resolveLocation("http://h/a/b", "/c").value_or(""), "http://h/c");
  EXPECT_EQ(resolveLocation("http://h/a/b", "https://o/x").value_or(""), "https://o/x");
}

}  // namespace
}  // namespace zentaria
