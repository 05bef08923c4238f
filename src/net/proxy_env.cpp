/*
 * Decides whether a request goes through a proxy, and which one, from environment variables read
 * at construction. The constructor turns the NO_PROXY list into Exemption entries, each holding
 * either a network or a host name; proxyFor picks the proxy for the scheme and drops it when
 * exempt says the host is reached directly. exempt asks isLoopback first, then the list. Hosts are
 * compared in lower case and without brackets, a form exempt prepares before it calls the helpers.
 */
#include "net/proxy_env.h"

#include <asio/ip/address.hpp>
#include <asio/ip/network_v4.hpp>
#include <asio/ip/network_v6.hpp>
#include <cstdint>
#include <optional>

#include "core/ascii.h"
#include "core/environment.h"
#include "core/hex.h"

namespace zentaria {
namespace {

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

// The IPv4 address `text` stands for in any form a resolver accepts: one to four parts separated
// by dots, each decimal, octal (leading 0) or hexadecimal (leading 0x), the last one filling the
// bytes that remain ("127.1", "0x7f000001", "0177.0.0.1"). Empty when it is none.
std::optional<std::uint32_t> ipv4Number(std::string_view text) {
  std::uint64_t parts[4] = {};
  std::size_t count = 0;
  for (std::size_t start = 0; start <= text.size(); ++count) {
    if (count == 4) return std::nullopt;
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view digits = text.substr(start, end - start);
    unsigned base = 10;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
      base = 8;
      digits.remove_prefix(1);
    }
    // Refuses an empty part, as in "1..2" or "127.1.", and a "0x" with nothing after it.
    if (digits.empty() && base != 8) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
      const unsigned digit = hexDigitValue(c);
      if (digit >= base) return std::nullopt;
      value = value * base + digit;
      // Tested after each digit, so value is below 2^32 before the next multiplication and cannot
      // overflow its 64 bits however long the part is.
      if (value > 0xFFFFFFFFU) return std::nullopt;
    }
    parts[count] = value;
    start = end + 1;
  }
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
    address |= parts[i] << (8 * (3 - i));
  }
  // Two parts leave 24 bits for the last one: "127.1" gives 127 << 24 | 1, which is 0x7F000001. A
  // single part gets all 32 bits and was already held to that range while it was read.
  const unsigned lastBits = 8 * (5 - static_cast<unsigned>(count));
  if (lastBits < 32 && parts[count - 1] >= (std::uint64_t{1} << lastBits)) return std::nullopt;
  return static_cast<std::uint32_t>(address | parts[count - 1]);
}

// Whether `host` (lower case, without brackets) is this machine: localhost or a name below it,
// with or without the root's trailing dot; a 127/8 address in any form (see ipv4Number); ::1 in
// any form; or an IPv4-mapped 127/8 address.
bool isLoopback(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  // A host that reads as an IPv4 number is settled here: "2130706433" is 0x7F000001, whose top
  // byte is 127.
  if (const auto v4 = ipv4Number(host)) return (*v4 >> 24) == 127;
  asio::error_code error;
  const auto v6 = asio::ip::make_address_v6(std::string(host), error);
  if (error) return false;
  // make_address_v4 throws for an address that is not IPv4-mapped, so is_v4_mapped() has to come
  // first.
  return v6.is_loopback() || (v6.is_v4_mapped() && asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback());
}

// `address` lies in `network` ("10.0.0.0/8", "::1/128" or a single address).
bool inNetwork(const asio::ip::address& address, const std::string& network) {
  asio::error_code error;
  if (network.find('/') == std::string::npos) {
    const auto single = asio::ip::make_address(network, error);
    return !error && single == address;
  }
  if (address.is_v4()) {
    // An IPv6 range does not parse as an IPv4 network, so a range of the other family never
    // matches.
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
  // Compares only the prefix bits, highest bit of each byte first: for /10, byte 0 whole and bits
  // 7 and 6 of byte 1. A /0 matches every IPv6 address.
  for (unsigned i = 0; i < bits; ++i) {
    const unsigned byte = i / 8;
    const unsigned bit = 7 - i % 8;
    if (((wanted[byte] >> bit) & 1U) != ((actual[byte] >> bit) & 1U)) return false;
  }
  return true;
}

}  // namespace

ProxyEnvironment::ProxyEnvironment() : ProxyEnvironment(&environmentVariable) {}

ProxyEnvironment::ProxyEnvironment(const Lookup& lookup)
    : httpProxy_(firstSet(lookup, "HTTP_PROXY", "http_proxy")),
      httpsProxy_(firstSet(lookup, "HTTPS_PROXY", "https_proxy")) {
  const std::string noProxy = firstSet(lookup, "NO_PROXY", "no_proxy");
  std::string_view list = noProxy;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view entry = trim(list.substr(0, comma));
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
    // An unbracketed entry has a port only if its colon is the sole one, so "::1" stays whole. In
    // "[::1]:80" the last colon follows the bracket, while in "[::1]" it lies inside.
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
      // An empty host would match any name ending in a dot, since every string ends with the empty
      // one.
      if (exemption.host.empty()) continue;
    }
    exemptions_.push_back(std::move(exemption));
  }
}

bool ProxyEnvironment::exempt(std::string_view rawHost, int port) const {
  const std::string host = lowerAscii(withoutBrackets(rawHost));
  if (isLoopback(host) || exemptAll_) return true;
  asio::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  const bool isAddress = !error;

  for (const Exemption& exemption : exemptions_) {
    if (exemption.port != 0 && exemption.port != port) continue;
    if (!exemption.network.empty()) {
      // A host name is not resolved here, so a network entry covers only hosts written as
      // addresses.
      if (isAddress && inNetwork(address, exemption.network)) return true;
    } else if (host == exemption.host || (host.size() > exemption.host.size() && host.ends_with(exemption.host) &&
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
