#pragma once

#include <string>
#include <vector>

// The fake game's few platform-specific parts.
namespace zentaria::test {

// The program's arguments after its own name, in UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);

// Where standard stream `fd` (0, 1 or 2) leads: its path on POSIX systems; on Windows "NUL" for
// the null device, else "console", "pipe" or "file".
std::string describeStream(int fd);

// The path of the program file running, in UTF-8.
std::string ownPath();

// What the process holds besides its standard streams, one line each: on POSIX systems every open
// descriptor above 2 and where it leads; on Windows those of `candidates` (handle values in
// decimal, which an inherited handle keeps) that are open handles of files, with the file's path.
std::vector<std::string> inheritedHandles(const std::vector<std::string>& candidates);

// Makes standard output write its bytes as given (Windows would put a CR before each LF).
void useBinaryOutput();

// A line about the process's console on Windows: "console: C, window: W", C "none", "its own" or
// "shared" (with the process that started it), W "none" or "shown"; empty elsewhere.
std::string consoleWindowLine();

}  // namespace zentaria::test
