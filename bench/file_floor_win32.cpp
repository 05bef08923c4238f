// The floor the Windows sync's own file work is measured against: the fewest calls that do what
// a sync must do for each file, in one thread, with nothing of the launcher's own.
//
//   zentaria-bench-file-floor checks MODE LIST [THREADS]
//       for every file named in LIST (one a line; a line of `sha256sum` keeps its name), opens it
//       for reading, reads it whole and closes it, in one thread or shared among THREADS, asking on
//       the way in MODE:
//         none      nothing more;
//         serial    GetFileInformationByHandle (which also asks for the volume's serial number);
//         index     the file's number alone (NtQueryInformationFile, FileInternalInformation);
//         id        GetFileInformationByHandleEx with FileIdInfo (the volume and the file's number);
//         status    what the launcher asks of each file: its number, size and times, each
//                   answered from the open file (FileInternalInformation,
//                   FileStandardInformation, FileBasicInformation)
//   zentaria-bench-file-floor writes FOLDER COUNT SIZE
//       writes COUNT files of SIZE bytes into FOLDER as a download does: each staged under a name
//       of its own (created exclusively), written, closed and renamed over its final name
//
// Exit status 1 with the failing call's name and error code when any call fails.
#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int failed(const char* what, const std::wstring& path) {
  std::fprintf(stderr, "%s %ls: error %lu\n", what, path.c_str(), GetLastError());
  return 1;
}

std::wstring wide(const std::string& text) {
  std::wstring out(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  return out;
}

using NtQuery = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

NtQuery ntQuery() {
  return reinterpret_cast<NtQuery>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
}

// Asks what MODE names of `file`; false when the system refuses.
bool ask(const std::string& mode, HANDLE file, NtQuery query) {
  IO_STATUS_BLOCK io{};
  if (mode == "serial") {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(file, &information) != 0;
  }
  if (mode == "index") {
    FILE_INTERNAL_INFORMATION internal{};
    return query(file, &io, &internal, sizeof internal, FileInternalInformation) >= 0;
  }
  if (mode == "id") {
    FILE_ID_INFO id{};
    return GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id) != 0;
  }
  if (mode == "status") {
    FILE_INTERNAL_INFORMATION internal{};
    FILE_STANDARD_INFORMATION standard{};
    FILE_BASIC_INFORMATION basic{};
    return query(file, &io, &internal, sizeof internal, FileInternalInformation) >= 0 &&
           query(file, &io, &standard, sizeof standard, FileStandardInformation) >= 0 &&
           query(file, &io, &basic, sizeof basic, FileBasicInformation) >= 0;
  }
  return true;
}

int checks(const std::string& mode, const char* list, int threads) {
  if (mode != "none" && mode != "serial" && mode != "index" && mode != "id" && mode != "status") {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  std::vector<std::wstring> paths;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (const std::size_t at = line.find("  "); at != std::string::npos) line.erase(0, at + 2);
    if (!line.empty()) paths.push_back(wide(line));
  }
  if (paths.empty()) return failed("read", wide(list));
  const NtQuery query = ntQuery();
  std::atomic<std::size_t> next{0};
  std::atomic<int> failures{0};
  const auto check = [&] {
    std::vector<char> buffer(32 * 1024);
    for (std::size_t at; (at = next.fetch_add(1)) < paths.size();) {
      const std::wstring& path = paths[at];
      const HANDLE file =
          CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        failures += failed("open", path);
        return;
      }
      if (!ask(mode, file, query)) {
        failures += failed(mode.c_str(), path);
        return;
      }
      DWORD read = 0;
      do {
        if (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) == 0) {
          failures += failed("read", path);
          return;
        }
      } while (read == buffer.size());
      CloseHandle(file);
    }
  };
  std::vector<std::thread> others;
  for (int i = 1; i < threads; ++i) others.emplace_back(check);
  check();
  for (std::thread& other : others) other.join();
  return failures == 0 ? 0 : 1;
}

int writes(const std::wstring& folder, long count, long size) {
  const std::string bytes(static_cast<std::size_t>(size), 'x');
  for (long i = 0; i < count; ++i) {
    wchar_t staged[32];
    wchar_t final[32];
    std::swprintf(staged, 32, L"\\~ZT%05lX.TMP", i);
    std::swprintf(final, 32, L"\\f%04ld.bin", i);
    const std::wstring stagedPath = folder + staged;
    const HANDLE file = CreateFileW(stagedPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed("open", stagedPath);
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0) {
      return failed("write", stagedPath);
    }
    CloseHandle(file);
    if (MoveFileExW(stagedPath.c_str(), (folder + final).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
      return failed("rename", stagedPath);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "checks" && (argc == 4 || argc == 5)) return checks(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1);
  if (mode == "writes" && argc == 5) return writes(wide(argv[2]), std::atol(argv[3]), std::atol(argv[4]));
  std::fprintf(stderr,
               "usage: zentaria-bench-file-floor checks none|serial|index|id|status LIST [THREADS] | "
               "zentaria-bench-file-floor writes FOLDER COUNT SIZE\n");
  return 2;
}
