#include "core/read_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/native_path.h"

namespace zentaria {
namespace {

std::string systemMessage(int error) { return std::generic_category().message(error); }

}  // namespace

Result<std::string> readWholeFile(const std::string& path) {
  const std::filesystem::path fsPath = nativePath(path);
  // Checked first, as systems differ: Linux opens a folder and fails to read it, Windows refuses
  // to open it ("Permission denied", which would mislead).
  std::error_code ignored;
  if (std::filesystem::is_directory(fsPath, ignored)) return fail("read " + path + ": " + systemMessage(EISDIR));
  errno = 0;
  std::ifstream in(fsPath, std::ios::binary);
  if (!in) return fail("open " + path + ": " + systemMessage(errno != 0 ? errno : ENOENT));

  std::string content;
  char buffer[32 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return fail("read " + path + ": " + systemMessage(errno != 0 ? errno : EIO));
  return content;
}

}  // namespace zentaria
