#include "net/requests_ahead.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/hand_over.h"
#include "core/sequence_checker.h"
#include "core/worker_threads.h"
#include "net/curl_library.h"
#include "net/curl_transfer.h"

namespace zentaria {
namespace {

using Clock = std::chrono::steady_clock;

const CurlLibrary& lib() { return *curlLibrary(); }

// How long the thread waits for its connections at most before it looks at the shared state and
// the cancel flag again. Whoever changes the state also wakes the wait (curl_multi_wakeup), but
// under Wine that wake-up was seen to go unnoticed, which made every hand-over wait out this
// bound (a 20-file sync took 1.2 s at 100 ms): short enough that such a wait costs little, long
// enough that the thread stays asleep between transfers (a hundred wake-ups a second at most).
constexpr int pollMilliseconds = 10;

// How long a host may take to begin an answer before the request counts as left waiting: four
// times the longest any of its answers took to begin, and at least this. What waits longer is
// taken off its connection and asked again (while later requests are answered), no longer waited
// for by the caller, and makes a paused answer of that host give way (a server that serves one
// connection at a time is held by it). The longest answer measured grows with the load of both
// ends, so a busy machine waits longer.
constexpr Clock::duration leastPatience = std::chrono::milliseconds(10);

// Transfers at once to a host that closes its connection after each answer: each of them is a new
// connection, which such a server (one thread, or a process for each connection) takes from a
// queue that may hold as few as five; past it a connection attempt is dropped and tried again a
// second later.
constexpr std::size_t closingConnections = 4;

// The scheme and authority of `url` as written (up to the path): what its connections are
// counted by. Two spellings of one server are counted apart, which only gives each its own
// account; an address that is none is refused when its transfer starts.
std::string_view hostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

// Hosts looked up by a view of their name, without making a string of it.
struct HostNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// What a transfer ahead that was given up fails with; nobody sees it (the item is dropped).
Status givenUp() { return fail("given up"); }

}  // namespace

struct RequestsAhead::State {
  // An item's stage: the one state of the item and of its transfer ahead, changed only by move().
  //
  //   Asked      waits for a transfer
  //   Requested  its transfer is under way; no answer has begun
  //   Answering  a 200's head has come; its body arrives into `body`
  //   Paused     `body` is full and the caller does not take it: the transfer waits
  //   Received   the transfer ended cleanly; `body` holds what the caller has not taken
  //   Dropped    for the caller to fetch itself; the transfer, if any, is ended
  //
  // The moves:
  //   Asked     -> Requested   a transfer starts for it
  //   Requested -> Answering   its head comes, with the status 200
  //   Requested -> Asked       its connection left it unanswered while later requests to its host
  //                            were answered (or, once the host is known to do so, longer than it
  //                            takes to answer): asked again, on another, once (the second time it
  //                            is dropped)
  //   Answering -> Paused      a piece does not fit in `body` and the answer is not compressed
  //   Paused    -> Answering   the caller took `body`: the transfer goes on
  //   Answering -> Received    the transfer ended cleanly
  //   every stage but Received -> Dropped   another status, any failure, a cancel, a compressed
  //                            answer past the bound, the caller came to it before it was asked for
  //                            or waited for its answer longer than its host takes to begin one, a
  //                            second connection left it unanswered, or (Paused) its host answered
  //                            nothing else for too long
  // An item leaves the table when the caller has taken it, or passed it.
  enum class Stage : std::uint8_t { Asked, Requested, Answering, Paused, Received, Dropped };

  static bool allowed(Stage from, Stage to) {
    switch (to) {
      case Stage::Asked: return from == Stage::Requested;
      case Stage::Requested: return from == Stage::Asked;
      case Stage::Answering: return from == Stage::Requested || from == Stage::Paused;
      case Stage::Paused:
      case Stage::Received: return from == Stage::Answering;
      case Stage::Dropped: return from != Stage::Received && from != Stage::Dropped;
    }
    return false;
  }

