/*
 * Checks conversion between bytes and hex text, and the test for a digest's lower-case form.
 */
#include "core/hex.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentaria {
namespace {

TEST(Hex, ConvertsBothWays) {
  const std::vector<std::uint8_t> bytes{0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
  EXPECT_EQ(toHex(bytes), "00017f80abff");
  EXPECT_EQ(fromHex("00017f80abff"), bytes);
  EXPECT_EQ(fromHex("00017F80ABFF"), bytes);  // either case in
  EXPECT_EQ(fromHex(""), std::vector<std::uint8_t>{});
  // Odd lengths fail, and so does 0x00: its length is even but x is no digit.
  for (const char* bad : {"0", "abc", "0g", "zz", " 0", "0x00"}) EXPECT_FALSE(fromHex(bad).has_value()) << bad;
}

TEST(Hex, TellsLowerCaseDigestTexts) {
  // The second argument counts bytes, so 32 asks for 64 digits.
  EXPECT_TRUE(isLowerHex(std::string(64, 'a'), 32));
  EXPECT_TRUE(isLowerHex("0123456789abcdef", 8));
  EXPECT_FALSE(isLowerHex(std::string(64, 'A'), 32));
  EXPECT_FALSE(isLowerHex(std::string(63, 'a'), 32));
  EXPECT_FALSE(isLowerHex(std::string(63, 'a') + "g", 32));
}

}  // namespace
}  // namespace zentaria
