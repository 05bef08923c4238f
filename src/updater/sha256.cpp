#include "updater/sha256.h"

#include <openssl/evp.h>

#include "net/openssl_init.h"

namespace zentaria {
namespace {

// Fetched once: with OpenSSL 3 a per-digest lookup costs more than hashing a small file.
const EVP_MD* sha256Algorithm() {
  static EVP_MD* const algorithm = (initialiseOpenSsl(), EVP_MD_fetch(nullptr, "SHA256", nullptr));
  return algorithm;
}

}  // namespace

Sha256::Sha256()
    : context_(EVP_MD_CTX_new()),
      ok_(context_ != nullptr && sha256Algorithm() != nullptr &&
          EVP_DigestInit_ex2(context_, sha256Algorithm(), nullptr) == 1) {}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::string_view bytes) {
  if (ok_ && EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1) ok_ = false;
}

std::string Sha256::hexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok_ || EVP_DigestFinal_ex(context_, digest, &length) != 1) {
    ok_ = false;
    return {};
  }
  ok_ = false;
  static constexpr char hex[] = "0123456789abcdef";
  std::string text(length * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    text[2 * i] = hex[digest[i] >> 4];
    text[2 * i + 1] = hex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace zentaria
