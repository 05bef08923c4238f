/*
 * Computes SHA-256 through OpenSSL's EVP interface. The constructor sets ok_ only if the whole
 * setup works; a failed update clears it for good, and later updates then do nothing.
 */
#include <openssl/evp.h>

#include "core/crypto_library.h"
#include "core/sha256.h"

namespace zentaria {
namespace {

// Fetched once: with OpenSSL 3 a per-digest lookup costs more than hashing a small file.
const EVP_MD* sha256Algorithm() {
  // The comma operator runs the library's setup before the fetch. A failed fetch is kept as null.
  static EVP_MD* const algorithm = (initialiseCryptoLibrary(), EVP_MD_fetch(nullptr, "SHA256", nullptr));
  return algorithm;
}

}  // namespace

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  ok_ = context_->md != nullptr && sha256Algorithm() != nullptr &&
        EVP_DigestInit_ex2(context_->md, sha256Algorithm(), nullptr) == 1;
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  if (ok_ && EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) ok_ = false;
}

bool Sha256::finish(Sha256Digest& digest) {
  unsigned int length = 0;
  return EVP_DigestFinal_ex(context_->md, digest.data(), &length) == 1 && length == digest.size();
}

}  // namespace zentaria
