#include "net/requests_ahead.h"

#include <map>
#include <optional>

#include "core/hand_over.h"
#include "core/worker_threads.h"
#include "net/curl_library.h"
#include "net/curl_transfer.h"

namespace zentaria {
namespace {

const CurlLibrary& lib() { return *curlLibrary(); }

// How long the thread waits for its connections at most before it looks at the shared state and
// the cancel flag again. Whoever changes the state also wakes the wait (curl_multi_wakeup), but
// under Wine that wake-up was seen to go unnoticed, which made every hand-over wait out this
// bound (a 20-file sync took 1.2 s at 100 ms): short enough that such a wait costs little, long
// enough that the thread stays asleep between transfers (a hundred wake-ups a second at most).
constexpr int pollMilliseconds = 10;

// The bytes libcurl receives at once on a transfer ahead, as on the client's own: a long answer
// streamed to its file costs a fifth less CPU time in pieces this large (docs/speed.md). A buffer
// is only as resident as the largest piece received into it, which for a small file is the file.
constexpr long receiveBuffer = 512 * 1024;

// A 200 answer held whole.
struct Answer {
  ResponseHead head;
  std::string body;
};

// Gives `sink` an answer received before it came: its head, then its body, as they would have
// arrived.
Status giveAnswer(ResponseSink& sink, const ResponseHead& head, std::string_view body) {
  if (Status begun = sink.begin(head); !begun) return begun;
  if (body.empty()) return {};
  return sink.write(body);
}

// Where a transfer ahead's answer goes: held here, up to the largest body (where the transfer
// pauses), until the caller takes it; from then on straight to the caller's sink. Called on the
// fetching thread.
class AheadSink final : public ResponseSink {
 public:
  std::size_t largest = 0;
  ResponseSink* adopter = nullptr;  // the caller's sink, once the caller waits for this answer
  bool paused = false;              // the transfer waits for the caller, the body held at its largest

  void reset(ResponseSink* caller) {
    head_.reset();
    body_.clear();
    body_.shrink_to_fit();
    adopter = caller;
    paused = false;
    given_ = false;
  }

  Status begin(const ResponseHead& head) override {
    if (head.status != 200) return fail("not fetched ahead: " + head.statusText);
    head_ = head;
    return adopter != nullptr ? handOver() : Status{};
  }
  bool takesNow(std::size_t size) override {
    paused = adopter == nullptr && size > largest - body_.size();
    return !paused;
  }
  Status write(std::string_view bytes) override {
    if (adopter == nullptr) {
      body_.append(bytes);
      return {};
    }
    if (Status given = handOver(); !given) return given;
    return adopter->write(bytes);
  }

  // Gives the caller's sink what it has not had yet: the head and the body held.
  Status handOver() {
    if (given_ || !head_) return {};
    given_ = true;
    Status given = giveAnswer(*adopter, *head_, body_);
    body_.clear();
    body_.shrink_to_fit();
    return given;
  }

  // The answer of a transfer that ended cleanly before the caller took it.
  std::optional<Answer> held() {
    if (!head_) return std::nullopt;
    return Answer{std::move(*head_), std::move(body_)};
  }

 private:
  std::optional<ResponseHead> head_;
  std::string body_;
  bool given_ = false;
};

}  // namespace

struct RequestsAhead::State {
  enum class Stage : std::uint8_t {
    Waiting,   // for its turn to be fetched
    InFlight,  // being fetched
    Fetched,   // held whole in `answer`
    Given,     // given whole to the caller's sink
    Dropped,   // for the caller to fetch itself
  };
  struct Item {
    std::string url;
    Stage stage = Stage::Waiting;
    std::optional<Answer> answer;
    ResponseSink* adopter = nullptr;  // the caller's sink, while the caller waits for this item
  };
  // What the caller and the thread share.
  struct Shared {
    std::map<std::size_t, Item> items;  // asked and neither taken nor given up
    std::size_t passed = 0;             // numbers below are given up
    std::size_t heldBytes = 0;          // bodies of answers held whole
  };
  // A transfer and where its answer goes: the thread's own.
  struct Flight {
    explicit Flight(const HttpClient::Rules& rules)
        : transfer(rules.options, rules.proxies, rules.cancelled, receiveBuffer) {}
    CurlTransfer transfer;
    AheadSink sink;
    std::size_t number = 0;
    bool busy = false;
  };
  // How a transfer ended, until it is handed over.
  struct Ended {
    std::size_t number;
    Stage stage;
    std::optional<Answer> answer;
  };

