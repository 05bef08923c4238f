/*
 * Reads a file to its end in pieces of up to 32 KiB, appending each to one string, with no limit
 * on the size.
 */
#include "core/read_file.h"

#include <cerrno>
#include <filesystem>

#include "core/native_path.h"
#include "core/open_file.h"
#include "core/system_message.h"

namespace zentaria {

Result<std::string> readWholeFile(const std::string& path) {
  // A folder is worded as Linux words reading one, on every system.
  std::error_code ignored;
  // If the check itself fails it answers false, and the open below then reports the reason.
  if (std::filesystem::is_directory(nativePath(path), ignored))
    return fail("read " + path + ": " + systemMessage(EISDIR));
  auto file = OpenFile::openForReading(path);
  if (!file) return std::unexpected(file.error());

  std::string content;
  char buffer[32 * 1024];
  for (;;) {
    const auto n = file->read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return content;
    content.append(buffer, *n);
  }
}

}  // namespace zentaria
