// Any body decodes to a manifest or fails with the manifest's error prefix; a decoded manifest
// survives being written back as JSON and decoded again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "updater/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto list = zentaria::decodeFileList(body);
  if (!list) {
    if (!list.error().message.starts_with("filelist JSON hatası: ")) std::abort();
    return 0;
  }
  nlohmann::json files = nlohmann::json::array();
  for (const auto& e : list->Files) {
    files.push_back({{"name", e.Name}, {"path", e.Path}, {"url", e.URL}, {"sha256", e.SHA256}});
  }
  const std::string again =
      nlohmann::json{{"files", files}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto decoded = zentaria::decodeFileList(again);
  if (!decoded || decoded->Files.size() != list->Files.size()) std::abort();
  // Invalid UTF-8 is replaced when written back, so only valid text must come back unchanged.
  const auto survives = [](const std::string& original, const std::string& decoded) {
    const nlohmann::json text(original);
    const bool valid = text.dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore) ==
                       text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return !valid || original == decoded;
  };
  for (std::size_t i = 0; i < decoded->Files.size(); ++i) {
    const auto& a = list->Files[i];
    const auto& b = decoded->Files[i];
    if (!survives(a.Name, b.Name) || !survives(a.Path, b.Path) || !survives(a.URL, b.URL) ||
        !survives(a.SHA256, b.SHA256)) {
      std::abort();
    }
  }
  return 0;
}