  HttpClient::Rules rules;
  Limits limits;
  CURLM* multi = nullptr;  // made before the thread starts and freed after it ends
  HandOver<Shared> shared;
  std::optional<WorkerThreads> thread;  // started once the multi handle is made

  // The thread's own.
  std::vector<std::unique_ptr<Flight>> flights;
  std::vector<Ended> ended;
  std::vector<Flight*> resumed;
  std::size_t busy = 0;

  State(const HttpClient::Rules& clientRules, Limits given) : rules(clientRules), limits(given) {}

  bool running() const { return thread && !thread->empty(); }

  void wakeThread() const {
    if (multi != nullptr) lib().multiWakeup(multi);
  }

  Flight* freeFlight() {
    for (auto& flight : flights) {
      if (!flight->busy) return flight.get();
    }
    auto made = std::make_unique<Flight>(rules);
    CURL* handle = made->transfer.handle();
    if (handle == nullptr || lib().easySetopt(handle, CURLOPT_PRIVATE, made.get()) != CURLE_OK) return nullptr;
    made->sink.largest = limits.largestBody;
    flights.push_back(std::move(made));
    return flights.back().get();
  }

  // Starts fetching `number`: whether it is under way.
  bool launch(std::size_t number, const Item& item) {
    Flight* flight = freeFlight();
    if (flight == nullptr) return false;
    flight->sink.reset(item.adopter);
    // Over TLS a transfer waits for a connection that may multiplex it (HTTP/2) rather than open
    // one more; plain http is never multiplexed, and waiting there would take turns.
    const long waitForMultiplexing = item.url.starts_with("https:") ? 1L : 0L;
    if (lib().easySetopt(flight->transfer.handle(), CURLOPT_PIPEWAIT, waitForMultiplexing) != CURLE_OK) return false;
    if (!flight->transfer.start(item.url, flight->sink)) {
      (void)flight->transfer.outcome();
      return false;
    }
    flight->number = number;
    return fly(*flight);
  }

  // Puts the flight's request on the multi handle: whether it is there.
  bool fly(Flight& flight) {
    if (lib().multiAddHandle(multi, flight.transfer.handle()) != CURLM_OK) return false;
    flight.busy = true;
    ++busy;
    return true;
  }

  // Takes the flight's request off the multi handle, which ends it if it has not ended.
  void land(Flight& flight) {
    lib().multiRemoveHandle(multi, flight.transfer.handle());
    flight.busy = false;
    --busy;
  }

  // The stage of the item the caller waits for, the lowest there is, if it waits.
  static std::optional<Stage> awaited(const Shared& s) {
    const auto first = s.items.begin();
    if (first == s.items.end() || first->second.adopter == nullptr) return std::nullopt;
    return first->second.stage;
  }

  // Under the lock: hands over what ended, gives the caller's sink to the transfer it waits for,
  // gives up what was passed and starts what may start.
  void exchange(Shared& s) {
    for (Ended& done : ended) {
      auto item = s.items.find(done.number);
      if (item == s.items.end()) continue;  // taken or given up meanwhile
      item->second.stage = done.stage;
      if (done.answer) {
        s.heldBytes += done.answer->body.size();
        item->second.answer = std::move(done.answer);
      }
    }
    ended.clear();
    for (auto& flight : flights) {
      if (!flight->busy) continue;
      if (flight->number < s.passed) {
        land(*flight);
        continue;
      }
      const auto item = s.items.find(flight->number);
      if (item == s.items.end() || item->second.adopter == nullptr || flight->sink.adopter != nullptr) continue;
      flight->sink.adopter = item->second.adopter;
      if (flight->sink.paused) resumed.push_back(flight.get());
    }
    const auto start = [&](std::map<std::size_t, Item>::iterator item) {
      item->second.stage = launch(item->first, item->second) ? Stage::InFlight : Stage::Dropped;
    };
    // The item the caller waits for is the lowest there is, and goes first whatever the limits.
    if (auto first = s.items.begin();
        first != s.items.end() && first->second.adopter != nullptr && first->second.stage == Stage::Waiting) {
      start(first);
    }
    for (auto item = s.items.begin(); item != s.items.end(); ++item) {
      if (busy >= limits.inFlight || s.heldBytes + (busy + 1) * limits.largestBody > limits.heldBytes) break;
      if (item->second.stage == Stage::Waiting) start(item);
    }
  }

