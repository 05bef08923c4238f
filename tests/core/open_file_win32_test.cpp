#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/native_path.h"
#include "core/open_file.h"
#include "core/whole_file.h"
#include "core/win32_text.h"
#include "support/file_marks_win32.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

using test::attributesOf;
using test::setAttributes;

Status overwrite(const std::string& path, std::string_view bytes) {
  auto file = OpenFile::create(path);
  if (!file) return std::unexpected(file.error());
  if (Status written = file->write(bytes); !written) return written;
  return file->close();
}

// Windows will not replace a hidden or system file by creating over it; a game file that carries
// either mark is overwritten like any other, and keeps its marks.
TEST(OpenFileWindows, HiddenAndSystemFilesAreOverwritten) {
  const test::TempDir dir;
  for (const DWORD marks : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    SCOPED_TRACE(marks);
    const std::string path = dir.write("veri/gizli" + std::to_string(marks) + ".pak", "the old, longer contents");
    ASSERT_TRUE(setAttributes(path, marks));

    const Status written = overwrite(path, "new");
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "new");
    EXPECT_EQ(attributesOf(path) & marks, marks);
  }
}

// A read-only file is refused with the system's own words and left as it was.
TEST(OpenFileWindows, ReadOnlyFileIsRefusedAndKept) {
  const test::TempDir dir;
  const std::string path = dir.write("salt okunur.pak", "kept");
  ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_READONLY));
  if (const HANDLE probe = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
      probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_NORMAL));
    // Wine keeps the mark as the file's permission bits, which bind nobody running as root.
    GTEST_SKIP() << "this system lets a read-only file be written";
  }
  EXPECT_EQ(test::errorOf(overwrite(path, "lost")), "open " + path + ": " + systemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "kept");
  ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_NORMAL));  // so that the folder can be removed
}

// A file another program holds open without sharing it (the running game's own files) is refused
// with the system's own words, not the C runtime's "Permission denied", and left as it was.
TEST(OpenFileWindows, FileHeldOpenByAnotherProgramGivesTheSystemsText) {
  const test::TempDir dir;
  const std::string path = dir.write("Zentar.exe", "running");
  const HANDLE game =
      CreateFileW(nativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  const std::string refused = test::errorOf(overwrite(path, "lost"));
  CloseHandle(game);
  EXPECT_EQ(refused, "open " + path + ": " + systemErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "running");
}

}  // namespace
}  // namespace zentaria
