#pragma once

#include <string_view>

namespace zentaria {

// Writes one diagnostic line on standard output: the UTF-8 bytes of `line`, a line feed and a
// flush, as one write so lines from different threads never interleave. No carriage return is
// written on any platform (standard output is switched to binary mode on Windows). The line is
// written as displayText shows it, so whatever it quotes can neither break it in two nor carry
// ill-formed UTF-8. Safe to call from any thread.
void printDiagnosticLine(std::string_view line);

}  // namespace zentaria
