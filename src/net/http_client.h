#pragma once

#include <memory>
#include <string>

#include "core/transfer_error.h"
#include "net/http_start.h"
#include "net/proxy_env.h"
#include "net/transfer_rules.h"

namespace zentaria {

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
  // RequestsAhead), as long as the client lives.
  TransferRules rules() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentaria
