#pragma once

#include <string>

#include "guard/game_guard.h"

namespace zentaria {

// How the launcher window's start-up ended.
enum class StartupOutcome {
  ConfigurationError,  // the settings cannot be read or name no login server
  CheckFailed,         // the protection monitor's start-up check failed
  ServerUp,            // the login server took the probe
  ServerDown,          // it did not
};

struct StartupResult {
  StartupOutcome outcome;
  // The settings' error for ConfigurationError, the check's message for CheckFailed; else empty.
  std::string message;
};

// The launcher window's start-up, without the window: reads the login server from the settings
// file at `settingsPath` (on failure prints its error as one diagnostic line, and nothing else is
// run), runs `guard`'s start-up check (on failure no probe is made), then probes the server once
// (which prints its own line when it fails). Blocks for up to the probe's 3 s and whatever the
// check takes; call it off the GUI thread.
StartupResult runStartupSequence(GameGuard& guard, const std::string& settingsPath);

}  // namespace zentaria
