#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_status.h"
#include "core/native_path.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// The volume's serial number and the file's number as the system's own call for both gives
// them of the file `path` leads to.
std::optional<FileIdentity> systemsIdentity(const std::filesystem::path& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool said = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!said) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// The volume's serial number is asked once a volume and then taken from the folders a file is
// in: wherever a file is reached from, through a link of a folder to another drive's folder or in
// the long form of its path, its identity is the one the system gives for the file itself.
TEST(FileStatusWindows, TheIdentityIsTheSystemsOwnWhereverTheFileIs) {
  const test::TempDir dir;
  const std::string here = dir.write("oyun/veri/a.pak", "a");
  // A folder in the working folder (under Wine on another drive than the temporary folder, which
  // has a serial number of its own), reached also through a folder link from the temporary folder.
  const std::filesystem::path elsewhere = std::filesystem::current_path() / "file-status-elsewhere";
  std::filesystem::remove_all(elsewhere);
  std::filesystem::create_directories(elsewhere / "iç");
  {
    std::ofstream(elsewhere / "iç" / "b.pak") << "b";
  }
  const std::filesystem::path link = nativePath(dir.file("oyun/bağ"));
  // Where the system lets this user make one, and it leads there (Wine 8 makes one to another
  // drive that leads nowhere).
  const bool linked =
      CreateSymbolicLinkW(link.c_str(), elsewhere.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
      GetFileAttributesW((link / L"iç").c_str()) != INVALID_FILE_ATTRIBUTES;
  const std::string deep = dir.write(
      std::string(40, 'k') + "/" + std::string(120, 'u') + "/" + std::string(120, 'z') + "/derin.pak", "deep");

  struct Case {
    const char* name;
    std::string path;
  };
  std::vector<Case> cases = {
      {"in a folder of the temporary folder", here},
      {"in the folder's parent", dir.write("oyun/b.pak", "b")},
      {"a path in the long form", deep},
      {"in the working folder", utf8Path(elsewhere / "iç" / "b.pak")},
  };
  if (linked) cases.push_back({"through a folder link", dir.file("oyun/bağ/iç/b.pak")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto status = fileStatusAt(c.path);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(std::optional(status->identity), systemsIdentity(nativePath(c.path)));
  }
  RemoveDirectoryW(link.c_str());
  std::filesystem::remove_all(elsewhere);
}

}  // namespace
}  // namespace zentaria
