#include "core/display_text.h"

namespace zentaria {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or a
// length of 0 with the length of the maximal ill-formed part to replace.
struct Decoded {
  std::size_t length;
  char32_t codePoint;
  std::size_t illFormed;
};

Decoded decode(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead, 0};
  std::size_t length = 0;
  char32_t codePoint = 0;
  unsigned char low = 0x80;  // the range the second byte must lie in
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {0, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = i < text.size() ? byte(i) : 0;
    const bool fits = i < text.size() && (i == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80);
    if (!fits) return {0, 0, i};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {length, codePoint, 0};
}

bool hidden(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

}  // namespace

std::string displayText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const Decoded next = decode(text);
    if (next.length == 0) {
      shown.append(replacement);
      text.remove_prefix(next.illFormed);
    } else {
      if (hidden(next.codePoint)) {
        shown.append(replacement);
      } else {
        shown.append(text.substr(0, next.length));
      }
      text.remove_prefix(next.length);
    }
  }
  return shown;
}

}  // namespace zentaria
