/*
 * Reads and writes whole files through OpenFile. Reading collects pieces up to a limit; writing
 * fills a temporary file beside the target and renames it over the target only once written and
 * closed, so a failed write leaves the old content in place.
 */
#include "core/whole_file.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/native_path.h"
#include "core/open_file.h"
#include "core/system_message.h"

namespace zentaria {

Result<std::string> readWholeFile(const std::string& path, std::size_t maxBytes) {
  // A folder is worded as Linux words reading one, on every system.
  std::error_code ignored;
  if (std::filesystem::is_directory(nativePath(path), ignored)) return systemFailure("read " + path, EISDIR);
  auto file = OpenFile::openForReading(path);
  if (!file) return std::unexpected(file.error());

  std::string content;
  char buffer[32 * 1024];
  for (;;) {
    const auto n = file->read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return content;
    // The content held never exceeds maxBytes, so the subtraction cannot wrap. With a limit of
    // 40,000 and 32,768 bytes held, 7,232 more are accepted and 7,233 fail.
    if (*n > maxBytes - content.size())
      return fail("read " + path + ": larger than " + std::to_string(maxBytes) + " bytes");
    content.append(buffer, *n);
  }
}

Status writeWholeFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".partial";
  Status written = [&]() -> Status {
    auto file = OpenFile::create(temporary);
    if (!file) return std::unexpected(file.error());
    if (Status status = file->write(bytes); !status) return status;
    // Closed explicitly, as the destructor would drop an error reported only at this point.
    return file->close();
  }();
  if (written) {
    std::error_code error;
    std::filesystem::rename(nativePath(temporary), nativePath(path), error);
    if (!error) return {};
    written = std::unexpected(fileError("rename", temporary, errorText(error), refusesAccess(error)));
  }
  std::error_code ignored;
  std::filesystem::remove(nativePath(temporary), ignored);
  return written;
}

}  // namespace zentaria