  // Every transfer ends; everything not held whole is dropped.
  void dropAll(Shared& s) {
    for (auto& flight : flights) {
      if (flight->busy) land(*flight);
    }
    ended.clear();
    resumed.clear();
    for (auto& [number, item] : s.items) {
      if (item.stage != Stage::Fetched && item.stage != Stage::Given) item.stage = Stage::Dropped;
    }
  }

  // A transfer of the multi handle ended with `code`.
  void finished(Flight& flight, CURLcode code) {
    land(flight);
    Ended done{flight.number, Stage::Dropped, std::nullopt};
    if (flight.transfer.ended(code)) {  // on to the redirect's target, unless it cannot go on
      if (!fly(flight)) ended.push_back(std::move(done));
      return;
    }
    if (flight.transfer.outcome()) {
      if (flight.sink.adopter != nullptr) {
        if (flight.sink.handOver()) done.stage = Stage::Given;
      } else {
        done.answer = flight.sink.held();
        if (done.answer) done.stage = Stage::Fetched;
      }
    }
    ended.push_back(std::move(done));
  }

  void run() {
    for (;;) {
      {
        auto s = shared.lock();
        if (s.stopped()) break;
        // The caller is woken only when what it waits for has changed.
        const std::optional<Stage> before = awaited(*s);
        if (rules.cancelled.load(std::memory_order_relaxed)) {
          dropAll(*s);
        } else {
          exchange(*s);
        }
        if (awaited(*s) != before) s.wake();
      }
      for (Flight* flight : resumed) {
        flight->sink.paused = false;
        if (lib().easyPause(flight->transfer.handle(), CURLPAUSE_CONT) != CURLE_OK) {
          land(*flight);
          ended.push_back(Ended{flight->number, Stage::Dropped, std::nullopt});
        }
      }
      resumed.clear();
      int running = 0;
      lib().multiPerform(multi, &running);
      int left = 0;
      while (CURLMsg* message = lib().multiInfoRead(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* flight = nullptr;
        lib().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &flight);
        finished(*static_cast<Flight*>(flight), message->data.result);
      }
      if (!ended.empty()) continue;  // handed over at once
      lib().multiPoll(multi, nullptr, 0, pollMilliseconds, nullptr);
    }
    auto s = shared.lock();
    dropAll(*s);
  }
};

RequestsAhead::RequestsAhead(HttpClient& client, Limits limits)
    : state_(std::make_unique<State>(client.rules(), limits)) {
  if (!curlLibrary()) return;  // nothing fetched ahead: the caller's own fetch fails alike
  State& t = *state_;
  t.multi = lib().multiInit();
  if (t.multi == nullptr) return;
  lib().multiSetopt(t.multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(limits.inFlight));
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
      if (number >= s->passed) s->items.try_emplace(number, State::Item{std::move(url), State::Stage::Waiting, {}, {}});
    }
  }
  t.wakeThread();
}

bool RequestsAhead::take(std::size_t number, ResponseSink& sink) {
  State& t = *state_;
  if (!t.running()) return false;
  std::optional<Answer> answer;
  State::Stage stage = State::Stage::Dropped;
  {
    auto s = t.shared.lock();
    auto& items = s->items;
    for (auto item = items.begin(); item != items.end() && item->first < number; item = items.erase(item)) {
      if (const auto& held = item->second.answer) s->heldBytes -= held->body.size();
    }
    s->passed = number;
    if (const auto item = items.find(number); item != items.end()) {
      if (item->second.stage == State::Stage::Waiting || item->second.stage == State::Stage::InFlight) {
        item->second.adopter = &sink;
        t.wakeThread();
        s.wait([&item](const State::Shared&) {
          const State::Stage now = item->second.stage;
          return now == State::Stage::Fetched || now == State::Stage::Given || now == State::Stage::Dropped;
        });
      }
      stage = item->second.stage;
      answer = std::move(item->second.answer);
      if (answer) s->heldBytes -= answer->body.size();
      items.erase(item);
    }
    s->passed = number + 1;
  }
  t.wakeThread();  // room for more
  if (stage == State::Stage::Given) return true;
  if (!answer) return false;
  // Held whole before the caller came: given to its sink here.
  return giveAnswer(sink, answer->head, answer->body).has_value();
}

}  // namespace zentaria
