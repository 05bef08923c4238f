#include "net/curl_transfer.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/inheritance.h"
#include "net/curl_library.h"
#include "net/http_url.h"
#include "net/response_head.h"
#include "net/tls_library.h"

namespace zentaria {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's functions, once a transfer has found the library loaded (its set-up checks that
// first).
const CurlLibrary& lib() { return *curlLibrary(); }

constexpr int maxRequestsPerChain = 10;

// Sets one libcurl option. An option the library refuses (a value out of range, a feature it was
// built without) fails, so that no rule of the client is silently dropped.
template <class Value>
[[nodiscard]] Status setOption(CURL* curl, CURLoption option, Value value) {
  const CURLcode code = lib().easySetopt(curl, option, value);
  if (code == CURLE_OK) return {};
  const curl_easyoption* known = lib().easyOptionById(option);
  const std::string name = known != nullptr ? std::string("CURLOPT_") + known->name : std::to_string(option);
  return fail("libcurl refused " + name + ": " + lib().easyStrerror(code));
}

// The options a handle is set up with, of which the first refused one is kept.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* curl) : curl_(curl) {}

  template <class Value>
  OptionSetter& set(CURLoption option, Value value) {
    if (status_) status_ = setOption(curl_, option, value);
    return *this;
  }

  Status status() const { return status_; }

 private:
  CURL* curl_;
  Status status_;
};

}  // namespace

