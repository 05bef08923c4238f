#include "net/requests_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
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

// Files of every kind an answer ahead can be, each request counted.
class Files {
 public:
  Files() {
    http.server().Get(R"(/file/(.+))", [this](const httplib::Request& request, httplib::Response& r) {
      const std::string name = request.matches[1];
      const std::lock_guard lock(mutex);
      ++requests[name];
      if (name == "missing") {
        r.status = 404;
      } else if (name == "moved") {
        r.set_redirect("/file/small");
      } else if (name == "large") {
        r.set_content(large, "application/octet-stream");
      } else if (name == "large-gzip") {
        r.set_header("Content-Encoding", "gzip");
        r.set_content(test::gzipped(large), "application/octet-stream");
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
    startWarm(http);
  }

  int requestsOf(const std::string& name) {
    const std::lock_guard lock(mutex);
    return requests[name];
  }

  // Three MiB of text that differs along its length, well past what an answer ahead holds.
  const std::string large = [] {
    std::string text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += std::to_string(i) + ",";
    return text;
  }();
  std::mutex mutex;
  std::map<std::string, int> requests;
  test::HttpServer http;
};

// Each item's answer reaches the caller's sink whole, a long one streamed after the part held,
// and from a single request; anything but a whole 200 answer leaves the item to the caller.
TEST(RequestsAhead, AWhole200AnswerIsGivenAndAnythingElseLeftToTheCaller) {
  Files files;
  HttpClient client({}, test::proxyRules());
  RequestsAhead ahead(client);
  const struct {
    std::string name;
    bool given;
    std::string body;
  } cases[] = {
      {"small", true, "content of small"},
      {"missing", false, ""},
      {"moved", true, "content of small"},
      {"large", true, files.large},
      {"large-gzip", true, files.large},
      {"broken", false, ""},
      {"empty", true, ""},
      {"other", true, "content of other"},
  };
  std::vector<std::pair<std::size_t, std::string>> items;
  items.reserve(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) items.emplace_back(i, files.http.url("/file/" + cases[i].name));
  ahead.ask(items);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    RecordingResponse sink;
    ASSERT_EQ(ahead.take(i, sink), cases[i].given);
    if (!cases[i].given) continue;
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.head->status, 200);
    EXPECT_EQ(sink.body.size(), cases[i].body.size());
    EXPECT_TRUE(sink.body == cases[i].body);
    if (cases[i].name.starts_with("large")) {
      EXPECT_EQ(files.requestsOf(cases[i].name), 1);
    }
  }
  RecordingResponse never;
  EXPECT_FALSE(ahead.take(std::size(cases) + 5, never));  // never asked
  EXPECT_EQ(never.begins, 0);
}

// Items asked and then passed over are never given; an item below the last taken is not asked.
TEST(RequestsAhead, ItemsPassedOverAreGivenUp) {
  Files files;
  HttpClient client({}, test::proxyRules());
  RequestsAhead ahead(client);
  ahead.ask({{0, files.http.url("/file/a")}, {1, files.http.url("/file/b")}, {2, files.http.url("/file/c")}});
  RecordingResponse third;
  ASSERT_TRUE(ahead.take(2, third));
  EXPECT_EQ(third.body, "content of c");
  ahead.ask({{1, files.http.url("/file/b")}, {3, files.http.url("/file/d")}});
  RecordingResponse fourth;
  ASSERT_TRUE(ahead.take(3, fourth));
  EXPECT_EQ(fourth.body, "content of d");
}

// Up to the bound of transfers at once, and never more: the server holds every request until as
// many as the bound are in, or until every item has been asked for.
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
    changed.wait_for(lock, 30s, [&] { return active >= static_cast<int>(bound) || started == items; });
    --active;
    r.set_content("held " + request.matches[1].str(), "application/octet-stream");
  });
  startWarm(http);
  HttpClient client({}, test::proxyRules());
  RequestsAhead::Limits limits;
  limits.inFlight = bound;
  RequestsAhead ahead(client, limits);
  std::vector<std::pair<std::size_t, std::string>> asked;
  asked.reserve(items);
  for (int i = 0; i < items; ++i) asked.emplace_back(i, http.url("/held/" + std::to_string(i)));
  ahead.ask(asked);
  for (int i = 0; i < items; ++i) {
    RecordingResponse sink;
    ASSERT_TRUE(ahead.take(i, sink)) << i;
    EXPECT_EQ(sink.body, "held " + std::to_string(i));
  }
  const std::lock_guard lock(mutex);
  EXPECT_EQ(most, static_cast<int>(bound));
}

// The client's rules hold for every transfer ahead: its proxy rules, its connect timeout and its
// cancel, which ends every transfer in flight.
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
  RequestsAhead ahead(client);
  ahead.ask({{0, "http://updates.test/x"}, {1, "http://silent.test:" + std::to_string(silent.port()) + "/x"}});
  RecordingResponse proxied;
  ASSERT_TRUE(ahead.take(0, proxied));
  EXPECT_EQ(proxied.body, "via proxy");
  RecordingResponse timedOut;
  EXPECT_FALSE(ahead.take(1, timedOut));
}

TEST(RequestsAhead, ACancelEndsEveryTransferInFlight) {
  constexpr int items = 5;
  test::EndlessAnswers endless;
  test::HttpServer http;
  http.server().Get(R"(/endless/.+)", [&](const httplib::Request&, httplib::Response& r) { endless.answer(r); });
  startWarm(http);
  HttpClient client({}, test::proxyRules());
  {
    RequestsAhead ahead(client);
    std::vector<std::pair<std::size_t, std::string>> asked;
    asked.reserve(items);
    for (int i = 0; i < items; ++i) asked.emplace_back(i, http.url("/endless/" + std::to_string(i)));
    ahead.ask(asked);
    ASSERT_TRUE(endless.waitUntilBegun(items, 30s));
    RecordingResponse sink;
    auto taken = std::async(std::launch::async, [&] { return ahead.take(0, sink); });
    client.cancel();
    ASSERT_EQ(taken.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(taken.get());
  }
  EXPECT_TRUE(endless.waitUntilEnded(items, 30s)) << endless.ended();
}

}  // namespace
}  // namespace zentaria
