/*
 * Starts a Windows process whose standard streams go to the NUL device or a pipe, then reads its
 * output and waits for it through the handles kept from the start. OwnedHandle closes a handle at
 * the end of its scope, so the early returns in start leak none of those it holds; the process
 * handle and the pipe's read end move into Handles only once the process runs. When output is
 * captured, call readOutput before wait: a child blocked on a full pipe does not end.
 */
#include <windows.h>

#include <utility>

#include "core/win32_text.h"
#include "process/child_process.h"
#include "process/executable_lookup.h"
#include "process/windows_command_line.h"

namespace zentaria {
namespace {

// Closes a handle when it goes away.
struct OwnedHandle {
  HANDLE handle = nullptr;
  OwnedHandle() = default;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE; storing null instead lets one null test
  // cover a failed open and an empty object.
  explicit OwnedHandle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    // The old handle passes to `other` and is closed when that is destroyed; for a temporary, that
    // is the end of the statement.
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
  // Read end of the output pipe; null when nothing was captured or once readOutput has reached the
  // end.
  OwnedHandle output;
  DWORD id = 0;
};

// Defined where Handles is complete, which lets the header hold it as an incomplete type. Deleting
// closes the handles and leaves the process running.
void ChildProcess::FreeHandles::operator()(Handles* handles) const { delete handles; }

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                         const ChildOptions& options) {
  const auto path = programPath(program);
  if (!path) return std::unexpected(path.error());

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle nullInput(
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  OwnedHandle nullOutput(
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  if (nullInput.handle == nullptr || nullOutput.handle == nullptr) {
    return fail(program + ": NUL: " + systemErrorText(GetLastError()));
  }
  OwnedHandle readEnd;
  OwnedHandle writeEnd;
  if (options.captureOutput) {
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &inheritable, 0)) return fail(program + ": pipe: " + systemErrorText(GetLastError()));
    readEnd = OwnedHandle(r);
    // The launcher's copy of the write end closes when start returns. Were it kept open, the pipe
    // would not break at the child's exit and readOutput would block forever.
    writeEnd = OwnedHandle(w);
    // CreatePipe made both ends inheritable; the read end is for the launcher alone.
    SetHandleInformation(readEnd.handle, HANDLE_FLAG_INHERIT, 0);
  }

  // Only the child's own standard handles are inherited, even while other threads start
  // processes of their own.
  HANDLE inherited[3] = {nullInput.handle, options.captureOutput ? writeEnd.handle : nullOutput.handle,
                         nullOutput.handle};
  // The handle list must not name a handle twice. Without capture, output and error share one NUL
  // handle, so only the first two entries are passed.
  const DWORD inheritedCount = inherited[1] == inherited[2] ? 2 : 3;
  SIZE_T attributeSize = 0;
  // With a null list this call only reports the size needed; the next one sets up the list in a
  // buffer of that size.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<unsigned char> attributeBuffer(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) ||
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 inheritedCount * sizeof(HANDLE), nullptr, nullptr)) {
    return fail(program + ": " + systemErrorText(GetLastError()));
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited[0];
  startup.StartupInfo.hStdOutput = inherited[1];
  startup.StartupInfo.hStdError = inherited[2];
  startup.lpAttributeList = attributes;

  // Not const, since CreateProcessW may write to the command line it is given.
  std::wstring commandLine = toUtf16(windowsCommandLine(program, arguments));
  const std::wstring application = toUtf16(*path);
  const std::wstring directory = toUtf16(options.workingDirectory);
  const DWORD flags =
      EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | (options.hideConsole ? CREATE_NO_WINDOW : 0);
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                      directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &info);
  // Read before the clean-up call below, which could overwrite the thread's last error.
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(program + ": " + systemErrorText(error));
  CloseHandle(info.hThread);

  HandlesPtr handles(new Handles);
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
      return fail("read output: " + systemErrorText(error));
    }
    if (n == 0) break;
    output.append(buffer, n);
  }
  handles_->output = OwnedHandle();
  return output;
}

Result<int> ChildProcess::wait() {
  // A process handle stays signalled once the process has ended, so later calls return at once and
  // no status needs storing.
  if (WaitForSingleObject(handles_->process.handle, INFINITE) != WAIT_OBJECT_0) {
    return fail("wait: " + systemErrorText(GetLastError()));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(handles_->process.handle, &code)) return fail("wait: " + systemErrorText(GetLastError()));
  return static_cast<int>(code);
}

Result<std::optional<int>> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  const DWORD waited = WaitForSingleObject(handles_->process.handle, static_cast<DWORD>(limit.count()));
  if (waited == WAIT_TIMEOUT) return std::nullopt;
  if (waited != WAIT_OBJECT_0) return fail("wait: " + systemErrorText(GetLastError()));
  // The process has ended here, so wait only fetches the exit code and does not block.
  auto status = wait();
  if (!status) return std::unexpected(status.error());
  return *status;
}

}  // namespace zentaria
