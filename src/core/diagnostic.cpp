#include "core/diagnostic.h"

#include <string>

#include "core/display_text.h"
#include "core/hand_over.h"
#include "core/standard_output.h"

namespace zentaria {

void printDiagnosticLine(std::string_view line) {
  struct Output {};
  static HandOver<Output> output;  // one line at a time, never two mixed
  std::string bytes = displayText(line);
  bytes.push_back('\n');
  const auto writing = output.lock();
  writeStandardOutput(bytes);
}

}  // namespace zentaria
