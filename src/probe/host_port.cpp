/*
 * Cuts an address at its last colon into host and port, then checks each side; parsePort turns the
 * port text into a number. Failures come back as error messages in the Result, and an empty host
 * is accepted.
 */
#include "probe/host_port.h"

namespace zentaria {
namespace {

[[nodiscard]] Result<std::uint16_t> parsePort(std::string_view text) {
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking the range at each digit keeps port at 655359 or less, far from overflow.
    if (c < '0' || c > '9' || port > 65535) return fail("invalid port \"" + std::string(text) + "\"");
  }
  if (text.empty()) return fail("missing port in address");
  return static_cast<std::uint16_t>(port);
}

}  // namespace

Result<HostPort> splitHostPort(std::string_view address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return fail("missing port in address");

  std::string_view host;
  if (address.starts_with('[')) {
    const std::size_t close = address.find(']');
    if (close == std::string_view::npos) return fail("missing ']' in address");
    // In "[::1]" the last colon is at 3 and the bracket at 4, the end, so the port is missing.
    if (close + 1 != colon) {
      return fail(close + 1 == address.size() ? "missing port in address" : "unexpected text after ']' in address");
    }
    host = address.substr(1, close - 1);
  } else {
    host = address.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return fail("too many colons in address");
  }
  if (host.find_first_of("[]") != std::string_view::npos) return fail("unexpected bracket in address");

  auto port = parsePort(address.substr(colon + 1));
  if (!port) return std::unexpected(std::move(port.error()));
  return HostPort{std::string(host), *port};
}

}  // namespace zentaria
