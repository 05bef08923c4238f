#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <stdexcept>

#include "core/hex.h"
#include "support/test_keys.h"

namespace zentaria::test {

P256Signature signDigest(const TestKey& key, const Sha256Digest& digest) {
  const auto scalar = fromHex(key.privateScalar).value();
  const P256PublicKey point = publicKeyOf(key);
  BIGNUM* d = BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), nullptr);
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
  OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PRIV_KEY, d);
  OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
  EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* pkey = nullptr;
  const bool made = EVP_PKEY_fromdata_init(from) == 1 && EVP_PKEY_fromdata(from, &pkey, EVP_PKEY_KEYPAIR, params) == 1;
  EVP_PKEY_CTX_free(from);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(builder);
  BN_free(d);
  if (!made) throw std::runtime_error("the test key cannot be made");

  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(pkey, nullptr);
  unsigned char der[128];
  std::size_t derLength = sizeof der;
  const bool signedIt =
      EVP_PKEY_sign_init(context) == 1 && EVP_PKEY_sign(context, der, &derLength, digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(context);
  EVP_PKEY_free(pkey);
  if (!signedIt) throw std::runtime_error("the test key cannot sign");
  const unsigned char* read = der;
  ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &read, static_cast<long>(derLength));
  P256Signature signature{};
  BN_bn2binpad(ECDSA_SIG_get0_r(parsed), signature.data(), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(parsed), signature.data() + 32, 32);
  ECDSA_SIG_free(parsed);
  return signature;
}

}  // namespace zentaria::test
