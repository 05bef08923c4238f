// Prints the code page Windows runs this program with. Built with the launcher's resources, it
// shows what the launcher's application manifest makes of a program.
#include <windows.h>

#include <string>

#include "core/standard_output.h"

int main() {
  zentaria::writeStandardOutput("code page " + std::to_string(GetACP()) + "\n");
  return 0;
}
