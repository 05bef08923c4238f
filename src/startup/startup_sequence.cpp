/*
 * Carries out start-up as a chain of early returns: settings, then the guard's check, then the
 * probe, whose yes or no picks the outcome.
 */
#include "startup/startup_sequence.h"

#include "core/diagnostic.h"
#include "probe/server_probe.h"
#include "settings/launcher_settings.h"

namespace zentaria {

StartupResult runStartupSequence(GameGuard& guard, const std::string& settingsPath) {
  const auto server = readServerConfig(settingsPath);
  if (!server) {
    printDiagnosticLine(server.error().message);
    return {StartupOutcome::ConfigurationError, server.error().message};
  }
  if (const Status check = guard.startupCheck(); !check) return {StartupOutcome::CheckFailed, check.error().message};
  // A server that is down is an outcome without a message.
  return {checkServerStatus(server->ip, server->port) ? StartupOutcome::ServerUp : StartupOutcome::ServerDown, {}};
}

}  // namespace zentaria
