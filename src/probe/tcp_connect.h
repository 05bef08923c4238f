#pragma once

#include <asio.hpp>
#include <chrono>
#include <vector>

#include "core/error.h"
#include "probe/host_port.h"

namespace zentaria {

using SteadyDeadline = std::chrono::steady_clock::time_point;

// The TCP addresses of `target`, found before `deadline`. A literal IP address needs no lookup.
// A name is looked up on a thread of its own that is awaited only until `deadline`: the system
// resolver cannot be interrupted, so a lookup that hangs is abandoned (it ends by itself later).
// Fails with "lookup HOST: reason".
[[nodiscard]] Result<std::vector<asio::ip::tcp::endpoint>> resolveBefore(const HostPort& target,
                                                                         SteadyDeadline deadline);

// Connects `socket` (of `io`, which must not be running elsewhere) to the first of `endpoints`
// that accepts before `deadline`. They are tried in turn, each attempt getting an equal share of
// the time left, so that one unanswered address cannot use up the time of the others. Returns
// the last attempt's error, "Connection timed out" for one that ran out of time; on failure the
// socket is closed.
asio::error_code connectBefore(asio::io_context& io, asio::ip::tcp::socket& socket,
                               const std::vector<asio::ip::tcp::endpoint>& endpoints, SteadyDeadline deadline);

}  // namespace zentaria
