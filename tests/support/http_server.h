#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace zentaria::test {

// An HTTP (or, given a certificate, HTTPS) server on 127.0.0.1 and an ephemeral port, running on
// its own threads from construction to destruction. Routes are added through server() before
// start(); handlers run on the server's threads.
class HttpServer {
 public:
  HttpServer();
  HttpServer(const std::string& certificateFile, const std::string& keyFile);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& server() { return *server_; }

  // Binds, starts serving and waits until the server accepts connections.
  void start();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + `path` (https for a server with a certificate).
  std::string url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
};

// `data` compressed in gzip format.
std::string gzipped(std::string_view data);

// `prefix`, `count` copies of `filler` and `suffix`, compressed in gzip format without ever
// holding the uncompressed whole.
std::string gzippedPadding(std::string_view prefix, char filler, std::size_t count, std::string_view suffix);

}  // namespace zentaria::test
