#include "net/proxy_env.h"

#include <asio/ip/address.hpp>
#include <asio/ip/network_v4.hpp>
#include <asio/ip/network_v6.hpp>
#include <cstdlib>

namespace zentaria {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view withoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::string firstSet(const ProxyEnvironment::Lookup& lookup, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    if (auto value = lookup(name); value && !value->empty()) return *value;
  }
  return {};
}

// `address` lies in `network` ("10.0.0.0/8", "::1/128" or a single address).
bool inNetwork(const asio::ip::address& address, const std::string& network) {
  asio::error_code error;
  if (network.find('/') == std::string::npos) {
    const auto single = asio::ip::make_address(network, error);
    return !error && single == address;
  }
  if (address.is_v4()) {
    const auto range = asio::ip::make_network_v4(network, error);
    if (error) return false;
    const std::uint32_t mask = range.netmask().to_uint();
    return (address.to_v4().to_uint() & mask) == (range.network().to_uint() & mask);
  }
  const auto range = asio::ip::make_network_v6(network, error);
  if (error) return false;
  const auto wanted = range.network().to_bytes();
  const auto actual = address.to_v6().to_bytes();
  const unsigned bits = range.prefix_length();
  for (unsigned i = 0; i < bits; ++i) {
    const unsigned byte = i / 8;
    const unsigned bit = 7 - i % 8;
    if (((wanted[byte] >> bit) & 1U) != ((actual[byte] >> bit) & 1U)) return false;
  }
  return true;
}

}  // namespace

ProxyEnvironment::ProxyEnvironment()
    : ProxyEnvironment([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
      }) {}

ProxyEnvironment::ProxyEnvironment(const Lookup& lookup)
    : httpProxy_(firstSet(lookup, "HTTP_PROXY", "http_proxy")),
      httpsProxy_(firstSet(lookup, "HTTPS_PROXY", "https_proxy")) {
  const std::string noProxy = firstSet(lookup, "NO_PROXY", "no_proxy");
  std::string_view list = noProxy;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view entry = trimBlanks(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") {
      exemptAll_ = true;
      continue;
    }

    Exemption exemption;
    // An optional ":port" after a host, an IPv4 address or a bracketed IPv6 address.
    const std::size_t colon = entry.rfind(':');
    const bool bracketed = entry.starts_with('[');
    if (colon != std::string_view::npos && (bracketed ? entry[colon - 1] == ']' : entry.find(':') == colon)) {
      exemption.port = std::atoi(std::string(entry.substr(colon + 1)).c_str());
      entry = entry.substr(0, colon);
    }
    entry = withoutBrackets(entry);

    asio::error_code error;
    const std::string text(entry);
    const std::size_t slash = text.find('/');
    (void)asio::ip::make_address(text.substr(0, slash), error);
    if (!error) {
      exemption.network = text;
    } else {
      if (entry.starts_with('*')) entry.remove_prefix(1);
      if (entry.starts_with('.')) entry.remove_prefix(1);
      exemption.host = lowerAscii(entry);
      if (exemption.host.empty()) continue;
    }
    exemptions_.push_back(std::move(exemption));
  }
}

bool ProxyEnvironment::exempt(std::string_view rawHost, int port) const {
  const std::string host = lowerAscii(withoutBrackets(rawHost));
  if (host == "localhost") return true;
  asio::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  const bool isAddress = !error;
  if (isAddress && address.is_loopback()) return true;
  if (exemptAll_) return true;

  for (const Exemption& exemption : exemptions_) {
    if (exemption.port != 0 && exemption.port != port) continue;
    if (!exemption.network.empty()) {
      if (isAddress && inNetwork(address, exemption.network)) return true;
    } else if (host == exemption.host ||
               (host.size() > exemption.host.size() && host.ends_with(exemption.host) &&
                host[host.size() - exemption.host.size() - 1] == '.')) {
      return true;
    }
  }
  return false;
}

std::string ProxyEnvironment::proxyFor(std::string_view scheme, std::string_view host, int port) const {
  const std::string& proxy = lowerAscii(scheme) == "https" ? httpsProxy_ : httpProxy_;
  if (proxy.empty() || exempt(host, port)) return {};
  if (proxy.find("://") == std::string::npos) return "http://" + proxy;
  return proxy;
}

}  // namespace zentaria
