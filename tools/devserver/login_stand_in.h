#pragma once

#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace zentaria {

// A stand-in for the game's login server on 127.0.0.1: it accepts every connection, reads what
// the peer sends until the peer closes (or 5 s pass, or 64 bytes arrive) and reports those bytes
// once per connection, in upper-case hex ("AA 55 01 11 12 55 AA"). Nothing is ever sent back.
// With `listening` false the port is only bound, never listened on, so connections to it are
// refused: a login server that is down, on a port nothing else can take meanwhile.
// Runs on the io_context it is given; every member is for that context's thread.
class LoginStandIn {
 public:
  using Report = std::function<void(const std::string& peer, const std::string& hexBytes)>;

  // Binds 127.0.0.1:`port` (0: a free port); throws asio::system_error when it cannot.
  LoginStandIn(asio::io_context& io, std::uint16_t port, bool listening, Report report);

  std::uint16_t port() const { return port_; }

  // Stops accepting; connections still being read end with the io_context.
  void stop();

 private:
  void accept();

  asio::io_context& io_;
  asio::ip::tcp::acceptor acceptor_;
  Report report_;
  std::uint16_t port_ = 0;
};

// `bytes` as upper-case hex pairs separated by single blanks.
std::string hexBytes(std::string_view bytes);

}  // namespace zentaria
