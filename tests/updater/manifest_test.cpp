#include "updater/manifest.h"

#include <gtest/gtest.h>

#include "support/results.h"

#include <optional>
#include <string>
#include <vector>

namespace zentaria {
namespace {

// Entries written as "name|path|url|sha256", one string each, for compact expectations.
std::vector<std::string> flatten(const FileList& list) {
  std::vector<std::string> rows;
  rows.reserve(list.Files.size());
  for (const FileEntry& e : list.Files) rows.push_back(e.Name + "|" + e.Path + "|" + e.URL + "|" + e.SHA256);
  return rows;
}

TEST(DecodeFileList, DecodesManifests) {
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> entries;
  } cases[] = {
      {"Full",
       R"({"files":[{"name":"a","path":"data/a","url":"http://u/a","sha256":"ab"},{"name":"b","path":"b","url":"u","sha256":""}]})",
       {"a|data/a|http://u/a|ab", "b|b|u|"}},
      {"KeysIgnoreCase", R"({"FILES":[{"Name":"a","PATH":"p","Url":"u","SHA256":"s"}]})", {"a|p|u|s"}},
      {"LongSFoldsToS", "{\"file\xC5\xBF\":[{\"\xC5\xBFha256\":\"s\"}]}", {"|||s"}},
      {"LaterKeyWins", R"({"files":[{"name":"a","NAME":"b","name":"c"}]})", {"c|||"}},
      {"LaterFilesWins", R"({"files":[{"name":"a"}],"Files":[{"name":"b"},{"name":"c"}]})", {"b|||", "c|||"}},
      {"LaterNullFilesEmpties", R"({"files":[{"name":"a"}],"files":null})", {}},
      {"NullFieldEmpties", R"({"files":[{"name":"a","name":null,"path":null}]})", {"|||"}},
      {"MissingFieldsEmpty", R"({"files":[{}]})", {"|||"}},
      {"NullEntryIsEmptyEntry", R"({"files":[null,{"name":"b"}]})", {"|||", "b|||"}},
      {"UnknownKeysIgnored",
       R"({"version":3,"meta":{"files":[1,2],"x":[{}]},"files":[{"size":10,"extra":{"name":"no"},"name":"a","tags":["x",{"y":null}]}],"z":true})",
       {"a|||"}},
      // Numbers no double holds are numbers like any other: ignored where nothing is read.
      {"HugeNumbersUnderUnknownKeys",
       R"({"build":1e999999,"size":-1)" + std::string(400, '0') +
           R"(,"x":[0.5E+400,1e-999999],"files":[{"name":"a","n":9e9999}]})",
       {"a|||"}},
      {"NumbersInStringsUntouched",
       R"({"files":[{"name":"1e999999","path":"\"-1e400\\"}]})",
       {"1e999999|\"-1e400\\||"}},
      {"NoFilesKey", R"({})", {}},
      {"EmptyArray", R"({"files":[]})", {}},
      {"FilesNull", R"({"files":null})", {}},
      {"TopLevelNull", "null", {}},
      {"OnlyFirstValueRead", R"({"files":[{"name":"a"}]} {"files": "garbage"} <html>)", {"a|||"}},
      {"WhitespaceAround", " \n\t{\"files\":[{\"name\":\"a\"}]}\r\n", {"a|||"}},
      {"Unicode",
       R"({"files":[{"name":"\u00e7\u011f\u0131\u0130\u00f6\u015f\u00fc","path":"d/çğ"}]})",
       {"çğıİöşü|d/çğ||"}},
      // Fields that share their text, and a later value for one of them.
      {"EqualFieldsThenOneChanged", R"({"files":[{"name":"a","path":"a","url":"a","path":"b"}]})", {"a|b|a|"}},
      // Values longer than the blocks small ones share, between small ones.
      {"LongValues",
       R"({"files":[{"name":"a","url":")" + std::string(70'000, 'u') + R"("},{"name":"b","path":")" +
           std::string(20'000, 'p') + R"(","sha256":"s"}]})",
       {"a||" + std::string(70'000, 'u') + "|", "b|" + std::string(20'000, 'p') + "||s"}},
  };
  for (const auto& c : cases) {
    const auto list = decodeFileList(c.body);
    ASSERT_TRUE(list.has_value()) << c.name << ": " << list.error().message;
    EXPECT_EQ(flatten(*list), c.entries) << c.name;
  }
}

