/*
 * Splits a Cache-Control value at its commas and judges from the pieces whether, and for how long,
 * a cache may keep an answer. The public functions split the text anew on every call and share no
 * state. Refusals such as no-cache are matched as whole directives, while lifetimes are parsed out
 * of max-age and s-maxage.
 */
#include "cache_rules.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/ascii.h"

namespace zentaria {
namespace {

// Each directive in lower case, without the blanks around it ("max-age=600").
std::vector<std::string> directivesOf(std::string_view cacheControl) {
  std::vector<std::string> directives;
  // The last piece ends at size(), so start becomes size() + 1 and the loop stops: "no-cache,
  // max-age=60" (20 characters) goes 0, 9, 21. An empty value yields one empty piece, which is
  // dropped.
  for (std::size_t start = 0; start <= cacheControl.size();) {
    const std::size_t comma = std::min(cacheControl.find(',', start), cacheControl.size());
    if (std::string directive = lowerAscii(trim(cacheControl.substr(start, comma - start), " \t"));
        !directive.empty()) {
      directives.push_back(std::move(directive));
    }
    start = comma + 1;
  }
  return directives;
}

bool names(const std::vector<std::string>& directives, std::string_view name) {
  return std::find(directives.begin(), directives.end(), name) != directives.end();
}

// The seconds of "NAME=N" or "NAME=\"N\"", when `directive` is one.
std::optional<std::uint64_t> secondsOf(std::string_view directive, std::string_view name) {
  // The size test comes before the index, so a bare "max-age" is refused without reading past its
  // end.
  if (!directive.starts_with(name) || directive.size() <= name.size() || directive[name.size()] != '=') {
    return std::nullopt;
  }
  std::string_view value = directive.substr(name.size() + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // Too many digits for 64 bits still means a very long time, so it counts as the maximum, while
  // "60s" or an empty number gives nothing.
  if (error == std::errc::result_out_of_range) return UINT64_MAX;
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return seconds;
}

}  // namespace

bool asksCachesToRevalidate(std::string_view cacheControl) {
  const auto directives = directivesOf(cacheControl);
  return names(directives, "no-cache") || names(directives, "no-store") || names(directives, "max-age=0");
}

std::optional<std::uint64_t> keptFor(std::string_view cacheControl) {
  std::optional<std::uint64_t> longest;
  for (const std::string& directive : directivesOf(cacheControl)) {
    for (const std::string_view name : {"max-age", "s-maxage"}) {
      // "max-age=60, s-maxage=600" gives 600; a lone "max-age=0" gives 0, which is not the same as
      // nothing.
      if (const auto seconds = secondsOf(directive, name)) longest = std::max(longest.value_or(0), *seconds);
    }
  }
  return longest;
}

bool letsCachesKeep(std::string_view cacheControl, std::uint64_t seconds) {
  const auto directives = directivesOf(cacheControl);
  if (names(directives, "no-cache") || names(directives, "no-store") || names(directives, "private")) return false;
  const auto kept = keptFor(cacheControl);
  return kept && *kept >= seconds;
}

bool keepsWithoutAsking(std::string_view cacheControl, std::uint64_t seconds) {
  // Tested first so that it outweighs the rest: "no-cache, immutable" gives false.
  if (asksCachesToRevalidate(cacheControl)) return false;
  const auto kept = keptFor(cacheControl);
  return names(directivesOf(cacheControl), "immutable") || (kept && *kept >= seconds);
}

std::string quotedCacheControl(std::string_view cacheControl) {
  return cacheControl.empty() ? std::string("none at all") : "\"" + std::string(cacheControl) + "\"";
}

}  // namespace zentaria
