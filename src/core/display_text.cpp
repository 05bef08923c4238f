#include "core/display_text.h"

#include <algorithm>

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

bool hidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||  // controls, line breaks
         c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);  // bidirectional marks and controls
}

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// Calls `letter` with each letter of `text` as shown: itself, or U+FFFD for a hidden letter or an
// ill-formed part.
template <class Letter>
void forEachShownLetter(std::string_view text, Letter letter) {
  while (!text.empty()) {
    const Decoded next = decode(text);
    letter(next.length == 0 || hidden(next.codePoint) ? replacement : text.substr(0, next.length));
    text.remove_prefix(next.length == 0 ? next.illFormed : next.length);
  }
}

// Appends `word` (no blank in it) as shown, at most `maxWord` letters of it: a longer one keeps
// its start, an ellipsis and its last quarter, so that what closes it (a bracket, a quote, an
// extension) stays.
void appendWord(std::string& shown, std::string_view word, std::size_t maxWord) {
  std::size_t letters = 0;
  forEachShownLetter(word, [&letters](std::string_view) { ++letters; });
  const std::size_t tail = maxWord / 4;
  const std::size_t head = letters <= maxWord ? letters : maxWord - 1 - tail;
  std::size_t at = 0;
  forEachShownLetter(word, [&](std::string_view letter) {
    if (at < head || at >= letters - (letters <= maxWord ? 0 : tail)) shown.append(letter);
    if (at + 1 == head && letters > maxWord) shown.append(ellipsis);
    ++at;
  });
}

}  // namespace

std::string displayText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  forEachShownLetter(text, [&shown](std::string_view letter) { shown.append(letter); });
  return shown;
}

std::string shownText(std::string_view text, const ShownTextLimits& limits) {
  std::string words;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t blank = std::min(text.find(' ', start), text.size());
    appendWord(words, text.substr(start, blank - start), limits.maxWordLetters);
    if (blank < text.size()) words.push_back(' ');
    start = blank + 1;
  }
  // Every letter is well-formed now: a letter starts at each byte that is no continuation byte.
  const auto startsLetter = [&words](std::size_t i) { return (static_cast<unsigned char>(words[i]) & 0xC0) != 0x80; };
  std::size_t letters = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!startsLetter(i) || ++letters < limits.maxLetters) continue;
    // Letter i is the last that fits: it stays when it ends the text, else the ellipsis takes its place.
    std::size_t next = i + 1;
    while (next < words.size() && !startsLetter(next)) ++next;
    if (next < words.size()) words.replace(i, std::string::npos, ellipsis);
    break;
  }
  return words;
}

std::string shownLines(std::string_view text, const ShownTextLimits& limits) {
  std::string shown;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    shown += shownText(text.substr(start, end - start), limits);
    if (end < text.size()) shown.push_back('\n');
    start = end + 1;
  }
  return shown;
}

}  // namespace zentaria
