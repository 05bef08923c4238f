#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentaria {

// The proxy rules of the standard environment variables, read once: HTTP_PROXY for http
// addresses, HTTPS_PROXY for https addresses, NO_PROXY for hosts reached directly, each also
// accepted in lower case (the upper-case form wins when both are set and non-empty). The
// system's own proxy configuration is never consulted, and this machine is never reached through
// a proxy, however it is spelled: localhost and the names below it ("x.localhost"), each also
// with a trailing dot, every 127/8 address in every form a resolver accepts ("127.1",
// "0x7f000001"), ::1 and IPv4-mapped loopback addresses ("::ffff:127.0.0.1").
//
// NO_PROXY is a comma-separated list of entries: "*" (every host), a host name, which also covers
// its subdomains (a leading "." or "*." means the same), an IP address, an IP range in CIDR form,
// each optionally with ":port" to apply to that port only.
//
// Immutable after construction; safe to read from several threads.
class ProxyEnvironment {
 public:
  // A variable's value, or nothing when it is unset.
  using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

  // Reads the process environment.
  ProxyEnvironment();
  // Reads the variables through `lookup` (tests).
  explicit ProxyEnvironment(const Lookup& lookup);

  // The proxy for a request to `scheme`://`host`:`port` ("http" or "https"; `host` as it appears
  // in a URL, an IPv6 address with or without brackets), or the empty string for a direct
  // connection. A proxy written without a scheme is an http proxy.
  std::string proxyFor(std::string_view scheme, std::string_view host, int port) const;

 private:
  struct Exemption {
    std::string host;     // lower case, matching itself and its subdomains; empty when `network` is used
    std::string network;  // a CIDR range or single address, kept as written
    int port = 0;         // 0: any port
  };

  bool exempt(std::string_view host, int port) const;

  std::string httpProxy_;
  std::string httpsProxy_;
  bool exemptAll_ = false;
  std::vector<Exemption> exemptions_;
};

}  // namespace zentaria
