#include "core/diagnostic.h"

#include <mutex>
#include <string>

#include "core/display_text.h"
#include "core/standard_output.h"

namespace zentaria {

void printDiagnosticLine(std::string_view line) {
  static std::mutex mutex;
  std::string bytes = displayText(line);
  bytes.push_back('\n');
  const std::lock_guard lock(mutex);
  writeStandardOutput(bytes);
}

}  // namespace zentaria
