#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/transfer_error.h"
#include "net/transfer_rules.h"

namespace zentaria {

// Fetches, on a thread of its own, the answers that a caller going through numbered items in
// order will need, ahead of it: many at once over reused HTTP/1.1 connections, the lowest numbers
// first, each under every rule of the client whose `rules` it is given (its options, redirects,
// proxy rules and cancel: see HttpClient).
//
// A host is given as many connections as prove useful: Limits::opening at first (as many as fill
// a player's line), one more for each answer while every earlier request has been answered too,
// up to Limits::inFlight; a request that a connection leaves unanswered while later requests to
// its host are answered (a server that took the connection but serves only a few at a time) is
// taken off it and asked again on another, and the host keeps no more transfers at once than
// those under way on the others, trying one more a round. A host that closes its connection after
// each answer gets a few at once, each a connection of its own. An answer held for its turn never
// holds a server that answers nothing else meanwhile: once other requests to its host (the
// caller's own among them) wait, unanswered, for longer than that host takes to begin an answer,
// the held one is given up for the caller to fetch in its turn.
//
// Of each answer, up to Limits::largestBody bytes are held (decoded, when it came compressed);
// an uncompressed one waits there, paused, for the caller, and a compressed one past it is given
// up, since its decoder cannot be held at a bound. Everything held stays within Limits::heldBytes:
// the bodies received whole, and Limits::largestBody reserved for each transfer in flight. Beside
// that, each transfer has libcurl's receive buffer and, while paused, the one piece libcurl keeps
// for it, neither larger than Limits::largestBody.
//
// Only a 200 answer counts (see deliversFile): anything else (a refused or broken connection,
// another status, a timeout, a cancel, an answer given up) drops the item, and the caller fetches
// it itself, in its turn, with its own outcome.
//
// ask() may be called from any thread, take() from one thread at a time. The destructor ends
// every transfer and waits for the thread; the rules' owner outlives this object. Where the system
// has no thread to spare, nothing is fetched ahead and take() gives nothing.
class RequestsAhead {
 public:
  struct Limits {
    std::size_t inFlight = 32;                 // transfers at once, to all hosts together
    std::size_t opening = 32;                  // transfers at once to a host before any answered
    std::size_t largestBody = 256 * 1024;      // held of one answer
    std::size_t heldBytes = 16 * 1024 * 1024;  // held of all answers, received or reserved in flight
    // How long take() waits for an answer under way to begin on a host that has begun none yet
    // (once one has, four times the longest any took, 50 ms at least). The sync gives twice what
    // its own request for the manifest took.
    std::chrono::milliseconds firstWait{1000};
  };

  explicit RequestsAhead(const TransferRules& rules) : RequestsAhead(rules, Limits{}) {}
  RequestsAhead(const TransferRules& rules, Limits limits);
  ~RequestsAhead();
  RequestsAhead(const RequestsAhead&) = delete;
  RequestsAhead& operator=(const RequestsAhead&) = delete;

  // Items that will be needed, each a number and its address. A number asked before, or one
  // below the last taken, is passed over.
  void ask(std::vector<std::pair<std::size_t, std::string>> items);

  // Gives item `number`'s answer to `sink`, on the calling thread: its begin(), then its body as
  // it arrives. The outcome:
  //  - empty: there is no answer to give, and `sink` was given nothing, or what it was given is
  //    not an answer (the transfer broke off after its head): the caller fetches the item itself,
  //    with a sink of its own. So it is for an item never asked, dropped, not yet asked for, or
  //    whose answer does not begin within the time its host takes to begin one (see
  //    Limits::firstWait; on a host that has begun none and left the caller waiting once, at
  //    once): a connection that a server leaves silent holds the caller no longer than that;
  //  - success: `sink` took the whole answer of a transfer that ended cleanly;
  //  - the sink's own failure (InSink), as its begin() or write() returned it: that is the
  //    outcome, as it would be of the caller's own fetch.
  // Numbers go up from one call to the next: every item below `number` is given up.
  [[nodiscard]] std::optional<Transfer> take(std::size_t number, ResponseSink& sink);

  // For tests, which take() an answer only once it has begun: waits until item `number`'s answer
  // has begun, or the item was dropped or is not there; whether it began.
  bool answerBeganForTesting(std::size_t number);
  // For tests: the transfers started so far, once the thread has gone round twice after this call
  // (so that whatever it would start by now it has started).
  std::size_t startedForTesting();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentaria
