#pragma once

#include <array>
#include <cstdint>

#include "core/error.h"
#include "core/sha256.h"

namespace zentaria {

// A public key on the NIST P-256 curve as an uncompressed point: 04 || X || Y, 32 bytes each.
using P256PublicKey = std::array<std::uint8_t, 65>;
// An ECDSA signature on P-256: r || s, 32 bytes each, big-endian.
using P256Signature = std::array<std::uint8_t, 64>;

// Whether `signature` is a valid ECDSA P-256 signature by `key` of a message whose SHA-256 is
// `digest`, by the system's own cryptography (OpenSSL's libcrypto on POSIX systems, BCrypt on
// Windows). False, never an error, for a key that is no point on the curve and for a signature
// whose r or s is zero or not below the group's order. Fails only when the system's cryptography
// cannot be used at all. Safe to call from any thread.
[[nodiscard]] Result<bool> verifyEcdsaP256(const P256PublicKey& key, const Sha256Digest& digest,
                                           const P256Signature& signature);

}  // namespace zentaria
