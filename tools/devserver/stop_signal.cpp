#include "stop_signal.h"

#include <csignal>

#ifdef _WIN32
#include <asio.hpp>
#else
#include <pthread.h>
#endif

namespace zentaria {

#ifdef _WIN32

// Windows has no signal masks: the runtime calls a handler for Ctrl+C (SIGINT) on a thread of
// its own, which asio turns into a completion here.
struct StopSignal::State {
  asio::io_context io;
  asio::signal_set signals{io, SIGINT, SIGTERM};
};

StopSignal::StopSignal() : state_(std::make_unique<State>()) {}

int StopSignal::wait() {
  int taken = 0;
  state_->signals.async_wait([&taken](const asio::error_code&, int signal) { taken = signal; });
  state_->io.run();
  return taken;
}

#else

struct StopSignal::State {
  sigset_t signals;
};

// The block stays when the object goes: a second Ctrl+C while the servers stop is not to end the
// process half-way.
StopSignal::StopSignal() : state_(std::make_unique<State>()) {
  sigemptyset(&state_->signals);
  sigaddset(&state_->signals, SIGINT);
  sigaddset(&state_->signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &state_->signals, nullptr);
}

int StopSignal::wait() {
  int taken = 0;
  while (sigwait(&state_->signals, &taken) != 0) {
  }
  return taken;
}

#endif

StopSignal::~StopSignal() = default;

}  // namespace zentaria
