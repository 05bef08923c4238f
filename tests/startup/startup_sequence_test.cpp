#include "startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/loopback.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// A start-up check that passes or fails as it is told, counting its runs.
class CountingGuard final : public GameGuard {
 public:
  explicit CountingGuard(bool passes) : passes_(passes) {}
  Status startupCheck() override {
    ++checks;
    if (passes_) return {};
    return fail("Koruma modülü başlatılamadı.\nLauncher kapatılıyor.");
  }
  void startMonitor(StatusSink&, std::function<void()>) override {}
  int checks = 0;

 private:
  bool passes_;
};

// Each step runs only when the one before it allowed it: no check after a settings error, no
// probe after a failed check; against real listeners on loopback, in milliseconds.
TEST(StartupSequence, EndsAsTheSettingsTheCheckAndTheServerSay) {
  const test::TempDir dir;
  test::LoopbackListener server;
  const std::string up = "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(server.port()) + "\n";
  const std::string down = "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(test::closedPort()) + "\n";
  const std::string path = dir.file("launcher.ini");
  const struct {
    const char* name;
    std::optional<std::string> settings;  // none: no file
    bool checkPasses;
    StartupOutcome outcome;
    std::string message;
    int checks;
    bool probed;  // the listener was connected to and sent the probe
    std::string printed;
  } cases[] = {
      {"no settings file", std::nullopt, true, StartupOutcome::ConfigurationError,
       "launcher.ini okunamadı: open " + path + ": No such file or directory", 0, false,
       "launcher.ini okunamadı: open " + path + ": No such file or directory\n"},
      {"no port", "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\n", true, StartupOutcome::ConfigurationError,
       "IP_0 veya Port_0 bulunamadı", 0, false, "IP_0 veya Port_0 bulunamadı\n"},
      {"a failed check", up, false, StartupOutcome::CheckFailed, "Koruma modülü başlatılamadı.\nLauncher kapatılıyor.",
       1, false, ""},
      {"up", up, true, StartupOutcome::ServerUp, "", 1, true, ""},
      {"down", down, true, StartupOutcome::ServerDown, "", 1, false, "Sunucuya bağlanılamadı"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.settings) dir.write("launcher.ini", *c.settings);
    CountingGuard guard(c.checkPasses);
    testing::internal::CaptureStdout();
    const StartupResult result = runStartupSequence(guard, path);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(guard.checks, c.checks);
    EXPECT_TRUE(printed.starts_with(c.printed)) << printed;
    // The sequence has returned, so a probe it made is already queued at the listener.
    if (c.probed) {
      EXPECT_EQ(server.acceptAndReadAll(), std::string("\xAA\x55\x01\x11\x12\x55\xAA", 7));
    } else {
      EXPECT_FALSE(server.hasPendingConnection(std::chrono::milliseconds(0)));
    }
  }
}

}  // namespace
}  // namespace zentaria
