#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/file_replacement.h"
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

Status replace(const std::string& path, std::string_view bytes) {
  auto begun = FileReplacement::begin(path);
  if (!begun) return std::unexpected(begun.error());
  if (Status written = begun->file.write(bytes); !written) return written;
  if (Status closed = begun->file.close(); !closed) return closed;
  return begun->replacement.commit();
}

// The two ways the launcher writes a game file: in place, and through a staged file put in place.
const struct Way {
  const char* name;
  Status (*write)(const std::string& path, std::string_view bytes);
} ways[] = {{"overwritten in place", overwrite}, {"replaced", replace}};

constexpr DWORD marks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Windows will not replace a hidden or system file by creating over it; a game file that carries
// either mark is written like any other and keeps exactly the marks it had, whichever way it is
// written (a staged file's own marks never stay on the file put in place).
TEST(FileWritesWindows, HiddenAndSystemFilesAreWrittenKeepingTheirMarks) {
  const test::TempDir dir;
  for (const Way& way : ways) {
    for (const DWORD kept : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                             DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
      SCOPED_TRACE(std::string(way.name) + ", attributes " + std::to_string(kept));
      const std::string path =
          dir.write(std::string("veri/gizli ") + way.name + std::to_string(kept) + ".pak", "the old, longer contents");
      ASSERT_TRUE(setAttributes(path, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL));
      const Status written = way.write(path, "new");
      ASSERT_TRUE(written.has_value()) << written.error().message;
      EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "new");
      EXPECT_EQ(attributesOf(path) & marks, kept);
    }
  }
}

// A file another program holds open without sharing it (the running game's own files) is refused
// before anything is written, with the system's own words (not the C runtime's "Permission
// denied"), and left as it was, whichever way it is written.
TEST(FileWritesWindows, AFileHeldOpenByAnotherProgramIsRefusedAndKept) {
  const test::TempDir dir;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string path = dir.write(std::string(way.name) + "/Zentar.exe", "running");
    const HANDLE game =
        CreateFileW(nativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    const std::string refused = test::errorOf(way.write(path, "lost"));
    CloseHandle(game);
    EXPECT_EQ(refused, "open " + path + ": " + systemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "running");
  }
}

// A read-only file is refused with the system's own words and left as it was, whichever way it is
// written.
TEST(FileWritesWindows, AReadOnlyFileIsRefusedAndKept) {
  const test::TempDir dir;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string path = dir.write(std::string(way.name) + "/salt okunur.pak", "kept");
    ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_READONLY));
    if (const HANDLE probe = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
      ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_NORMAL));
      // Wine keeps the mark as the file's permission bits, which bind nobody running as root.
      GTEST_SKIP() << "this system lets a read-only file be written";
    }
    EXPECT_EQ(test::errorOf(way.write(path, "lost")), "open " + path + ": " + systemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "kept");
    ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_NORMAL));  // so that the folder can be removed
  }
}

}  // namespace
}  // namespace zentaria
