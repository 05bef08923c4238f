#include "core/native_path.h"

#include <string>

namespace zentaria {

std::filesystem::path nativePath(std::string_view utf8) {
  std::u8string text(utf8.begin(), utf8.end());
#ifndef _WIN32
  for (char8_t& c : text) {
    if (c == u8'\\') c = u8'/';
  }
#endif
  return std::filesystem::path(std::move(text));
}

}  // namespace zentaria
