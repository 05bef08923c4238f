#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>

#include "support/file_writer.h"
#include "support/temp_dir.h"
#include "updater/hashing_file_writer.h"

namespace zentaria {
namespace {

// A write the system refuses, as on a full disk: a file-size limit makes writes past it fail.
TEST(HashingFileWriter, ReportsWriteFailure) {
  const test::TempDir dir;
  const std::string path = dir.file("limited.dat");
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = HashingFileWriter::blockSize;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // fail the write rather than end the process
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

  auto writer = test::writerAt(path);
  ASSERT_TRUE(writer.has_value());
  const std::string content(4 * HashingFileWriter::blockSize, 'x');
  for (int i = 0; i < 4; ++i) (void)(*writer)->write(content);
  const auto digest = (*writer)->finish();

  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_FALSE(digest.has_value());
  EXPECT_EQ(digest.error().message, "write " + path + ": File too large");
}

}  // namespace
}  // namespace zentaria
