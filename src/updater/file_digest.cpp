#include "updater/file_digest.h"

#include "core/open_file.h"
#include "updater/sha256.h"

namespace zentaria {

std::string computeFileHash(const std::string& path) {
  auto file = OpenFile::openForReading(path);
  if (!file) return {};
  Sha256 digest;
  char buffer[32 * 1024];
  for (;;) {
    const auto n = file->read(buffer);
    if (!n) return {};
    if (*n == 0) return digest.hexDigest();
    digest.update(std::string_view(buffer, *n));
  }
}

}  // namespace zentaria
