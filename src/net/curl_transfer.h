#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

#include "core/transfer_error.h"
#include "net/transfer_rules.h"

namespace zentaria {

// One libcurl handle set up with the HTTP client's rules (see HttpClient), and the chain of
// requests one GET makes on it: the first address, then each redirect it follows, every target
// checked before its request. Whoever drives the handle (curl_easy_perform, or a multi handle)
// tells ended() how each request ended; the transfer then says whether the chain goes on, and
// finally its outcome. The options, proxy rules and cancel flag are the client's and outlive the
// transfer. Used from one thread at a time; the cancel flag may be set from any.
class CurlTransfer {
 public:
  // `receiveBuffer`: the bytes libcurl receives at once on this handle (one buffer of that size).
  CurlTransfer(const TransferRules& rules, long receiveBuffer);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // The handle, for whoever drives it; null when the library or the handle could not be had.
  CURL* handle() const;

  // Sets the handle up for the first request of `url` into `sink` (which outlives the chain):
  // true when that request is ready to run, false when the chain has already failed (outcome()).
  [[nodiscard]] bool start(const std::string& url, ResponseSink& sink);

  // The request on the handle ended with `code`: true when the handle is set up for the next
  // request of the chain (a redirect to follow), false when the chain is over (outcome()).
  [[nodiscard]] bool ended(CURLcode code);

  // The chain's outcome, once start() or ended() has returned false; see HttpClient::get.
  [[nodiscard]] Transfer outcome();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentaria
