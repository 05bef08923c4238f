#include "net/requests_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/http_server.h"
#include "support/loopback.h"
#include "support/proxy_rules.h"
#include "support/recording_sinks.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;
using test::RecordingResponse;

// Starts `http` after one request of its own: the first request a cpp-httplib server answers
// makes what the library keeps for later ones, and made while many requests arrive at once that
// looks unordered to ThreadSanitizer (the library is not built with it).
void startWarm(test::HttpServer& http) {
  http.server().Get("/warm-up", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "text/plain"); });
  http.start();
  HttpClient client({}, test::proxyRules());
  RecordingResponse warm;
  ASSERT_TRUE(client.get(http.url("/warm-up"), warm).has_value());
}

// Three MiB of text that differs along its length, well past what an answer ahead holds.
std::string largeText(std::size_t size = 3 * 1024 * 1024) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += std::to_string(i) + ",";
  return text;
}

// Files of every kind an answer ahead can be, each request counted and the bytes of each body
// counted as the server hands them to its connection.
class Files {
 public:
  explicit Files(std::size_t connections = 40) {
    http.server().Get(R"(/file/(.+))", [this](const httplib::Request& request, httplib::Response& r) {
      const std::string name = request.matches[1];
      {
        const std::lock_guard lock(mutex);
        ++requests[name];
        changed.notify_all();
      }
      if (name == "missing") {
        r.status = 404;
      } else if (name == "moved") {
        r.set_redirect("/file/small");
      } else if (name.starts_with("large") || name.starts_with("sized-")) {
        const std::string& body = name.starts_with("large") ? large : sized(name);
        if (name.ends_with("-gzip")) {
          r.set_header("Content-Encoding", "gzip");
          r.set_content(test::gzipped(body), "application/octet-stream");
          return;
        }
        // Handed over in pieces, each counted once the connection has taken it.
        r.set_content_provider(body.size(), "application/octet-stream",
                               [this, name, &body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t piece = std::min<std::size_t>(16 * 1024, body.size() - offset);
                                 if (!sink.write(body.data() + offset, piece)) return false;
                                 const std::lock_guard lock(mutex);
                                 sent[name] += piece;
                                 changed.notify_all();
                                 return true;
                               });
      } else if (name == "broken") {  // says more than it sends
        r.set_content_provider(4096, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
          sink.write("half", 4);
          return false;
        });
      } else if (name == "empty") {
        r.set_content("", "application/octet-stream");
      } else {
        r.set_content("content of " + name, "application/octet-stream");
      }
    });
    http.server().set_keep_alive_max_count(1000);
    http.keepIdleConnectionsFor(30s);
    http.serveConnectionsAtOnce(connections);
    startWarm(http);
  }

  std::string url(const std::string& name) const { return http.url("/file/" + name); }

  int requestsOf(const std::string& name) {
    const std::lock_guard lock(mutex);
    return requests[name];
  }

  // Whether the server has handed at least `bytes` of `name`'s body to its connection, within a
  // bound that only catches a hang.
  bool waitUntilSent(const std::string& name, std::size_t bytes) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return sent[name] >= bytes; });
  }

  // The body of "sized-N" (N bytes) and of "sized-N-gzip" (the same, compressed).
  const std::string& sized(const std::string& name) {
    const std::lock_guard lock(mutex);
    const std::size_t size = std::stoul(name.substr(6));
    auto [body, fresh] = bodies.try_emplace(size);
    if (fresh) body->second = largeText(size).substr(0, size);
    return body->second;
  }

  const std::string large = largeText();
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, int> requests;
  std::map<std::string, std::size_t> sent;
  std::map<std::size_t, std::string> bodies;
  test::HttpServer http;
};

// Asks for `names` as items 0, 1, ... of `ahead`.
void askFor(RequestsAhead& ahead, const Files& files, const std::vector<std::string>& names, std::size_t first = 0) {
  std::vector<std::pair<std::size_t, std::string>> items;
  items.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) items.emplace_back(first + i, files.url(names[i]));
  ahead.ask(items);
}

// Keeps a response, and which thread made each call and how long each piece was.
struct WatchingResponse final : ResponseSink {
  RecordingResponse recorded;
  std::set<std::thread::id> threads;
  std::size_t longestPiece = 0;
  std::size_t firstPiece = 0;

  Status begin(const ResponseHead& head) override {
    threads.insert(std::this_thread::get_id());
    return recorded.begin(head);
  }
  Status write(std::string_view bytes) override {
    threads.insert(std::this_thread::get_id());
    if (recorded.body.empty()) firstPiece = bytes.size();
    longestPiece = std::max(longestPiece, bytes.size());
    return recorded.write(bytes);
  }
};

// Runs `work` on a thread of its own: whether it ended within a bound that only catches a hang.
// When it did not, `unblock` makes it end before this returns.
bool endsInTime(const std::function<void()>& work, const std::function<void()>& unblock) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(30s) == std::future_status::ready) return true;
  unblock();
  done.wait();
  return false;
}

// Each item's answer reaches the caller's sink whole, a long one streamed after the part held,
// and from a single request; anything but a whole 200 answer leaves the item to the caller. A
// long compressed answer is given to a caller who comes while it arrives, and given up once more
// of it has come than is held.
TEST(RequestsAhead, AWhole200AnswerIsGivenAndAnythingElseLeftToTheCaller) {
  Files files;
  HttpClient client({}, test::proxyRules());
  RequestsAhead ahead(client.rules());
  enum class Given : std::uint8_t { Yes, No, Either };
  const struct {
    std::string name;
    Given given;
    std::string body;
  } cases[] = {
      {"small", Given::Yes, "content of small"},
      {"missing", Given::No, ""},
      {"moved", Given::Yes, "content of small"},
      {"large", Given::Yes, files.large},
      {"sized-2000-gzip", Given::Yes, files.sized("sized-2000")},
      {"large-gzip", Given::Either, files.large},
      {"broken", Given::No, ""},
      {"empty", Given::Yes, ""},
      {"other", Given::Yes, "content of other"},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  askFor(ahead, files, names);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    (void)ahead.answerBeganForTesting(i);
    RecordingResponse sink;
    const std::optional<Transfer> taken = ahead.take(i, sink);
    if (cases[i].given != Given::Either) {
      ASSERT_EQ(taken.has_value(), cases[i].given == Given::Yes);
    }
    if (!taken) continue;
    ASSERT_TRUE(taken->has_value());
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.head->status, 200);
    EXPECT_EQ(sink.body.size(), cases[i].body.size());
    EXPECT_TRUE(sink.body == cases[i].body);
    if (cases[i].name == "large") {
      EXPECT_EQ(files.requestsOf("large"), 1);
    }
  }
  RecordingResponse never;
  EXPECT_FALSE(ahead.take(std::size(cases) + 5, never).has_value());  // never asked
  EXPECT_EQ(never.begins, 0);
}

// Every call of the caller's sink comes from the caller's own thread, for an answer held whole
// before it came and for one still arriving (paused at its bound until then).
TEST(RequestsAhead, TheSinksCallsComeFromTheCallersThread) {
  Files files;
  HttpClient client({}, test::proxyRules());
  RequestsAhead ahead(client.rules());
  askFor(ahead, files, {"small", "large"});
  ASSERT_TRUE(ahead.answerBeganForTesting(0));
  ASSERT_TRUE(ahead.answerBeganForTesting(1));
  for (std::size_t i = 0; i < 2; ++i) {
    WatchingResponse sink;
    const std::optional<Transfer> taken = ahead.take(i, sink);
    ASSERT_TRUE(taken && taken->has_value()) << i;
    EXPECT_EQ(sink.threads, std::set<std::thread::id>{std::this_thread::get_id()}) << i;
  }
}

