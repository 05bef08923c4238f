/*
 * Reads keys and signs with OpenSSL, turning its key objects and DER signatures into fixed-size
 * byte arrays. Both loaders go through readPemKey and then pointOf, which refuses other key types
 * and curves, so sign works only with P-256 keys. A loaded signing key belongs to its Key; other
 * OpenSSL objects are freed by hand on success and failure alike.
 */
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>

#include "core/crypto_library.h"
#include "manifest_signer.h"

namespace zentaria {

struct SigningKey::Key {
  EVP_PKEY* key = nullptr;
  ~Key() { EVP_PKEY_free(key); }
};

void SigningKey::FreeKey::operator()(Key* key) const { delete key; }

namespace {

// The P-256 point of `key`, or why there is none.
Result<P256PublicKey> pointOf(const std::string& path, EVP_PKEY* key) {
  char group[64] = {};
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC ||
      EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) != 1 ||
      std::strcmp(group, "prime256v1") != 0) {
    return fail(path + ": not an ECDSA P-256 key");
  }
  // Null tells OpenSSL to allocate the number, which is then ours to free; BN_free accepts null,
  // so a half-done export needs no special case.
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  // 0x04 marks an uncompressed point: X fills bytes 1 to 32 and Y bytes 33 to 64, zero-padded on
  // the left.
  P256PublicKey point{0x04};
  const bool exported = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1 &&
                        BN_bn2binpad(x, point.data() + 1, 32) == 32 && BN_bn2binpad(y, point.data() + 33, 32) == 32;
  BN_free(x);
  BN_free(y);
  if (!exported) return fail(path + ": its public key cannot be read");
  return point;
}

// The key in the PEM file at `path`: a private one, or (`publicToo`) a public one.
Result<EVP_PKEY*> readPemKey(const std::string& path, bool publicToo) {
  initialiseCryptoLibrary();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fail(path + ": " + std::strerror(errno));
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  // The failed private read has moved through the file, so it is rewound before the second try.
  if (key == nullptr && publicToo && std::fseek(file, 0, SEEK_SET) == 0) {
    key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
  }
  std::fclose(file);
  if (key == nullptr) return fail(path + (publicToo ? ": not a key in PEM form" : ": not a private key in PEM form"));
  return key;
}

}  // namespace

Result<SigningKey> SigningKey::fromPemFile(const std::string& path) {
  auto read = readPemKey(path, false);
  if (!read) return std::unexpected(read.error());
  KeyPtr key(new Key);
  // Owned from here on, so a refusal by pointOf frees the key too.
  key->key = *read;
  const auto point = pointOf(path, key->key);
  if (!point) return std::unexpected(point.error());
  return SigningKey(std::move(key), *point);
}

Result<P256PublicKey> publicKeyFromPemFile(const std::string& path) {
  auto read = readPemKey(path, true);
  if (!read) return std::unexpected(read.error());
  auto point = pointOf(path, *read);
  EVP_PKEY_free(*read);
  return point;
}

Result<P256Signature> SigningKey::sign(const Sha256Digest& digest) const {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_->key, nullptr);
  unsigned char der[128];
  // Holds the buffer's room going in and the signature's real length coming out.
  std::size_t derLength = sizeof der;
  const bool signedIt = context != nullptr && EVP_PKEY_sign_init(context) == 1 &&
                        EVP_PKEY_sign(context, der, &derLength, digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(context);
  if (!signedIt) return fail("ECDSA: the key cannot sign");
  const unsigned char* read = der;
  ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &read, static_cast<long>(derLength));
  P256Signature signature{};
  // DER drops leading zeros, so a 31-byte r is padded back to 32; r takes bytes 0 to 31, s 32 to
  // 63. Both numbers still belong to parsed.
  const bool split = parsed != nullptr && BN_bn2binpad(ECDSA_SIG_get0_r(parsed), signature.data(), 32) == 32 &&
                     BN_bn2binpad(ECDSA_SIG_get0_s(parsed), signature.data() + 32, 32) == 32;
  ECDSA_SIG_free(parsed);
  if (!split) return fail("ECDSA: a signature that is not two 32-byte numbers");
  return signature;
}

}  // namespace zentaria