// The handle and its options, the chain of requests in progress and the state of the request on
// the handle.
struct CurlTransfer::State {
  const HttpClientOptions& options;
  const ProxyEnvironment& proxies;
  const std::atomic<bool>& cancelled;
  CURL* curl = nullptr;
  Status setUp;  // the handle's options, or the first the library refused
  curl_slist* resolve = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};

  // The chain: where its current request goes, which scheme redirected there, how many requests
  // it has made, and its end.
  std::string current;
  std::string previousScheme;
  int requests = 0;
  Transfer outcome;

  // The request on the handle, made afresh for each one.
  struct Request {
    ResponseSink* sink = nullptr;
    ResponseHeadParser head;
    bool redirecting = false;
    bool begun = false;
    bool completedEarly = false;  // the sink needed no more bytes
    // The request's first failure, which ended it; what libcurl reports of the ended transfer
    // afterwards is not kept.
    std::optional<TransferError> failure;
    // What a callback threw, kept without allocating (it may have been std::bad_alloc) until
    // ended() makes it the failure.
    char thrownText[128] = {};
    // Why the progress callback, which may not allocate or throw, ended the transfer, until
    // ended() makes it the failure.
    enum class Abort : std::uint8_t { None, Cancelled, NoHandshakeState, HandshakeTimedOut };
    Abort abort = Abort::None;
    bool timingHandshake = false;  // an https request whose TLS handshake has not been seen to end
    bool tunnelled = false;        // through a proxy, which must answer CONNECT before the handshake
    std::optional<Clock::time_point> handshakeStartedAt;
  };
  Request request;

  explicit State(const TransferRules& rules)
      : options(rules.options), proxies(rules.proxies), cancelled(rules.cancelled) {}

  void setUpHandle(long receiveBuffer) {
    if (const auto& library = curlLibrary(); !library) {
      setUp = std::unexpected(library.error());
      return;
    }
    curl = lib().easyInit();
    if (curl == nullptr) {
      setUp = fail("cannot start an HTTP transfer");
      return;
    }
    for (const std::string& entry : options.resolve) resolve = lib().slistAppend(resolve, entry.c_str());
    OptionSetter setter(curl);
    setter.set(CURLOPT_NOSIGNAL, 1L)
        .set(CURLOPT_ERRORBUFFER, errorText)
        .set(CURLOPT_PROTOCOLS_STR, "http,https")
        .set(CURLOPT_FOLLOWLOCATION, 0L)  // followed here, to check every target
        .set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()))
        .set(CURLOPT_ACCEPT_ENCODING, "gzip")
        .set(CURLOPT_SSL_VERIFYPEER, 1L)
        .set(CURLOPT_SSL_VERIFYHOST, 2L)
        // Proxies come from ProxyEnvironment alone: an explicit (possibly empty) proxy and an
        // empty exemption list keep curl from reading the environment itself.
        .set(CURLOPT_NOPROXY, "")
        .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
        .set(CURLOPT_BUFFERSIZE, receiveBuffer)
        .set(CURLOPT_HEADERFUNCTION, &State::onHeader)
        .set(CURLOPT_HEADERDATA, this)
        .set(CURLOPT_WRITEFUNCTION, &State::onBody)
        .set(CURLOPT_WRITEDATA, this)
        .set(CURLOPT_SOCKOPTFUNCTION, &State::onSocket)
        .set(CURLOPT_NOPROGRESS, 0L)
        .set(CURLOPT_XFERINFOFUNCTION, &State::onProgress)
        .set(CURLOPT_XFERINFODATA, this);
    if (!options.caFile.empty()) {
      setter.set(CURLOPT_CAINFO, options.caFile.c_str());
    } else if (const std::string& roots = rootsToCheckAgainst(); !roots.empty()) {
      // libcurl copies the blob.
      curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
      setter.set(CURLOPT_CAINFO_BLOB, &blob);
    }
    if (resolve != nullptr) setter.set(CURLOPT_RESOLVE, resolve);
    setUp = setter.status();
  }

  // Ends the chain with `error`, before any answer of its current request reached the sink.
  bool endBeforeAnswer(Error error) {
    outcome = std::unexpected(TransferError{std::move(error), TransferStage::BeforeAnswer});
    return false;
  }

  // Sets the handle up for the chain's next request, to `current`: whether it is ready to run.
  bool prepare() {
    ++requests;
    if (cancelled.load(std::memory_order_relaxed)) return endBeforeAnswer(Error{std::string(cancelledText)});
    const auto target = parseHttpUrl(current);
    if (!target) return endBeforeAnswer(target.error());
    // An https address the publisher gave stays https however the answers redirect it.
    if (previousScheme == "https" && target->scheme == "http") {
      return endBeforeAnswer(Error{"refused a redirect from https to http: \"" + current + "\""});
    }
    previousScheme = target->scheme;

    const std::string proxy = proxies.proxyFor(target->scheme, target->host, target->port);
    ResponseSink* sink = request.sink;
    request = Request{};
    request.sink = sink;
    request.timingHandshake = target->scheme == "https";
    request.tunnelled = !proxy.empty();
    errorText[0] = '\0';
    if (Status set = OptionSetter(curl).set(CURLOPT_URL, current.c_str()).set(CURLOPT_PROXY, proxy.c_str()).status();
        !set) {
      return endBeforeAnswer(set.error());
    }
    return true;
  }

  // Keeps `error` as the request's failure unless an earlier one ended it; of the transport
  // (BeforeAnswer or InBody as the sink has begun) unless `stage` says otherwise.
  void failWith(Error error, std::optional<TransferStage> stage = std::nullopt) {
    if (request.failure) return;
    const TransferStage at = stage.value_or(request.begun ? TransferStage::InBody : TransferStage::BeforeAnswer);
    request.failure = TransferError{std::move(error), at};
  }

  // Makes the progress callback's reason for ending the transfer its failure (after any earlier).
  void failWithAbort() {
    switch (request.abort) {
      case Request::Abort::None: return;
      case Request::Abort::Cancelled: failWith(Error{std::string(cancelledText)}); return;
      case Request::Abort::NoHandshakeState:
        failWith(Error{"libcurl cannot report the state of the TLS handshake"});
        return;
      case Request::Abort::HandshakeTimedOut:
        failWith(Error{"TLS handshake timed out after " + std::to_string(options.tlsHandshakeTimeout.count()) + " ms"});
        return;
    }
  }

  // Whether the sink took its part: `done` is its begin() or write().
  bool sinkTook(Status done) {
    if (done) return true;
    failWith(std::move(done.error()), TransferStage::InSink);
    return false;
  }

  bool begin() {
    request.begun = true;
    return sinkTook(request.sink->begin(request.head.head()));
  }

  // The request ended with `code`: whether the chain goes on with a redirect.
  bool ended(CURLcode code) {
    // What ended the transfer, in the order it happened: a callback's throw ends it at once; a
    // cancel the progress calls did not see reads as a cancel all the same.
    if (request.thrownText[0] != '\0') failWith(Error{request.thrownText});
    failWithAbort();
    if (request.completedEarly) {
      outcome = {};
      return false;
    }
    if (cancelled.load(std::memory_order_relaxed)) failWith(Error{std::string(cancelledText)});
    if (code != CURLE_OK) failWith(Error{errorText[0] != '\0' ? errorText : lib().easyStrerror(code)});
    if (!request.failure && !request.redirecting && !request.begun) begin();  // an answer without a body
    if (request.failure) {
      outcome = std::unexpected(std::move(*request.failure));
      return false;
    }
    if (!request.redirecting) {
      outcome = {};
      return false;
    }
    if (requests == maxRequestsPerChain) {
      return endBeforeAnswer(
          Error{"stopped after " + std::to_string(maxRequestsPerChain) + " requests: too many redirects"});
    }
    auto next = resolveLocation(current, request.head.location());
    if (!next) return endBeforeAnswer(next.error());
    current = std::move(*next);
    return prepare();
  }

  // Runs a callback's body so that nothing it throws reaches the C library: what was thrown is
  // kept for ended() and the transfer ends.
  template <class Body>
  static std::size_t guarded(void* user, Body&& body) noexcept {
    auto& self = *static_cast<State*>(user);
    try {
      return body(self);
    } catch (const std::exception& e) {
      if (!self.request.failure) std::snprintf(self.request.thrownText, sizeof self.request.thrownText, "%s", e.what());
    } catch (...) {
      if (!self.request.failure) {
        std::snprintf(self.request.thrownText, sizeof self.request.thrownText, "%s", "unknown exception");
      }
    }
    return 0;
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    return guarded(user, [=](State& self) { return self.header(std::string_view(data, size * count)); });
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    return guarded(user, [=](State& self) { return self.body(std::string_view(data, size * count)); });
  }

  std::size_t header(std::string_view data) {
    request.timingHandshake = false;        // a response has begun, so the connection is set up
    if (request.begun) return data.size();  // trailers after the body
    switch (request.head.line(data)) {
      case ResponseHeadParser::Event::Redirect: request.redirecting = true; break;
      case ResponseHeadParser::Event::Final: return begin() ? data.size() : 0;
      case ResponseHeadParser::Event::Interim:
      case ResponseHeadParser::Event::None: break;
    }
    return data.size();
  }

  std::size_t body(std::string_view data) {
    if (request.redirecting) return data.size();  // the body of a redirect is not the answer
    if (!request.begun && !begin()) return 0;
    if (!request.sink->takesNow(data.size())) return CURL_WRITEFUNC_PAUSE;  // delivered again once resumed
    if (!sinkTook(request.sink->write(data))) return 0;
    if (request.sink->complete()) {
      request.completedEarly = true;
      return 0;
    }
    return data.size();
  }

  static int onSocket(void*, curl_socket_t socket, curlsocktype) {
    keepFromChildren(static_cast<std::intptr_t>(socket));
    return CURL_SOCKOPT_OK;
  }

  static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& self = *static_cast<State*>(user);
    if (self.cancelled.load(std::memory_order_relaxed)) {
      self.request.abort = Request::Abort::Cancelled;
      return 1;
    }
    return self.handshakeWithinLimit() ? 0 : 1;
  }

  // Whether the TLS handshake of the request in flight, if one is under way, is still within its
  // own limit (the connect timeout covers it only together with the name lookup and the TCP
  // connection). libcurl reports no handshake's start, with any TLS library: the handshake is
  // taken to start at the first progress call that finds a new TCP connection made
  // (CURLINFO_NUM_CONNECTS; a reused connection makes none, and CURLINFO_CONNECT_TIME_T stays 0
  // until the handshake is over), through a proxy only once the proxy has answered CONNECT, and
  // no handshake done (CURLINFO_APPCONNECT_TIME_T). During a stall libcurl calls about once a
  // second, so a handshake fails at most about a second after its limit.
  bool handshakeWithinLimit() {
    if (!request.timingHandshake) return true;
    long connections = 0;
    long tunnelStatus = 0;
    curl_off_t handshakeDone = 0;
    if (lib().easyGetinfo(curl, CURLINFO_NUM_CONNECTS, &connections) != CURLE_OK ||
        lib().easyGetinfo(curl, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus) != CURLE_OK ||
        lib().easyGetinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshakeDone) != CURLE_OK) {
      request.abort = Request::Abort::NoHandshakeState;
      return false;
    }
    if (handshakeDone > 0) {
      request.timingHandshake = false;
      return true;
    }
    if (connections == 0 || (request.tunnelled && tunnelStatus == 0)) return true;
    const Clock::time_point now = Clock::now();
    if (!request.handshakeStartedAt) request.handshakeStartedAt = now;
    if (now - *request.handshakeStartedAt <= options.tlsHandshakeTimeout) return true;
    request.abort = Request::Abort::HandshakeTimedOut;
    return false;
  }
};

CurlTransfer::CurlTransfer(const TransferRules& rules, long receiveBuffer) : state_(std::make_unique<State>(rules)) {
  state_->setUpHandle(receiveBuffer);
}

CurlTransfer::~CurlTransfer() {
  if (state_->curl == nullptr) return;  // no library, or no handle: nothing of libcurl's to free
  lib().easyCleanup(state_->curl);
  lib().slistFreeAll(state_->resolve);
}

CURL* CurlTransfer::handle() const { return state_->curl; }

bool CurlTransfer::start(const std::string& url, ResponseSink& sink) {
  State& t = *state_;
  t.request.sink = &sink;  // each request's state is made afresh by prepare()
  t.current = url;
  t.previousScheme.clear();
  t.requests = 0;
  if (!t.setUp) return t.endBeforeAnswer(t.setUp.error());
  return t.prepare();
}

bool CurlTransfer::ended(CURLcode code) { return state_->ended(code); }

Transfer CurlTransfer::outcome() { return std::move(state_->outcome); }

}  // namespace zentaria
