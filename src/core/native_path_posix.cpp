#include "core/native_path.h"

namespace zentaria {

// '/' is the only separator here: a '\' would otherwise be part of a file name.
std::filesystem::path nativePath(std::string_view utf8) {
  std::u8string text(utf8.begin(), utf8.end());
  for (char8_t& c : text) {
    if (c == u8'\\') c = u8'/';
  }
  return std::filesystem::path(text);
}

}  // namespace zentaria
