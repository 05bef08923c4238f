#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/immediate_exit.h"

namespace zentaria {

void exitImmediately(int status) {
  std::fflush(nullptr);
  // Ending its own process, TerminateProcess returns only when it fails; the runtime's exit, which
  // skips this program's handlers but not the libraries' detach routines, is what remains then.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

}  // namespace zentaria
