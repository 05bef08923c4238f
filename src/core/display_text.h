#pragma once

#include <string>
#include <string_view>

namespace zentaria {

// `text` made safe to show as one line: every control character (U+0000 to U+001F, U+007F to
// U+009F) and the line and paragraph separators (U+2028, U+2029) become U+FFFD, and so does
// each maximal ill-formed part of the UTF-8 (a stray or cut-off sequence, an overlong form, a
// surrogate, a value past U+10FFFF). Printable text is unchanged. For every text that carries
// what came from outside (names, paths and addresses from a manifest, a decoder's or the
// system's messages) before the launcher shows or prints it. Safe to call from any thread.
std::string displayText(std::string_view text);

}  // namespace zentaria
