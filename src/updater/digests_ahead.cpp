#include "updater/digests_ahead.h"

#include <system_error>

#include "updater/file_digest.h"
#include "updater/game_path.h"

namespace zentaria {

DigestsAhead::DigestsAhead(const PackedFileList& list, std::size_t workers, std::size_t window)
    : list_(list), ring_(window == 0 ? 1 : window) {
  if (list.size() < 2) workers = 0;  // nothing to overlap
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; the caller hashes what none takes
    }
  }
}

DigestsAhead::~DigestsAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void DigestsAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (next_ < list_.size() && next_ < consumed_ + ring_.size()); });
    if (stopping_) return;
    const std::size_t entry = next_++;
    const unsigned round = round_;
    ring_[entry % ring_.size()] = Slot{entry, round, false, {}};
    lock.unlock();
    const auto path = checkGamePath(list_[entry].Path);
    std::string digest = path ? computeFileHash(*path) : std::string();
    lock.lock();
    Slot& slot = ring_[entry % ring_.size()];
    // The slot may have been taken over meanwhile: by this entry's next round, or by a later entry
    // once the sync passed this one.
    if (slot.entry == entry && slot.round == round) {
      slot.done = true;
      slot.digest = std::move(digest);
      changed_.notify_all();
    }
  }
}

std::optional<std::string> DigestsAhead::take(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (next_ <= index) {
    // No worker has come this far: the caller hashes this one, the workers go on after it.
    next_ = index + 1;
    consumed_ = index + 1;
    changed_.notify_all();
    return std::nullopt;
  }
  Slot& slot = ring_[index % ring_.size()];
  changed_.wait(lock, [&] { return slot.entry != index || slot.round != round_ || slot.done; });
  std::optional<std::string> digest;
  if (slot.entry == index && slot.round == round_ && slot.done) digest = std::move(slot.digest);
  consumed_ = index + 1;  // its slot is free for the entry a window ahead
  changed_.notify_all();
  return digest;
}

void DigestsAhead::filesChanged() {
  {
    const std::lock_guard lock(mutex_);
    ++round_;
    next_ = consumed_;  // hash again from the next entry the sync takes
  }
  changed_.notify_all();
}

}  // namespace zentaria
