#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "settings/launcher_settings.h"
#include "updater/ecdsa_p256.h"
#include "updater/manifest_signature.h"
#include "updater/packed_file_list.h"

namespace zentaria {

// The publisher's keys that decide which manifests a launcher acts on. Empty: the launcher asks
// for no signature and syncs whatever manifest the update server gives. Otherwise a sync first
// fetches the signature file (see manifest_signature.h), requires a valid, unexpired signature
// by one of these keys, and acts only on a manifest of exactly the signed length and digest in
// which every entry has a digest.
struct ManifestTrust {
  std::vector<P256PublicKey> keys;
};

// The keys the launcher was built with (ZENTARIA_PUBLISHER_KEYS, checked when it was configured);
// the same object for the whole run. Any thread.
const ManifestTrust& builtInTrust();

// A key's id: the first 8 bytes of the SHA-256 of its 65-byte point.
KeyId keyIdOf(const P256PublicKey& key);

// The key whose point `text` spells in base64; none for any other text.
std::optional<P256PublicKey> publicKeyFromBase64(std::string_view text);

// The signature file `file` read and checked against `trust` at `now` for the manifest at
// `manifestURL` (BaseURL + "/filelist.json"): well-formed, with a sig line whose key is trusted
// and whose signature over the signed part is valid (lines by unknown keys are passed over),
// expiring later than `now`, and made for this site: one of its sites + "/filelist.json" is
// `manifestURL` as comparableHttpUrl reads both, so that one site's signed manifest (a staging
// site's, signed with the same keys) is refused on another. Fails with "filelist imzası
// doğrulanamadı: " and what is wrong; for an expired one, with the date it expired and the date
// `now` is; for another site's, with both sites.
[[nodiscard]] Result<ManifestSignature> checkSignatureFile(std::string_view file, const ManifestTrust& trust,
                                                           std::chrono::system_clock::time_point now,
                                                           const std::string& manifestURL);

// Whether a manifest of `length` bytes with digest `sha256` (hex) is the one `signature` signed;
// fails with "filelist imzası doğrulanamadı: " and which of the two differs.
[[nodiscard]] Status checkSignedManifest(const ManifestSignature& signature, std::uint64_t length,
                                         std::string_view sha256);

// Fails with "filelist imzası doğrulanamadı: " naming the first entry without a digest: a signed
// manifest vouches for its files only through their digests.
[[nodiscard]] Status checkEveryEntryHasDigest(const PackedFileList& list);

}  // namespace zentaria
