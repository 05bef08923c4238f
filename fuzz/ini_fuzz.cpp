// Any byte sequence as an INI file gives a document or a line-numbered error, and reading a value
// from a document fails only by the growth limit on references.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/ini.h"
#include "settings/int_literal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto document = zentaria::IniDocument::parse(bytes);
  if (!document) {
    if (!document.error().message.starts_with("line ")) std::abort();
    return 0;
  }
  constexpr std::string_view queries[][2] = {
      {"LOGIN_SERVER", "IP_0"},
      {"LOGIN_SERVER", "Port_0"},
      {"Server", "BaseURL"},
      {"DEFAULT", "a"},
      {"a", "a"},
      {"a", "b"},
  };
  for (const auto& [section, key] : queries) {
    const auto value = document->value(section, key);
    if (value) {
      (void)zentaria::parseIntLiteral(*value);
    } else if (value.error().message.find("grows beyond") == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
