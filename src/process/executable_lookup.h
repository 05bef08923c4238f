#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// Finds the system tool `name` (a file name without a directory, "tasklist") in the directories
// listed in `pathList`, in order. On Windows the list is ';'-separated, entries may be quoted,
// and each extension of `pathExt` is tried (".COM;.EXE;.BAT;.CMD" when it is empty); elsewhere it
// is ':'-separated and a match must be executable. Empty and relative entries are skipped, and
// the working directory is never searched: a program planted in the game folder must not run in
// place of a system tool. Fails with "exec: NAME: not found in PATH", with a note when the
// working directory holds a program of that name. Safe to call from any thread.
[[nodiscard]] Result<std::string> findExecutable(std::string_view name, std::string_view pathList,
                                                 std::string_view pathExt);

// The same with the process's PATH and PATHEXT.
[[nodiscard]] Result<std::string> findExecutable(std::string_view name);

// The file to start for `program`: as written when it names a directory ("./Zentar.exe", either
// separator), else the system tool findExecutable finds.
[[nodiscard]] Result<std::string> programPath(const std::string& program);

}  // namespace zentaria
