#include "updater/hashing_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "updater/file_digest.h"

namespace zentaria {
namespace {

// Sizes around the block size, written in pieces of awkward lengths.
TEST(HashingFileWriter, WritesAndHashesEveryByteInOrder) {
  const test::TempDir dir;
  constexpr std::size_t block = HashingFileWriter::blockSize;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 9 * block + 12345}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131) ^ (i >> 9));
    const std::string path = dir.file("f" + std::to_string(size));
    auto writer = HashingFileWriter::create(path);
    ASSERT_TRUE(writer.has_value()) << writer.error().message;
    for (std::size_t offset = 0; offset < size; offset += 7001) {
      ASSERT_TRUE((*writer)->write(std::string_view(content).substr(offset, 7001)).has_value());
    }
    const auto digest = (*writer)->finish();
    ASSERT_TRUE(digest.has_value()) << digest.error().message;
    EXPECT_EQ(test::readFile(path), content) << size;
    EXPECT_EQ(*digest, computeFileHash(path)) << size;
    EXPECT_EQ((*writer)->size(), size);
  }
}

TEST(HashingFileWriter, UnfinishedWriterStillWritesWhatItTook) {
  const test::TempDir dir;
  const std::string content(3 * HashingFileWriter::blockSize + 99, 'p');
  const std::string path = dir.file("partial");
  {
    auto writer = HashingFileWriter::create(path);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE((*writer)->write(content).has_value());
  }
  EXPECT_EQ(test::readFile(path), content);
}

}  // namespace
}  // namespace zentaria
