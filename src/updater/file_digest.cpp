#include "updater/file_digest.h"

#include "core/sha256.h"

namespace zentaria {

namespace {

// The digest of `file`, open for reading and not read yet.
Result<std::string> digestOf(OpenFile& file) {
  Sha256 digest;
  const std::optional<std::uint64_t> size = file.sizeWhenOpened();
  std::uint64_t read = 0;
  char buffer[32 * 1024];
  for (;;) {
    const auto n = file.read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return digest.hexDigest();
    digest.update(std::string_view(buffer, *n));
    read += *n;
    // A small file is read with one call, not two.
    if (size && read >= *size && *n < sizeof buffer) return digest.hexDigest();
  }
}

}  // namespace

Result<std::string> computeFileHash(const std::string& path) {
  auto file = OpenFile::openForReading(path);
  if (!file) return std::unexpected(file.error());
  return digestOf(*file);
}

FileDigest digestFile(const std::string& path) {
  auto file = OpenFile::openForReading(path);
  if (!file) return {};
  const std::optional<FileStatus> status = file->statusWhenOpened();
  if (!status) return {};
  return digestOpenFile(*file, *status);
}

FileDigest digestOpenFile(OpenFile& file, const FileStatus& status) {
  auto digest = digestOf(file);
  if (!digest) return {};
  return {std::move(*digest), status.identity, status.version};
}

}  // namespace zentaria
