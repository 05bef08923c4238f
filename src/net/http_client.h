#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/transfer_error.h"
#include "net/http_start.h"
#include "net/proxy_env.h"
#include "net/response_head.h"

namespace zentaria {

// Where a response goes. Every call comes from the thread that called HttpClient::get. A call that
// throws ends the transfer like a failure (get() then fails with what it threw, "std::bad_alloc"
// when memory ran out); nothing thrown reaches the C library underneath.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Called exactly once per successful exchange, when the final response's headers are complete
  // and before any body byte. A failure ends the transfer; get() then returns that error.
  [[nodiscard]] virtual Status begin(const ResponseHead& head) = 0;
  // The body's bytes in order, already decoded when the server sent them gzip-encoded. A failure
  // ends the transfer; get() then returns that error.
  [[nodiscard]] virtual Status write(std::string_view bytes) = 0;
  // Asked after each write(): true once the sink needs no further byte. The client then ends the
  // transfer without reading the rest, and get() succeeds.
  virtual bool complete() const { return false; }
  // Asked before each write(): whether the sink takes `size` more bytes now. A sink that says no
  // pauses the transfer until whoever drives it resumes it, which only RequestsAhead does: the
  // sinks given to get() take every byte.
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

// HTTP GET over http and https with the launcher's one set of client rules:
//  - no limit on a request as a whole; a connection attempt gives up after 30 s and a TLS
//    handshake after 10 s;
//  - redirects (301, 302, 303, 307, 308) followed up to ten requests in one chain; each address,
//    the first and every redirect target, must be absolute http or https, and a redirect from
//    https to http is refused (from http to https is followed);
//  - the proxy chosen per request by ProxyEnvironment, nothing else;
//  - "Accept-Encoding: gzip" offered and a gzip answer decoded; no other header of our own;
//  - server certificates verified against the system's trusted roots and the host name (under
//    Wine by libcurl itself, see rootsToCheckAgainst).
// Connections are kept and reused between requests of one client.
//
// get() is called from one thread at a time; cancel() from any thread.
class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  HttpClient(HttpClientOptions options, ProxyEnvironment proxies);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Fetches `url` into `sink`. Fails with the sink's own error (InSink), or with the transport's
  // message ("Failed to connect to ...", "unsupported protocol scheme \"file\"", "stopped after
  // 10 requests: too many redirects", "refused a redirect from https to http: \"URL\"", "TLS
  // handshake timed out", "transfer cancelled", what a sink threw, ...), BeforeAnswer or InBody as
  // the sink's begin() had been called. Every call fails with "libcurl refused CURLOPT_...: ..."
  // when the library refused one of the options the client is built with.
  [[nodiscard]] Transfer get(const std::string& url, ResponseSink& sink);

  // Makes the transfer in flight, and every later one, fail at once with "transfer cancelled".
  void cancel();

  // What every transfer of this client follows, for transfers made beside it (see
  // RequestsAhead): its options, its proxy rules and its cancel flag, as long as it lives.
  struct Rules {
    const HttpClientOptions& options;
    const ProxyEnvironment& proxies;
    const std::atomic<bool>& cancelled;
  };
  Rules rules() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentaria
