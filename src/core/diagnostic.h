#pragma once

#include <string_view>

namespace zentaria {

// Writes one diagnostic line on standard output: the UTF-8 bytes of `line`, a line feed and a
// flush, as one write so lines from different threads never interleave. No carriage return is
// written on any platform (standard output is switched to binary mode on Windows). `line` should
// not itself contain a line feed. Safe to call from any thread.
void printDiagnosticLine(std::string_view line);

}  // namespace zentaria
