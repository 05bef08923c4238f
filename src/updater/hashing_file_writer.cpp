#include "updater/hashing_file_writer.h"

#include <system_error>

namespace zentaria {

std::unique_ptr<HashingFileWriter> HashingFileWriter::create(OpenFile file, ThreadStarter starter) {
  return std::unique_ptr<HashingFileWriter>(new HashingFileWriter(std::move(file), std::move(starter)));
}

HashingFileWriter::~HashingFileWriter() { drain(); }

Status HashingFileWriter::write(std::string_view bytes) {
  const SequenceChecker::OneAtATime call(calls_);
  if (auto error = firstError()) return std::unexpected(std::move(*error));
  size_ += bytes.size();
  while (!bytes.empty()) {
    if (current_.capacity() < blockSize) current_.reserve(blockSize);
    const std::size_t taken = std::min(bytes.size(), blockSize - current_.size());
    current_.insert(current_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes.remove_prefix(taken);
    if (current_.size() == blockSize) handOver();
  }
  return {};
}

void HashingFileWriter::drain() {
  if (drained_) return;
  drained_ = true;
  if (!worker_.joinable()) {
    if (!current_.empty()) writeAndHash(current_);
  } else {
    if (!current_.empty()) handOver();
    blocks_.stop();
    worker_.join();
  }
  current_.clear();
}

Result<std::string> HashingFileWriter::finish() {
  const SequenceChecker::OneAtATime call(calls_);
  drain();
  if (auto error = firstError()) return std::unexpected(std::move(*error));
  if (Status closed = file_.close(); !closed) return std::unexpected(closed.error());
  if (!digest_.ok()) return fail("SHA-256 computation failed");
  return digest_.hexDigest();
}

// The writer waits for room only once every block is in flight, and is woken only once half of
// them are written, so that the two threads meet about once per half the blocks rather than once
// per block.
void HashingFileWriter::handOver() {
  if (!worker_.joinable() && !workerFailed_) {
    try {
      worker_ = startThread(starter_, [this] { work(); });
    } catch (const std::system_error&) {
      workerFailed_ = true;
    }
  }
  if (workerFailed_) {
    writeAndHash(current_);
    current_.clear();
    return;
  }
  auto blocks = blocks_.lock();
  if (blocks->queue.size() >= blocksInFlight) {
    blocks->writerWaiting = true;
    blocks.wait([](const Blocks& b) { return b.queue.size() <= blocksInFlight / 2; });
    blocks->writerWaiting = false;
  }
  if (blocks->queue.empty()) blocks.wake();  // the worker may be waiting for it
  blocks->queue.push_back(std::move(current_));
  current_.clear();
  if (!blocks->spare.empty()) {
    current_ = std::move(blocks->spare.back());
    blocks->spare.pop_back();
  }
}

void HashingFileWriter::writeAndHash(const std::vector<char>& block) {
  const std::string_view bytes(block.data(), block.size());
  if (Status written = file_.write(bytes); !written) {
    auto blocks = blocks_.lock();
    if (!blocks->error) blocks->error = std::move(written.error());
    failed_.store(true, std::memory_order_release);
    return;
  }
  digest_.update(bytes);
}

void HashingFileWriter::work() {
  std::vector<char> block;
  for (;;) {
    {
      auto blocks = blocks_.lock();
      if (block.capacity() > 0) {
        block.clear();
        blocks->spare.push_back(std::move(block));
      }
      if (!blocks.wait([](const Blocks& b) { return !b.queue.empty(); })) return;  // ended, all written
      block = std::move(blocks->queue.front());
      blocks->queue.pop_front();
      if (blocks->writerWaiting && blocks->queue.size() <= blocksInFlight / 2) blocks.wake();
    }
    // After a failed write the rest is only drained: the file is left as far as it was written.
    if (!firstError()) writeAndHash(block);
  }
}

std::optional<Error> HashingFileWriter::firstError() {
  // Asked for every piece received: the lock the worker takes is taken only once there is one.
  if (!failed_.load(std::memory_order_acquire)) return std::nullopt;
  return blocks_.lock()->error;
}

}  // namespace zentaria