  struct Item {
    std::size_t number = 0;
    std::string url;
    std::uint32_t host = 0;  // its number in Shared::hostNumbers
    Stage stage = Stage::Asked;
    bool claimed = false;              // the caller waits for it in take()
    Clock::time_point requestedAt;     // when its transfer started, from Requested on
    bool askedAgain = false;           // taken off a silent connection once: not again
    std::optional<ResponseHead> head;  // from Answering on
    std::string body;                  // received and not yet taken
  };

  // How long the caller waits for an answer of a host to begin, which the thread learns.
  struct Wait {
    Clock::duration patience;  // from the start of its transfer
    bool answered = false;     // the host has begun an answer
    bool silent = false;       // it has begun none, and left the caller waiting once
  };

  // What the caller, the askers and the thread share.
  struct Shared {
    std::map<std::size_t, Item> items;  // asked and neither taken nor passed
    std::size_t passed = 0;             // numbers below are given up
    std::size_t received = 0;           // the bytes held of Received items
    std::unordered_map<std::string, std::uint32_t, HostNameHash, std::equal_to<>> hostNumbers;  // every host asked for
    std::vector<std::set<std::size_t>> asked;  // the Asked items of each host, lowest first
    std::vector<Wait> waits;                   // the caller's wait for each host's answers
    // The host whose item the caller fetches itself now, and since when: from a take() that gave
    // it nothing to the next take(). Its request may wait for a server held by a paused answer.
    std::optional<std::pair<std::uint32_t, Clock::time_point>> callerFetches;
    std::size_t started = 0;     // transfers started so far
    std::uint64_t rounds = 0;    // rounds the thread has gone
    bool roundsAwaited = false;  // a test waits for rounds
  };
  using Locked = HandOver<Shared>::Locked;

  // The one place an item's stage changes (see Stage). The caller is woken when it waits for it.
  static void move(Locked& s, Item& item, Stage to) {
    assert(allowed(item.stage, to));
    if (item.stage == Stage::Asked) s->asked[item.host].erase(item.number);
    if (item.stage == Stage::Received) s->received -= item.body.size();
    if (to == Stage::Asked) s->asked[item.host].insert(item.number);
    if (to == Stage::Received) s->received += item.body.size();
    if (to == Stage::Dropped) std::string().swap(item.body);
    item.stage = to;
    if (item.claimed) s.wake();
  }

  // Takes `item` out of the table, as the caller has taken or passed it.
  static void forget(Locked& s, std::map<std::size_t, Item>::iterator item) {
    if (item->second.stage == Stage::Asked) s->asked[item->second.host].erase(item->first);
    if (item->second.stage == Stage::Received) s->received -= item->second.body.size();
    s->items.erase(item);
  }

  // The thread's own account of a host's connections.
  struct Host {
    std::size_t limit = 0;                // transfers to it at once
    std::size_t flying = 0;               // transfers to it now
    bool settled = false;                 // one of its connections left a request unanswered
    std::size_t answered = 0;             // answers of it begun so far
    std::size_t answeredSinceChange = 0;  // since the limit last changed, once settled
    std::uint64_t launches = 0;           // transfers started to it so far
    std::uint64_t newestAnswered = 0;     // the latest of them whose answer began
    Clock::time_point lastProgress;       // when an answer of it last began or ended
    Clock::duration slowestHead{};        // the longest an answer of it took to begin

    Clock::duration patience() const { return std::max(leastPatience, 4 * slowestHead); }
  };

  struct Flight;
  // Where a transfer ahead's answer goes: its item's body. Called on the fetching thread, within
  // libcurl's calls.
  class AheadSink final : public ResponseSink {
   public:
    AheadSink(State& state, Flight& flight) : state_(state), flight_(flight) {}
    Status begin(const ResponseHead& head) override { return state_.begun(flight_, head); }
    bool takesNow(std::size_t size) override { return state_.takesNow(flight_, size); }
    Status write(std::string_view bytes) override { return state_.arrived(flight_, bytes); }

