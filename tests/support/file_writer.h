#pragma once

#include <memory>
#include <string>

#include "core/error.h"
#include "core/open_file.h"
#include "updater/hashing_file_writer.h"

namespace zentaria::test {

// A writer of the file at `path`, created or truncated (see OpenFile::create), for the writer's
// own tests; the launcher gives its writers a download's staged file.
inline Result<std::unique_ptr<HashingFileWriter>> writerAt(const std::string& path, ThreadStarter starter = {}) {
  auto file = OpenFile::create(path);
  if (!file) return std::unexpected(file.error());
  return HashingFileWriter::create(std::move(*file), std::move(starter));
}

}  // namespace zentaria::test
