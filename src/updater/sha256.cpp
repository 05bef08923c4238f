/*
 * Writes each digest byte as two digits, high half first, so 0x0A gives "0a"; clearing ok_ makes a
 * second call return empty text.
 */
#include "updater/sha256.h"

namespace zentaria {

std::string Sha256::hexDigest() {
  std::uint8_t digest[32];
  const bool finished = ok_ && finish(digest);
  ok_ = false;
  if (!finished) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string text(2 * sizeof digest, '0');
  for (std::size_t i = 0; i < sizeof digest; ++i) {
    text[2 * i] = hex[digest[i] >> 4];
    text[2 * i + 1] = hex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace zentaria