   private:
    State& state_;
    Flight& flight_;
  };

  // A libcurl handle and the item it fetches: the thread's own.
  struct Flight {
    Flight(State& state, long receiveBuffer) : transfer(state.rules, receiveBuffer), sink(state, *this) {}
    CurlTransfer transfer;
    AheadSink sink;
    std::optional<std::size_t> number;  // the item it fetches; empty: free
    std::uint32_t host = 0;
    std::uint64_t launch = 0;  // its host's launches when it started
    Clock::time_point launchedAt;
  };

  TransferRules rules;
  Limits limits;
  long receiveBuffer;
  CURLM* multi = nullptr;  // made before the thread starts and freed after it ends
  HandOver<Shared> shared;
  SequenceChecker takes;                // take(): one at a time
  std::optional<WorkerThreads> thread;  // started once the multi handle is made

  // The thread's own.
  std::vector<std::unique_ptr<Flight>> flights;
  std::vector<Host> hosts;  // by the host's number
  std::size_t flying = 0;

  State(const TransferRules& given, Limits chosen)
      : rules(given),
        limits(chosen),
        // A piece received is never longer than an answer may hold, nor than the client's own.
        receiveBuffer(std::clamp<long>(static_cast<long>(chosen.largestBody), 1024, clientReceiveBuffer)) {}

  bool running() const { return thread && !thread->empty(); }

  void wakeThread() const {
    if (multi != nullptr) lib().multiWakeup(multi);
  }

  // The item `flight` fetches, while it is in the table.
  static Item* itemOf(Locked& s, const Flight& flight) {
    if (!flight.number) return nullptr;
    const auto item = s->items.find(*flight.number);
    return item == s->items.end() ? nullptr : &item->second;
  }

  // ---- The sink's calls, on the thread.

  Status begun(Flight& flight, const ResponseHead& head) {
    auto s = shared.lock();
    Item* item = itemOf(s, flight);
    if (item == nullptr || item->stage != Stage::Requested) return givenUp();
    if (!deliversFile(head)) {
      move(s, *item, Stage::Dropped);
      return fail("not fetched ahead: " + head.statusText);
    }
    item->head = head;
    move(s, *item, Stage::Answering);
    Host& host = hosts[flight.host];
    const Clock::time_point now = Clock::now();
    host.newestAnswered = std::max(host.newestAnswered, flight.launch);
    host.lastProgress = now;
    host.slowestHead = std::max(host.slowestHead, now - flight.launchedAt);
    ++host.answered;
    // One more at once for each answer while every request made before it has been answered too;
    // once a connection was left waiting, one more a round (as many answers as the limit), which a
    // server that serves no more soon leaves waiting again.
    const bool overtook = std::any_of(flights.begin(), flights.end(), [&](const auto& other) {
      if (!other->number || other->host != flight.host || other->launch >= flight.launch) return false;
      const Item* earlier = itemOf(s, *other);
      return earlier != nullptr && earlier->stage == Stage::Requested;
    });
    if (head.closes) {
      // A connection for each answer: the server's queue of connections to take, which may be as
      // short as five, is what the transfers at once fill.
      host.limit = std::min(host.limit, closingConnections);
      host.settled = true;
    } else if (overtook) {
      host.answeredSinceChange = 0;
    } else if (!host.settled || ++host.answeredSinceChange >= host.limit) {
      host.limit = std::min(host.limit + 1, limits.inFlight);
      host.answeredSinceChange = 0;
    }
    s->waits[flight.host] = Wait{host.patience(), true, false};
    return {};
  }

  bool takesNow(const Flight& flight, std::size_t size) {
    auto s = shared.lock();
    Item* item = itemOf(s, flight);
    if (item == nullptr || item->stage != Stage::Answering) return true;  // arrived() ends it
    if (item->body.empty() || item->body.size() + size <= limits.largestBody) return true;
    // A compressed answer is not paused: libcurl would go on decoding what it has received into a
    // buffer of its own, without a bound. arrived() gives it up.
    if (item->head && item->head->encoded) return true;
    move(s, *item, Stage::Paused);
    return false;
  }

