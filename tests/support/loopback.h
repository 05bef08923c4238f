#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zentaria::test {

// A TCP listener on a loopback address ("127.0.0.1" or "::1") and an ephemeral port. Each
// member is called from one thread at a time.
class LoopbackListener {
 public:
  explicit LoopbackListener(const std::string& address = "127.0.0.1");

  std::uint16_t port() const { return port_; }

  // Accepts one connection and reads from it until the peer closes; returns every byte read.
  std::string acceptAndReadAll();

  // Accepts one connection and closes it at once without reading.
  void acceptAndClose();

  // Whether a further connection comes within `wait`; it is accepted and dropped.
  bool hasPendingConnection(std::chrono::milliseconds wait);

  // Fills the accept queue with connections nobody accepts, so that later connection attempts
  // are never answered: the listener stands for a server that does not respond. Returns once the
  // queue is seen to be full.
  void stopAnswering();

 private:
  // Whether `connection`'s handshake completes within `limit`.
  bool completes(asio::ip::tcp::socket& connection, std::chrono::milliseconds limit);

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::vector<asio::ip::tcp::socket> fillers_;
};

// A port on `address` on which nothing listens (bound, then released).
std::uint16_t closedPort(const std::string& address = "127.0.0.1");

}  // namespace zentaria::test
