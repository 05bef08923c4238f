#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/file_replacement.h"
#include "core/native_path.h"
#include "core/whole_file.h"
#include "core/win32_text.h"
#include "support/file_marks_win32.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

using test::attributesOf;
using test::setAttributes;

Status replace(const std::string& path, std::string_view bytes) {
  auto begun = FileReplacement::begin(path);
  if (!begun) return std::unexpected(begun.error());
  if (Status written = begun->file.write(bytes); !written) return written;
  if (Status closed = begun->file.close(); !closed) return closed;
  return begun->replacement.commit();
}

// A game file that carries the hidden or system mark is replaced like any other, and the new
// file carries the marks too.
TEST(FileReplacementWindows, HiddenAndSystemFilesAreReplacedKeepingTheirMarks) {
  const test::TempDir dir;
  for (const DWORD marks : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    SCOPED_TRACE(marks);
    const std::string path = dir.write("veri/gizli" + std::to_string(marks) + ".pak", "the old, longer contents");
    ASSERT_TRUE(setAttributes(path, marks));
    const Status replaced = replace(path, "new");
    ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
    EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "new");
    EXPECT_EQ(attributesOf(path) & marks, marks);
  }
}

// A file another program holds open without sharing it (the running game's own files) is refused
// before anything is written, with the system's own words, and left as it was.
TEST(FileReplacementWindows, AFileHeldOpenByAnotherProgramIsRefusedAndKept) {
  const test::TempDir dir;
  const std::string path = dir.write("Zentar.exe", "running");
  const HANDLE game =
      CreateFileW(nativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  const std::string refused = test::errorOf(FileReplacement::begin(path));
  CloseHandle(game);
  EXPECT_EQ(refused, "open " + path + ": " + systemErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "running");
}

}  // namespace
}  // namespace zentaria
