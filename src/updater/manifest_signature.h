#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "updater/ecdsa_p256.h"

namespace zentaria {

// The detached signature of a manifest, BaseURL + "/filelist.json.sig": ASCII, lines ended by a
// line feed alone, at most maxSignatureFileSize bytes, exactly these lines in this order:
//
//   zentaria-filelist-sig 2
//   site https://updates.zentaria.example/game
//   expires 2027-03-01T00:00:00Z
//   length 18342
//   sha256 <64 lower-case hex digits: SHA-256 of the manifest's bytes as decoded (after gzip)>
//   sig <16 lower-case hex digits: a key id> <base64 of the 64-byte r || s>
//
// with one to maxSignatureSites "site" lines, each a base address (BaseURL) the manifest was made
// for, and one to maxSignatureLines "sig" lines. The signed message is every byte from the start
// up to and including the line feed that ends the "sha256" line; each "sig" line holds an ECDSA
// P-256 signature over it (SHA-256) and the id of the key that made it: the first 8 bytes of the
// SHA-256 of the key's 65-byte point. `length` is decimal without leading zeros; `expires` is a
// UTC time in exactly that form, of a year up to 9999. Format 1, which named no site, is refused.
inline constexpr std::size_t maxSignatureFileSize = 4096;
inline constexpr std::size_t maxSignatureLines = 3;
inline constexpr std::size_t maxSignatureSites = 8;

using KeyId = std::array<std::uint8_t, 8>;

struct SignatureLine {
  KeyId keyId{};
  P256Signature signature{};
};

struct ManifestSignature {
  std::string signedPart;          // the signed message, as it stands in the file
  std::vector<std::string> sites;  // the base addresses it was made for, as written
  std::chrono::sys_seconds expires;
  std::string expiresText;  // as written: "2027-03-01T00:00:00Z"
  std::uint64_t length = 0;
  std::string sha256;  // 64 lower-case hex digits
  std::vector<SignatureLine> signatures;
};

// Reads a signature file strictly: any other line, order, line end (a CR), a byte-order mark, a
// blank or extra line, a value out of its form (a date that does not exist, a length past 2^64,
// a digest in upper case, base64 that is not the canonical spelling of 64 bytes) fails, with what
// is wrong and where ("line 2: expires must be a UTC time such as 2027-03-01T00:00:00Z"). Pure;
// any thread.
[[nodiscard]] Result<ManifestSignature> parseManifestSignature(std::string_view file);

// The signed part for a manifest of `length` bytes with digest `sha256` (64 lower-case hex
// digits) made for the base addresses `sites` (one or more, each printable ASCII without a
// blank), valid until `expires` (whole seconds, UTC).
std::string signedPartOf(const std::vector<std::string>& sites, std::chrono::sys_seconds expires, std::uint64_t length,
                         std::string_view sha256);

// A "sig" line, its line feed included.
std::string signatureLineOf(const KeyId& keyId, const P256Signature& signature);

// `time` as the file writes it: "2027-03-01T00:00:00Z".
std::string utcTimeText(std::chrono::sys_seconds time);

}  // namespace zentaria
