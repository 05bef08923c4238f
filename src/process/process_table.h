#pragma once

#include <string>
#include <vector>

namespace zentaria {

struct ProcessImage {
  long id = 0;
  std::string name;  // the image name: the executable's file name
};

// The processes running now, other than zombies, read from /proc (Linux; our stand-in for the
// Windows listing tool). The image name is the base name of the process's executable
// (/proc/PID/exe), which is exact and not shortened; where that link cannot be read (another
// user's process, a kernel thread) it is the kernel's command name (/proc/PID/stat), which holds
// the first 15 bytes of the executable's file name, enough for every game image name.
std::vector<ProcessImage> listProcesses();

}  // namespace zentaria
