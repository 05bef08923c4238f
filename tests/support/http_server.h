#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/nginx_server.h"
#include "support/temp_dir.h"

namespace zentaria::test {

// An HTTP (or, given a certificate, HTTPS) server on 127.0.0.1 and an ephemeral port, running on
// its own threads from construction to destruction. Routes are added through server() before
// start(); handlers run on the server's threads. Where the test programs have no TLS library (on
// Windows, whose launcher speaks the system's TLS), an https server is the build machine's nginx
// speaking TLS with the certificate in front of this plain one: what the client meets is then a
// TLS server built elsewhere, as a player's launcher meets one.
class HttpServer {
 public:
  HttpServer();
  HttpServer(const std::string& certificateFile, const std::string& keyFile);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& server() { return *server_; }

  // An https server speaks TLS 1.2 at most (so that a client asking for 1.3 alone would fail).
  // Before start().
  void speakTls12AtMost();

  // How long a kept connection may stay idle before the server closes it: 1 s unless a test
  // says otherwise (a client that keeps its connection open then holds the server's shutdown
  // that long). Before start().
  void keepIdleConnectionsFor(std::chrono::seconds idle) { idle_ = idle; }

  // How many connections the server serves at once: 40 unless a test says otherwise. Further
  // connections are taken, and wait unanswered until one served closes (as on a server with few
  // workers, which keeps each for its connection). Before start().
  void serveConnectionsAtOnce(std::size_t count) { workers_ = count; }

  // Binds, starts serving and waits until the server accepts connections.
  void start();

  int port() const;
  // "http://127.0.0.1:PORT" + `path` (https for a server with a certificate).
  std::string url(const std::string& path) const;

  // The port of the client connection a request came on (behind a TLS front, the client's own,
  // which the front passes on), so that a test sees which requests shared a connection.
  static int clientPort(const httplib::Request& request);

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::chrono::seconds idle_{1};
  std::size_t workers_ = 40;
  int port_ = 0;
  std::thread thread_;
  // The TLS front, where there is one: its certificate and its nginx.
  std::string certificateFile_;
  std::string keyFile_;
  bool tls12AtMost_ = false;
  std::optional<TempDir> frontWork_;
  std::optional<NginxServer> front_;
};

// Answers that never end: a byte every 20 ms until the client goes away, counting the answers
// begun and those whose client went. Answered from the server's threads; waited for from any. It
// outlives the server that uses it.
class EndlessAnswers {
 public:
  // Answers `response` so (from a handler).
  void answer(httplib::Response& response);

  // Whether exactly `count` answers have begun, or seen their client go, within `limit`.
  bool waitUntilBegun(int count, std::chrono::seconds limit);
  bool waitUntilEnded(int count, std::chrono::seconds limit);
  int ended();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int begun_ = 0;
  int ended_ = 0;
};

// `data` compressed in gzip format.
std::string gzipped(std::string_view data);

// `prefix`, `count` copies of `filler` and `suffix`, compressed in gzip format without ever
// holding the uncompressed whole.
std::string gzippedPadding(std::string_view prefix, char filler, std::size_t count, std::string_view suffix);

}  // namespace zentaria::test