TEST(DecodeFileList, RefusesWhatIsNotAManifest) {
  const struct {
    const char* name;
    std::string body;
    std::string error;  // the message after "filelist JSON hatası: ", or its start for parse errors
  } cases[] = {
      {"TopLevelArray", "[]", "cannot use array as the manifest, which must be an object"},
      {"TopLevelString", R"("files")", "cannot use string as the manifest, which must be an object"},
      {"TopLevelNumber", "42", "cannot use number as the manifest, which must be an object"},
      {"TopLevelBoolean", "true", "cannot use boolean as the manifest, which must be an object"},
      {"FilesObject", R"({"files":{}})", "cannot use object as \"files\", which must be an array"},
      {"FilesString", R"({"files":"a"})", "cannot use string as \"files\", which must be an array"},
      {"EntryNumber", R"({"files":[{},3]})", "cannot use number as files[1], which must be an object"},
      {"EntryArray", R"({"files":[[]]})", "cannot use array as files[0], which must be an object"},
      {"NameNumber", R"({"files":[{"name":1}]})", "cannot use number as files[0].name, which must be a string"},
      {"ShaObject", R"({"files":[{"Sha256":{}}]})", "cannot use object as files[0].sha256, which must be a string"},
      {"UrlBoolean", R"({"files":[{"url":false}]})", "cannot use boolean as files[0].url, which must be a string"},
      {"WrongTypeAfterGoodEntries", R"({"files":[{"name":"a"},{"path":[]}]})",
       "cannot use array as files[1].path, which must be a string"},
      {"Html", "<html><body>404 Not Found</body></html>", "[json.exception.parse_error.101] parse error at line 1"},
      {"Empty", "", "[json.exception.parse_error.101] parse error at line 1, column 1"},
      {"Truncated", R"({"files":[{"name":"a")", "[json.exception.parse_error.101] parse error at line 1"},
      // A number no double holds is still the wrong type where a field is read.
      {"HugeName", R"({"files":[{"name":1e999999}]})", "cannot use number as files[0].name, which must be a string"},
      {"HugeFiles", R"({"files":-1e400})", "cannot use number as \"files\", which must be an array"},
      {"HugeManifest", "1" + std::string(400, '0'), "cannot use number as the manifest, which must be an object"},
      // A run of number characters that is no number is left as it is, for the parser to refuse.
      {"NoNumber", R"({"x":1e999e1})", "[json.exception.out_of_range.406] number overflow parsing '1e999'"},
  };
  for (const auto& c : cases) {
    const auto list = decodeFileList(c.body);
    ASSERT_FALSE(list.has_value()) << c.name;
    EXPECT_TRUE(list.error().message.starts_with("filelist JSON hatası: " + c.error))
        << c.name << ": " << list.error().message;
  }
}

// The outcome of a decoding, for comparing two of them: the entries or the message.
std::vector<std::string> outcome(const Result<FileList>& list) {
  return list ? flatten(*list) : std::vector<std::string>{"error: " + list.error().message};
}

// `body` handed to a FileListDecoder in the pieces `cuts` make of it, stopping once it is done.
[[nodiscard]] Result<FileList> decodeInPieces(std::string_view body, const std::vector<std::size_t>& cuts) {
  FileListDecoder decoder;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size() && !decoder.done(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : body.size();
    if (Status written = decoder.write(body.substr(from, to - from)); !written) return std::unexpected(written.error());
    from = to;
  }
  auto packed = decoder.finish();
  if (!packed) return std::unexpected(packed.error());
  return packed->unpacked();
}

