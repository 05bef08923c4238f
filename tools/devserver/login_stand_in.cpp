/*
 * Listens on the loopback address and hands a callback the peer address and, as hex text, the
 * first bytes each client sends. Work happens in handlers on the caller's io_context, so it has to
 * run for connections to be taken. Each accepted socket moves into a Connection with its own copy
 * of the callback, which lives on through its pending handlers rather than through LoginStandIn.
 */
#include "login_stand_in.h"

#include <array>
#include <chrono>
#include <memory>

#include "core/hex.h"

namespace zentaria {
namespace {

using asio::ip::tcp;

constexpr std::size_t maxProbeBytes = 64;
constexpr auto readLimit = std::chrono::seconds(5);

// One accepted connection: reads until end of stream, the byte limit or the time limit, then
// reports and closes. Keeps itself alive through its pending handlers.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, LoginStandIn::Report report)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), report_(std::move(report)) {
    asio::error_code ignored;
    const tcp::endpoint remote = socket_.remote_endpoint(ignored);
    peer_ = remote.address().to_string() + ":" + std::to_string(remote.port());
  }

  void start() {
    timer_.expires_after(readLimit);
    // On expiry, cancelling the socket makes the pending read complete with an error, so a timeout
    // reports through the read handler too.
    timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
      if (!error) self->socket_.cancel();
    });
    read();
  }

 private:
  void read() {
    socket_.async_read_some(asio::buffer(chunk_),
                            [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
                              self->received_.append(self->chunk_.data(), count);
                              if (!error && self->received_.size() < maxProbeBytes) return self->read();
                              // One read can overshoot the limit: 40 bytes followed by 64 make
                              // 104, cut here to 64.
                              self->received_.resize(std::min(self->received_.size(), maxProbeBytes));
                              // Otherwise the timer's handler would keep this object alive until
                              // the five seconds ran out.
                              self->timer_.cancel();
                              self->report_(self->peer_, hexBytes(self->received_));
                              asio::error_code ignored;
                              self->socket_.close(ignored);
                            });
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  const LoginStandIn::Report report_;
  std::string peer_;
  std::string received_;
  std::array<char, maxProbeBytes> chunk_{};
};

}  // namespace

std::string hexBytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Without the cast, a negative char would shift to a negative digit.
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text.push_back(' ');
    text.append({hexDigit(byte >> 4, true), hexDigit(byte, true)});
  }
  return text;
}

LoginStandIn::LoginStandIn(asio::io_context& io, std::uint16_t port, bool listening, Report report)
    : io_(io), acceptor_(io), report_(std::move(report)) {
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  // Read back because port 0 lets the system choose.
  port_ = acceptor_.local_endpoint().port();
  if (listening) {
    acceptor_.listen();
    accept();
  }
}

void LoginStandIn::accept() {
  acceptor_.async_accept(io_, [this](const asio::error_code& error, tcp::socket socket) {
    // Ends the accept chain; other errors just lead to the next accept.
    if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!error) std::make_shared<Connection>(std::move(socket), report_)->start();
    accept();
  });
}

// Connections already accepted run on to their own report.
void LoginStandIn::stop() {
  asio::error_code ignored;
  acceptor_.close(ignored);
}

}  // namespace zentaria
