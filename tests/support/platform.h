#pragma once

#include <asio.hpp>
#include <filesystem>
#include <optional>
#include <string>

namespace zentaria::test {

// What a test does differently on POSIX systems and on Windows. Strings are UTF-8.

// Whether `listener`'s accept queue is full, where the system tells (Linux counts it in TCP_INFO);
// false where it cannot be known, and the caller finds out by a connection that stays unanswered.
bool acceptQueueFull(asio::ip::tcp::acceptor& listener);

// The list separator of PATH: ':' on POSIX systems, ';' on Windows.
extern const char pathListSeparator;

// What a program's file name ends in: "" on POSIX systems, ".exe" on Windows.
extern const char* const programSuffix;

// Ends a process this test started, by its id, at once.
void endProcess(long id);

// Whether `status`, from ChildProcess::wait(), is that of a process ended by force (by endProcess
// or killGameProcesses).
bool endedByForce(int status);

// The system's message for a file that does not exist, as the process layer words it.
std::string fileNotFoundMessage();

// The system's message for a new file in a folder that does not exist, as the file layer words it
// (on Windows the system's own text, which names the path rather than the file).
std::string folderNotFoundMessage();

// `path` as the build machine's programs (nginx, say) name it: itself on POSIX systems; on
// Windows, where the tests run under Wine, the Linux path Wine maps it to. Throws
// std::runtime_error on Windows outside Wine.
std::string buildMachinePath(const std::filesystem::path& path);

// Under Wine, puts the stand-ins in `folder` for the system tools Wine lacks first on this
// process's PATH, before the system's folder, for the programs the tests start too: its tasklist
// prints nothing (see tests/process/tasklist_standin_win32.cpp). Elsewhere does nothing.
void putStandInToolsFirst(const std::string& folder);

// While `forbidden`, every file this process opens anew fails ("Too many open files"), where the
// system can say so (POSIX: the process's limit of open files set to none until it is lifted);
// false where it cannot (Windows). Nothing else of the process may open a file meanwhile.
bool forbidOpeningFiles(bool forbidden);

// Whether files carry POSIX permission bits that a copy keeps: true on POSIX systems, false on
// Windows.
extern const bool keepsPermissionBits;

// Whether the launcher opens the web site with a program it finds on PATH (xdg-open): true on
// POSIX systems; Windows opens it through the shell.
extern const bool siteOpenerOnPath;

// Chooses the platform the widget tests' windows are made on: Qt's offscreen one on POSIX
// systems; Windows' own on Windows (under Wine, on scripts/test-windows's X display).
void chooseWidgetPlatform();

// The immutable flag, which even the superuser cannot write past, for a process that permission
// bits do not stop (one running as root on Linux): NotNeeded where none is needed or there is no
// such flag (Windows), Set, or Failed where the file system refused it.
enum class Immutable { NotNeeded, Set, Failed };
Immutable makeImmutableIfNeeded(const std::string& path);
void clearImmutable(const std::string& path);

// How the fake game reports a standard stream connected to the null device.
extern const char* const nullDeviceName;

}  // namespace zentaria::test
