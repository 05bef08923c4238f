#include "net/broken_pipe.h"

namespace zentaria {

// Windows has no such signal: the write fails with WSAECONNRESET or WSAECONNABORTED.
void ignoreBrokenPipeSignal() {}

}  // namespace zentaria
