#pragma once

namespace zentaria {

// Ends this process at once with `status`, once standard output and standard error are flushed:
// no atexit handler, static destructor or library unload routine runs. Background threads (a
// transfer being cancelled, the exit watcher that asked for the quit) may still run and hold
// locks, and an orderly exit could wait on one of them for ever: on Windows, ExitProcess ends the
// other threads wherever they are and then runs every library's detach routine, which may take a
// lock one of them held. Any thread.
[[noreturn]] void exitImmediately(int status);

}  // namespace zentaria
