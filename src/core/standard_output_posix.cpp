/*
 * Writes bytes to standard output and flushes at once, so they don't wait in the stdio buffer.
 */
#include "core/standard_output.h"

#include <unistd.h>

#include <cstdio>

namespace zentaria {

void writeStandardOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace zentaria
