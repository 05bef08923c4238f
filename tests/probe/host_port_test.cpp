/*
 * Runs splitHostPort over two tables: addresses it must split into host and port, and addresses it
 * must refuse with an exact message. Both loops print the address with a failure, so a broken row
 * can be told from the others.
 */
#include "probe/host_port.h"

#include <gtest/gtest.h>

namespace zentaria {
namespace {

// Brackets are dropped from the host, an empty host is accepted, and 0 and 65535 are the ends of
// the port range.
TEST(SplitHostPort, SplitsAddresses) {
  const struct {
    const char* address;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"127.0.0.1:7000", "127.0.0.1", 7000},
      {"localhost:80", "localhost", 80},
      {"[::1]:7000", "::1", 7000},
      {"[fe80::1%lo]:1", "fe80::1%lo", 1},
      {"h:0", "h", 0},
      {"h:65535", "h", 65535},
      {":80", "", 80},
      {"[]:80", "", 80},
  };
  for (const auto& c : cases) {
    const auto split = splitHostPort(c.address);
    // Leaves the test at the first refused address, as the lines below read the value.
    ASSERT_TRUE(split.has_value()) << c.address << ": " << split.error().message;
    EXPECT_EQ(split->host, c.host) << c.address;
    EXPECT_EQ(split->port, c.port) << c.address;
  }
}

// The port is quoted as written: 65536 is one past the range, and the twenty nines do not even fit
// 64 bits.
TEST(SplitHostPort, RefusesMalformedAddresses) {
  const struct {
    const char* address;
    const char* error;
  } cases[] = {
      {"host", "missing port in address"},
      {"host:", "missing port in address"},
      {"::1:7000", "too many colons in address"},
      {"[::1]", "missing port in address"},
      {"[::1:7000", "missing ']' in address"},
      {"[::1]x:7000", "unexpected text after ']' in address"},
      {"a]:7000", "unexpected bracket in address"},
      {"h:-1", "invalid port \"-1\""},
      {"h:70000", "invalid port \"70000\""},
      {"h:65536", "invalid port \"65536\""},
      {"h:99999999999999999999", "invalid port \"99999999999999999999\""},
      {"h:8o", "invalid port \"8o\""},
  };
  for (const auto& c : cases) {
    const auto split = splitHostPort(c.address);
    ASSERT_FALSE(split.has_value()) << c.address;
    EXPECT_EQ(split.error().message, c.error) << c.address;
  }
}

}  // namespace
}  // namespace zentaria
