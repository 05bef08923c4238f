// A stand-in for Windows' tasklist.exe, for running the tests under Wine, whose own tasklist
// (Wine 8) is a stub that prints nothing. It prints the process table in the layout of
// tasklist's default table: a blank line, a header, a separator, then one line per process with
// the image name first. With ZENTARIA_TASKLIST_EMPTY set it prints nothing, like that stub.
// windows.h first: the other system headers need its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/environment.h"

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  if (zentaria::environmentVariable("ZENTARIA_TASKLIST_EMPTY")) return 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "ERROR: cannot list the processes\n");
    return 1;
  }
  std::printf(
      "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
      "========================= ======== ================ =========== ============\r\n");
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    char name[MAX_PATH * 4];
    const int length = WideCharToMultiByte(CP_UTF8, 0, entry.szExeFile, -1, name, sizeof name, nullptr, nullptr);
    if (length <= 0) continue;
    std::printf("%-25s %8lu Console                    1          0 K\r\n", name, entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return 0;
}
