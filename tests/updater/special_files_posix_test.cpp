// Pipes, sockets and devices at a listed path are never read or written: the sync treats them as
// unreadable files and fails to download over them, without waiting on them; a link to a device
// is replaced like any link.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "support/http_server.h"
#include "support/temp_dir.h"
#include "updater/download.h"
#include "updater/file_digest.h"

namespace zentaria {
namespace {

// A folder holding a named pipe with no writer or reader, a bound Unix socket and a link to a
// device.
class SpecialFiles : public testing::Test {
 protected:
  SpecialFiles() : pipe(dir.file("pipe")), socketPath(dir.file("socket")), device(dir.file("device")) {
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    EXPECT_EQ(::symlink("/dev/zero", device.c_str()), 0) << std::strerror(errno);
  }
  ~SpecialFiles() override { ::close(socket); }

  test::TempDir dir;
  std::string pipe;
  std::string socketPath;
  std::string device;
  int socket = -1;
};

TEST_F(SpecialFiles, HaveNoDigest) {
  for (const std::string& path : {pipe, socketPath, device, std::string("/dev/zero")}) {
    const auto digest = computeFileHash(path);
    ASSERT_FALSE(digest) << path;
    EXPECT_TRUE(digest.error().message.starts_with("open " + path + ": ")) << digest.error().message;
  }
}

TEST_F(SpecialFiles, AreNeverDownloadedOver) {
  test::HttpServer http;
  http.server().Get("/file", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("bytes", "application/octet-stream");
  });
  http.start();
  for (const std::string& path : {pipe, socketPath, std::string("/dev/null")}) {
    const Status result = downloadFile(http.url("/file"), path);
    ASSERT_FALSE(result.has_value()) << path;
    EXPECT_EQ(result.error().message, "dosya oluşturulamadı: open " + path + ": not a regular file");
  }
  struct stat status{};
  ASSERT_EQ(::stat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  // A link to a device is a link: the download replaces it and the device is never opened.
  ASSERT_TRUE(downloadFile(http.url("/file"), device).has_value());
  ASSERT_EQ(::lstat(device.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

}  // namespace
}  // namespace zentaria
