#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "probe/tcp_connect.h"

namespace zentaria {

// The bytes sent to the login server, once per probe, in this order.
inline constexpr std::array<std::uint8_t, 7> packet{0xAA, 0x55, 0x01, 0x11, 0x12, 0x55, 0xAA};

// How long a probe may take to resolve the host and connect, all attempts together.
inline constexpr std::chrono::seconds probeTimeout{3};

// Whether the login server accepts connections. The address is `ip` + ":" + `port` in decimal,
// split like any host:port address (an IPv6 host must be written in brackets). Within one
// `probeTimeout` deadline the host is resolved and its addresses are tried in turn, each attempt
// getting an equal share of the time left; the first connection made counts. `packet` is then
// written in one write and the connection closed; nothing is read back.
//
// Every failure gives false and one diagnostic line on standard output:
// "Sunucuya bağlanılamadı (ADDRESS): REASON" when no connection is made, or
// "Paket gönderilemedi: REASON" when the write fails. The connection is closed on every path.
//
// Blocks for at most the deadline plus one small write; call it from a background thread. Safe
// to call from several threads at once.
bool checkServerStatus(const std::string& ip, std::int64_t port);

// How the probe finds a host's addresses: resolveBefore (the system's resolver) by default;
// tests supply their own, since no test may ask the system's resolver.
using ProbeResolver =
    std::function<Result<std::vector<asio::ip::tcp::endpoint>>(const HostPort& target, SteadyDeadline deadline)>;

// The same with `resolve` finding the addresses.
bool checkServerStatus(const std::string& ip, std::int64_t port, const ProbeResolver& resolve);

}  // namespace zentaria
