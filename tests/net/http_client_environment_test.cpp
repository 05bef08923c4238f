// Of the environment variables that libcurl and OpenSSL read of their own accord, none may change
// what the launcher's client does: only the proxy variables do, through its own rules. The
// libraries read some of them once, as they start, so each case runs a request in a fresh
// process (zentaria_http_get) with one variable set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/ascii.h"
#include "core/environment.h"
#include "process/child_process.h"
#include "support/http_server.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// The helper's line of output for a GET of `url` with `arguments`, with `name` set to `value`.
std::string getWith(const std::string& name, const std::string& value, const std::string& url,
                    std::vector<std::string> arguments = {}) {
  const ScopedEnvironmentVariable set(name, value);
  arguments.insert(arguments.begin(), url);
  ChildOptions options;
  options.captureOutput = true;
  auto child = ChildProcess::start(ZENTARIA_HTTP_GET, arguments, options);
  if (!child) return "cannot start: " + child.error().message;
  const auto output = child->readOutput();
  (void)child->wait();
  if (!output) return "cannot read: " + output.error().message;
  std::string line = *output;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

class HttpClientEnvironment : public testing::Test {
 protected:
  HttpClientEnvironment()
      : certificates(test::makeTestCertificates(dir.path().string(), "updates.test", "")),
        https(certificates.certificateFile, certificates.keyFile) {
    // TLS 1.2 at most, so that a configuration asking for TLS 1.3 would show.
    https.speakTls12AtMost();
    https.server().Get("/x", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("secret", "application/octet-stream");
    });
    https.start();
    url = "https://updates.test:" + std::to_string(https.port()) + "/x";
    resolve = "updates.test:" + std::to_string(https.port()) + ":127.0.0.1";
  }

  test::TempDir dir;
  test::TestCertificates certificates;
  test::HttpServer https;
  std::string url;
  std::string resolve;
};

TEST_F(HttpClientEnvironment, TheHelperWorksWithoutThem) {
  EXPECT_EQ(getWith("ZENTARIA_UNUSED", "", url, {"--ca", certificates.caFile, "--resolve", resolve}), "ok 200 secret");
}

TEST_F(HttpClientEnvironment, NoKeyLogIsWritten) {
  const std::string keys = dir.file("keys.log");
  EXPECT_EQ(getWith("SSLKEYLOGFILE", keys, url, {"--ca", certificates.caFile, "--resolve", resolve}), "ok 200 secret");
  EXPECT_FALSE(fs::exists(keys));
}

TEST_F(HttpClientEnvironment, NoOpenSslConfigurationIsRead) {
  const std::string configuration = dir.write("openssl.cnf",
                                              "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\n"
                                              "system_default = tls\n[tls]\nMinProtocol = TLSv1.3\n");
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"OPENSSL_CONF", configuration},
                                                        {"OPENSSL_MODULES", dir.file("no-modules")},
                                                        {"OPENSSL_ENGINES", dir.file("no-engines")}}) {
    EXPECT_EQ(getWith(name, value, url, {"--ca", certificates.caFile, "--resolve", resolve}), "ok 200 secret") << name;
  }
}

// Trust comes from the system's roots or, for tests, the client's own option: a variable naming
// the test's authority makes the server no more trusted.
TEST_F(HttpClientEnvironment, NoVariableAddsTrust) {
  const fs::path hashed = dir.path() / "hashed";
  fs::create_directories(hashed);
  fs::copy_file(certificates.caFile, hashed / certificates.caHashedName);
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  std::ofstream(home / ".curlrc") << "insecure\n";

  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"SSL_CERT_FILE", certificates.caFile},
                                                        {"SSL_CERT_DIR", hashed.string()},
                                                        {"CURL_CA_BUNDLE", certificates.caFile},
                                                        {"CURL_HOME", home.string()}}) {
    const std::string line = getWith(name, value, url, {"--resolve", resolve});
    EXPECT_TRUE(line.starts_with("error ")) << name << ": " << line;
    EXPECT_NE(lowerAscii(line).find("certificate"), std::string::npos) << name << ": " << line;
  }
}

TEST_F(HttpClientEnvironment, AllProxyIsNotUsed) {
  std::mutex mutex;
  std::vector<std::string> proxied;
  test::HttpServer proxy;
  proxy.server().Get(".*", [&](const httplib::Request& request, httplib::Response& r) {
    const std::lock_guard lock(mutex);
    proxied.push_back(request.target);
    r.set_content("via proxy", "text/plain");
  });
  proxy.start();
  test::HttpServer origin;
  origin.server().Get("/x",
                      [](const httplib::Request&, httplib::Response& r) { r.set_content("direct", "text/plain"); });
  origin.start();
  const std::string remote = "http://updates.test:" + std::to_string(origin.port()) + "/x";
  const std::string fixed = "updates.test:" + std::to_string(origin.port()) + ":127.0.0.1";
  for (const char* name : {"ALL_PROXY", "all_proxy"}) {
    EXPECT_EQ(getWith(name, proxy.url(""), remote, {"--resolve", fixed}), "ok 200 direct") << name;
  }
  const std::lock_guard lock(mutex);
  EXPECT_TRUE(proxied.empty());
}

}  // namespace
}  // namespace zentaria