TEST(FileListDecoder, DecodesPiecesAsTheWholeBody) {
  const std::string bodies[] = {
      R"({"files":[{"name":"a","path":"data/a","url":"http://u/a","sha256":"ab"},{"name":"b","path":"b"}]})",
      R"({"files":[{"name":"\u00e7\u011f","NAME":"x\"y"}],"meta":{"files":[1,{"a":[null]}]}})",
      R"({"files":[{"name":"a"}]} {"files": "garbage"} <html>)",
      " \n\tnull ",
      R"({"files":[{"name":"a"},{"path":[]}]})",
      "<html>404</html>",
      "",
      R"({"files":[{"name":"a")",
      "12345",
      R"({"build":1e999999,"files":[{"name":"a","n":-2)" + std::string(320, '7') + R"(}]} 1e999)",
      R"({"files":[{"name":1e400}]})",
      "1e999",
  };
  for (const std::string& body : bodies) {
    const auto whole = outcome(decodeFileList(body));
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < body.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(outcome(decodeInPieces(body, everyByte)), whole) << body;
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
      EXPECT_EQ(outcome(decodeInPieces(body, {cut})), whole) << body << " cut at " << cut;
    }
  }
}

TEST(FileListDecoder, IsDoneOnceTheFirstValueIsComplete) {
  FileListDecoder decoder;
  ASSERT_TRUE(decoder.write(R"({"files":[{"name":"a"}])").has_value());
  EXPECT_FALSE(decoder.done());
  ASSERT_TRUE(decoder.write("} and whatever follows").has_value());
  EXPECT_TRUE(decoder.done());
  const auto list = decoder.finish();
  ASSERT_TRUE(list.has_value()) << list.error().message;
  EXPECT_EQ(flatten(list->unpacked()), std::vector<std::string>{"a|||"});

  FileListDecoder unfinished;  // destroyed in the middle of a value: its thread still ends
  ASSERT_TRUE(unfinished.write(R"({"files":[)").has_value());
}

// Writes down what a decoder tells, and reads every entry told again when told they are gone, so
// that a decoder freeing them before would be caught (by AddressSanitizer).
class RecordingEntries final : public DecodedEntries {
 public:
  std::vector<std::string> events;

  void add(const FileEntryView& entry) override {
    told_.push_back(entry);
    events.push_back(std::string(entry.Path) + "|" + std::string(entry.SHA256));
  }
  void end() override { events.emplace_back("end"); }
  void restart() override {
    std::string all;
    for (const FileEntryView& entry : told_) all += std::string(entry.Path) + std::string(entry.SHA256);
    told_.clear();
    events.emplace_back("restart " + std::to_string(all.size()));
  }

 private:
  std::vector<FileEntryView> told_;
};

TEST(FileListDecoder, TellsEachEntryOnceItIsReadWhole) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::vector<std::string>> afterEachPiece;
    bool taken;  // finish() is called and its list kept
    std::vector<std::string> atTheEnd;
  } cases[] = {
      {"as the entries arrive",
       {R"({"files":[{"path":"a","sha256":"1"},{"path":"b")", R"(,"PATH":"c"},null]})"},
       {{"a|1"}, {"a|1", "c|", "|", "end"}},
       true,
       {"a|1", "c|", "|", "end"}},
      {"a later files replaces them",
       {R"({"files":[{"path":"a"}],"files":[{"path":"b"}],"files":null})"},
       {},
       true,
       {"a|", "restart 1", "b|", "restart 1", "end"}},
      {"a failure", {R"({"files":[{"path":"a"},{"path":1}]})"}, {}, true, {"a|", "restart 1"}},
      {"a list never taken", {R"({"files":[{"path":"ab"}]})"}, {}, false, {"ab|", "end", "restart 2"}},
      {"a body cut off", {R"({"files":[{"path":"a"},{"pa)"}, {}, true, {"a|", "restart 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingEntries entries;
    std::optional<Result<PackedFileList>> list;
    {
      FileListDecoder decoder({}, &entries);
      for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        ASSERT_TRUE(decoder.write(c.pieces[i]).has_value());
        if (i < c.afterEachPiece.size()) {
          EXPECT_EQ(entries.events, c.afterEachPiece[i]) << "after piece " << i;
        }
      }
      if (c.taken) list = decoder.finish();
    }
    EXPECT_EQ(entries.events, c.atTheEnd);
  }
}

