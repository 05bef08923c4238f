#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

struct HostPort {
  std::string host;  // an IP address or a name; an IPv6 address without its brackets
  std::uint16_t port = 0;
};

// Splits "host:port" the way network addresses are written: the port follows the last colon, an
// IPv6 host stands in square brackets ("[::1]:7000"), and a host with a colon outside brackets
// ("::1:7000") is refused. The port must be a decimal number from 0 to 65535. Fails with what is
// wrong ("missing port in address", "too many colons in address", "invalid port \"-1\"", ...).
[[nodiscard]] Result<HostPort> splitHostPort(std::string_view address);

}  // namespace zentaria
