#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/http_client.h"

namespace zentaria {

// Fetches, on a thread of its own, the answers that a caller going through numbered items in
// order will need, ahead of it: many at once over reused connections (several to each host,
// HTTP/2 multiplexed where a server offers it over TLS), the lowest numbers first, each under
// every rule of `client` (its options, redirects, proxy rules and cancel: see HttpClient).
//
// An answer is held in memory up to Limits::largestBody; a longer one waits there, paused, for
// its turn, when the rest streams straight to the caller's sink. Only a 200 answer that arrives
// whole counts: anything else (a refused or broken connection, another status, a timeout, a
// cancel, a sink that refuses) drops the item, and the caller fetches it itself, in its turn,
// with its own outcome. Everything held stays within Limits::heldBytes, however many items.
//
// ask() may be called from any thread, take() from one thread at a time. The destructor ends
// every transfer and waits for the thread; the client outlives this object. Where the system has
// no thread to spare, nothing is fetched ahead and take() gives nothing.
class RequestsAhead {
 public:
  struct Limits {
    std::size_t inFlight = 32;                 // transfers at once
    std::size_t largestBody = 256 * 1024;      // held of one answer before it waits for its turn
    std::size_t heldBytes = 16 * 1024 * 1024;  // held of all answers, received or reserved in flight
  };

  explicit RequestsAhead(HttpClient& client) : RequestsAhead(client, Limits{}) {}
  RequestsAhead(HttpClient& client, Limits limits);
  ~RequestsAhead();
  RequestsAhead(const RequestsAhead&) = delete;
  RequestsAhead& operator=(const RequestsAhead&) = delete;

  // Items that will be needed, each a number and its address. A number asked before, or one
  // below the last taken, is passed over.
  void ask(std::vector<std::pair<std::size_t, std::string>> items);

  // Gives item `number`'s answer to `sink` (its begin(), then its body) and returns true once the
  // sink has taken all of it from a transfer that ended cleanly; fetches it first when it still
  // waits for its turn. False when it was never asked or was dropped: whatever `sink` took of it
  // then is not an answer, and the caller fetches the item itself with a sink of its own. The
  // sink's calls may come from the fetching thread, one at a time, all before this returns.
  // Numbers go up from one call to the next: every item below `number` is given up.
  [[nodiscard]] bool take(std::size_t number, ResponseSink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentaria
