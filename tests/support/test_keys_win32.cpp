/*
 * Signs a digest with a test's P-256 key through Windows CNG: the public point and the private
 * scalar are joined in one key blob, which is imported, used once and released.
 */
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "core/hex.h"
#include "support/test_keys.h"

namespace zentaria::test {

P256Signature signDigest(const TestKey& key, const Sha256Digest& digest) {
  struct {
    BCRYPT_ECCKEY_BLOB header;
    UCHAR xyd[96];
  } blob{{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32}, {}};
  const P256PublicKey point = publicKeyOf(key);
  const auto scalar = fromHex(key.privateScalar).value();
  // The blob wants X, Y and the scalar, 32 bytes each, so the point's leading format byte is left
  // out and the scalar starts at 64.
  std::copy(point.begin() + 1, point.end(), blob.xyd);
  std::copy(scalar.begin(), scalar.end(), blob.xyd + 64);
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_KEY_HANDLE handle = nullptr;
  P256Signature signature{};
  ULONG written = 0;
  // The chain stops at the first failing call, so a handle never made stays null and the cleanup
  // skips it.
  const bool signedIt =
      BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) >= 0 &&
      BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPRIVATE_BLOB, &handle, reinterpret_cast<PUCHAR>(&blob),
                          sizeof blob, 0) >= 0 &&
      BCryptSignHash(handle, nullptr, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
                     signature.data(), static_cast<ULONG>(signature.size()), &written, 0) >= 0 &&
      written == signature.size();
  if (handle != nullptr) BCryptDestroyKey(handle);
  if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!signedIt) throw std::runtime_error("the test key cannot sign");
  return signature;
}

}  // namespace zentaria::test
