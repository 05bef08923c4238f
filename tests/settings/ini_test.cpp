/*
 * Pins down the INI dialect that IniDocument reads, mostly as two tables of short texts. Each
 * ValueCase is parsed and one key is looked up; each ErrorCase must already fail in parse, with an
 * exact message. The tests after the tables cover what does not fit them: a value whose references
 * grow without end, which fails only when it is read, and reading a document from disk.
 */
#include "settings/ini.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace zentaria {
namespace {

struct ValueCase {
  // Becomes part of the gtest name through the lambda at the end of the table, so it must be
  // unique within the table and made of letters and digits only.
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  // What value() returns after comments, quotes and references are dealt with. A missing key or
  // section is expected as "" as well, because value() reports neither as an error.
  std::string expected;
};

// gtest prints a parameter with this operator; without it, a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.name; }

class IniValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(IniValueTest, ReadsValue) {
  const ValueCase& c = GetParam();
  const auto document = IniDocument::parse(c.text);
  // Must be fatal, since the next step uses the document.
  ASSERT_TRUE(document.has_value()) << document.error().message;
  const auto value = document->value(c.section, c.key);
  ASSERT_TRUE(value.has_value()) << value.error().message;
  EXPECT_EQ(*value, c.expected);
}

// Comments are cut before quotes are looked at: "a#b" in quotes is cut to "a, whose lone quote
// then stays. References are replaced in rounds. In NinetyNineRounds each round turns %(a)s into
// x%(a)s; the text starts with one x, so 99 rounds leave 100 of them and the reference itself. In
// CycleEndsAfterRounds the value switches between %(b)s at the start and %(a)s after every odd
// round, so round 99 leaves %(a)s. Running out of rounds is no error: the value is returned as it
// then stands.
INSTANTIATE_TEST_SUITE_P(
    Dialect, IniValueTest,
    testing::Values(
        // Byte-order marks are skipped only at the very start; the rest is not converted.
        ValueCase{"Utf8Bom", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        ValueCase{"BigEndianBom", "\xFE\xFF[S]\nk=v", "S", "k", "v"},
        ValueCase{"LittleEndianBom", "\xFF\xFE[S]\nk=v", "S", "k", "v"},
        ValueCase{"BomInsideIsPartOfKey", "[S]\n\xEF\xBB\xBFk=v", "S", "k", ""},
        // Line ends, blanks, blank lines and comment lines.
        ValueCase{"CrLf", "[S]\r\nk = v\r\nj = w\r\n", "S", "j", "w"},
        ValueCase{"BlanksAndComments", "  [S]\n\n \t# k = no\n ; k = no\n\t k = v\n", "S", "k", "v"},
        ValueCase{"ValueBlanksTrimmedInnerKept", "[S]\n  k   =   v  w  \n", "S", "k", "v  w"},
        ValueCase{"EmptyValue", "[S]\nk =\n", "S", "k", ""},
        // Section headers: literal up to the last ']', repeated sections merge, case matters.
        ValueCase{"HeaderTakenLiterally", "[ S ]\nk=v", " S ", "k", "v"},
        ValueCase{"HeaderBlanksDoNotMatchTrimmed", "[ S ]\nk=v", "S", "k", ""},
        ValueCase{"HeaderUpToLastBracket", "[a]b] tail\nk=v", "a]b", "k", "v"},
        ValueCase{"HeaderCaseMatters", "[s]\nk=v", "S", "k", ""},
        ValueCase{"RepeatedSectionsMerge", "[S]\na=1\n[T]\na=2\n[S]\nb=3\n", "S", "a", "1"},
        ValueCase{"LaterDuplicateWins", "[S]\na=1\n[T]\n[S]\na=4\n", "S", "a", "4"},
        ValueCase{"KeyCaseMatters", "[S]\nK=v", "S", "k", ""}, ValueCase{"MissingSection", "[S]\nk=v", "T", "k", ""},
        // Keys above the first header belong to DEFAULT, which other sections do not inherit.
        ValueCase{"KeysAboveHeaderInDefault", "k=v\n[S]\n", "DEFAULT", "k", "v"},
        ValueCase{"DefaultNotInheritedDirectly", "k=v\n[S]\n", "S", "k", ""},
        // The first '=' or ':' splits.
        ValueCase{"ColonSeparator", "[S]\nk: a=b", "S", "k", "a=b"},
        ValueCase{"EqualsBeforeColon", "[S]\nk = http://h:80/x", "S", "k", "http://h:80/x"},
        ValueCase{"ColonBeforeEquals", "[S]\nk:a = b", "S", "k", "a = b"},
        // Inline comments and quotes.
        ValueCase{"HashComment", "[S]\nk = v # c", "S", "k", "v"},
        ValueCase{"SemicolonComment", "[S]\nk = v;c", "S", "k", "v"},
        ValueCase{"OnlyComment", "[S]\nk = #c", "S", "k", ""},
        ValueCase{"DoubleQuotesRemoved", "[S]\nk = \" v \"", "S", "k", " v "},
        ValueCase{"SingleQuotesRemoved", "[S]\nk = 'v'", "S", "k", "v"},
        ValueCase{"QuotesAfterComment", "[S]\nk = \"v\" # c", "S", "k", "v"},
        ValueCase{"QuoteOccursInside", "[S]\nk = \"a\"b\"", "S", "k", "\"a\"b\""},
        ValueCase{"MismatchedQuotes", "[S]\nk = \"v'", "S", "k", "\"v'"},
        ValueCase{"OtherQuoteInsideKept", "[S]\nk = \"'v'\"", "S", "k", "'v'"},
        ValueCase{"QuotedCommentStillCuts", "[S]\nk = \"a#b\"", "S", "k", "\"a"},
        // Backslash continuation: joined as is, exempt from comments and quotes, never a key line.
        ValueCase{"Continuation", "[S]\nk = a\\\n   b   \n", "S", "k", "ab"},
        ValueCase{"ContinuationKeepsComments", "[S]\nk = a # x\\\nb ; y\n", "S", "k", "a # xb ; y"},
        ValueCase{"ContinuationSwallowsKeyLine", "[S]\nk = a\\\nPort_0 = 80\n", "S", "k", "aPort_0 = 80"},
        ValueCase{"ContinuationLineIsNotAKey", "[S]\nk = a\\\nPort_0 = 80\n", "S", "Port_0", ""},
        ValueCase{"ContinuationSwallowsHeaderAndComment", "[S]\nk = a\\\n[T]\\\n# c\n", "S", "k", "a[T]# c"},
        ValueCase{"ContinuationRepeats", "[S]\nk = a\\\nb\\\nc\nz = 1\n", "S", "k", "abc"},
        ValueCase{"ContinuationEndsAtBlankLine", "[S]\nk = a\\\n  \nb = 2\n", "S", "b", "2"},
        ValueCase{"ContinuationEndsAtEndOfFile", "[S]\nk = a\\", "S", "k", "a"},
        ValueCase{"ContinuationKeepsQuotes", "[S]\nk = \"a\\\nb\"\n", "S", "k", "\"ab\""},
        // Backticks and triple quotes: as written up to the last closing quote, over lines.
        ValueCase{"BacktickKeepsCommentCharacters", "[S]\nk = `http://h/a#b;c`", "S", "k", "http://h/a#b;c"},
        ValueCase{"BacktickRunsToLastOne", "[S]\nk = `a`b` tail", "S", "k", "a`b"},
        ValueCase{"TripleQuotes", "[S]\nk = \"\"\"x # \"y\" \"\"\"", "S", "k", "x # \"y\" "},
        ValueCase{"BacktickOverLines", "[S]\nk = `one\n  two # x\r\nthree` rest\nz = 1\n", "S", "k",
                  "one\n  two # x\nthree"},
        ValueCase{"AfterMultiLineValue", "[S]\nk = `one\n  z = 2\nthree`\nz = 1\n", "S", "z", "1"},
        // References: same section, then DEFAULT; unknown names stop resolution; 99 rounds.
        ValueCase{"Reference", "[S]\nh = host\nu = http://%(h)s/%(h)s", "S", "u", "http://host/host"},
        ValueCase{"ReferenceToDefault", "h = dflt\n[S]\nu = %(h)s", "S", "u", "dflt"},
        ValueCase{"SectionBeforeDefault", "h = dflt\n[S]\nh = own\nu = %(h)s", "S", "u", "own"},
        ValueCase{"NestedReferences", "[S]\na = <%(b)s>\nb = %(c)s%(c)s\nc = z", "S", "a", "<zz>"},
        ValueCase{"UnknownNameStops", "[S]\nh = x\nu = %(nope)s-%(h)s", "S", "u", "%(nope)s-%(h)s"},
        ValueCase{"NotAReference", "[S]\nh = x\nu = %(h)d %()s %(h", "S", "u", "%(h)d %()s %(h"},
        ValueCase{"NinetyNineRounds", "[S]\na = x%(a)s", "S", "a", std::string(100, 'x') + "%(a)s"},
        ValueCase{"CycleEndsAfterRounds", "[S]\na = %(b)s\nb = %(a)s", "S", "a", "%(a)s"}),
    [](const testing::TestParamInfo<ValueCase>& test) { return std::string(test.param.name); });

struct ErrorCase {
  const char* name;
  std::string text;
  std::string expected;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

class IniErrorTest : public testing::TestWithParam<ErrorCase> {};

// One bad line refuses the whole text: good keys above it, as in HeaderWithoutBracket and
// StrayLine, do not save the document.
TEST_P(IniErrorTest, RefusesFile) {
  const ErrorCase& c = GetParam();
  const auto document = IniDocument::parse(c.text);
  ASSERT_FALSE(document.has_value());
  EXPECT_EQ(document.error().message, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dialect, IniErrorTest,
    testing::Values(
        ErrorCase{"HeaderWithoutBracket", "[S]\nk=v\n[T\n", "line 3: section header without ']'"},
        ErrorCase{"EmptyHeader", "\n[]\n", "line 2: section header with an empty name"},
        ErrorCase{"StrayLine", "[S]\nk=v\nstray words\n",
                  "line 3: neither '=' nor ':' in a line that is not a section header or a comment"},
        ErrorCase{"NoKeyBeforeEquals", "[S]\n  = v", "line 2: no key before '='"},
        ErrorCase{"NoKeyBeforeColon", ": v", "line 1: no key before ':'"},
        ErrorCase{"UnclosedBacktick", "[S]\nk = `open\nmore\n", "line 2: value opened with ` is never closed"},
        ErrorCase{"UnclosedTripleQuote", "[S]\nk = \"\"\"open", "line 2: value opened with \"\"\" is never closed"},
        ErrorCase{"CrLfLineNumbers", "[S]\r\n\r\nk=v\r\nbad\r\n",
                  "line 4: neither '=' nor ':' in a line that is not a section header or a comment"}),
    [](const testing::TestParamInfo<ErrorCase>& test) { return std::string(test.param.name); });

// Each round replaces both references by two more, so the text doubles: 16 bytes, then 32, then
// 64. After 16 rounds it is at 1048576 bytes and the next round would pass that limit, long before
// the 99 rounds are used up. The limit on rounds alone would therefore not keep the value small.
TEST(IniReferences, ExponentialGrowthIsRefusedNotExpanded) {
  const auto document = IniDocument::parse("[S]\nok = fine\n\nbomb = %(bomb)s%(bomb)s\n");
  ASSERT_TRUE(document.has_value());
  // The bomb is an error of its own value only: parse accepts the text, and another key of the
  // same section can still be read.
  EXPECT_EQ(document->value("S", "ok").value(), "fine");
  const auto value = document->value("S", "bomb");
  ASSERT_FALSE(value.has_value());
  // The line named is the one that sets the key, with the blank line above it counted.
  EXPECT_EQ(value.error().message, "line 4: the value of bomb grows beyond 1048576 bytes through its references");
}

// The message starts with the step that failed, "open" or "read", followed by the path and the
// system's reason.
TEST(IniFile, ReportsWhyFileCannotBeRead) {
  const test::TempDir dir;
  const auto missing = readIniFile(dir.file("launcher.ini"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "open " + dir.file("launcher.ini") + ": No such file or directory");

  // A directory is expected to get past the open and fail at the read, so this covers the second
  // of the two messages.
  const auto directory = readIniFile(dir.path().string());
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().message, "read " + dir.path().string() + ": Is a directory");

  const auto file = readIniFile(dir.write("ok.ini", "[S]\nk = v\n"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->value("S", "k").value(), "v");
}

}  // namespace
}  // namespace zentaria
