#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "updater/ecdsa_p256.h"

namespace zentaria {
namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

// Opened once and kept for the life of the process; null when the system has no ECDSA P-256.
BCRYPT_ALG_HANDLE ecdsaAlgorithm() {
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    return succeeded(BCryptOpenAlgorithmProvider(&handle, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) ? handle : nullptr;
  }();
  return algorithm;
}

// The public key blob BCrypt imports: its header, then X and Y.
struct PublicKeyBlob {
  BCRYPT_ECCKEY_BLOB header;
  UCHAR xy[64];
};

}  // namespace

Result<bool> verifyEcdsaP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature) {
  if (ecdsaAlgorithm() == nullptr) return fail("ECDSA: the system has no ECDSA P-256");
  if (key[0] != 0x04) return false;
  PublicKeyBlob blob{{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32}, {}};
  std::copy(key.begin() + 1, key.end(), blob.xy);
  BCRYPT_KEY_HANDLE imported = nullptr;
  if (!succeeded(BCryptImportKeyPair(ecdsaAlgorithm(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported,
                                     reinterpret_cast<PUCHAR>(&blob), sizeof blob, 0))) {
    return false;  // not a point on the curve
  }
  // BCrypt only reads the digest and the signature.
  const NTSTATUS verified =
      BCryptVerifySignature(imported, nullptr, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
                            const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), 0);
  BCryptDestroyKey(imported);
  return verified == 0;  // STATUS_SUCCESS; STATUS_INVALID_SIGNATURE and the rest are not valid
}

}  // namespace zentaria
