/*
 * Performs a GET on the calling thread by running one CurlTransfer request after request until its
 * redirect chain ends. Cancelling only sets an atomic flag, which the transfer reads as it goes.
 */
#include "net/http_client.h"

#include <atomic>

#include "core/sequence_checker.h"
#include "net/curl_library.h"
#include "net/curl_transfer.h"

namespace zentaria {

// Everything the client keeps between requests: its options, its proxy rules and the transfer,
// whose handle keeps the connections.
struct HttpClient::State {
  HttpClientOptions options;
  ProxyEnvironment proxies;
  std::atomic<bool> cancelled{false};
  SequenceChecker calls;  // get(): one at a time
  // Declared last because its constructor already reads the options and keeps references to the
  // members above.
  CurlTransfer transfer{TransferRules{options, proxies, cancelled}, clientReceiveBuffer};

  State(HttpClientOptions given, ProxyEnvironment rules) : options(std::move(given)), proxies(std::move(rules)) {}
};

HttpClient::HttpClient(HttpClientOptions options) : HttpClient(std::move(options), ProxyEnvironment()) {}

// The comma operator runs initialiseHttp() before State is built, as building the transfer asks
// for libcurl.
HttpClient::HttpClient(HttpClientOptions options, ProxyEnvironment proxies)
    : state_((initialiseHttp(), std::make_unique<State>(std::move(options), std::move(proxies)))) {}

HttpClient::~HttpClient() = default;

// get() does not clear the flag, so later calls fail too.
void HttpClient::cancel() { state_->cancelled.store(true, std::memory_order_relaxed); }

TransferRules HttpClient::rules() const { return TransferRules{state_->options, state_->proxies, state_->cancelled}; }

Transfer HttpClient::get(const std::string& url, ResponseSink& sink) {
  State& t = *state_;
  const SequenceChecker::OneAtATime call(t.calls);
  if (t.transfer.start(url, sink)) {
    // A true start() means the library loaded, so the dereference holds. One redirect gives two
    // rounds.
    while (t.transfer.ended(curlLibrary()->easyPerform(t.transfer.handle()))) {
    }
  }
  return t.transfer.outcome();
}

}  // namespace zentaria
