/*
 * Checks that encoding and decoding are inverses and that the decoder reports failure for other
 * spellings.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentaria {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// RFC 4648's vectors both ways.
TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(toBase64(bytesOf(plain)), encoded) << plain;
    // A failed decode never equals a vector, so the first row also requires that empty text decode
    // successfully to no bytes.
    EXPECT_EQ(fromBase64(encoded), bytesOf(plain)) << encoded;
  }
  // Adds the byte values from 0x80 up, which the vectors above lack.
  const std::vector<std::uint8_t> all = [] {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(256);
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
  }();
  EXPECT_EQ(fromBase64(toBase64(all)), all);
}

// Only the one spelling of the bytes is read, so a signature has exactly one text.
TEST(Base64, RefusesAnythingButTheCanonicalSpelling) {
  // Zh== has the length and padding of Zg==, but h is 33 (100001) and a single byte uses just its
  // top two bits, so the low four must be zero; Zm9= likewise leaves a low bit set, and - and _
  // belong to the URL-safe alphabet.
  for (const char* text : {"Zg", "Zg=", "Zh==", "Zm9=", "Zm8", "Zm 9v", "Zm9v\n", "Zm9v====", "Z===", "=Zm9", "Zm=v",
                           "Zm9-", "Zm9_", "Zm9v Zm9v"}) {
    EXPECT_FALSE(fromBase64(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zentaria
