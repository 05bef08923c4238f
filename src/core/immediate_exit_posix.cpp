#include <unistd.h>

#include <cstdio>

#include "core/immediate_exit.h"

namespace zentaria {

void exitImmediately(int status) {
  std::fflush(nullptr);
  _exit(status);  // the system call alone: nothing of this process runs after it
}

}  // namespace zentaria