TEST(FileListDecoder, ABodyPastTheByteLimitIsTooLarge) {
  const ManifestLimits limits{.bytes = 64 * 1024};
  const std::string tooLarge = "filelist JSON hatası: the manifest is too large: more than 65536 bytes";
  const std::string blanks(1000, ' ');
  FileListDecoder decoder(limits);
  ASSERT_TRUE(decoder.write(R"({"files":[)").has_value());
  Status written;
  std::size_t pieces = 0;
  while (written && pieces <= limits.bytes / blanks.size()) {
    written = decoder.write(blanks);
    ++pieces;
  }
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, tooLarge);
  EXPECT_EQ(pieces, (limits.bytes - 10) / blanks.size() + 1);  // failed with the piece that passed the limit
  EXPECT_EQ(test::errorOf(decoder.finish()), tooLarge);

  // What follows the first value is not decoded but counts toward the limit: the body is
  // received to its end, and that end must come within the limit.
  FileListDecoder ending(limits);
  ASSERT_TRUE(ending.write("{}" + std::string(limits.bytes - 3, ' ')).has_value());
  EXPECT_TRUE(ending.done());
  ASSERT_TRUE(ending.write("x").has_value());  // at the limit
  EXPECT_EQ(test::errorOf(ending.write("y")), tooLarge);
  EXPECT_EQ(test::errorOf(ending.finish()), tooLarge);

  // A piece that passes the limit is decoded in no part: none of its entries is told (the digest
  // workers would hash the files of a manifest the sync refuses).
  RecordingEntries told;
  {
    FileListDecoder refusing(limits, &told);
    const std::string entry = R"({"files":[{"path":"a","sha256":"ab"})";
    EXPECT_EQ(test::errorOf(refusing.write(entry + std::string(limits.bytes, ' '))), tooLarge);
    EXPECT_EQ(test::errorOf(refusing.finish()), tooLarge);
  }
  EXPECT_EQ(told.events, (std::vector<std::string>{"restart 0"}));

  EXPECT_EQ(test::errorOf(decodeFileList(std::string(limits.bytes, ' ') + "{}", limits)), tooLarge);
  EXPECT_EQ(test::errorOf(decodeFileList("{}" + std::string(limits.bytes - 1, ' '), limits)), tooLarge);
  EXPECT_TRUE(decodeFileList(std::string(limits.bytes - 3, ' ') + "{} ", limits).has_value());
}

