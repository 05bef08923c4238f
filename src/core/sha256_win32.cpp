#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "core/sha256.h"

namespace zentaria {
namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

// Opened once and kept for the life of the process, as opening a provider costs more than
// hashing a small file; null when the system has no SHA-256 provider.
BCRYPT_ALG_HANDLE sha256Algorithm() {
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    return succeeded(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? handle : nullptr;
  }();
  return algorithm;
}

}  // namespace

struct Sha256::Context {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Context() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

// The hash object's memory is the system's own (no buffer given), which Windows 7 and later allow.
Sha256::Sha256() : context_(std::make_unique<Context>()) {
  ok_ = sha256Algorithm() != nullptr &&
        succeeded(BCryptCreateHash(sha256Algorithm(), &context_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  while (ok_ && !bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max());
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));  // BCrypt only reads it
    if (!succeeded(BCryptHashData(context_->hash, data, static_cast<ULONG>(piece), 0))) ok_ = false;
    bytes.remove_prefix(piece);
  }
}

bool Sha256::finish(Sha256Digest& digest) {
  return succeeded(BCryptFinishHash(context_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
}

}  // namespace zentaria
