#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_games.h"
#include "process/child_process.h"
#include "support/loopback.h"

namespace zentaria {
namespace {

TEST(ChildProcessPosix, ReportsExitStatusAndSignals) {
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", "exit 7"}).value(), 7);
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", "kill -9 $$"}).value(), 128 + 9);

  const auto failing = runAndCapture("/bin/sh", {"-c", "echo partial; exit 2"});
  ASSERT_FALSE(failing.has_value());
  EXPECT_EQ(failing.error().message, "/bin/sh: exit status 2");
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
