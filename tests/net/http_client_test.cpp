/*
 * Drives HttpClient against HTTP, HTTPS and proxy servers that run inside the test process on
 * loopback. Each test registers its routes, starts the server, builds a client from options and
 * explicit proxy rules, and then checks both the returned status and what reached the response
 * sink. A begin count of 0 shows that a failed request passed nothing on to its caller. Route
 * handlers run on the servers' threads, so what they share with a test body is atomic or guarded
 * by a mutex.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/ascii.h"
#include "core/environment.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/proxy_rules.h"
#include "support/recording_sinks.h"
#include "support/results.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace zentaria {
namespace {

using test::RecordingResponse;

// A server that redirects /hop/N to /hop/N-1 and answers /hop/0, counting requests.
class RedirectServer {
 public:
  // Every route is registered before start(), so the handler table is complete when the first
  // request comes. Redirects are passed to the client as they are, which leaves every decision
  // about following them to it.
  RedirectServer() {
    http.server().Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      ++requests;
      // The pattern admits digits only, so stoi always finds a number; group 1 is N without the
      // path.
      const int n = std::stoi(request.matches[1]);
      if (n == 0) {
        response.set_content("arrived", "application/octet-stream");
      } else {
        // The status alternates so that one chain covers both kinds: /hop/9 sends 307 to /hop/8,
        // which sends 302 to /hop/7, and so on down to /hop/0.
        response.set_redirect("/hop/" + std::to_string(n - 1), n % 2 == 0 ? 302 : 307);
        // A client that passed redirect bodies on would put this text in front of "arrived" in the
        // sink.
        response.set_content("redirect body", "text/plain");
      }
    });
    http.server().Get("/relative/start", [](const httplib::Request&, httplib::Response& response) {
      response.status = 301;
      // Resolved against /relative/start, the last segment drops away, ".." removes /relative, and
      // /hop/0 is left.
      response.set_header("Location", "../hop/0");
    });
    http.server().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
      // The first request is plain http and succeeds; only the redirect's target has a scheme the
      // client must refuse.
      response.set_redirect("file:///etc/passwd");
    });
    http.server().Get("/to-ftp", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("ftp://127.0.0.1/x");
    });
    http.start();
  }
  test::HttpServer http;
  // Counts requests to /hop/N only; the other routes leave it alone.
  std::atomic<int> requests{0};
};

TEST(HttpClient, FollowsNineRedirectsAndRefusesTheTenth) {
  RedirectServer server;
  HttpClient client({}, test::proxyRules());

  RecordingResponse nine;
  ASSERT_TRUE(client.get(server.http.url("/hop/9"), nine).has_value());
  // /hop/9 down to /hop/0 makes ten requests: nine redirects and the final answer.
  EXPECT_EQ(server.requests, 10);
  EXPECT_EQ(nine.begins, 1);
  EXPECT_EQ(nine.head->statusText, "200 OK");
  EXPECT_EQ(nine.body, "arrived");  // the redirects' own bodies are not part of the answer

  // The same server serves the second chain, so the count has to start again from zero.
  server.requests = 0;
  RecordingResponse ten;
  const Status refused = client.get(server.http.url("/hop/10"), ten);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "stopped after 10 requests: too many redirects");
  // The requests are /hop/10 down to /hop/1. The tenth answer is a redirect too, and its target
  // /hop/0, which would be the eleventh request, is never asked for.
  EXPECT_EQ(server.requests, 10);
  // The sink learns of the final answer only, so a chain that is cut off leaves it untouched.
  EXPECT_EQ(ten.begins, 0);
}

TEST(HttpClient, ResolvesRelativeRedirects) {
  RedirectServer server;
  HttpClient client({}, test::proxyRules());
  RecordingResponse response;
  ASSERT_TRUE(client.get(server.http.url("/relative/start"), response).has_value());
  EXPECT_EQ(response.body, "arrived");
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetched) {
  RedirectServer server;
  HttpClient client({}, test::proxyRules());
  // The first two cases fail at a redirect's target and the other three at the URL given by the
  // caller. In the redirect cases the message quotes the target, not the URL that was asked for.
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {server.http.url("/to-file"), "unsupported protocol scheme \"file\" in \"file:///etc/passwd\""},
      {server.http.url("/to-ftp"), "unsupported protocol scheme \"ftp\" in \"ftp://127.0.0.1/x\""},
      {"file:///etc/passwd", "unsupported protocol scheme \"file\" in \"file:///etc/passwd\""},
      {"data/file.dat", "unsupported URL \"data/file.dat\": not an absolute http or https URL"},
      {"", "unsupported URL \"\": not an absolute http or https URL"},
  };
  for (const auto& c : cases) {
    RecordingResponse response;
    const Status result = client.get(c.url, response);
    ASSERT_FALSE(result.has_value()) << c.url;
    EXPECT_EQ(result.error().message, c.error);
    EXPECT_EQ(response.begins, 0) << c.url;
  }
}

TEST(HttpClient, StatusTextUsesServerPhraseOrStandardOne) {
  test::HttpServer http;
  http.server().Get("/teapot", [](const httplib::Request&, httplib::Response& r) { r.status = 418; });
  http.server().Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
  http.start();
  HttpClient client({}, test::proxyRules());
  // /missing has no route, so the server itself answers it with 404.
  for (const auto& [path, text] : std::map<std::string, std::string>{
           {"/teapot", "418 I'm a teapot"}, {"/empty", "204 No Content"}, {"/missing", "404 Not Found"}}) {
    RecordingResponse response;
    // An HTTP error status is still a completed transfer: get() succeeds for 404, and the caller
    // has to look at the head to tell it from 200.
    ASSERT_TRUE(client.get(http.url(path), response).has_value()) << path;
    EXPECT_EQ(response.begins, 1) << path;
    EXPECT_EQ(response.head->statusText, text);
  }
}

TEST(HttpClient, OffersGzipDecodesItAndSendsNoOtherHeaderOfItsOwn) {
  // So many equal characters shrink to a small fraction under gzip, so the comparison with the
  // whole string holds only if the body was really decoded.
  const std::string content(100'000, 'z');
  std::mutex mutex;
  httplib::Headers seen;
  test::HttpServer http;
  http.server().Get("/file", [&](const httplib::Request& request, httplib::Response& response) {
    {
      const std::lock_guard lock(mutex);
      seen = request.headers;
    }
    // The content is compressed before it is handed over, so this header is what tells the client
    // to undo it.
    response.set_header("Content-Encoding", "gzip");
    response.set_content(test::gzipped(content), "application/octet-stream");
  });
  http.start();

  HttpClient client({}, test::proxyRules());
  RecordingResponse response;
  ASSERT_TRUE(client.get(http.url("/file"), response).has_value());
  EXPECT_EQ(response.body, content);

  const std::lock_guard lock(mutex);
  std::set<std::string> names;
  for (const auto& [name, value] : seen) {
    // The server adds pseudo-headers of its own for the connection's addresses.
    if (!name.starts_with("REMOTE_") && !name.starts_with("LOCAL_")) names.insert(name);
  }
  EXPECT_EQ(seen.find("Accept-Encoding")->second, "gzip");
  // The sets must match exactly, so an extra header such as User-Agent fails the test just as a
  // missing one does.
  EXPECT_EQ(names, (std::set<std::string>{"Accept", "Accept-Encoding", "Host"}));
}

TEST(HttpClient, ReusesConnectionBetweenRequests) {
  std::mutex mutex;
  // A TCP connection keeps its client port for life, so the number of different ports seen is the
  // number of connections: three requests over one connection leave one entry.
  std::set<int> clientPorts;
  test::HttpServer http;
  http.server().Get("/x", [&](const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(mutex);
    clientPorts.insert(request.remote_port);
    response.set_content("x", "application/octet-stream");
  });
  http.start();
  HttpClient client({}, test::proxyRules());
  for (int i = 0; i < 3; ++i) {
    RecordingResponse response;
    ASSERT_TRUE(client.get(http.url("/x"), response).has_value());
  }
  const std::lock_guard lock(mutex);
  EXPECT_EQ(clientPorts.size(), 1U);
}

TEST(HttpClient, ReportsConnectionFailure) {
  HttpClient client({}, test::proxyRules());
  RecordingResponse response;
  const std::uint16_t port = test::closedPort();
  const Status result = client.get("http://127.0.0.1:" + std::to_string(port) + "/x", response);
  ASSERT_FALSE(result.has_value());
  // Only the start is compared, because the rest of libcurl's message includes the time the
  // attempt took.
  EXPECT_TRUE(result.error().message.starts_with("Failed to connect to 127.0.0.1 port " + std::to_string(port)))
      << result.error().message;
}

TEST(HttpClient, CancelStopsTransferInFlight) {
  // These are declared before the server because its handler refers to them: locals are destroyed
  // in reverse order, so they outlive it.
  std::atomic<bool> stop{false};
  std::promise<void> sending;
  std::atomic<bool> sendingSignalled{false};
  test::HttpServer http;
  http.server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    // One byte every 20 ms makes a million bytes last 20000 seconds, over five hours, so the
    // transfer cannot end by itself within the test.
    response.set_content_provider(1'000'000, "application/octet-stream",
                                  [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    // The provider is called again and again, and a second
                                    // set_value() on a promise would throw; exchange() lets only
                                    // the first call through.
                                    if (!sendingSignalled.exchange(true)) sending.set_value();
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // pacing
                                    sink.write("x", 1);
                                    return !stop.load();
                                  });
  });
  http.start();
  HttpClient client({}, test::proxyRules());
  RecordingResponse response;
  // get() blocks until the transfer ends, so it needs a thread of its own while this one calls
  // cancel().
  auto transfer = std::async(std::launch::async, [&] { return client.get(http.url("/slow"), response); });
  // Waiting for the first chunk makes sure that cancel() meets a transfer under way and not one
  // that has yet to start.
  ASSERT_EQ(sending.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  client.cancel();
  ASSERT_EQ(transfer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Set only after the transfer has ended, which proves that cancel() ended it and not the server.
  // It then lets the provider return false and the handler finish.
  stop = true;
  const Status result = transfer.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "transfer cancelled");

  RecordingResponse later;
  // Cancelling is permanent for this client: a later request fails with the same error before its
  // sink sees anything.
  EXPECT_EQ(test::errorOf(client.get(http.url("/slow"), later)), "transfer cancelled");
  EXPECT_EQ(later.begins, 0);
}

// Memory that runs out inside a sink ends the transfer with an error; it never unwinds through
// the C library, which would end the process.
TEST(HttpClient, WhatASinkThrowsFailsTheRequest) {
  // Throws from begin() or, when that is allowed to pass, from write(), so that both callbacks are
  // covered.
  struct ThrowingSink final : ResponseSink {
    explicit ThrowingSink(bool throwInBegin) : inBegin(throwInBegin) {}
    Status begin(const ResponseHead&) override {
      if (inBegin) throw std::bad_alloc();
      return {};
    }
    Status write(std::string_view) override { throw std::bad_alloc(); }
    bool inBegin;
  };
  test::HttpServer http;
  http.server().Get(
      "/x", [](const httplib::Request&, httplib::Response& r) { r.set_content("body", "application/octet-stream"); });
  http.start();
  HttpClient client({}, test::proxyRules());
  // Both rounds use one client, so the second also shows that the first exception did not spoil
  // it.
  for (const bool inBegin : {true, false}) {
    ThrowingSink sink(inBegin);
    const Status result = client.get(http.url("/x"), sink);
    ASSERT_FALSE(result.has_value()) << inBegin;
    EXPECT_EQ(result.error().message, "std::bad_alloc") << inBegin;
  }
  RecordingResponse after;  // the client is still usable
  ASSERT_TRUE(client.get(http.url("/x"), after).has_value());
  EXPECT_EQ(after.body, "body");
}

// A failed transfer says where it failed, and its first failure is the one returned: the sink's
// own error as the sink worded it, not libcurl's report of the write it refused.
TEST(HttpClient, AFailureSaysWhereTheTransferEnded) {
  struct RefusingSink final : ResponseSink {
    // With refuseAt 2 neither callback refuses, so any failure then comes from the transfer
    // itself.
    explicit RefusingSink(int refuseAt) : at(refuseAt) {}
    Status begin(const ResponseHead&) override { return at == 0 ? fail("refused the head") : Status(); }
    Status write(std::string_view) override { return at == 1 ? fail("refused a byte") : Status(); }
    int at;  // 0: begin(), 1: write(), otherwise nothing
  };
  test::HttpServer http;
  http.server().Get("/whole",
                    [](const httplib::Request&, httplib::Response& r) { r.set_content("body", "text/plain"); });
  // Announces 100000 bytes and sends 10000 before closing the connection.
  http.server().Get("/short", [](const httplib::Request&, httplib::Response& r) {
    // The first call, at offset 0, writes 10000 bytes and returns true. The next comes at offset
    // 10000 and returns false, which ends the connection with 90000 of the announced bytes still
    // owed, the number in the expected message.
    r.set_content_provider(100'000, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      const std::string chunk(10'000, 's');
      return offset == 0 && sink.write(chunk.data(), chunk.size());
    });
  });
  http.start();
  // The stage follows how far the transfer came: no answer yet, an answer whose body broke off, or
  // a sink that refused. In the last case both the sink and the server fail, and the sink's
  // refusal, which comes first, must win.
  const struct {
    std::string url;
    int refuseAt;
    TransferStage stage;
    std::string message;  // its start
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(test::closedPort()) + "/x", 2, TransferStage::BeforeAnswer,
       "Failed to connect to 127.0.0.1"},
      {"ftp://127.0.0.1/x", 2, TransferStage::BeforeAnswer, "unsupported protocol scheme"},
      {http.url("/short"), 2, TransferStage::InBody, "transfer closed with 90000 bytes remaining"},
      {http.url("/whole"), 0, TransferStage::InSink, "refused the head"},
      {http.url("/whole"), 1, TransferStage::InSink, "refused a byte"},
      {http.url("/short"), 1, TransferStage::InSink, "refused a byte"},
  };
  HttpClient client({}, test::proxyRules());
  for (const auto& c : cases) {
    RefusingSink sink(c.refuseAt);
    // Kept as a Transfer because the stage is read from its error.
    const Transfer result = client.get(c.url, sink);
    ASSERT_FALSE(result.has_value()) << c.url;
    EXPECT_EQ(result.error().stage, c.stage) << c.url << ": " << result.error().message;
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(result.error().message.rfind(c.message, 0), 0U) << c.url << ": " << result.error().message;
  }
}

// A proxy stand-in: answers whatever it is asked and records the request target.
class RecordingProxy {
 public:
  RecordingProxy() {
    // Matches every target, because a client that uses a proxy sends the whole URL in the request
    // line and not just the path.
    http.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex);
      targets.push_back(request.target);
      response.set_content("via proxy", "application/octet-stream");
    });
    http.start();
  }
  // Returns a copy made under the lock, since the handler may append to the list while the caller
  // reads it.
  std::vector<std::string> seen() {
    const std::lock_guard lock(mutex);
    return targets;
  }
  test::HttpServer http;
  std::mutex mutex;
  std::vector<std::string> targets;
};

TEST(HttpClient, UsesProxyFromEnvironmentRules) {
  RecordingProxy proxy;
  test::HttpServer origin;
  origin.server().Get(
      "/x", [](const httplib::Request&, httplib::Response& r) { r.set_content("direct", "application/octet-stream"); });
  origin.start();
  const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.http.port());
  // updates.test is never looked up in DNS: the direct case reaches the origin through a fixed address.
  HttpClientOptions options;
  // The entry has the form host:port:address and applies to that port only, so it has to carry the
  // origin's actual port.
  options.resolve = {"updates.test:" + std::to_string(origin.port()) + ":127.0.0.1"};
  const std::string remote = "http://updates.test:" + std::to_string(origin.port()) + "/x";

  {
    HttpClient client(options, test::proxyRules({{"HTTP_PROXY", proxyAddress}}));
    RecordingResponse response;
    ASSERT_TRUE(client.get(remote, response).has_value());
    EXPECT_EQ(response.body, "via proxy");
    // The recorded target is the full URL, which shows that the request was made in the form meant
    // for a proxy.
    EXPECT_EQ(proxy.seen(), std::vector<std::string>{remote});
  }
  {
    // Both names are lower case here, so this block also covers the other spelling of the
    // variable; no_proxy then exempts the host.
    HttpClient client(options, test::proxyRules({{"http_proxy", proxyAddress}, {"no_proxy", "updates.test"}}));
    RecordingResponse response;
    ASSERT_TRUE(client.get(remote, response).has_value());
    EXPECT_EQ(response.body, "direct");
  }
  {
    HttpClient client(options, test::proxyRules({{"HTTP_PROXY", proxyAddress}}));
    RecordingResponse response;
    ASSERT_TRUE(client.get(origin.url("/x"), response).has_value());
    EXPECT_EQ(response.body, "direct");  // loopback is never proxied
  }
  {
    // The environment's own variables are not read behind the rules' back.
    const ScopedEnvironmentVariable lower("http_proxy", proxyAddress);
    const ScopedEnvironmentVariable upper("HTTP_PROXY", proxyAddress);
    // The rules are empty while the process environment names a proxy, so an answer "via proxy"
    // could only come from the library reading the variables itself.
    HttpClient client(options, test::proxyRules());
    RecordingResponse response;
    const Status result = client.get(remote, response);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(response.body, "direct");
  }
  // Of the four blocks only the first may reach the proxy, so one recorded request is the total.
  EXPECT_EQ(proxy.seen().size(), 1U);
}

class HttpsTest : public testing::Test {
 protected:
  // The certificates are written into dir, so dir must stay declared before them: members are
  // initialised in the order of declaration.
  HttpsTest() : certificates(test::makeTestCertificates(dir.path().string(), "updates.test", "")) {}
  test::TempDir dir;
  test::TestCertificates certificates;
};

TEST_F(HttpsTest, VerifiesCertificateAndHostName) {
  test::HttpServer https(certificates.certificateFile, certificates.keyFile);
  https.server().Get(
      "/x", [](const httplib::Request&, httplib::Response& r) { r.set_content("secret", "application/octet-stream"); });
  https.start();
  const std::string port = std::to_string(https.port());
  const std::string byName = "https://updates.test:" + port + "/x";

  HttpClientOptions systemRoots;
  systemRoots.resolve = {"updates.test:" + port + ":127.0.0.1"};
  // The two option sets differ in caFile alone, so the different outcomes below come down to which
  // authority is trusted.
  HttpClientOptions testRoot = systemRoots;
  testRoot.caFile = certificates.caFile;

  {
    HttpClient client(systemRoots, test::proxyRules());
    RecordingResponse response;
    const Status result = client.get(byName, response);
    ASSERT_FALSE(result.has_value());
    // In the TLS library's words: OpenSSL's "certificate verify failed", Schannel's chain error.
    EXPECT_NE(lowerAscii(result.error().message).find("certificate"), std::string::npos) << result.error().message;
    EXPECT_EQ(response.begins, 0);
  }
  {
    HttpClient client(testRoot, test::proxyRules());
    RecordingResponse response;
    const Status result = client.get(byName, response);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(response.body, "secret");
  }
  {
    // The certificate names updates.test, not 127.0.0.1.
    HttpClient client(testRoot, test::proxyRules());
    RecordingResponse response;
    // The authority is trusted here, so only the check of the host name is left to fail.
    const Status result = client.get(https.url("/x"), response);
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message.find("127.0.0.1"), std::string::npos) << result.error().message;
    EXPECT_EQ(response.begins, 0);
  }
}

// A redirect may raise http to https, never lower https to http, where anyone on the way could
// read and change what the publisher serves over https.
TEST_F(HttpsTest, ARedirectNeverLeavesHttpsForHttp) {
  test::HttpServer http;
  test::HttpServer https(certificates.certificateFile, certificates.keyFile);
  std::atomic<int> plainRequests{0};
  std::atomic<int> securePort{0};  // known once the https server has started, after the http one
  const auto answer = [](const httplib::Request&, httplib::Response& r) { r.set_content("file", "text/plain"); };
  // Counts plain requests for /x only; /up is served over http as well but must not add to the
  // count.
  http.server().Get("/x", [&](const httplib::Request& q, httplib::Response& r) {
    ++plainRequests;
    answer(q, r);
  });
  http.server().Get("/up", [&](const httplib::Request&, httplib::Response& r) {
    r.set_redirect("https://updates.test:" + std::to_string(securePort.load()) + "/x");
  });
  https.server().Get("/x", answer);
  https.server().Get("/down", [&](const httplib::Request&, httplib::Response& r) { r.set_redirect(http.url("/x")); });
  https.server().Get("/same", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/x"); });
  http.start();
  https.start();
  // Stored before the first client exists, so the /up handler never redirects to port 0.
  securePort = https.port();
  const std::string secure = "https://updates.test:" + std::to_string(https.port());

  HttpClientOptions options;
  options.resolve = {"updates.test:" + std::to_string(https.port()) + ":127.0.0.1"};
  options.caFile = certificates.caFile;
  // /down must be refused, /same redirects within https by a relative target, and /up climbs from
  // http to https and must deliver the file.
  const struct {
    std::string url;
    std::string error;  // empty: the file arrives
  } cases[] = {
      {secure + "/down", "refused a redirect from https to http: \"" + http.url("/x") + "\""},
      {secure + "/same", ""},
      {http.url("/up"), ""},
  };
  for (const auto& c : cases) {
    HttpClient client(options, test::proxyRules());
    RecordingResponse response;
    const Status result = client.get(c.url, response);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << c.url << ": " << result.error().message;
      EXPECT_EQ(response.body, "file") << c.url;
    } else {
      EXPECT_EQ(test::errorOf(result), c.error) << c.url;
      EXPECT_EQ(response.begins, 0) << c.url;
    }
  }
  EXPECT_EQ(plainRequests.load(), 0);  // the refused target was never asked
}

TEST(HttpClient, TlsHandshakeHasItsOwnTimeout) {
  test::LoopbackListener silent;  // accepts TCP connections, never answers the TLS hello
  HttpClientOptions options;
  options.tlsHandshakeTimeout = std::chrono::milliseconds(1500);
  HttpClient client(options, test::proxyRules());
  RecordingResponse response;
  const auto start = std::chrono::steady_clock::now();
  // The TCP connection succeeds, which leaves the handshake as the only step that can run out of
  // time.
  const Status result = client.get("https://127.0.0.1:" + std::to_string(silent.port()) + "/", response);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "TLS handshake timed out after 1500 ms");
  // The lower bound sits 100 ms under the limit, so a timer that fires slightly early does not
  // fail the test.
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::seconds(20));  // not the 30 s connection timeout; catches a hang
}

// The handshake's limit covers the handshake alone: a server that takes longer than it to answer,
// on a new connection and on a reused one, is waited for.
TEST_F(HttpsTest, SlowAnswerAfterTheHandshakeIsNoHandshakeTimeout) {
  test::HttpServer https(certificates.certificateFile, certificates.keyFile);
  std::mutex mutex;
  std::set<int> clientPorts;
  https.server().Get("/slow", [&](const httplib::Request& request, httplib::Response& response) {
    {
      const std::lock_guard lock(mutex);
      clientPorts.insert(test::HttpServer::clientPort(request));
    }
    // The slowness under test: an answer that comes three times the handshake limit later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    response.set_content("late", "application/octet-stream");
  });
  https.start();
  HttpClientOptions options;
  options.caFile = certificates.caFile;
  options.resolve = {"updates.test:" + std::to_string(https.port()) + ":127.0.0.1"};
  options.tlsHandshakeTimeout = std::chrono::milliseconds(500);
  HttpClient client(options, test::proxyRules());
  // The first round includes a handshake and the second, on the reused connection, has none. A
  // handshake timer left running in either would end the request after 500 ms, well before the
  // answer at 1500 ms.
  for (int i = 0; i < 2; ++i) {
    RecordingResponse response;
    const Status result = client.get("https://updates.test:" + std::to_string(https.port()) + "/slow", response);
    ASSERT_TRUE(result.has_value()) << "request " << i << ": " << result.error().message;
    EXPECT_EQ(response.body, "late");
  }
  const std::lock_guard lock(mutex);
  EXPECT_EQ(clientPorts.size(), 1U);  // the second request came on the first one's connection
}

// A proxy stand-in for https: reads one CONNECT request and either answers it and then passes
// nothing on (the TLS hello reaches nobody), or never answers it.
class TunnelProxy {
 public:
  // Port 0 lets the system choose a free one, which address() reads back. The accept is queued
  // before the thread starts because run() returns at once when it has no work.
  explicit TunnelProxy(bool answers) : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), answers_(answers) {
    acceptor_.async_accept(socket_, [this](std::error_code error) {
      if (!error) readRequest();
    });
    thread_ = std::thread([this] { io_.run(); });
  }
  // stop() makes run() return even with a read pending. The join must follow, as destroying a
  // joinable thread ends the process and the handlers use the members.
  ~TunnelProxy() {
    io_.stop();
    thread_.join();
  }
  // The thread and the pending handlers hold this object's address, so it must not be copied.
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

 private:
  // Reads up to the blank line that ends the request's headers. Without an answer to give, it goes
  // straight to hold(), which keeps the connection open so that the client waits and does not see
  // it closed.
  void readRequest() {
    asio::async_read_until(
        socket_, asio::dynamic_buffer(request_), "\r\n\r\n", [this](std::error_code error, std::size_t) {
          if (error) return;
          if (!answers_) return hold();
          // The result of the write is ignored: if it failed because the client left, the read in
          // hold() fails too and the chain ends there.
          asio::async_write(socket_, asio::buffer(established), [this](std::error_code, std::size_t) { hold(); });
        });
  }
  // Reads and drops whatever comes until the client closes.
  void hold() {
    // Each completed read starts the next one over the same buffer. An error, such as the client
    // closing, starts none, and run() then has no work left.
    socket_.async_read_some(asio::buffer(scratch_), [this](std::error_code error, std::size_t) {
      if (!error) hold();
    });
  }

  // Static, because an asio buffer only refers to its bytes, and they must last until the
  // asynchronous write completes.
  static constexpr std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
  // Declared first, so that the acceptor and the socket are built on it and destroyed before it.
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket socket_{io_};
  bool answers_;
  std::string request_;
  std::array<char, 4096> scratch_{};
  std::thread thread_;
};

// Through a proxy the handshake starts once the proxy has answered CONNECT: a proxy slow to answer
// is the connection timeout's to end, a silent server behind an answering one the handshake's.
TEST(HttpClient, HandshakeThroughAProxyIsTimedFromTheProxysAnswer) {
  // The host name travels to the proxy inside the CONNECT request, so it needs no address here.
  const std::string target = "https://updates.test/";
  HttpClientOptions options;
  // The connection limit is the longer one on purpose: were the handshake timed from the TCP
  // connection, the proxy that never answers would give the handshake error at 500 ms, not the
  // CONNECT error at 2000 ms.
  options.connectTimeout = std::chrono::milliseconds(2000);
  options.tlsHandshakeTimeout = std::chrono::milliseconds(500);
  {
    TunnelProxy proxy(true);
    HttpClient client(options, test::proxyRules({{"HTTPS_PROXY", proxy.address()}}));
    RecordingResponse response;
    EXPECT_EQ(test::errorOf(client.get(target, response)), "TLS handshake timed out after 500 ms");
  }
  {
    TunnelProxy proxy(false);
    HttpClient client(options, test::proxyRules({{"HTTPS_PROXY", proxy.address()}}));
    RecordingResponse response;
    EXPECT_EQ(test::errorOf(client.get(target, response)), "Proxy CONNECT aborted due to timeout");
  }
}

// An option the library refuses is never dropped in silence (here a trust store's name longer than
// libcurl takes any text): every request fails with it.
TEST(HttpClient, AnOptionTheLibraryRefusesFailsEveryRequest) {
  test::HttpServer http;
  http.server().Get("/x", [](const httplib::Request&, httplib::Response& r) { r.set_content("x", "text/plain"); });
  http.start();
  HttpClientOptions options;
  options.caFile = std::string(8'000'001, 'a');
  HttpClient client(options, test::proxyRules());
  // The URL is plain http, which needs no trust store, and still fails. The second round shows
  // that the refusal is remembered and not reported once and then forgotten.
  for (int i = 0; i < 2; ++i) {
    RecordingResponse response;
    EXPECT_EQ(test::errorOf(client.get(http.url("/x"), response)),
              "libcurl refused CURLOPT_CAINFO: A libcurl function was given a bad argument");
    EXPECT_EQ(response.begins, 0);
  }
}

}  // namespace
}  // namespace zentaria
