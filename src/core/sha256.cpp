/*
 * Ends a computation and shapes its result, on top of the platform's own finish().
 */
#include "core/sha256.h"

#include "core/hex.h"

namespace zentaria {

std::optional<Sha256Digest> Sha256::digest() {
  Sha256Digest bytes{};
  const bool finished = ok_ && finish(bytes);
  // Cleared on success too, so finish() runs at most once and later calls give nothing.
  ok_ = false;
  if (!finished) return std::nullopt;
  return bytes;
}

std::string Sha256::hexDigest() {
  const auto bytes = digest();
  return bytes ? toHex(*bytes) : std::string();
}

Sha256Digest sha256Of(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes);
  return sha.digest().value_or(Sha256Digest{});
}

}  // namespace zentaria
