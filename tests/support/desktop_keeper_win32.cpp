// Holds Wine's desktop for a test run: a process with a window (never shown) that runs until it is
// ended. Without one, each test program that opens a window starts the desktop process anew, which
// under Wine costs seconds at its start and again at its end (the desktop lingers, holding the
// test's output open), about 20 s a widget test; with one, a widget test takes what it needs.
#include <windows.h>

int main() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZentariaDesktopKeeper";
  if (RegisterClassW(&windowClass) == 0) return 1;
  if (CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                      windowClass.hInstance, nullptr) == nullptr) {
    return 1;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