// A failure of the caller's sink is the outcome, as it would be of the caller's own fetch: the
// item is not left to be fetched again.
TEST(RequestsAhead, ASinksFailureIsTheOutcome) {
  struct Refusing final : ResponseSink {
    bool atBegin = false;
    Status begin(const ResponseHead&) override { return atBegin ? fail("no room at begin") : Status{}; }
    Status write(std::string_view) override { return fail("no room"); }
  };
  Files files;
  HttpClient client({}, test::proxyRules());
  RequestsAhead ahead(client.rules());
  askFor(ahead, files, {"small", "large"});
  for (const std::size_t i : {0, 1}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(ahead.answerBeganForTesting(i));
    Refusing sink;
    sink.atBegin = i == 0;
    const std::optional<Transfer> taken = ahead.take(i, sink);
    ASSERT_TRUE(taken.has_value());
    ASSERT_FALSE(taken->has_value());
    EXPECT_EQ(taken->error().message, i == 0 ? "no room at begin" : "no room");
    EXPECT_EQ(taken->error().stage, TransferStage::InSink);
  }
  EXPECT_EQ(files.requestsOf("large"), 1);
}

// What each promise of the transfers ahead looks like with small limits: two at once, 4 KiB held
// of an answer, 8 KiB of all; each case against the server that counts what it was asked for and
// what it sent, before and after each take().
TEST(RequestsAhead, TheBoundsHold) {
  RequestsAhead::Limits small;
  small.inFlight = 2;
  small.opening = 2;
  small.largestBody = 4 * 1024;
  small.heldBytes = 8 * 1024;
  struct Case {
    std::string name;
    std::function<void(RequestsAhead::Limits&)> limits;
    std::function<void(Files&, HttpClient&, RequestsAhead&)> run;
  };
  const Case cases[] = {
      // Two answers of 3 KiB held whole leave no room for a third transfer's 4 KiB: one more
      // starts only as one is taken.
      {"all held stays within its bound",
       {},
       [](Files& files, HttpClient&, RequestsAhead& ahead) {
         askFor(ahead, files, {"sized-3000", "sized-3001", "sized-3002", "sized-3003", "sized-3004"});
         ASSERT_TRUE(ahead.answerBeganForTesting(0));
         ASSERT_TRUE(ahead.answerBeganForTesting(1));
         EXPECT_EQ(ahead.startedForTesting(), 2u);
         for (std::size_t i = 0; i < 5; ++i) {
           SCOPED_TRACE(i);
           ASSERT_TRUE(ahead.answerBeganForTesting(i));
           EXPECT_LE(ahead.startedForTesting(), i + 2);
           RecordingResponse sink;
           const std::optional<Transfer> taken = ahead.take(i, sink);
           ASSERT_TRUE(taken && taken->has_value());
           EXPECT_EQ(sink.body, files.sized("sized-" + std::to_string(3000 + i)));
           EXPECT_EQ(files.requestsOf("sized-" + std::to_string(3000 + i)), 1);
         }
       }},
      // A longer answer waits, paused, at 4 KiB held: the sink is given it in pieces no longer
      // than that, the first of them what was held, from one request.
      {"a long answer waits paused at its bound",
       {},
       [](Files& files, HttpClient&, RequestsAhead& ahead) {
         askFor(ahead, files, {"sized-1048576"});
         ASSERT_TRUE(ahead.answerBeganForTesting(0));
         // Far more than is held has been sent: without the pause, it would all be held now.
         ASSERT_TRUE(files.waitUntilSent("sized-1048576", 64 * 1024));
         WatchingResponse sink;
         const std::optional<Transfer> taken = ahead.take(0, sink);
         ASSERT_TRUE(taken && taken->has_value());
         EXPECT_LE(sink.firstPiece, 4u * 1024);
         EXPECT_LE(sink.longestPiece, 4u * 1024);
         EXPECT_TRUE(sink.recorded.body == files.sized("sized-1048576"));
         EXPECT_EQ(files.requestsOf("sized-1048576"), 1);
       }},
      // One at a time, in order: once item 2 is taken, the items below it are given up, and
      // asked again they are passed over; so is a number asked twice.
      {"items passed over and numbers asked twice are never fetched again",
       [](RequestsAhead::Limits& limits) { limits.inFlight = 1; },
       [](Files& files, HttpClient&, RequestsAhead& ahead) {
         askFor(ahead, files, {"a", "b", "c"});
         ASSERT_TRUE(ahead.answerBeganForTesting(2));  // a and b were fetched before c
         RecordingResponse third;
         ASSERT_TRUE(ahead.take(2, third).has_value());
         EXPECT_EQ(third.body, "content of c");
         ahead.ask({{1, files.url("b")}, {3, files.url("d")}});
         ahead.ask({{3, files.url("e")}});
         ASSERT_TRUE(ahead.answerBeganForTesting(3));  // b, asked again, would have gone first
         RecordingResponse fourth;
         ASSERT_TRUE(ahead.take(3, fourth).has_value());
         EXPECT_EQ(fourth.body, "content of d");
         EXPECT_EQ(files.requestsOf("b"), 1);
         EXPECT_EQ(ahead.startedForTesting(), 4u);  // a, b, c, d: not e
       }},
      // A compressed answer is not paused (its decoder would go on without a bound): past 4 KiB
      // decoded before the caller takes it, it is given up; within the bound it is given.
      {"a compressed answer past the bound is given up",
       {},
       [](Files& files, HttpClient&, RequestsAhead& ahead) {
         askFor(ahead, files, {"sized-65536-gzip", "sized-3000-gzip"});
         (void)ahead.answerBeganForTesting(0);
         (void)ahead.startedForTesting();  // its few bytes have come, before the caller takes it
         RecordingResponse past;
         EXPECT_FALSE(ahead.take(0, past).has_value());
         ASSERT_TRUE(ahead.answerBeganForTesting(1));
         RecordingResponse within;
         const std::optional<Transfer> taken = ahead.take(1, within);
         ASSERT_TRUE(taken && taken->has_value());
         EXPECT_EQ(within.body, files.sized("sized-3000"));
       }},
      // A server that takes the connection and never answers holds nobody: the caller is told at
      // once to fetch the item itself, and the next item is given.
      {"a silent connection holds nobody",
       {},
       [](Files& files, HttpClient& client, RequestsAhead& ahead) {
         test::LoopbackListener silent;  // takes connections into its queue, never reads them
         ahead.ask({{0, "http://127.0.0.1:" + std::to_string(silent.port()) + "/x"}, {1, files.url("small")}});
         ASSERT_GE(ahead.startedForTesting(), 1u);
         RecordingResponse nothing;
         std::optional<Transfer> taken;
         ASSERT_TRUE(endsInTime([&] { taken = ahead.take(0, nothing); }, [&] { client.cancel(); }));
         EXPECT_FALSE(taken.has_value());
         EXPECT_EQ(nothing.begins, 0);
         ASSERT_TRUE(ahead.answerBeganForTesting(1));
         RecordingResponse next;
         EXPECT_TRUE(ahead.take(1, next).has_value());
         EXPECT_EQ(next.body, "content of small");
       }},
      // The client's cancel ends every transfer ahead: none is given, and the server sees each
      // of its answers' clients go.
      {"a cancel ends every transfer",
       {},
       [](Files&, HttpClient& client, RequestsAhead& ahead) {
         test::EndlessAnswers endless;
         test::HttpServer http;
         http.server().Get(R"(/endless/.+)", [&](const httplib::Request&, httplib::Response& r) { endless.answer(r); });
         startWarm(http);
         ahead.ask({{0, http.url("/endless/0")}, {1, http.url("/endless/1")}});
         ASSERT_TRUE(endless.waitUntilBegun(2, 30s));
         ASSERT_TRUE(ahead.answerBeganForTesting(0));
         RecordingResponse sink;
         std::optional<Transfer> taken;
         auto done = std::async(std::launch::async, [&] { taken = ahead.take(0, sink); });
         client.cancel();
         ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
         EXPECT_FALSE(taken.has_value());
         EXPECT_TRUE(endless.waitUntilEnded(2, 30s)) << endless.ended();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files;
    HttpClient client({}, test::proxyRules());
    RequestsAhead::Limits limits = small;
    if (c.limits) c.limits(limits);
    RequestsAhead ahead(client.rules(), limits);
    c.run(files, client, ahead);
  }
}

// Servers that serve fewer connections at once than are opened to them, keeping each served one
// for as long as the client does: the requests made on the connections they leave waiting move
// to those they serve, and none waits for a connection to close. With one served connection, an
// answer paused for its turn holds the server: unless the caller comes to it first, it is given
// up, and the items after it are given all the same. An item whose request was left waiting twice
// is the caller's to fetch; the rest, most of them, are given ahead.
TEST(RequestsAhead, ServersThatServeFewConnectionsAreServedOnThose) {
  for (const std::size_t served : {1u, 3u}) {
    SCOPED_TRACE(served);
    Files files(served);
    HttpClient client({}, test::proxyRules());
    RequestsAhead ahead(client.rules());
    std::vector<std::string> names;
    names.reserve(40);
    for (int i = 0; i < 40; ++i) names.push_back(i == 2 ? "large" : "n" + std::to_string(i));
    askFor(ahead, files, names);
    std::size_t given = 0;
    ASSERT_TRUE(endsInTime(
        [&] {
          for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            (void)ahead.answerBeganForTesting(i);
            RecordingResponse sink;
            const std::optional<Transfer> taken = ahead.take(i, sink);
            if (!taken) continue;
            ASSERT_TRUE(taken->has_value());
            EXPECT_EQ(sink.body.size(), names[i] == "large" ? files.large.size() : ("content of " + names[i]).size());
            ++given;
          }
        },
        [&] { client.cancel(); }));
    EXPECT_GT(given, names.size() / 2);
  }
}

// Up to the bound of transfers at once, and never more: the server holds every request until as
// many as the bound have been in at once, or until every item has been asked for.
TEST(RequestsAhead, TransfersRunAtOnceUpToTheirBound) {
  constexpr std::size_t bound = 4;
  constexpr int items = 10;
  std::mutex mutex;
  std::condition_variable changed;
  int active = 0;
  int most = 0;
  int started = 0;
  test::HttpServer http;
  http.server().Get(R"(/held/(.+))", [&](const httplib::Request& request, httplib::Response& r) {
    std::unique_lock lock(mutex);
    ++started;
    most = std::max(most, ++active);
    changed.notify_all();
    changed.wait_for(lock, 30s, [&] { return most >= static_cast<int>(bound) || started == items; });
    --active;
    r.set_content("held " + request.matches[1].str(), "application/octet-stream");
  });
  startWarm(http);
  HttpClient client({}, test::proxyRules());
  RequestsAhead::Limits limits;
  limits.inFlight = bound;
  RequestsAhead ahead(client.rules(), limits);
  std::vector<std::pair<std::size_t, std::string>> asked;
  asked.reserve(items);
  for (int i = 0; i < items; ++i) asked.emplace_back(i, http.url("/held/" + std::to_string(i)));
  ahead.ask(asked);
  for (int i = 0; i < items; ++i) {
    ASSERT_TRUE(ahead.answerBeganForTesting(i)) << i;
    RecordingResponse sink;
    ASSERT_TRUE(ahead.take(i, sink).has_value()) << i;
    EXPECT_EQ(sink.body, "held " + std::to_string(i));
  }
  const std::lock_guard lock(mutex);
  EXPECT_EQ(most, static_cast<int>(bound));
}

// The client's rules hold for every transfer ahead: its proxy rules and its connect timeout.
TEST(RequestsAhead, TheClientsRulesHold) {
  test::HttpServer proxy;
  proxy.server().Get(".*", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("via proxy", "application/octet-stream");
  });
  startWarm(proxy);
  test::LoopbackListener silent;
  silent.stopAnswering();
  HttpClientOptions options;
  options.resolve = {"updates.test:80:127.0.0.1", "silent.test:" + std::to_string(silent.port()) + ":127.0.0.1"};
  options.connectTimeout = 300ms;
  HttpClient client(options, test::proxyRules({{"HTTP_PROXY", "127.0.0.1:" + std::to_string(proxy.port())},
                                               {"NO_PROXY", "silent.test"}}));
  RequestsAhead ahead(client.rules());
  ahead.ask({{0, "http://updates.test/x"}, {1, "http://silent.test:" + std::to_string(silent.port()) + "/x"}});
  ASSERT_TRUE(ahead.answerBeganForTesting(0));
  RecordingResponse proxied;
  ASSERT_TRUE(ahead.take(0, proxied).has_value());
  EXPECT_EQ(proxied.body, "via proxy");
  EXPECT_FALSE(ahead.answerBeganForTesting(1));  // the connection timed out
  RecordingResponse timedOut;
  EXPECT_FALSE(ahead.take(1, timedOut).has_value());
}

}  // namespace
}  // namespace zentaria
