#pragma once

namespace zentaria {

// Makes a write to a connection its peer has closed fail with an error, instead of ending the
// process (POSIX systems send SIGPIPE for it; Windows always fails the write). Call once, while
// the program starts, before any connection is made.
void ignoreBrokenPipeSignal();

}  // namespace zentaria
