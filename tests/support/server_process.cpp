/*
 * Turns waiting for a port into the general constructor's readiness test: each poll tries a new
 * connection, and a refusal only means not yet.
 */
#include "support/server_process.h"

#include <asio.hpp>

namespace zentaria::test {

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& logFile, int port)
    : ServerProcess(argv, logFile, [port] {
        asio::io_context io;
        asio::ip::tcp::socket probe(io);
        asio::error_code refused;
        probe.connect({asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port)}, refused);
        return !refused;
      }) {}

ServerProcess::~ServerProcess() { stop(); }

}  // namespace zentaria::test
