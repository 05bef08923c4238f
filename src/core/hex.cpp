/*
 * Converts between bytes and hexadecimal text, one digit at a time, high half first. Decoding and
 * checking refuse bad text as a whole and give no partial result.
 */
#include "core/hex.h"

namespace zentaria {

char hexDigit(unsigned value, bool upperCase) {
  // The mask lets callers pass a whole byte: 0xA7 gives '7'.
  return (upperCase ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0x0F];
}

unsigned hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  std::string text(2 * bytes.size(), '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // For 0xA7 the shift leaves 10, 'a', and the next line adds '7'.
    text[2 * i] = hexDigit(bytes[i] >> 4);
    text[2 * i + 1] = hexDigit(bytes[i]);
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned high = hexDigitValue(text[2 * i]);
    const unsigned low = hexDigitValue(text[2 * i + 1]);
    // hexDigitValue's 16 for a character that is no digit is caught here.
    if (high > 15 || low > 15) return std::nullopt;
    // "3f" gives 3 << 4 | 15, which is 63.
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return bytes;
}

bool isLowerHex(std::string_view text, std::size_t bytes) {
  // 32 bytes need exactly 64 digits; empty text passes only for zero bytes.
  if (text.size() != 2 * bytes) return false;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = c >= 'a' && c <= 'f';
    if (!digit && !letter) return false;
  }
  return true;
}

}  // namespace zentaria
