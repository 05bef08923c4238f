#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentaria {

// What an answer's Cache-Control value (its headers joined by ", ", as ResponseHead keeps them)
// lets a cache between the site and its players do. Pure.

// Whether it tells every cache to ask the site again before it serves a kept answer: no-cache,
// no-store or max-age=0 among its directives (in any letter case).
bool asksCachesToRevalidate(std::string_view cacheControl);

// The longest a shared cache may keep the answer by it, in seconds: the larger of its max-age and
// s-maxage; nothing when it names neither (or only values that are no number).
std::optional<std::uint64_t> keptFor(std::string_view cacheControl);

// Whether it lets every cache keep the answer for `seconds` or more: a max-age or s-maxage that
// long, and none of no-cache, no-store and private (each of which keeps a shared cache from
// serving it without the site).
bool letsCachesKeep(std::string_view cacheControl, std::uint64_t seconds);

// Whether it tells caches to keep the answer for `seconds` or more, or for ever ("immutable"),
// without asking the site: so an answer that changes under its address is served stale.
bool keepsWithoutAsking(std::string_view cacheControl, std::uint64_t seconds);

// The value as a report quotes it: "\"VALUE\"", or "none at all" for an answer without one.
std::string quotedCacheControl(std::string_view cacheControl);

}  // namespace zentaria
