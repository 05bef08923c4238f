#include "manifest_signer.h"

namespace zentaria {

// Publishers sign where their tools run on Linux; this build reads no private key.
struct SigningKey::Key {};

void SigningKey::FreeKey::operator()(Key* key) const { delete key; }

Result<SigningKey> SigningKey::fromPemFile(const std::string& path) {
  return fail(path + ": this build of the tool cannot sign; sign with its Linux build");
}

Result<P256PublicKey> publicKeyFromPemFile(const std::string& path) {
  return fail(path + ": this build of the tool reads no PEM file; give the key as its base64 point");
}

Result<P256Signature> SigningKey::sign(const Sha256Digest&) const { return fail("this build of the tool cannot sign"); }

}  // namespace zentaria
