/*
 * Feeds known bytes to a HashingFileWriter piece by piece, then reads the file back and compares
 * it with what went in. The digest from finish is held against computeFileHash, which reads the
 * finished file itself, so a block hashed out of order or left out shows up. The file is read only
 * after finish, or, where finish is not called, after the writer is destroyed.
 */
#include "updater/hashing_file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/file_writer.h"
#include "support/temp_dir.h"
#include "updater/file_digest.h"

namespace zentaria {
namespace {

// Sizes around the block size, written in pieces of awkward lengths.
TEST(HashingFileWriter, WritesAndHashesEveryByteInOrder) {
  const test::TempDir dir;
  constexpr std::size_t block = HashingFileWriter::blockSize;
  // Size 0 skips the write loop, so finish must give the digest of an empty file.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 9 * block + 12345}) {
    std::string content(size, '\0');
    // The shifted term keeps the 256-byte pattern from simply repeating: byte 0 is 0, byte 512 is
    // 1.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131) ^ (i >> 9));
    const std::string path = dir.file("f" + std::to_string(size));
    auto writer = test::writerAt(path);
    ASSERT_TRUE(writer.has_value()) << writer.error().message;
    // substr cuts the last piece to what is left, so size 1 is one write of one byte.
    for (std::size_t offset = 0; offset < size; offset += 7001) {
      ASSERT_TRUE((*writer)->write(std::string_view(content).substr(offset, 7001)).has_value());
    }
    const auto digest = (*writer)->finish();
    ASSERT_TRUE(digest.has_value()) << digest.error().message;
    EXPECT_EQ(test::readFile(path), content) << size;
    EXPECT_EQ(*digest, computeFileHash(path).value_or("")) << size;
    EXPECT_EQ((*writer)->size(), size);
  }
}

TEST(HashingFileWriter, UnfinishedWriterStillWritesWhatItTook) {
  const test::TempDir dir;
  const std::string content(3 * HashingFileWriter::blockSize + 99, 'p');
  const std::string path = dir.file("partial");
  {
    // The inner scope destroys the writer before the read; the 99 bytes past the third block must
    // reach the file too.
    auto writer = test::writerAt(path);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE((*writer)->write(content).has_value());
  }
  EXPECT_EQ(test::readFile(path), content);
}

// A system with no thread to spare: writing and hashing stay on the caller's thread.
TEST(HashingFileWriter, WorksOnWhenNoThreadCanStart) {
  std::atomic<int> attempts{0};
  // NOLINTNEXTLINE(performance-unnecessary-value-param): a ThreadStarter takes the work by value
  const auto noThreads = [&attempts](std::function<void()>) -> std::thread {
    ++attempts;
    // std::thread's constructor throws this same error when the system cannot start a thread.
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
  };
  const test::TempDir dir;
  const std::string path = dir.file("f.dat");
  std::string content(9 * HashingFileWriter::blockSize + 777, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + i / 4096);
  auto writer = test::writerAt(path, noThreads);
  ASSERT_TRUE(writer.has_value());
  for (std::size_t at = 0; at < content.size(); at += 50'000) {
    ASSERT_TRUE((*writer)->write(std::string_view(content).substr(at, 50'000)).has_value());
  }
  const auto digest = (*writer)->finish();
  ASSERT_TRUE(digest.has_value()) << digest.error().message;
  EXPECT_EQ(attempts.load(), 1);  // asked once, then never again
  EXPECT_EQ(test::readFile(path), content);
  EXPECT_EQ(*digest, computeFileHash(path).value_or(""));
}

}  // namespace
}  // namespace zentaria