  Status arrived(const Flight& flight, std::string_view bytes) {
    auto s = shared.lock();
    Item* item = itemOf(s, flight);
    if (item == nullptr || item->stage != Stage::Answering) return givenUp();
    if (!item->body.empty() && item->body.size() + bytes.size() > limits.largestBody) {
      move(s, *item, Stage::Dropped);
      return fail("a compressed answer longer than is held ahead");
    }
    item->body.append(bytes);
    if (item->claimed) s.wake();
    return {};
  }

  // ---- The thread's own moves.

  Flight* freeFlight() {
    for (auto& flight : flights) {
      if (!flight->number) return flight.get();
    }
    auto made = std::make_unique<Flight>(*this, receiveBuffer);
    CURL* handle = made->transfer.handle();
    if (handle == nullptr || lib().easySetopt(handle, CURLOPT_PRIVATE, made.get()) != CURLE_OK ||
        // HTTP/1.1 alone: a paused HTTP/1.1 answer holds one received piece, while a paused
        // HTTP/2 stream may go on receiving up to its flow-control window, which libcurl keeps
        // far larger than an answer may hold here.
        lib().easySetopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) != CURLE_OK) {
      return nullptr;
    }
    flights.push_back(std::move(made));
    return flights.back().get();
  }

  Host& hostNumbered(std::uint32_t number) {
    if (number >= hosts.size()) hosts.resize(number + 1);
    Host& host = hosts[number];
    if (host.limit == 0) host.limit = std::clamp<std::size_t>(limits.opening, 1, limits.inFlight);
    return host;
  }

  // Starts fetching `item`, or drops it when it cannot be.
  void launch(Locked& s, Item& item) {
    Flight* flight = freeFlight();
    if (flight == nullptr || !flight->transfer.start(item.url, flight->sink)) {
      if (flight != nullptr) (void)flight->transfer.outcome();
      move(s, item, Stage::Dropped);
      return;
    }
    Host& host = hostNumbered(item.host);
    flight->number = item.number;
    flight->host = item.host;
    flight->launch = ++host.launches;
    flight->launchedAt = Clock::now();
    ++host.flying;
    ++flying;
    ++s->started;
    item.requestedAt = flight->launchedAt;
    move(s, item, Stage::Requested);
    if (lib().multiAddHandle(multi, flight->transfer.handle()) != CURLM_OK) {
      release(*flight);
      move(s, item, Stage::Dropped);
    }
  }

  // The flight is free again; its handle is off the multi handle.
  void release(Flight& flight) {
    flight.number.reset();
    --hosts[flight.host].flying;
    --flying;
  }

  // Takes the flight's request off the multi handle, which ends it if it has not ended, and
  // frees the flight.
  void land(Flight& flight) {
    lib().multiRemoveHandle(multi, flight.transfer.handle());
    release(flight);
  }

  // Starts what may start: the lowest items asked first, within every bound.
  void launchWhatMay(Locked& s) {
    for (;;) {
      if (flying >= limits.inFlight || s->received + (flying + 1) * limits.largestBody > limits.heldBytes) return;
      // The host with room whose lowest waiting item is the lowest of all.
      std::optional<std::uint32_t> next;
      for (std::uint32_t host = 0; host < s->asked.size(); ++host) {
        if (s->asked[host].empty() || hostNumbered(host).flying >= hosts[host].limit) continue;
        if (!next || *s->asked[host].begin() < *s->asked[*next].begin()) next = host;
      }
      if (!next) return;
      launch(s, s->items.at(*s->asked[*next].begin()));
    }
  }

