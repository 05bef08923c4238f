#include "updater/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace zentaria {
namespace {

// Entries written as "name|path|url|sha256", one string each, for compact expectations.
std::vector<std::string> flatten(const FileList& list) {
  std::vector<std::string> rows;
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
      {"NoFilesKey", R"({})", {}},
      {"EmptyArray", R"({"files":[]})", {}},
      {"FilesNull", R"({"files":null})", {}},
      {"TopLevelNull", "null", {}},
      {"OnlyFirstValueRead", R"({"files":[{"name":"a"}]} {"files": "garbage"} <html>)", {"a|||"}},
      {"WhitespaceAround", " \n\t{\"files\":[{\"name\":\"a\"}]}\r\n", {"a|||"}},
      {"Unicode", R"({"files":[{"name":"\u00e7\u011f\u0131\u0130\u00f6\u015f\u00fc","path":"d/çğ"}]})",
       {"çğıİöşü|d/çğ||"}},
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
  };
  for (const auto& c : cases) {
    const auto list = decodeFileList(c.body);
    ASSERT_FALSE(list.has_value()) << c.name;
    EXPECT_TRUE(list.error().message.starts_with("filelist JSON hatası: " + c.error)) << c.name << ": "
                                                                                     << list.error().message;
  }
}

}  // namespace
}  // namespace zentaria
