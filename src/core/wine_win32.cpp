#include "core/wine.h"

#include <windows.h>

namespace zentaria {

// Wine's ntdll exports its version; Windows' has no such entry.
bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace zentaria
