/*
 * Sets SIGPIPE to ignored process-wide, so such writes return EPIPE.
 */
#include "net/broken_pipe.h"

#include <csignal>

namespace zentaria {

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace zentaria
