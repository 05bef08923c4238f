#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/environment.h"
#include "core/withheld_environment.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "support/loopback.h"
#include "support/run_and_wait.h"

namespace zentaria {
namespace {

TEST(ChildProcessPosix, ReportsExitStatusAndSignals) {
  EXPECT_EQ(test::runAndWait("/bin/sh", {"-c", "exit 7"}).value(), 7);
  EXPECT_EQ(test::runAndWait("/bin/sh", {"-c", "kill -9 $$"}).value(), 128 + 9);

  const auto failing = runAndCapture("/bin/sh", {"-c", "echo partial; exit 2"});
  ASSERT_FALSE(failing.has_value());
  EXPECT_EQ(failing.error().message, "/bin/sh: exit status 2");
}

// A variable withheld from the launcher's own libraries (as SSLKEYLOGFILE is) is gone from its
// environment but still in that of the programs it starts, with the rest of it.
TEST(ChildProcessPosix, ProgramsGetTheWithheldVariablesBack) {
  setEnvironmentVariable("ZENTARIA_TEST_WITHHELD", "keys.log");
  setEnvironmentVariable("ZENTARIA_TEST_KEPT", "kept");
  withholdEnvironmentVariable("ZENTARIA_TEST_WITHHELD");
  EXPECT_EQ(environmentVariable("ZENTARIA_TEST_WITHHELD"), std::nullopt);
  EXPECT_EQ(runAndCapture("/bin/sh", {"-c", "printf '%s %s' \"$ZENTARIA_TEST_WITHHELD\" \"$ZENTARIA_TEST_KEPT\""})
                .value_or("cannot run"),
            "keys.log kept");

  // Set again since, the value the process has now is the one the programs get, once.
  setEnvironmentVariable("ZENTARIA_TEST_WITHHELD", "now.log");
  EXPECT_EQ(runAndCapture("/bin/sh", {"-c", "env | grep -c '^ZENTARIA_TEST_WITHHELD=now.log$'"}).value_or(""), "1\n");
  unsetEnvironmentVariable("ZENTARIA_TEST_WITHHELD");
  unsetEnvironmentVariable("ZENTARIA_TEST_KEPT");
}

// A connection and a file that the launcher (or a library in it) holds open without the
// close-on-exec mark, as a transfer's connection may be: a started program inherits neither.
TEST(ChildProcessPosix, InheritsNothingButItsStandardStreams) {
  test::LoopbackListener server;
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int file = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(file, 0);

  const std::string program = test::fakeGameProgram().string();
  EXPECT_EQ(runAndCapture(program, {"--print-handles"}).value_or("cannot run"), "");
  auto started = ChildProcess::start(program, {"--print-handles"}, ChildOptions{"", false, true});
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->readOutput().value_or("cannot read"), "");
  EXPECT_EQ(started->wait().value_or(-1), 0);
  ::close(file);
  ::close(connection);
}

}  // namespace
}  // namespace zentaria
