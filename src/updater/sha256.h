#pragma once

#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace zentaria {

// An incremental SHA-256 computation (OpenSSL's EVP, which uses the processor's SHA instructions
// where there are any). Used from one thread at a time.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False when the computation could not be set up or has failed; the digest is then empty.
  bool ok() const { return ok_; }

  void update(std::string_view bytes);

  // The digest of everything fed in, as 64 lower-case hex digits, or empty when !ok(). Ends the
  // computation.
  std::string hexDigest();

 private:
  evp_md_ctx_st* context_;
  bool ok_;
};

}  // namespace zentaria
