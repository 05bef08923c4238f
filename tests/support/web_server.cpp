/*
 * Reads web servers' access logs back as requests and starts server programs on a free loopback
 * port. The log is read and parsed anew at each call, so a later call can see more requests.
 */
#include "support/web_server.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "support/loopback.h"
#include "support/temp_dir.h"

namespace zentaria::test {
namespace {

// The whole text must be a decimal number: "200" gives 200, while "200x", "-" and an empty text
// give 0, which the parser takes as no number.
int number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::vector<LoggedRequest> WebServer::requests() const { return parseAccessLog(readFile(accessLog_)); }

std::vector<LoggedRequest> parseAccessLog(const std::string& log) {
  std::vector<LoggedRequest> requests;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) continue;
    std::istringstream request(line.substr(open + 1, close - open - 1));
    std::istringstream after(line.substr(close + 1));
    LoggedRequest logged;
    std::string method;
    std::string protocol;
    std::string status;
    if (!(request >> method >> logged.target >> protocol) || !protocol.starts_with("HTTP/") || !(after >> status)) {
      continue;
    }
    logged.status = number(status);
    if (logged.status == 0) continue;
    logged.clientPort = number(std::string_view(line).substr(0, line.find(' ')));
    requests.push_back(std::move(logged));
  }
  return requests;
}

int startOnFreePort(std::optional<ServerProcess>& process,
                    const std::function<std::vector<std::string>(int port)>& configure,
                    const std::filesystem::path& logFile, const std::filesystem::path& errorLog) {
  for (int attempt = 1;; ++attempt) {
    const int port = closedPort();
    // Called anew for each attempt, since the configuration must name the port just picked.
    const std::vector<std::string> argv = configure(port);
    try {
      process.emplace(argv, logFile.string(), port);
      return port;
    } catch (const ServerEndedAtStart&) {
      process.reset();
      const std::string said = readFile(logFile) + readFile(errorLog);
      // Another port helps only when the address was taken; any other cause, or a fifth failure,
      // ends the loop with the logs.
      if (attempt == 5 || said.find("Address already in use") == std::string::npos) {
        throw std::runtime_error(argv[0] + " did not start: " + said);
      }
    }
  }
}

}  // namespace zentaria::test
