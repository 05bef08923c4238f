/*
 * Runs checkServerStatus and connectBefore against listeners on loopback and checks the result,
 * the text printed and, where it matters, the time taken. The probe blocks its caller, so a test
 * whose server must accept or read does that in a second thread through std::async and collects
 * the outcome from the future. The probe helper captures standard output around each call. Name
 * lookup goes through a replaceable resolver, which lets the unknown-host case run without the
 * system's.
 */
#include "probe/server_probe.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "probe/tcp_connect.h"
#include "support/loopback.h"

namespace zentaria {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The outcome of one checkServerStatus call, filled in by probe.
struct ProbeRun {
  bool up = false;
  std::string output;  // what the probe printed on standard output
  Clock::duration took{};
};

// The clock runs only around the call itself. The capture ends before the run is returned, so that
// assertion messages of the tests are printed as usual and do not end up in the output compared.
ProbeRun probe(const std::string& ip, std::int64_t port, const ProbeResolver& resolve = &resolveBefore) {
  ProbeRun run;
  testing::internal::CaptureStdout();
  const auto start = Clock::now();
  run.up = checkServerStatus(ip, port, resolve);
  run.took = Clock::now() - start;
  run.output = testing::internal::GetCapturedStdout();
  return run;
}

// Tries to bind a socket to ::1; port 0 lets the system pick a free one. The bind is attempted
// only if the open worked, so error holds the first failure. The acceptor closes on return,
// leaving the address free for the test's own listener.
bool ipv6LoopbackAvailable() {
  asio::io_context io;
  asio::error_code error;
  asio::ip::tcp::acceptor acceptor(io);
  acceptor.open(asio::ip::tcp::v6(), error);
  if (!error) acceptor.bind({asio::ip::make_address("::1"), 0}, error);
  return !error;
}

TEST(ServerProbe, SendsExactlyThePacketOnOneConnection) {
  test::LoopbackListener server;
  // Declared after the listener on purpose: the future of std::async waits for its task when
  // destroyed, and locals are destroyed in reverse order, so the listener outlives the thread that
  // uses it.
  auto received = std::async(std::launch::async, [&] { return server.acceptAndReadAll(); });
  const ProbeRun run = probe("127.0.0.1", server.port());
  EXPECT_TRUE(run.up);
  EXPECT_EQ(run.output, "");
  // A plain get would block without limit; this reports a server still reading after 10 s as a
  // failure.
  ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The length is passed explicitly, so the comparison covers exactly seven bytes.
  EXPECT_EQ(received.get(), std::string("\xAA\x55\x01\x11\x12\x55\xAA", 7));
  // The one connection has been accepted already, so another one waiting here would mean that the
  // probe connected twice.
  EXPECT_FALSE(server.hasPendingConnection(milliseconds(200)));
}

// Success means the packet was handed to the network, not that the server read it.
TEST(ServerProbe, ServerThatClosesAtOnceCountsAsUp) {
  test::LoopbackListener server;
  auto closed = std::async(std::launch::async, [&] { server.acceptAndClose(); });
  const ProbeRun run = probe("127.0.0.1", server.port());
  EXPECT_TRUE(run.up);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Goes through the default resolver, unlike the tests that pass an address in digits. The probe's
// output is added to the failure message because it holds the reason.
TEST(ServerProbe, ReachesServerByHostName) {
  test::LoopbackListener server;
  auto received = std::async(std::launch::async, [&] { return server.acceptAndReadAll(); });
  const ProbeRun run = probe("localhost", server.port());
  EXPECT_TRUE(run.up) << run.output;
  ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(received.get().size(), packet.size());
}

// Host and port are joined with a colon before they are split again. "[::1]" with port 7000 gives
// "[::1]:7000", which splits cleanly, while the bare form gives "::1:7000", where the port cannot
// be told from the address.
TEST(ServerProbe, ReachesBracketedIpv6AndRefusesBareIpv6) {
  if (!ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  test::LoopbackListener server("::1");
  auto received = std::async(std::launch::async, [&] { return server.acceptAndReadAll(); });
  const ProbeRun bracketed = probe("[::1]", server.port());
  EXPECT_TRUE(bracketed.up) << bracketed.output;
  ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(received.get().size(), packet.size());

  const ProbeRun bare = probe("::1", server.port());
  EXPECT_FALSE(bare.up);
  const std::string address = "::1:" + std::to_string(server.port());
  EXPECT_EQ(bare.output, "Sunucuya bağlanılamadı (" + address + "): too many colons in address\n");
  // The bare address must be refused before anything is sent, so the listener sees no further
  // connection.
  EXPECT_FALSE(server.hasPendingConnection(milliseconds(200)));
}

// The system's words for a refused connection ("Connection refused" on Linux).
std::string refused() { return asio::error_code(asio::error::connection_refused).message(); }

// The expected text is built from the system's own message, so the test does not depend on its
// wording or language.
TEST(ServerProbe, NothingListeningFailsAtOnce) {
  const std::uint16_t port = test::closedPort();
  const ProbeRun run = probe("127.0.0.1", port);
  EXPECT_FALSE(run.up);
  EXPECT_EQ(run.output, "Sunucuya bağlanılamadı (127.0.0.1:" + std::to_string(port) + "): " + refused() + "\n");
  // A refusal must not be waited out like an unanswered attempt.
  EXPECT_LT(run.took, probeTimeout);
}

TEST(ServerProbe, UnansweredConnectionGivesUpAtDeadline) {
  test::LoopbackListener server;
  // From here on a connection attempt gets neither an acceptance nor a refusal, so only the
  // probe's deadline can end it.
  server.stopAnswering();
  const ProbeRun run = probe("127.0.0.1", server.port());
  EXPECT_FALSE(run.up);
  EXPECT_EQ(run.output, "Sunucuya bağlanılamadı (127.0.0.1:" + std::to_string(server.port()) +
                            "): " + asio::error_code(asio::error::timed_out).message() + "\n");
  // The lower limit shows that the probe really waited; the 100 ms allow for a wait that ends
  // slightly early.
  EXPECT_GE(run.took, probeTimeout - milliseconds(100));
  EXPECT_LT(run.took, probeTimeout + std::chrono::seconds(7));  // only catches a hang
}

// The port is a 64-bit number here, so values outside the TCP range reach the probe unchanged and
// are refused as text. Port 0 is different: it passes the split, as "h:0" does, and fails only
// when the connection is tried.
TEST(ServerProbe, PortsNoTcpPortCanBeFail) {
  const struct {
    std::int64_t port;
    std::string reason;
  } cases[] = {
      {0, refused()},
      {-1, "invalid port \"-1\""},
      {70000, "invalid port \"70000\""},
      {std::numeric_limits<std::int64_t>::min(), "invalid port \"-9223372036854775808\""},
  };
  for (const auto& c : cases) {
    const ProbeRun run = probe("127.0.0.1", c.port);
    EXPECT_FALSE(run.up) << c.port;
    EXPECT_EQ(run.output, "Sunucuya bağlanılamadı (127.0.0.1:" + std::to_string(c.port) + "): " + c.reason + "\n");
  }
}

// A name with several addresses: an unanswered first address must leave time for the next one.
TEST(TcpConnect, UnansweredAddressLeavesTimeForTheNext) {
  test::LoopbackListener silent;
  silent.stopAnswering();
  test::LoopbackListener server;
  const auto loopback = asio::ip::make_address("127.0.0.1");
  // The order matters: the silent listener comes first, so the second is reached only if the first
  // attempt is given up early.
  const std::vector<asio::ip::tcp::endpoint> endpoints{{loopback, silent.port()}, {loopback, server.port()}};

  // The context is declared before the socket because it must outlive it.
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  const auto start = Clock::now();
  // The deadline is a point in time shared by all the endpoints, not a limit for each.
  const asio::error_code error = connectBefore(io, socket, endpoints, start + probeTimeout);
  const auto took = Clock::now() - start;
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(socket.remote_endpoint().port(), server.port());
  // The first attempt gets half of the time, not all of it.
  EXPECT_GE(took, probeTimeout / 2 - milliseconds(100));
  // With two addresses the first is dropped at about half of probeTimeout, and the second accepts
  // at once, so the whole call stays below the limit.
  EXPECT_LT(took, probeTimeout);
}

// The closed port is refused and passed over, the next endpoint accepts, and the last must not be
// contacted at all. This guards against attempts in parallel as well as against going on after a
// success.
TEST(TcpConnect, FirstAcceptingAddressWins) {
  test::LoopbackListener first;
  test::LoopbackListener second;
  const auto loopback = asio::ip::make_address("127.0.0.1");
  const std::vector<asio::ip::tcp::endpoint> endpoints{
      {loopback, test::closedPort()}, {loopback, first.port()}, {loopback, second.port()}};
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  EXPECT_FALSE(connectBefore(io, socket, endpoints, Clock::now() + probeTimeout));
  EXPECT_EQ(socket.remote_endpoint().port(), first.port());
  EXPECT_FALSE(second.hasPendingConnection(milliseconds(200)));
}

// A name the resolver does not know. The system's resolver is not on loopback, so a resolver of
// the test's own answers, as the system's would.
TEST(ServerProbe, UnknownHostFails) {
  std::string asked;
  // The resolver notes the host it was asked for and fails. The deadline it is given goes unused,
  // as it answers at once.
  const ProbeRun run = probe("no-such-host.invalid", 7000, [&asked](const HostPort& target, SteadyDeadline) {
    asked = target.host;
    return Result<std::vector<asio::ip::tcp::endpoint>>(
        fail("lookup " + target.host + ": " + asio::error_code(asio::error::host_not_found).message()));
  });
  EXPECT_FALSE(run.up);
  // The resolver gets the host alone, with the port already split off.
  EXPECT_EQ(asked, "no-such-host.invalid");
  // The resolver's message is printed unchanged after the address, which is why the host appears
  // twice.
  EXPECT_EQ(run.output, "Sunucuya bağlanılamadı (no-such-host.invalid:7000): lookup no-such-host.invalid: " +
                            asio::error_code(asio::error::host_not_found).message() + "\n");
}

}  // namespace
}  // namespace zentaria
