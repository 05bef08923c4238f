#include "updater/digests_ahead.h"

#include <algorithm>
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
      workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    } catch (const std::system_error&) {
      break;  // fewer workers; the caller hashes what none takes
    }
  }
}

DigestsAhead::~DigestsAhead() {
  for (std::jthread& worker : workers_) worker.request_stop();  // all at once, then each is joined
}

// Waking a thread, or meeting another at the lock, costs more than hashing a small file, so the
// threads meet once per batch of entries, not once per entry: a worker claims a batch and hands
// it over whole, waits only once half the window is free, and the sync takes every digest ready
// at once and, when it has to wait, waits for a batch.
void DigestsAhead::work(const std::stop_token& stop) {
  std::vector<std::string> digests;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto room = [this] { return next_ < resumeAt_ ? next_ : std::min(list_.size(), consumed_ + ring_.size()); };
    if (!stop.stop_requested() && next_ >= room()) {
      ++idleWorkers_;
      workWanted_.wait(lock, stop, [&] { return next_ < room(); });
      --idleWorkers_;
    }
    if (stop.stop_requested()) return;
    const std::size_t first = next_;
    const std::size_t last = std::min(room(), first + batch);
    next_ = last;
    const unsigned round = round_;
    for (std::size_t k = first; k < last; ++k) ring_[k % ring_.size()] = Slot{k, round, false, {}};
    lock.unlock();
    digests.clear();
    for (std::size_t k = first; k < last; ++k) {
      const auto path = checkGamePath(list_[k].Path);
      digests.push_back(path ? computeFileHash(*path) : std::string());
    }
    lock.lock();
    for (std::size_t k = first; k < last; ++k) {
      Slot& slot = ring_[k % ring_.size()];
      // The slot may have been taken over meanwhile: by this entry's next round, or by a later
      // entry once the sync passed this one.
      if (slot.entry == k && slot.round == round) {
        slot.done = true;
        slot.digest = std::move(digests[k - first]);
      }
    }
    if (syncWaiting_ && ready(awaitedFrom_, awaitedTo_)) resultReady_.notify_one();
  }
}

bool DigestsAhead::ready(std::size_t from, std::size_t to) const {
  for (std::size_t k = from; k < to; ++k) {
    const Slot& slot = ring_[k % ring_.size()];
    if (slot.entry == k && slot.round == round_ && !slot.done) return false;
  }
  return true;
}

std::optional<std::string> DigestsAhead::take(std::size_t index) {
  nextTake_ = index + 1;
  if (!taken_.empty() && takenFrom_ == index) {
    std::optional<std::string> digest = std::move(taken_.front());
    taken_.pop_front();
    ++takenFrom_;
    return digest;
  }
  taken_.clear();
  std::unique_lock lock(mutex_);
  if (next_ <= index) {
    // No worker has come this far: the caller hashes this one, the workers go on after it.
    next_ = index + 1;
    consumed_ = index + 1;
    if (idleWorkers_ > 0 && next_ >= resumeAt_) workWanted_.notify_all();
    return std::nullopt;
  }
  if (!ready(index, index + 1)) {
    awaitedFrom_ = index;
    awaitedTo_ = std::min(next_, index + batch);
    syncWaiting_ = true;
    resultReady_.wait(lock, [&] { return ready(awaitedFrom_, awaitedTo_); });
    syncWaiting_ = false;
  }
  // This entry and every one after it that is ready; an entry nobody hashes ends the run.
  std::size_t k = index;
  for (; k < next_; ++k) {
    Slot& slot = ring_[k % ring_.size()];
    if (slot.entry != k || slot.round != round_) {
      if (k == index) taken_.emplace_back();
      break;
    }
    if (!slot.done) break;
    taken_.emplace_back(std::move(slot.digest));
  }
  consumed_ = std::max(k, index + 1);  // their slots are free for entries a window ahead
  if (idleWorkers_ > 0 && consumed_ + ring_.size() >= next_ + ring_.size() / 2) workWanted_.notify_all();
  lock.unlock();
  takenFrom_ = index + 1;
  std::optional<std::string> digest = std::move(taken_.front());
  taken_.pop_front();
  return digest;
}

void DigestsAhead::filesChanged() {
  taken_.clear();
  {
    const std::lock_guard lock(mutex_);
    ++round_;
    // Hashed again from the next entry the sync takes, those it took ahead included; but only
    // after the sync has checked a few entries itself, since files downloaded one after another
    // (a new folder) would have the workers hash, for nothing, the entries ahead of each.
    consumed_ = nextTake_;
    next_ = nextTake_;
    resumeAt_ = nextTake_ + resumeAfter;
  }  // the workers are woken once the sync reaches resumeAt_
}

}  // namespace zentaria
