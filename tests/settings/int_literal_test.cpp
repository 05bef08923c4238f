/*
 * Feeds tables of text to parseIntLiteral and pins its three outcomes: a value, the message for
 * malformed text, and the message for a well-formed number that does not fit 64 signed bits. Both
 * messages quote the input unchanged, so the tests build the expected error from the case's own
 * text.
 */
#include "settings/int_literal.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zentaria {
namespace {

// A bare leading zero means octal, so "010" is 8, and one underscore may follow a prefix or stand
// between digits: "0x_1F" is 31.
TEST(IntLiteral, AcceptsLiterals) {
  const struct {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"0", 0},
      {"7000", 7000},
      {"+7000", 7000},
      {"-7000", -7000},
      {"-0", 0},
      {"7_000", 7000},
      {"1_2_3", 123},
      {"0x50", 80},
      {"0X50", 80},
      {"0xfF", 255},
      {"0x_1F", 31},
      {"-0x10", -16},
      {"0b101", 5},
      {"0B1_0", 2},
      {"0o17", 15},
      {"0O17", 15},
      {"010", 8},
      {"00", 0},
      {"0_7", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"0x7fffffffffffffff", std::numeric_limits<std::int64_t>::max()},
      {"-0x8000000000000000", std::numeric_limits<std::int64_t>::min()},
      {"0777777777777777777777", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    const auto value = parseIntLiteral(c.text);
    // Stops the test before the dereference below, since a refused literal has no value to read.
    ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().message;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

TEST(IntLiteral, RefusesMalformedText) {
  // "080" is refused as octal with a digit 8, not read as decimal 80.
  for (const char* text :
       {"",    "+",   "-",   "080", "09",  "7__000", "_7000", "7000_", "0x", "0x_", "0b",   "0b2", "0o8", "0x1g",
        "1e3", "12a", " 80", "80 ", "+-1", "--1",    "0__7",  "0x__1", "_",  "0_",  "８０", "1.0", "0X",  "0xx1"}) {
    const auto value = parseIntLiteral(text);
    ASSERT_FALSE(value.has_value()) << text << " gave " << *value;
    EXPECT_EQ(value.error().message, "invalid integer literal \"" + std::string(text) + "\"");
  }
}

TEST(IntLiteral, RefusesValuesOutsideSigned64Bits) {
  // The sign counts towards the range: 9223372036854775808 is refused, yet the same digits after a
  // minus are the accepted minimum.
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "0x8000000000000000",
                           "99999999999999999999999", "-0x80000000000000001", "01000000000000000000000"}) {
    const auto value = parseIntLiteral(text);
    ASSERT_FALSE(value.has_value()) << text << " gave " << *value;
    EXPECT_EQ(value.error().message, "integer literal \"" + std::string(text) + "\" is out of the signed 64-bit range");
  }
}

}  // namespace
}  // namespace zentaria
