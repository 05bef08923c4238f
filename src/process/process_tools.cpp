#include "process/process_tools.h"

#include <algorithm>

#include "core/ascii.h"

namespace zentaria {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool sameImageName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

int countInListing(std::string_view listing, std::string_view processName) {
  int count = 0;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);

    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    const auto fieldEnd = std::find_if(line.begin(), line.end(), isSpace);
    const std::string_view first = line.substr(0, static_cast<std::size_t>(fieldEnd - line.begin()));
    if (!first.empty() && sameImageName(first, processName)) ++count;
  }
  return count;
}

}  // namespace zentaria
