/*
 * Finds a host's addresses and connects to one of them, both against a fixed deadline.
 * resolveBefore returns a literal address at once or waits for a lookup thread; connectBefore
 * divides the time left among the endpoints and hands each to connectUntil, which races an
 * asynchronous connect against a timer. The caller's io_context runs only inside connectUntil and
 * is reused for each attempt.
 */
#include "probe/tcp_connect.h"

#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "core/hand_over.h"
#include "core/inheritance.h"
#include "core/system_message.h"

namespace zentaria {
namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// One connection attempt to `endpoint` that gives up at `until`.
asio::error_code connectUntil(asio::io_context& io, tcp::socket& socket, const tcp::endpoint& endpoint,
                              Clock::time_point until) {
  asio::error_code result;
  bool connectDone = false;
  bool timedOut = false;
  asio::steady_timer timer(io, until);
  socket.open(endpoint.protocol(), result);
  if (result) return result;
  keepFromChildren(static_cast<std::intptr_t>(socket.native_handle()));
  socket.async_connect(endpoint, [&](const asio::error_code& error) {
    result = error;
    connectDone = true;
    timer.cancel();
  });
  timer.async_wait([&](const asio::error_code& error) {
    // cancel() cannot recall a timer handler already queued; connectDone keeps it from closing a
    // socket that has just connected.
    if (error || connectDone) return;
    timedOut = true;
    asio::error_code ignored;
    socket.close(ignored);
  });
  // The previous attempt's run() left io stopped, and without this the next run() would return at
  // once.
  io.restart();
  // Returns once both handlers have run, so their references to these locals stay valid: a
  // finished connect cancels the timer, and an expired timer closes the socket, which aborts the
  // connect.
  io.run();
  return timedOut ? asio::error_code(asio::error::timed_out) : result;
}

}  // namespace

[[nodiscard]] Result<std::vector<tcp::endpoint>> resolveBefore(const HostPort& target, SteadyDeadline deadline) {
  asio::error_code error;
  const asio::ip::address literal = asio::ip::make_address(target.host, error);
  if (!error) return std::vector<tcp::endpoint>{tcp::endpoint(literal, target.port)};

  struct Found {
    bool done = false;
    asio::error_code error;
    std::vector<tcp::endpoint> endpoints;
  };
  // Shared with the lookup's thread, which may outlive the wait.
  const auto lookup = std::make_shared<HandOver<Found>>();
  try {
    std::thread([lookup, target] {
      asio::io_context io;
      tcp::resolver resolver(io);
      asio::error_code resolveError;
      const auto results =
          resolver.resolve(target.host, std::to_string(target.port), tcp::resolver::numeric_service, resolveError);
      std::vector<tcp::endpoint> endpoints;
      for (const auto& entry : results) endpoints.push_back(entry.endpoint());
      lookup->change([&](Found& found) {
        found.error = resolveError;
        found.endpoints = std::move(endpoints);
        found.done = true;
      });
    }).detach();
  } catch (const std::system_error& e) {
    return fail("lookup " + target.host + ": " + errorText(e.code()));
  }

  auto found = lookup->lock();
  if (!found.waitUntil(deadline, [](const Found& f) { return f.done; })) {
    return fail("lookup " + target.host + ": " + errorText(asio::error::timed_out));
  }
  if (found->error) return fail("lookup " + target.host + ": " + errorText(found->error));
  if (found->endpoints.empty()) return fail("lookup " + target.host + ": no addresses");
  return std::move(found->endpoints);
}

asio::error_code connectBefore(asio::io_context& io, tcp::socket& socket, const std::vector<tcp::endpoint>& endpoints,
                               SteadyDeadline deadline) {
  asio::error_code error = asio::error::timed_out;
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return asio::error::timed_out;
    // With 3 s left for three addresses the first gets 1 s; if it is refused at once, the second
    // gets about 1.5 s.
    const auto share = (deadline - now) / static_cast<long>(endpoints.size() - i);
    error = connectUntil(io, socket, endpoints[i], now + share);
    if (!error) return error;
    asio::error_code ignored;
    // The next attempt's open() needs a closed socket, and may be for another address family.
    socket.close(ignored);
  }
  return error;
}

}  // namespace zentaria