  // Looks at every transfer under way: those whose item the caller took, passed or dropped end;
  // a paused one whose body the caller took goes on (in `resumed`, outside the lock); a request a
  // connection leaves unanswered while later ones to its host were answered is asked again, and
  // its host keeps no more transfers than are under way on the others; an answer held paused
  // while its host answers nothing else is given up.
  void settle(Locked& s, std::vector<Flight*>& resumed) {
    const Clock::time_point now = Clock::now();
    std::vector<std::uint32_t> silent;  // hosts with a connection found silent
    for (auto& flight : flights) {
      if (!flight->number) continue;
      Item* item = itemOf(s, *flight);
      if (item == nullptr || item->stage == Stage::Dropped) {
        land(*flight);
        continue;
      }
      Host& host = hosts[flight->host];
      if (item->stage == Stage::Paused && item->body.empty()) {
        move(s, *item, Stage::Answering);
        resumed.push_back(flight.get());
      } else if (item->stage == Stage::Requested && host.answered > 0 &&
                 (host.newestAnswered > flight->launch + std::max(host.limit, limits.opening) ||
                  (now - flight->launchedAt > host.patience() &&
                   (host.newestAnswered > flight->launch || host.settled)))) {
        // Many requests made after it were answered, or it waited far longer than the host takes
        // to answer while later ones were answered (or while the host is known to leave some
        // connections waiting): this one was taken by a server that serves it only once others
        // close, if ever. It is asked again once; left waiting again (or by a server merely slow
        // to begin it, which is not asked for it over and over), it is the caller's to fetch.
        land(*flight);
        if (item->askedAgain) {
          move(s, *item, Stage::Dropped);
        } else {
          move(s, *item, Stage::Asked);
          item->askedAgain = true;
        }
        silent.push_back(flight->host);
      }
    }
    for (const std::uint32_t number : silent) {
      Host& host = hosts[number];
      host.limit = std::max<std::size_t>(host.flying, 1);
      host.settled = true;
      host.answeredSinceChange = 0;
    }
    for (std::uint32_t number = 0; number < hosts.size(); ++number) {
      Host& host = hosts[number];
      if (host.flying == 0 || now - host.lastProgress <= host.patience()) continue;
      // A request of this host waits for its answer: the caller's own, or one ahead.
      const auto& caller = s->callerFetches;
      bool waiting = caller && caller->first == number && now - caller->second > host.patience();
      Flight* paused = nullptr;  // the paused answer furthest from the caller's turn
      Item* pausedItem = nullptr;
      for (auto& flight : flights) {
        if (!flight->number || flight->host != number) continue;
        Item* item = itemOf(s, *flight);
        if (item->stage == Stage::Requested && now - flight->launchedAt > host.patience()) waiting = true;
        if (item->stage == Stage::Paused && (pausedItem == nullptr || item->number > pausedItem->number)) {
          paused = flight.get();
          pausedItem = item;
        }
      }
      if (!waiting || paused == nullptr) continue;
      land(*paused);
      move(s, *pausedItem, Stage::Dropped);
      host.lastProgress = now;  // one a patience at most
    }
  }

  // Every transfer ends; everything not received whole is dropped.
  void dropAll(Locked& s) {
    for (auto& flight : flights) {
      if (flight->number) land(*flight);
    }
    for (auto& [number, item] : s->items) {
      if (item.stage != Stage::Received && item.stage != Stage::Dropped) move(s, item, Stage::Dropped);
    }
  }

  // A transfer of the multi handle ended with `code`.
  void finished(Flight& flight, CURLcode code) {
    lib().multiRemoveHandle(multi, flight.transfer.handle());
    const bool redirected = flight.transfer.ended(code);  // on to the redirect's target
    if (redirected && lib().multiAddHandle(multi, flight.transfer.handle()) == CURLM_OK) return;
    const bool clean = !redirected && flight.transfer.outcome().has_value();
    auto s = shared.lock();
    if (Item* item = itemOf(s, flight); item != nullptr) {
      if (clean && item->stage == Stage::Answering) {
        move(s, *item, Stage::Received);
      } else if (item->stage != Stage::Received && item->stage != Stage::Dropped) {
        move(s, *item, Stage::Dropped);
      }
    }
    if (clean) hosts[flight.host].lastProgress = Clock::now();
    release(flight);
  }

