#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zentaria {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental SHA-256 computation by the system's own cryptography: OpenSSL's libcrypto on
// POSIX systems (which uses the processor's SHA instructions where there are any), BCrypt on
// Windows. Used from one thread at a time.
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

  // The same digest as its 32 bytes, or none when !ok(). Ends the computation.
  std::optional<Sha256Digest> digest();

 private:
  struct Context;  // the platform's computation

  // Writes the digest's 32 bytes; false when the system fails. Called once, when ok().
  bool finish(Sha256Digest& digest);

  std::unique_ptr<Context> context_;
  bool ok_ = false;
};

// The digest of `bytes`; all zeros in the unlikely case that the system's cryptography fails,
// which matches nothing a caller compares it with.
Sha256Digest sha256Of(std::string_view bytes);

}  // namespace zentaria
