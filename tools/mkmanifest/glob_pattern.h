#pragma once

#include <string_view>

namespace zentaria {

// Whether `text` matches the shell-style `pattern` as a whole, byte by byte (as POSIX fnmatch
// does without flags in the C locale, on every platform): '*' matches any run of bytes, '/'
// included; '?' matches any one byte; "[...]" matches one byte of a set of bytes and ranges
// ("[a-z0-9_]"), or of its complement when it starts with '!' or '^', a ']' first in the set
// being one of its members; '\' makes the next byte literal, and a pattern ending in a lone '\'
// matches nothing; a '[' without a closing ']' is literal. Safe to call from any thread.
bool matchesGlob(std::string_view pattern, std::string_view text);

}  // namespace zentaria
