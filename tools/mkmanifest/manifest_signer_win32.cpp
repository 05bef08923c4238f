#include "manifest_signer.h"

namespace zentaria {

// Publishers sign where their tools run on Linux; this build reads no private key.
struct SigningKey::Key {};

SigningKey::SigningKey(std::unique_ptr<Key> key, const P256PublicKey& publicKey)
    : key_(std::move(key)), publicKey_(publicKey) {}
SigningKey::SigningKey(SigningKey&& other) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&& other) noexcept = default;
SigningKey::~SigningKey() = default;

Result<SigningKey> SigningKey::fromPemFile(const std::string& path) {
  return fail(path + ": this build of the tool cannot sign; sign with its Linux build");
}

Result<P256Signature> SigningKey::sign(const Sha256Digest&) const { return fail("this build of the tool cannot sign"); }

}  // namespace zentaria
