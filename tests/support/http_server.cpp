#include "support/http_server.h"

#include <zlib.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "support/eventually.h"
#include "support/platform.h"

namespace zentaria::test {
namespace {

// The header in which a TLS front passes on the port of its client's connection.
constexpr const char* clientPortHeader = "X-Zentaria-Client-Port";

}  // namespace

HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) {}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
HttpServer::HttpServer(const std::string& certificateFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())), tls_(true) {
  if (!server_->is_valid()) throw std::runtime_error("cannot load the test certificate");
}
#else
// The server itself speaks plain HTTP here, but tls_ makes url() say https, and the stored
// certificate path makes start() add the front.
HttpServer::HttpServer(const std::string& certificateFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::Server>()), tls_(true), certificateFile_(certificateFile), keyFile_(keyFile) {}
#endif

void HttpServer::speakTls12AtMost() {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  // The cast requires a server constructed with a certificate, since only then is server_ an
  // SSLServer.
  SSL_CTX_set_max_proto_version(static_cast<httplib::SSLServer&>(*server_).ssl_context(), TLS1_2_VERSION);
#else
  tls12AtMost_ = true;
#endif
}

// The front goes first because it forwards to server_. stop() then ends the listening loop so that
// join() can return; destroying a thread that is still joinable would terminate the program.
HttpServer::~HttpServer() {
  front_.reset();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void HttpServer::start() {
  // A client that keeps its connection open must not hold the server's shutdown for long.
  server_->set_keep_alive_timeout(idle_.count());
  // An answer's head and body go out in separate writes; without this a kept connection's body
  // would wait for the client's delayed acknowledgement of the head (40 ms a file), as no server
  // a player meets makes it wait.
  server_->set_tcp_nodelay(true);
  // A worker serves one connection while it stays open, and a sync asks for up to 32 files at
  // once beside its own connection: with fewer workers the rest would wait for idle connections
  // to time out.
  server_->new_task_queue = [workers = workers_] { return new httplib::ThreadPool(workers); };
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a test server");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  if (!eventually([this] { return server_->is_running(); }, std::chrono::seconds(10))) {
    throw std::runtime_error("test server did not start");
  }
  if (certificateFile_.empty()) return;
  // TLS in nginx, passing every request on to this server as it came and every answer back as
  // this server gives it, as it comes (no buffering, no rewritten redirect).
  frontWork_.emplace();
  front_.emplace(frontWork_->path(), ".", "",
                 "    ssl_certificate " + buildMachinePath(certificateFile_) + ";\n" + "    ssl_certificate_key " +
                     buildMachinePath(keyFile_) + ";\n" + (tls12AtMost_ ? "    ssl_protocols TLSv1.2;\n" : "") +
                     "    location / {\n      proxy_pass http://127.0.0.1:" + std::to_string(port_) + ";\n" +
                     "      proxy_http_version 1.1;\n      proxy_set_header Host $http_host;\n" +
                     "      proxy_set_header " + std::string(clientPortHeader) + " $remote_port;\n" +
                     "      proxy_set_header Connection \"\";\n      proxy_buffering off;\n" +
                     "      proxy_request_buffering off;\n      proxy_redirect off;\n    }\n",
                 "ssl");
}

// Behind the front, remote_port belongs to nginx's own connection, so the port nginx passes on in
// the header is preferred.
int HttpServer::clientPort(const httplib::Request& request) {
  return request.has_header(clientPortHeader) ? std::stoi(request.get_header_value(clientPortHeader))
                                              : request.remote_port;
}

void EndlessAnswers::answer(httplib::Response& response) {
  response.set_chunked_content_provider("application/octet-stream",
                                        [this, counted = false](std::size_t, httplib::DataSink& sink) mutable {
                                          std::unique_lock lock(mutex_);
                                          if (!std::exchange(counted, true)) ++begun_;
                                          changed_.notify_all();
                                          if (!sink.write("x", 1)) {
                                            ++ended_;
                                            changed_.notify_all();
                                            return false;
                                          }
                                          changed_.wait_for(lock, std::chrono::milliseconds(20));  // pacing
                                          return true;
                                        });
}

bool EndlessAnswers::waitUntilBegun(int count, std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return begun_ == count; });
}

bool EndlessAnswers::waitUntilEnded(int count, std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return ended_ == count; });
}

int EndlessAnswers::ended() {
  const std::lock_guard lock(mutex_);
  return ended_;
}

int HttpServer::port() const { return front_ ? front_->port() : port_; }

std::string HttpServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::string gzipped(std::string_view data) {
  z_stream stream{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own format.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // The buffer is sized for the worst case, so a single deflate call with Z_FINISH can complete
  // the stream.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // Checked after deflateEnd, so the stream's memory is released before a throw.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// Compresses the prefix, `count` fillers and the suffix as one gzip stream, piece by piece, so the
// unpacked content is never held whole in memory.
std::string gzippedPadding(std::string_view prefix, char filler, std::size_t count, std::string_view suffix) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out;
  char buffer[64 * 1024];
  const auto feed = [&](std::string_view piece, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      if (deflate(&stream, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  feed(prefix, Z_NO_FLUSH);
  const std::string block(1024 * 1024, filler);
  // A count of 2.5 MiB is fed as blocks of 1, 1 and 0.5 MiB; a count of zero feeds none.
  for (std::size_t left = count; left > 0;) {
    const std::size_t n = std::min(left, block.size());
    feed(std::string_view(block).substr(0, n), Z_NO_FLUSH);
    left -= n;
  }
  // Z_FINISH comes with the last piece only, and writes the gzip trailer even when the suffix is
  // empty.
  feed(suffix, Z_FINISH);
  deflateEnd(&stream);
  return out;
}

}  // namespace zentaria::test
