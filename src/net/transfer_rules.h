#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "net/proxy_env.h"
#include "net/response_head.h"

namespace zentaria {

// What every transfer of the launcher is given and gives to, whoever drives it: the client's
// options, the rules it follows, and the sink its answer goes to. The client (http_client), one
// GET's chain of requests (curl_transfer) and the transfers ahead (requests_ahead) all build on it.

// Where a response goes. Every call comes from the thread that asked for the answer (the one that
// called HttpClient::get or RequestsAhead::take). A call that throws ends the transfer like a
// failure (which then fails with what it threw, "std::bad_alloc" when memory ran out); nothing
// thrown reaches the C library underneath.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Called exactly once per successful exchange, when the final response's headers are complete
  // and before any body byte. A failure ends the transfer with that error.
  [[nodiscard]] virtual Status begin(const ResponseHead& head) = 0;
  // The body's bytes in order, already decoded when the server sent them gzip-encoded. A failure
  // ends the transfer with that error.
  [[nodiscard]] virtual Status write(std::string_view bytes) = 0;
  // Asked after each write(): true once the sink needs no further byte. The transfer then ends
  // without reading the rest, and succeeds.
  virtual bool complete() const { return false; }
  // Asked before each write(): whether the sink takes `size` more bytes now. A sink that says no
  // pauses the transfer until whoever drives it resumes it, which only the transfers ahead do for
  // their own sinks: every sink a caller gives takes every byte.
  virtual bool takesNow(std::size_t /*size*/) { return true; }
};

struct HttpClientOptions {
  // The PEM file of trusted certificates to use instead of the default bundle. Empty: the
  // system's trusted roots. For tests, which serve https with a certificate they made.
  std::string caFile;
  // Fixed addresses for host names, each "HOST:PORT:ADDRESS", looked up before the system
  // resolver. For tests, which must reach made-up host names on loopback without a DNS query.
  std::vector<std::string> resolve;
  std::chrono::milliseconds connectTimeout{30'000};       // name resolution, TCP and TLS together
  std::chrono::milliseconds tlsHandshakeTimeout{10'000};  // the TLS handshake alone
};

// What every transfer of one client follows, for transfers made beside it (see RequestsAhead):
// its options, its proxy rules and its cancel flag, all owned by the client and living as long as
// it does.
struct TransferRules {
  const HttpClientOptions& options;
  const ProxyEnvironment& proxies;
  const std::atomic<bool>& cancelled;
};

// What a transfer that was cancelled fails with.
inline constexpr std::string_view cancelledText = "transfer cancelled";

// The bytes libcurl receives at once on one of the client's own transfers: a large body arrives
// in pieces of up to this size, each a receive call and a hand-over to the sink, and a GiB in
// 32 KiB pieces took 32,768 of each; 512 KiB cuts the CPU time a downloaded GiB costs by about a
// fifth (docs/speed.md). A buffer is only as resident as the largest piece received into it.
inline constexpr long clientReceiveBuffer = 512 * 1024;

}  // namespace zentaria
