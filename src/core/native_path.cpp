#include "core/native_path.h"

namespace zentaria {
namespace {

std::string bytes(const std::u8string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

std::filesystem::path nativePath(std::string_view utf8) {
  std::u8string text(utf8.begin(), utf8.end());
  // Where '/' is the only separator, a '\' would otherwise be part of a file name.
  if constexpr (std::filesystem::path::preferred_separator == '/') {
    for (char8_t& c : text) {
      if (c == u8'\\') c = u8'/';
    }
  }
  return std::filesystem::path(text);
}

std::string utf8Path(const std::filesystem::path& path) { return bytes(path.u8string()); }

std::string genericUtf8Path(const std::filesystem::path& path) { return bytes(path.generic_u8string()); }

}  // namespace zentaria
