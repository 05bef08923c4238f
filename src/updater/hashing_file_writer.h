#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/hand_over.h"
#include "core/open_file.h"
#include "core/sequence_checker.h"
#include "core/worker_threads.h"
#include "core/sha256.h"

namespace zentaria {

// Writes a stream of bytes to a file and computes their SHA-256 digest. Once the stream outgrows
// one block, writing and hashing move to a worker thread of their own, so that receiving the next
// bytes overlaps with writing and hashing the last ones; a small file never starts the thread.
// Memory stays bounded: blocks of `blockSize` bytes, at most `blocksInFlight` of them waiting, one
// being written and one being filled; the blocks are used again, not freed. Owns the file; used
// from one thread at a time. When the worker cannot be started (the system has no thread to
// spare), writing and hashing stay on the calling thread.
class HashingFileWriter {
 public:
  static constexpr std::size_t blockSize = 256 * 1024;
  static constexpr std::size_t blocksInFlight = 3;

  // Writes to `file`, open for writing.
  // The worker is started by `starter` (see ThreadStarter).
  static std::unique_ptr<HashingFileWriter> create(OpenFile file, ThreadStarter starter = {});
  // Without finish(), still writes every byte taken, and closes the file: what becomes of them is
  // the file's owner's to say (a download's staged file is removed, see FileReplacement).
  ~HashingFileWriter();
  HashingFileWriter(const HashingFileWriter&) = delete;
  HashingFileWriter& operator=(const HashingFileWriter&) = delete;

  // Takes `bytes`; fails with the first write error so far ("write PATH: reason").
  [[nodiscard]] Status write(std::string_view bytes);

  // Writes what is left, closes the file and returns the digest of every byte taken; fails with
  // the first write or close error.
  [[nodiscard]] Result<std::string> finish();

  std::uint64_t size() const { return size_; }
  // Which file is written; before finish().
  [[nodiscard]] Result<FileIdentity> identity() const { return file_.identity(); }

 private:
  HashingFileWriter(OpenFile file, ThreadStarter starter) : file_(std::move(file)), starter_(std::move(starter)) {}

  void drain();  // writes and hashes every byte taken; stops the worker
  // Gives `current_` to the worker, waiting while too many are in flight, and takes a spare block.
  void handOver();
  void writeAndHash(const std::vector<char>& block);
  void work();
  std::optional<Error> firstError();

  OpenFile file_;
  SequenceChecker calls_;  // write() and finish(): one at a time
  ThreadStarter starter_;
  bool workerFailed_ = false;  // no worker could be started: blocks are written where they arrive
  Sha256 digest_;
  std::uint64_t size_ = 0;
  std::vector<char> current_;

  // What the writer and the worker share. Stopped once nothing more is queued: the worker ends
  // once the queue is written.
  struct Blocks {
    std::deque<std::vector<char>> queue;
    std::vector<std::vector<char>> spare;
    std::optional<Error> error;
    bool writerWaiting = false;
  };
  HandOver<Blocks> blocks_;
  std::atomic<bool> failed_{false};  // blocks_'s error is set
  bool drained_ = false;
  std::thread worker_;
};

}  // namespace zentaria
