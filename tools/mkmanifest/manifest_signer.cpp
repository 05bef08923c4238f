/*
 * Composes the signature text for a manifest: it checks the keys and sites, builds the signed part
 * from the sites, the expiry and the manifest's size and digest, then appends one line per key.
 * The finished text is read back through the launcher's check before it is returned. The first
 * failure ends the work, and no partial text comes back.
 */
#include "manifest_signer.h"

#include "core/hex.h"
#include "net/http_url.h"
#include "updater/manifest_signature.h"
#include "updater/manifest_trust.h"

namespace zentaria {

SigningKey::SigningKey(KeyPtr key, const P256PublicKey& publicKey) : key_(std::move(key)), publicKey_(publicKey) {}
// Key is incomplete here; the defaults still compile because the pointer frees through FreeKey,
// whose body lies where Key is defined.
SigningKey::SigningKey(SigningKey&& other) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&& other) noexcept = default;
SigningKey::~SigningKey() = default;

Result<std::string> signatureFileFor(std::string_view manifest, const std::vector<std::string>& sites,
                                     const std::vector<SigningKey>& keys, std::chrono::sys_seconds expires) {
  if (keys.empty() || keys.size() > maxSignatureLines) {
    return fail("a signature file takes 1 to " + std::to_string(maxSignatureLines) + " keys, not " +
                std::to_string(keys.size()));
  }
  if (sites.empty() || sites.size() > maxSignatureSites) {
    return fail("a signature file names 1 to " + std::to_string(maxSignatureSites) + " sites, not " +
                std::to_string(sites.size()));
  }
  for (const std::string& site : sites) {
    if (const auto target = parseHttpUrl(site); !target) return fail("site " + site + ": " + target.error().message);
    if (site.find(' ') != std::string::npos) return fail("site \"" + site + "\" holds a blank");
  }
  std::string file = signedPartOf(sites, expires, manifest.size(), toHex(sha256Of(manifest)));
  // Taken before any signature line is appended, so each key signs the same bytes and no signature
  // covers another.
  const Sha256Digest digest = sha256Of(file);
  for (const SigningKey& key : keys) {
    const auto signature = key.sign(digest);
    if (!signature) return std::unexpected(signature.error());
    file += signatureLineOf(keyIdOf(key.publicKey()), *signature);
  }
  // Each signature as a launcher that trusts that key alone reads the file, a second before it
  // expires.
  for (const SigningKey& key : keys) {
    for (const std::string& site : sites) {
      // Trusting one key at a time keeps a good signature from hiding another key's bad one.
      const auto checked = checkSignatureFile(file, ManifestTrust{{key.publicKey()}}, expires - std::chrono::seconds(1),
                                              manifestURLOf(site));
      if (!checked) return fail("the signature just made does not verify: " + checked.error().message);
    }
  }
  return file;
}

}  // namespace zentaria
