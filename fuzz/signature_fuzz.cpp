// Any bytes as a manifest's signature file. The reader is strict, so a file it accepts has one
// spelling: written out again from what was read, it must come back byte for byte, and its
// signed part must be the file's start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/manifest_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const auto read = zentaria::parseManifestSignature(file);
  if (!read) {
    if (read.error().message.empty()) std::abort();
    return 0;
  }
  if (!file.starts_with(read->signedPart)) std::abort();
  if (read->signatures.empty() || read->signatures.size() > zentaria::maxSignatureLines) std::abort();
  std::string again = zentaria::signedPartOf(read->sites, read->expires, read->length, read->sha256);
  if (again != read->signedPart || zentaria::utcTimeText(read->expires) != read->expiresText) std::abort();
  for (const zentaria::SignatureLine& line : read->signatures)
    again += zentaria::signatureLineOf(line.keyId, line.signature);
  if (again != file) std::abort();
  return 0;
}
