#include "updater/file_digest.h"

#include "updater/sha256.h"

namespace zentaria {

std::string computeFileHash(const std::string& path) { return digestFile(path).digest; }

FileDigest digestFile(const std::string& path) {
  auto file = OpenFile::openForReading(path);
  if (!file) return {};
  auto identity = file->identity();
  if (!identity) return {};
  return digestOpenFile(*file, *identity);
}

FileDigest digestOpenFile(OpenFile& file, const FileIdentity& identity) {
  Sha256 digest;
  const std::optional<std::uint64_t> size = file.sizeWhenOpened();
  std::uint64_t read = 0;
  char buffer[32 * 1024];
  for (;;) {
    const auto n = file.read(buffer);
    if (!n) return {};
    if (*n == 0) return {digest.hexDigest(), identity};
    digest.update(std::string_view(buffer, *n));
    read += *n;
    // A small file is read with one call, not two.
    if (size && read >= *size && *n < sizeof buffer) return {digest.hexDigest(), identity};
  }
}

}  // namespace zentaria
