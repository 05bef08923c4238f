#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zentaria {

// The file-system path for `utf8`, a path as the launcher's files and manifests write it: UTF-8,
// relative paths against the working directory, and both '/' and '\' separating directories on
// every platform. On Windows a path too long for the system's ordinary form (248 characters or
// more, made absolute) is given in its extended form, "\\?\C:\...", which the file calls take.
std::filesystem::path nativePath(std::string_view utf8);

// `path` in UTF-8, with the system's own separators (the inverse of nativePath), for messages and
// for handing on to the launcher's calls.
std::string utf8Path(const std::filesystem::path& path);

// `path` in UTF-8 with '/' separating directories on every platform, as manifests write paths.
std::string genericUtf8Path(const std::filesystem::path& path);

}  // namespace zentaria
