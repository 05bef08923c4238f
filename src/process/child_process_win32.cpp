#include <windows.h>

#include <utility>

#include "process/child_process.h"
#include "process/executable_lookup.h"
#include "process/windows_command_line.h"

namespace zentaria {
namespace {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string systemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(error);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Closes a handle when it goes away.
struct OwnedHandle {
  HANDLE handle = nullptr;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    std::swap(handle, other.handle);
    return *this;
  }
  ~OwnedHandle() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

}  // namespace

struct ChildProcess::Handles {
  OwnedHandle process;
  OwnedHandle output;
  DWORD id = 0;
};

ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                         const ChildOptions& options) {
  const auto path = programPath(program);
  if (!path) return std::unexpected(path.error());

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle nullInput(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
  OwnedHandle nullOutput(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     OPEN_EXISTING, 0, nullptr));
  if (nullInput.handle == nullptr || nullOutput.handle == nullptr) {
    return fail(program + ": NUL: " + systemMessage(GetLastError()));
  }
  OwnedHandle readEnd;
  OwnedHandle writeEnd;
  if (options.captureOutput) {
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &inheritable, 0)) return fail(program + ": pipe: " + systemMessage(GetLastError()));
    readEnd = OwnedHandle(r);
    writeEnd = OwnedHandle(w);
    SetHandleInformation(readEnd.handle, HANDLE_FLAG_INHERIT, 0);
  }

  // Only the child's own standard handles are inherited, even while other threads start
  // processes of their own.
  HANDLE inherited[3] = {nullInput.handle, options.captureOutput ? writeEnd.handle : nullOutput.handle,
                         nullOutput.handle};
  const DWORD inheritedCount = inherited[1] == inherited[2] ? 2 : 3;
  SIZE_T attributeSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<unsigned char> attributeBuffer(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) ||
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 inheritedCount * sizeof(HANDLE), nullptr, nullptr)) {
    return fail(program + ": " + systemMessage(GetLastError()));
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited[0];
  startup.StartupInfo.hStdOutput = inherited[1];
  startup.StartupInfo.hStdError = inherited[2];
  startup.lpAttributeList = attributes;

  std::wstring commandLine = wide(windowsCommandLine(program, arguments));
  const std::wstring application = wide(*path);
  const std::wstring directory = wide(options.workingDirectory);
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT |
                      (options.hideConsole ? CREATE_NO_WINDOW : 0);
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                      directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &info);
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(program + ": " + systemMessage(error));
  CloseHandle(info.hThread);

  auto handles = std::make_unique<Handles>();
  handles->process = OwnedHandle(info.hProcess);
  handles->output = std::move(readEnd);
  handles->id = info.dwProcessId;
  return ChildProcess(std::move(handles));
}

long ChildProcess::id() const { return static_cast<long>(handles_->id); }

Result<std::string> ChildProcess::readOutput() {
  std::string output;
  if (handles_->output.handle == nullptr) return output;
  char buffer[32 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handles_->output.handle, buffer, sizeof buffer, &n, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;  // the child closed its end
      return fail("read output: " + systemMessage(error));
    }
    if (n == 0) break;
    output.append(buffer, n);
  }
  handles_->output = OwnedHandle();
  return output;
}

Result<int> ChildProcess::wait() {
  if (WaitForSingleObject(handles_->process.handle, INFINITE) != WAIT_OBJECT_0) {
    return fail("wait: " + systemMessage(GetLastError()));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(handles_->process.handle, &code)) return fail("wait: " + systemMessage(GetLastError()));
  return static_cast<int>(code);
}

}  // namespace zentaria
