/*
 * Takes away a file's write permission, adds the immutable flag where needed, then tests the
 * result by trying to open the file.
 */
#include "support/read_only.h"

#include <filesystem>
#include <fstream>

#include "support/platform.h"

namespace zentaria::test {

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, error);
  ok_ = !error;
  if (ok_) {
    const Immutable marked = makeImmutableIfNeeded(path_);
    immutable_ = marked == Immutable::Set;
    ok_ = marked != Immutable::Failed;
  }
  // Opening for both reading and writing neither creates nor truncates, so the contents survive if
  // it succeeds.
  if (ok_) ok_ = !std::fstream(fs::path(path_), std::ios::in | std::ios::out | std::ios::binary).is_open();
}

ReadOnlyFile::~ReadOnlyFile() {
  // The flag goes first, as an immutable file's permissions cannot be changed.
  if (immutable_) clearImmutable(path_);
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ignored);
}

}  // namespace zentaria::test
