/*
 * Gives paths as UTF-8 text in plain strings.
 */
#include "core/native_path.h"

namespace zentaria {
namespace {

// u8string() returns char8_t text in C++20, which does not convert to std::string, so it is copied
// unit by unit.
std::string bytes(const std::u8string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

std::string utf8Path(const std::filesystem::path& path) { return bytes(path.u8string()); }

std::string genericUtf8Path(const std::filesystem::path& path) { return bytes(path.generic_u8string()); }

}  // namespace zentaria
