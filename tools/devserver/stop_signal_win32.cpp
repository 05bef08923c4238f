#include <asio.hpp>
#include <csignal>

#include "stop_signal.h"

namespace zentaria {

// Windows has no signal masks: the runtime calls a handler for Ctrl+C (SIGINT) on a thread of
// its own, which asio turns into a completion here.
struct StopSignal::State {
  asio::io_context io;
  asio::signal_set signals{io, SIGINT, SIGTERM};
};

StopSignal::StopSignal() : state_(std::make_unique<State>()) {}

StopSignal::~StopSignal() = default;

int StopSignal::wait() {
  int taken = 0;
  state_->signals.async_wait([&taken](const asio::error_code&, int signal) { taken = signal; });
  state_->io.run();
  return taken;
}

}  // namespace zentaria
