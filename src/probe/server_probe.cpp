/*
 * Probes a server by connecting to it and sending one packet. The address text is split, resolved,
 * connected and written to in turn; the first of these steps to fail prints its reason and ends
 * the probe with false. Both overloads run the same path, one with resolveBefore as its resolver.
 */
#include "probe/server_probe.h"

#include "core/diagnostic.h"
#include "core/system_message.h"
#include "probe/host_port.h"
#include "probe/tcp_connect.h"

namespace zentaria {

bool checkServerStatus(const std::string& ip, std::int64_t port) { return checkServerStatus(ip, port, &resolveBefore); }

bool checkServerStatus(const std::string& ip, std::int64_t port, const ProbeResolver& resolve) {
  const std::string address = ip + ":" + std::to_string(port);
  // Taken before the lookup, so a slow lookup leaves less time for connecting.
  const SteadyDeadline deadline = std::chrono::steady_clock::now() + probeTimeout;
  const auto connectFailed = [&address](const std::string& reason) {
    printDiagnosticLine("Sunucuya bağlanılamadı (" + address + "): " + reason);
    return false;
  };

  const auto target = splitHostPort(address);
  if (!target) return connectFailed(target.error().message);
  const auto endpoints = resolve(*target, deadline);
  if (!endpoints) return connectFailed(endpoints.error().message);

  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  if (const asio::error_code error = connectBefore(io, socket, *endpoints, deadline)) {
    return connectFailed(errorText(error));
  }

  asio::error_code error;
  const std::size_t written = socket.send(asio::buffer(packet), 0, error);
  if (!error && written != packet.size()) error = asio::error::message_size;
  // A separate variable, so that closing cannot overwrite the send's error.
  asio::error_code ignored;
  socket.close(ignored);
  if (error) {
    printDiagnosticLine("Paket gönderilemedi: " + errorText(error));
    return false;
  }
  return true;
}

}  // namespace zentaria
