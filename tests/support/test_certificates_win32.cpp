// The test programs of the Windows cross build, run under Wine, have no TLS library of their own
// (the launcher's is the system's): their certificates were made on the build machine, by its
// openssl, when the tests were built (tests/cmake/make_test_certificates.sh), for the one set of
// names the tests use.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/test_certificates.h"

namespace zentaria::test {

TestCertificates makeTestCertificates(const std::string& directory, const std::string& dnsName,
                                      const std::string& ipAddress) {
  if (dnsName != "updates.test" || !ipAddress.empty()) {
    throw std::runtime_error("the Windows tests have certificates for updates.test alone, not " + dnsName);
  }
  namespace fs = std::filesystem;
  const fs::path made = ZENTARIA_TEST_CERTIFICATES;
  for (const char* file : {"ca.pem", "server.pem", "server.key"}) {
    fs::copy_file(made / file, fs::path(directory) / file, fs::copy_options::overwrite_existing);
  }
  std::ifstream hash(made / "ca.hash");
  std::string hashedName;
  if (!(hash >> hashedName)) throw std::runtime_error("the test certificates' hash is missing");
  return {directory + "/ca.pem", directory + "/server.pem", directory + "/server.key", hashedName + ".0"};
}

}  // namespace zentaria::test
