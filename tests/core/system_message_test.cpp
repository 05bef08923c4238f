#include "core/system_message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace zentaria {
namespace {

// A file's failure names the file once, whether or not the system's wording names it already.
TEST(FileError, NamesTheFileOnce) {
  const struct {
    const char* verb;
    const char* path;
    const char* reason;
    const char* text;
  } cases[] = {
      {"open", "data/x.pak", "Is a directory", "open data/x.pak: Is a directory"},
      {"open", R"(C:\Oyunlar\Zentaria\x)", R"(C:\Oyunlar\Zentaria\x: Is a directory)",
       R"(open C:\Oyunlar\Zentaria\x: Is a directory)"},
      {"rename", "data/x", "'data/x' is read-only", "rename 'data/x' is read-only"},
      // The path's letters inside other words, or the start of a longer name, are no naming of it.
      {"open", "a", "Is a directory", "open a: Is a directory"},
      {"open", "is", "This is a directory", "open is: This is a directory"},
      {"open", "data/x", "data/x.old: Is a directory", "open data/x: data/x.old: Is a directory"},
      {"mkdir", "data", "Access is denied", "mkdir data: Access is denied"},
  };
  for (const auto& c : cases) {
    for (const bool denied : {false, true}) {
      const Error error = fileError(c.verb, c.path, c.reason, denied);
      EXPECT_EQ(error.message, c.text) << c.reason;
      EXPECT_EQ(error.accessDenied, denied) << c.reason;
    }
  }
}

// What the system refuses for want of rights is marked, and nothing else is.
TEST(SystemFailure, MarksRefusalsOnly) {
  const struct {
    int error;
    bool refused;
  } cases[] = {{EACCES, true},  {EPERM, true},   {EROFS, true},  {ENOENT, false},
               {EISDIR, false}, {ENOSPC, false}, {EBUSY, false}, {0, false}};
  for (const auto& c : cases) {
    const auto failure = systemFailure("open x", c.error);
    EXPECT_EQ(failure.error().accessDenied, c.refused) << c.error;
    EXPECT_EQ(failure.error().message, "open x: " + systemMessage(c.error)) << c.error;
    EXPECT_EQ(refusesAccess(std::make_error_code(static_cast<std::errc>(c.error))), c.refused) << c.error;
  }
}

}  // namespace
}  // namespace zentaria
