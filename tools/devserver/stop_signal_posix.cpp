#include <pthread.h>

#include <csignal>

#include "stop_signal.h"

namespace zentaria {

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

StopSignal::~StopSignal() = default;

int StopSignal::wait() {
  int taken = 0;
  while (sigwait(&state_->signals, &taken) != 0) {
  }
  return taken;
}

}  // namespace zentaria
