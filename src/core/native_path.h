#pragma once

#include <filesystem>
#include <string_view>

namespace zentaria {

// The file-system path for `utf8`, a path as the launcher's files and manifests write it: UTF-8,
// relative paths against the working directory, and both '/' and '\' separating directories on
// every platform.
std::filesystem::path nativePath(std::string_view utf8);

}  // namespace zentaria