  void run() {
    std::vector<Flight*> resumed;
    for (;;) {
      {
        auto s = shared.lock();
        if (s.stopped()) break;
        if (rules.cancelled.load(std::memory_order_relaxed)) {
          dropAll(s);
        } else {
          settle(s, resumed);
          launchWhatMay(s);
        }
        ++s->rounds;
        if (s->roundsAwaited) s.wake();
      }
      // Outside the lock: libcurl gives the piece it kept to the sink at once.
      for (Flight* flight : resumed) {
        if (lib().easyPause(flight->transfer.handle(), CURLPAUSE_CONT) == CURLE_OK) continue;
        auto s = shared.lock();
        if (Item* item = itemOf(s, *flight); item != nullptr && item->stage != Stage::Dropped) {
          move(s, *item, Stage::Dropped);
        }
        land(*flight);
      }
      resumed.clear();
      int running = 0;
      lib().multiPerform(multi, &running);
      bool anyEnded = false;
      int left = 0;
      while (CURLMsg* message = lib().multiInfoRead(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* flight = nullptr;
        lib().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &flight);
        finished(*static_cast<Flight*>(flight), message->data.result);
        anyEnded = true;
      }
      if (anyEnded) continue;  // what may start starts at once
      lib().multiPoll(multi, nullptr, 0, pollMilliseconds, nullptr);
    }
    auto s = shared.lock();
    dropAll(s);
  }
};

RequestsAhead::RequestsAhead(const TransferRules& rules, Limits limits)
    : state_(std::make_unique<State>(rules, limits)) {
  if (!curlLibrary()) return;  // nothing fetched ahead: the caller's own fetch fails alike
  State& t = *state_;
  t.multi = lib().multiInit();
  if (t.multi == nullptr) return;
  t.thread.emplace(1, [&t] { t.run(); });  // none where the system has no thread to spare
}

RequestsAhead::~RequestsAhead() {
  State& t = *state_;
  t.shared.stop();
  t.wakeThread();
  if (t.thread) t.thread->join();
  // The handles are out of the multi handle, which goes first with its connections.
  if (t.multi != nullptr) lib().multiCleanup(t.multi);
  t.flights.clear();
}

void RequestsAhead::ask(std::vector<std::pair<std::size_t, std::string>> items) {
  State& t = *state_;
  if (!t.running() || items.empty()) return;
  {
    auto s = t.shared.lock();
    for (auto& [number, url] : items) {
      if (number < s->passed || s->items.contains(number)) continue;
      const std::string_view host = hostOf(url);
      auto known = s->hostNumbers.find(host);
      if (known == s->hostNumbers.end()) {
        known = s->hostNumbers.emplace(std::string(host), static_cast<std::uint32_t>(s->asked.size())).first;
        s->asked.emplace_back();
        s->waits.push_back(State::Wait{t.limits.firstWait});
      }
      State::Item& item = s->items[number];
      item.number = number;
      item.url = std::move(url);
      item.host = known->second;
      s->asked[item.host].insert(number);
    }
  }
  t.wakeThread();
}

namespace {

// Runs one of the caller's sink calls: what it returned, or what it threw as its failure.
template <class Call>
Status sinkCall(Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("unknown exception");
  }
}

}  // namespace

