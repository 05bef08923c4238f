#include "support/loopback.h"

#include <stdexcept>
#include <thread>

#include "support/eventually.h"
#include "support/platform.h"

namespace zentaria::test {

using asio::ip::tcp;

LoopbackListener::LoopbackListener(const std::string& address) : acceptor_(io_) {
  const tcp::endpoint endpoint(asio::ip::make_address(address), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  // The smallest accept queue, so that stopAnswering() fills it with few connections.
  acceptor_.listen(0);
  port_ = acceptor_.local_endpoint().port();
}

std::string LoopbackListener::acceptAndReadAll() {
  tcp::socket peer = acceptor_.accept();
  std::string bytes;
  char buffer[256];
  asio::error_code error;
  for (;;) {
    const std::size_t n = peer.read_some(asio::buffer(buffer), error);
    bytes.append(buffer, n);
    if (error) break;
  }
  return bytes;
}

void LoopbackListener::acceptAndClose() { acceptor_.accept().close(); }

bool LoopbackListener::hasPendingConnection(std::chrono::milliseconds wait) {
  acceptor_.non_blocking(true);
  const bool pending = eventually(
      [this] {
        asio::error_code error;
        tcp::socket peer(io_);
        acceptor_.accept(peer, error);
        return !error;
      },
      wait);
  acceptor_.non_blocking(false);
  return pending;
}

bool LoopbackListener::completes(tcp::socket& connection, std::chrono::milliseconds limit) {
  bool connected = false;
  asio::steady_timer timer(io_, limit);
  connection.async_wait(tcp::socket::wait_write, [&](const asio::error_code& error) {
    connected = !error;
    timer.cancel();
  });
  timer.async_wait([&](const asio::error_code& error) {
    if (!error) connection.cancel();
  });
  io_.restart();
  io_.run();
  return connected;
}

void LoopbackListener::stopAnswering() {
  const tcp::endpoint endpoint = acceptor_.local_endpoint();
  for (int i = 0; i < 16; ++i) {
    tcp::socket& filler = fillers_.emplace_back(io_);
    filler.open(endpoint.protocol());
    filler.non_blocking(true);
    // The system call itself: asio's connect would wait for the handshake even on a
    // non-blocking socket. It reports "in progress"; the attempt goes on in the background.
    (void)::connect(filler.native_handle(), endpoint.data(), static_cast<int>(endpoint.size()));
    // One the queue took completes at once; one that stays unanswered shows the queue is full,
    // and so does the system's own count where it tells it.
    if (!completes(filler, std::chrono::milliseconds(1500)) || acceptQueueFull(acceptor_)) return;
  }
  throw std::runtime_error("the accept queue of a loopback listener never filled");
}

std::uint16_t closedPort(const std::string& address) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address(address), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace zentaria::test
