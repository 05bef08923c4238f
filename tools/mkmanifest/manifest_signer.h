#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "updater/ecdsa_p256.h"

namespace zentaria {

// A publisher's signing key: an ECDSA P-256 private key, read from a PEM file such as
// `openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256` writes. Signing runs where the
// tools are built for Linux (on OpenSSL); the Windows build says it cannot sign. Move-only; one
// thread at a time.
class SigningKey {
 public:
  // Fails with "KEY: reason": unreadable, not PEM, not a P-256 private key.
  [[nodiscard]] static Result<SigningKey> fromPemFile(const std::string& path);

  SigningKey(SigningKey&& other) noexcept;
  SigningKey& operator=(SigningKey&& other) noexcept;
  ~SigningKey();

  // The public key, as the launcher's build setting takes it (see publicKeyFromBase64).
  const P256PublicKey& publicKey() const { return publicKey_; }

  // An ECDSA signature of a message whose SHA-256 is `digest`.
  [[nodiscard]] Result<P256Signature> sign(const Sha256Digest& digest) const;

  struct Key;  // the platform's key

 private:
  struct FreeKey {
    void operator()(Key* key) const;
  };
  using KeyPtr = std::unique_ptr<Key, FreeKey>;
  SigningKey(KeyPtr key, const P256PublicKey& publicKey);
  KeyPtr key_;
  P256PublicKey publicKey_{};
};

// The public key in the PEM file at `path`: a public key (as `openssl pkey -pubout` writes it) or
// a private key, whose public part is taken. Fails with "KEY: reason", as fromPemFile does.
[[nodiscard]] Result<P256PublicKey> publicKeyFromPemFile(const std::string& path);

// The signature file for `manifest` (its bytes as served, before any gzip) on the sites whose
// base addresses are `sites` (one to maxSignatureSites, each an http or https address), valid
// until `expires`, with a "sig" line by each of `keys` (one to three). Each signature is checked
// with the launcher's own verification, on each site, before the text is returned, so a tool that
// signs wrongly never publishes it.
[[nodiscard]] Result<std::string> signatureFileFor(std::string_view manifest, const std::vector<std::string>& sites,
                                                   const std::vector<SigningKey>& keys,
                                                   std::chrono::sys_seconds expires);

}  // namespace zentaria
