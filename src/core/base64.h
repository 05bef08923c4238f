#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentaria {

// `bytes` in base64 (RFC 4648's alphabet, "=" padding, no line breaks).
std::string toBase64(std::span<const std::uint8_t> bytes);

// The bytes `text` encodes in base64, read strictly: RFC 4648's alphabet, padded to a multiple of
// four characters, no blank or line break, and the one spelling toBase64 gives (the bits a last
// group leaves unused are zero), so that no two texts stand for the same bytes. None otherwise.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text);

}  // namespace zentaria
