/*
 * Compares image names and counts the lines of a listing whose first field is a given name.
 */
#include "process/process_tools.h"

#include "core/ascii.h"

namespace zentaria {

bool sameImageName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

int countInListing(std::string_view listing, std::string_view processName) {
  int count = 0;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);

    // Counting '\r' as a blank drops the end of a CR LF line, so a name alone on its line still
    // matches.
    constexpr std::string_view blanks = " \t\r\v\f";
    line = trimLeft(line, blanks);
    const std::string_view first = line.substr(0, line.find_first_of(blanks));
    if (!first.empty() && sameImageName(first, processName)) ++count;
  }
  return count;
}

}  // namespace zentaria
