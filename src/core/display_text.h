#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentaria {

// `text` made safe to show as one line: every control character (U+0000 to U+001F, U+007F to
// U+009F), the line and paragraph separators (U+2028, U+2029) and the marks and controls of
// bidirectional text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which would
// reorder the launcher's own words around them, become U+FFFD, and so does each maximal
// ill-formed part of the UTF-8 (a stray or cut-off sequence, an overlong form, a surrogate, a
// value past U+10FFFF). Printable text is unchanged. For every text that carries what came from
// outside (names, paths and addresses from a manifest, a decoder's or the system's messages)
// before the launcher shows or prints it. Safe to call from any thread.
std::string displayText(std::string_view text);

// The most of a text a window shows: words (runs of letters without a blank) of at most
// `maxWordLetters` letters, at most `maxLetters` letters in all. Both at least 1.
struct ShownTextLimits {
  std::size_t maxWordLetters = 256;
  std::size_t maxLetters = 1024;
};

// displayText(text), cut for a window: a longer word keeps its start, then "…" (U+2026), then its
// last quarter (what closes it: a bracket, a quote, an extension); a text that is longer still
// keeps its start and ends in "…"; each within its limit, ellipsis included. A name or an address a server makes a
// megabyte long thus costs the window a line or two, and the launcher's own words around it stay. Texts printed as
// diagnostic lines are not cut. Safe to call from any thread.
std::string shownText(std::string_view text, const ShownTextLimits& limits = {});

// shownText of each line of `text`, the line breaks ('\n') kept: for a message of several lines
// from outside (the protection module's), each cut within the limits. Safe to call from any thread.
std::string shownLines(std::string_view text, const ShownTextLimits& limits = {});

}  // namespace zentaria