std::optional<Transfer> RequestsAhead::take(std::size_t number, ResponseSink& sink) {
  State& t = *state_;
  if (!t.running()) return std::nullopt;
  const SequenceChecker::OneAtATime call(t.takes);
  using Stage = State::Stage;
  auto s = t.shared.lock();
  s->callerFetches.reset();
  while (!s->items.empty() && s->items.begin()->first < number) State::forget(s, s->items.begin());
  s->passed = number + 1;
  auto found = s->items.find(number);
  const auto done = [&](std::optional<Transfer> outcome) {
    // Left to fetch it itself, the caller's request goes to the item's host (an item never asked
    // goes wherever its caller sends it, which a paused answer here cannot hold).
    if (!outcome && found != s->items.end()) s->callerFetches.emplace(found->second.host, Clock::now());
    if (found != s->items.end()) State::forget(s, found);
    s.unlock();
    t.wakeThread();  // its transfer ends; room for more
    return outcome;
  };
  // An item never asked, or passed, is the caller's to fetch.
  if (found == s->items.end()) return done(std::nullopt);
  State::Item& item = found->second;
  item.claimed = true;
  if (item.stage == Stage::Requested) {
    // An answer under way is waited for as long as its host takes to begin one: a silent
    // connection costs no more than that, and a prompt answer is not asked for twice.
    State::Wait& wait = s->waits[item.host];
    if (!wait.silent) {
      s.waitUntil(item.requestedAt + wait.patience,
                  [&](const State::Shared&) { return item.stage != Stage::Requested; });
    }
    if (item.stage == Stage::Requested && !wait.answered) wait.silent = true;
  }
  if (item.stage == Stage::Asked || item.stage == Stage::Requested) State::move(s, item, Stage::Dropped);
  if (item.stage == Stage::Dropped) return done(std::nullopt);
  bool begun = false;
  std::string piece;
  for (;;) {
    s.wait([&](const State::Shared&) {
      return item.stage == Stage::Dropped || item.stage == Stage::Received || !item.body.empty();
    });
    if (item.stage == Stage::Dropped || s.stopped()) return done(std::nullopt);
    piece.clear();
    piece.swap(item.body);
    const bool whole = item.stage == Stage::Received;
    if (whole) s->received -= piece.size();
    const bool wasPaused = item.stage == Stage::Paused;
    s.unlock();
    if (wasPaused) t.wakeThread();  // its transfer may go on
    Status given = begun ? Status{} : sinkCall([&] { return sink.begin(*item.head); });
    begun = true;
    // In pieces no longer than an answer's bound: libcurl may give a transfer just resumed what it
    // kept while paused and what came after together, in one piece.
    for (std::string_view rest = piece; given && !rest.empty();
         rest.remove_prefix(std::min(rest.size(), t.limits.largestBody))) {
      given = sinkCall([&] { return sink.write(rest.substr(0, t.limits.largestBody)); });
    }
    s.lock();
    if (!given) {
      if (item.stage != Stage::Received && item.stage != Stage::Dropped) State::move(s, item, Stage::Dropped);
      return done(std::unexpected(TransferError{std::move(given.error()), TransferStage::InSink}));
    }
    if (whole && item.body.empty()) return done(Transfer{});
    if (sink.complete()) {
      if (item.stage != Stage::Received && item.stage != Stage::Dropped) State::move(s, item, Stage::Dropped);
      return done(Transfer{});
    }
  }
}

bool RequestsAhead::answerBeganForTesting(std::size_t number) {
  State& t = *state_;
  using Stage = State::Stage;
  auto s = t.shared.lock();
  const auto stage = [&]() -> std::optional<Stage> {
    const auto item = s->items.find(number);
    return item == s->items.end() ? std::nullopt : std::optional(item->second.stage);
  };
  const auto settled = [&] {
    const std::optional<Stage> now = stage();
    return !now || (*now != Stage::Asked && *now != Stage::Requested);
  };
  s->roundsAwaited = true;  // the thread wakes waiters once a round
  s.wait([&](const State::Shared&) { return settled(); });
  const std::optional<Stage> now = stage();
  return now && *now != Stage::Dropped;
}

std::size_t RequestsAhead::startedForTesting() {
  State& t = *state_;
  auto s = t.shared.lock();
  const std::uint64_t after = s->rounds + 2;
  s->roundsAwaited = true;
  s.unlock();
  t.wakeThread();
  s.lock();
  s.wait([&](const State::Shared& now) { return now.rounds >= after || !t.running(); });
  return s->started;
}

}  // namespace zentaria
