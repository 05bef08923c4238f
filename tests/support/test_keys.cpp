#include "support/test_keys.h"

#include <algorithm>

#include "core/hex.h"
#include "updater/manifest_signature.h"
#include "updater/manifest_trust.h"

namespace zentaria::test {

P256PublicKey publicKeyOf(const TestKey& key) {
  const auto bytes = fromHex(key.publicPoint).value();
  P256PublicKey point{};
  std::copy(bytes.begin(), bytes.end(), point.begin());
  return point;
}

std::string signatureFile(std::string_view manifest, const std::string& site, std::chrono::sys_seconds expires,
                          std::initializer_list<const TestKey*> keys) {
  std::string file = signedPartOf({site}, expires, manifest.size(), toHex(sha256Of(manifest)));
  const Sha256Digest digest = sha256Of(file);
  for (const TestKey* key : keys) file += signatureLineOf(keyIdOf(publicKeyOf(*key)), signDigest(*key, digest));
  return file;
}

std::chrono::sys_seconds tomorrow() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::hours(24);
}

}  // namespace zentaria::test
