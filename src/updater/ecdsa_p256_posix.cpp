/*
 * Verifies a signature over an already computed SHA-256 digest through OpenSSL's EVP interface.
 * The raw point becomes an EVP_PKEY by way of a parameter list, r || s is re-encoded as DER, and
 * the two meet in EVP_PKEY_verify. Owning pointers release the OpenSSL objects on early returns; r
 * and s are freed by hand until the signature structure takes them.
 */
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "core/crypto_library.h"
#include "updater/ecdsa_p256.h"

namespace zentaria {
namespace {

template <class T, void (*Free)(T*)>
struct Freed {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freed<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freed<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Freed<ECDSA_SIG, ECDSA_SIG_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freed<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freed<OSSL_PARAM, OSSL_PARAM_free>>;

// The key from its point; null when the point is not on the curve (OpenSSL checks it).
Key importKey(const P256PublicKey& point) {
  const ParamBuilder builder(OSSL_PARAM_BLD_new());
  // The builder keeps a pointer to the point's bytes, not a copy, so they must stay valid until
  // OSSL_PARAM_BLD_to_param has run. Length 0 lets OpenSSL measure the group name itself.
  if (!builder || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1) {
    return nullptr;
  }
  const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return nullptr;
  }
  return Key(key);
}

}  // namespace

Result<bool> verifyEcdsaP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature) {
  initialiseCryptoLibrary();
  // OpenSSL also reads 65-byte hybrid points, which start with 06 or 07, so the length alone would
  // not keep them out.
  if (key[0] != 0x04) return false;
  const Key publicKey = importKey(key);
  if (!publicKey) return false;

  // r || s as the DER structure OpenSSL verifies.
  const Signature sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // Once set0 succeeds the signature owns r and s, so only this failure path frees them; BN_free
  // accepts null.
  if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return fail("ECDSA: cannot hold a signature");
  }
  // Starting from null makes i2d_ECDSA_SIG allocate the buffer, which is why OPENSSL_free must
  // release it.
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
  if (derLength <= 0) return fail("ECDSA: cannot encode a signature");
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwned(der,
                                                                          [](unsigned char* p) { OPENSSL_free(p); });

  const KeyContext context(EVP_PKEY_CTX_new(publicKey.get(), nullptr));
  if (!context || EVP_PKEY_verify_init(context.get()) != 1) return fail("ECDSA: cannot start a verification");
  // 1: valid; 0: not; below 0: refused as malformed (r or s out of range), which is not valid either.
  return EVP_PKEY_verify(context.get(), der, static_cast<std::size_t>(derLength), digest.data(), digest.size()) == 1;
}

}  // namespace zentaria
