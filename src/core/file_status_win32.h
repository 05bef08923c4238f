#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/file_status.h"

namespace zentaria {

// The one rule of the Windows files for a file's identity and version. The file's number, size
// and times come from its open handle; the volume's serial number, which the system can only be
// asked for at a cost (a round trip to another process under Wine, where asking it of every
// file made checking files 4x as slow), is asked once for each volume the process meets and
// taken from there on for every file of that volume.
//
// Which volume a file is on is told from its path: the volume of the folder it is in, unless its
// own name is a link (`nameAttributes` carries FILE_ATTRIBUTE_REPARSE_POINT, or is
// INVALID_FILE_ATTRIBUTES when the caller does not know), where the handle is asked. A folder is
// on its parent's volume unless it is a root or a link of any kind (a junction, a mounted
// volume, a symbolic link), where its own volume is asked: a volume is entered only through
// those, and hard links never leave one. What each folder was is remembered for the process's
// life: a folder made a link to another volume afterwards keeps the volume it had.
//
// `native` is the path the file was opened by (see nativePath); none when the system does not
// say (a file system that keeps no file numbers). Safe from any thread.
std::optional<FileStatus> fileStatusOf(HANDLE file, const std::filesystem::path& native, DWORD nameAttributes);

// `path` made absolute by the system, the long form ("\\?\C:\...") kept as it is (which the
// standard library's absolute() spoils); none when the system refuses.
std::optional<std::wstring> fullPath(const std::filesystem::path& path);

}  // namespace zentaria
