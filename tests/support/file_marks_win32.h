#pragma once

#include <windows.h>

#include <string>

#include "core/native_path.h"

namespace zentaria::test {

// A file's attributes (hidden, system, read-only, ...), as Windows keeps them; for the tests of
// the file layer on Windows.
inline DWORD attributesOf(const std::string& path) { return GetFileAttributesW(nativePath(path).c_str()); }

inline bool setAttributes(const std::string& path, DWORD attributes) {
  return SetFileAttributesW(nativePath(path).c_str(), attributes) != 0;
}

}  // namespace zentaria::test
