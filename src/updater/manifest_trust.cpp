/*
 * Decides whether a manifest may be acted on, in three steps that follow the data.
 * checkSignatureFile judges the signature file, checkSignedManifest compares a manifest's length
 * and digest with the signed ones, and checkEveryEntryHasDigest extends this to the files listed.
 * The second step takes its signature as given, so it must be one that checkSignatureFile
 * returned. The state kept between calls is the built-in key list, filled on first use.
 */
#include "updater/manifest_trust.h"

#include <algorithm>

#include "core/base64.h"
#include "core/build_settings.h"
#include "net/http_url.h"
#include "updater/sync_messages.h"

namespace zentaria {

const ManifestTrust& builtInTrust() {
  // A local static is initialized once even when several threads arrive together, and the keys are
  // not changed afterwards, so readers need no lock.
  static const ManifestTrust trust = [] {
    ManifestTrust built;
    for (const std::string_view text : build::publisherKeys) {
      if (const auto key = publicKeyFromBase64(text)) built.keys.push_back(*key);
    }
    return built;
  }();
  return trust;
}

KeyId keyIdOf(const P256PublicKey& key) {
  const Sha256Digest digest = sha256Of(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  KeyId id{};
  std::copy_n(digest.begin(), id.size(), id.begin());
  return id;
}

std::optional<P256PublicKey> publicKeyFromBase64(std::string_view text) {
  const auto bytes = fromBase64(text);
  // 65 bytes are the 0x04 that marks an uncompressed point, then 32 bytes each for x and y. The
  // size is tested before the first byte is read.
  if (!bytes || bytes->size() != 65 || (*bytes)[0] != 0x04) return std::nullopt;
  P256PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

namespace {

// Whether `signature` names the site whose manifest is at `manifestURL`.
Status checkSite(const ManifestSignature& signature, const std::string& manifestURL) {
  const auto here = comparableHttpUrl(manifestURL);
  for (const std::string& site : signature.sites) {
    const auto there = comparableHttpUrl(manifestURLOf(site));
    // Both must have a value: an address that comparableHttpUrl cannot read matches nothing, not
    // even the same text.
    if (here && there && *here == *there) return {};
  }
  std::string why = "the signature is for ";
  for (std::size_t i = 0; i < signature.sites.size(); ++i) why.append(i == 0 ? "" : ", ").append(signature.sites[i]);
  std::string_view base = manifestURL;
  // Cuts the file name so that the message sets base address against base address; an address that
  // does not end in it is shown whole.
  if (base.ends_with(manifestFileName)) base.remove_suffix(manifestFileName.size());
  why.append(", not for this launcher's site ").append(base);
  return fail(sync_messages::signatureRefused(why));
}

}  // namespace

Result<ManifestSignature> checkSignatureFile(std::string_view file, const ManifestTrust& trust,
                                             std::chrono::system_clock::time_point now,
                                             const std::string& manifestURL) {
  auto signature = parseManifestSignature(file);
  if (!signature) return fail(sync_messages::signatureRefused(signature.error().message));
  const Sha256Digest digest = sha256Of(signature->signedPart);
  bool valid = false;
  for (const SignatureLine& line : signature->signatures) {
    for (const P256PublicKey& key : trust.keys) {
      // The id only picks which keys to try; the verification decides. A line whose id fits no key
      // is passed over, so a file signed with an old and a new key works for a launcher that knows
      // just one of them.
      if (keyIdOf(key) != line.keyId) continue;
      const auto verified = verifyEcdsaP256(key, digest, line.signature);
      // A check that could not be carried out ends everything, while one that merely says no lets
      // the next key or line be tried.
      if (!verified) return fail(sync_messages::signatureRefused(verified.error().message));
      valid = valid || *verified;
    }
    if (valid) break;
  }
  // Expiry and site are judged only after this, when the text that states them is known to be
  // signed.
  if (!valid) return fail(sync_messages::signatureRefused("no valid signature by a key this launcher trusts"));
  // Compared in whole seconds: a time point of the system clock counts nanoseconds in 64 bits,
  // which no time past 2262 fits, and a signature may be valid until 9999.
  if (signature->expires <= std::chrono::floor<std::chrono::seconds>(now)) {
    // The second of expiry itself is already too late: valid until 12:00:00, it is refused at
    // 12:00:00.0 but accepted at 11:59:59.9.
    return fail(sync_messages::signatureRefused("the signature expired at " + signature->expiresText +
                                                " (this computer's clock says " +
                                                utcTimeText(std::chrono::floor<std::chrono::seconds>(now)) + ")"));
  }
  if (Status site = checkSite(*signature, manifestURL); !site) return std::unexpected(site.error());
  return signature;
}

Status checkSignedManifest(const ManifestSignature& signature, std::uint64_t length, std::string_view sha256) {
  if (length != signature.length) {
    return fail(sync_messages::signatureRefused("the manifest is " + std::to_string(length) +
                                                " bytes, the signature is for " + std::to_string(signature.length)));
  }
  // A plain text comparison: the parser admits lower-case hex only, so `sha256` must be lower case
  // as well.
  if (sha256 != signature.sha256) {
    return fail(sync_messages::signatureRefused("the manifest's SHA-256 is not the one the signature is for"));
  }
  return {};
}

Status checkEveryEntryHasDigest(const PackedFileList& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const FileEntryView e = list[i];
    // Only a missing digest is looked for, not a malformed one. A list without entries passes.
    if (e.SHA256.empty()) {
      return fail(sync_messages::signatureRefused("files[" + std::to_string(i) + "] (" + std::string(e.Name) +
                                                  ") has no sha256, so nothing would check its file"));
    }
  }
  return {};
}

}  // namespace zentaria
