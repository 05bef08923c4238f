#include "manifest_signer.h"

#include "core/hex.h"
#include "updater/manifest_signature.h"
#include "updater/manifest_trust.h"

namespace zentaria {

SigningKey::SigningKey(KeyPtr key, const P256PublicKey& publicKey) : key_(std::move(key)), publicKey_(publicKey) {}
SigningKey::SigningKey(SigningKey&& other) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&& other) noexcept = default;
SigningKey::~SigningKey() = default;

Result<std::string> signatureFileFor(std::string_view manifest, const std::vector<SigningKey>& keys,
                                     std::chrono::sys_seconds expires) {
  if (keys.empty() || keys.size() > maxSignatureLines) {
    return fail("a signature file takes 1 to " + std::to_string(maxSignatureLines) + " keys, not " +
                std::to_string(keys.size()));
  }
  std::string file = signedPartOf(expires, manifest.size(), toHex(sha256Of(manifest)));
  const Sha256Digest digest = sha256Of(file);
  for (const SigningKey& key : keys) {
    const auto signature = key.sign(digest);
    if (!signature) return std::unexpected(signature.error());
    file += signatureLineOf(keyIdOf(key.publicKey()), *signature);
  }
  // Each signature as a launcher that trusts that key alone reads the file, a second before it
  // expires.
  for (const SigningKey& key : keys) {
    const auto checked = checkSignatureFile(file, ManifestTrust{{key.publicKey()}}, expires - std::chrono::seconds(1));
    if (!checked) return fail("the signature just made does not verify: " + checked.error().message);
  }
  return file;
}

}  // namespace zentaria
