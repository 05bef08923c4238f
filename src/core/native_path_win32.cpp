#include "core/native_path.h"

#include <windows.h>

namespace zentaria {
namespace {

// The longest folder path CreateDirectoryW takes in the ordinary form: MAX_PATH less room for a
// file name of 8.3 characters.
constexpr std::size_t longestOrdinaryPath = MAX_PATH - 12;

}  // namespace

// A path too long for the ordinary form reaches the system in the extended one ("\\?\C:\..."
// or "\\?\UNC\server\..."), which the file calls take up to 32,767 characters long. That form is
// taken literally, so it is made from the absolute path with its separators and ".." resolved.
std::filesystem::path nativePath(std::string_view utf8) {
  std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
  if (path.native().starts_with(L"\\\\?\\")) return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (error || absolute.native().size() < longestOrdinaryPath) return path;
  absolute.make_preferred();
  const std::wstring& text = absolute.native();
  if (text.starts_with(L"\\\\")) return std::filesystem::path(L"\\\\?\\UNC\\" + text.substr(2));
  return std::filesystem::path(L"\\\\?\\" + text);
}

}  // namespace zentaria