// Which numbers no double holds: too large, not too small, and only valid JSON numbers.
TEST(HugeNumberFilter, KnowsWhichNumbersOverflow) {
  const struct {
    std::string token;
    bool overflows;
  } cases[] = {
      {"1e308", false},
      {"1e309", true},
      {"-1e309", true},
      {"1.7976931348623157e308", false},
      {"1.8e308", true},
      {"0.001e312", true},
      {"0.001e310", false},
      {"1e-999999", false},
      {"0.0e999999", false},
      {"0", false},
      {"-0", false},
      {"1" + std::string(308, '0'), false},
      {"1" + std::string(309, '0'), true},
      {"1" + std::string(400, '0') + "e-90", true},
      {"1e99999999999999999999999", true},
      {"1E+400", true},
      {"1e400.5", false},
      {"01e400", false},
      {"1e", false},
      {"--1e400", false},
      {"1.e400", false},
      {"+1e400", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HugeNumberFilter::overflows(c.token), c.overflows) << c.token;
}

// The filter passes every byte on in its place, whatever the pieces, and replaces only numbers
// outside strings that overflow, by a zero of the same length.
TEST(HugeNumberFilter, ReplacesHugeNumbersWhereverThePiecesEnd) {
  const std::string text = R"({"a":1e400,"b":"1e400 \" -1e400\\","c":[-1e400,2],"d":1e5})";
  const std::string expected = R"({"a":0.000,"b":"1e400 \" -1e400\\","c":[-0.000,2],"d":1e5})";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (const std::size_t second : {cut, std::min(text.size(), cut + 3)}) {
      HugeNumberFilter filter;
      std::string passed;
      const HugeNumberFilter::Emit gather = [&passed](std::string_view part) { passed.append(part); };
      filter.feed(std::string_view(text).substr(0, cut), gather);
      filter.feed(std::string_view(text).substr(cut, second - cut), gather);
      filter.feed(std::string_view(text).substr(second), gather);
      filter.end(gather);
      EXPECT_EQ(passed, expected) << "cut at " << cut << " and " << second;
    }
  }
}

TEST(DecodeFileList, TooManyEntriesAreTooLarge) {
  const ManifestLimits limits{.entries = 3};
  const struct {
    std::string body;
    bool fits;
  } cases[] = {
      {R"({"files":[{},null,{"name":"c"}]})", true},
      {R"({"files":[{},null,{"name":"c"},{}]})", false},
      {R"({"files":[{},{},{},null]})", false},
      {R"({"files":[{},{},{},{}],"files":[]})", false},  // refused as it arrives, even if dropped later
  };
  for (const auto& c : cases) {
    const auto list = decodeFileList(c.body, limits);
    if (c.fits) {
      EXPECT_TRUE(list.has_value()) << c.body;
    } else {
      ASSERT_FALSE(list.has_value()) << c.body;
      EXPECT_EQ(list.error().message, "filelist JSON hatası: the manifest is too large: more than 3 entries");
    }
  }
}

TEST(FileListDecoder, TheDefaultLimitsHoldAMillionEntries) {
  constexpr std::size_t count = 1'000'000;
  const ManifestLimits limits;
  EXPECT_GE(limits.entries, count);
  // 250 bytes an entry, a real one's size with its address and digest, still fits in the byte limit.
  EXPECT_GE(limits.bytes, count * 250);

  FileListDecoder decoder;
  ASSERT_TRUE(decoder.write(R"({"files":[)").has_value());
  std::string piece;
  for (std::size_t i = 0; i < count; ++i) {
    piece += (i ? ",{\"path\":\"f" : "{\"path\":\"f") + std::to_string(i) + "\"}";
    if (piece.size() >= 64 * 1024) {
      ASSERT_TRUE(decoder.write(piece).has_value());
      piece.clear();
    }
  }
  ASSERT_TRUE(decoder.write(piece + "]}").has_value());
  const auto list = decoder.finish();
  ASSERT_TRUE(list.has_value()) << list.error().message;
  ASSERT_EQ(list->size(), count);
  EXPECT_EQ((*list)[count - 1].Path, "f999999");
}

TEST(DecodeFileList, QuotesLongTokensShortly) {
  const auto list = decodeFileList(R"({"files":[{"name":")" + std::string(100'000, 'x'));
  ASSERT_FALSE(list.has_value());
  EXPECT_LT(list.error().message.size(), 300U) << list.error().message;
  EXPECT_NE(list.error().message.find("last read: '\"" + std::string(31, 'x') + "...'"), std::string::npos)
      << list.error().message;
}

}  // namespace
}  // namespace zentaria
