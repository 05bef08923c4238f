#include "updater/digests_ahead.h"

#include <algorithm>
#include <system_error>

#include "updater/file_digest.h"
#include "updater/game_path.h"

namespace zentaria {

DigestsAhead::DigestsAhead(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; the sync hashes what none takes
    }
  }
}

DigestsAhead::~DigestsAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workWanted_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void DigestsAhead::add(const FileEntryView& entry) {
  incoming_.push_back(Slot{entry.Path, entry.SHA256, State::Open, {}});
  if (incoming_.size() == batch) flush();
}

void DigestsAhead::end() { flush(); }

void DigestsAhead::flush() {
  if (incoming_.empty()) return;
  const std::lock_guard lock(mutex_);
  slots_.insert(slots_.end(), incoming_.begin(), incoming_.end());
  incoming_.clear();
  if (idle_ > 0) workWanted_.notify_one();
}

void DigestsAhead::restart() {
  incoming_.clear();
  std::unique_lock lock(mutex_);
  ++generation_;
  slots_.clear();
  base_ = 0;
  next_ = 0;
  ++waiting_;
  judged_.wait(lock, [this] { return busy_ == 0; });
  --waiting_;
}

// A worker claims a batch of the entries told, hashes their files and hands the verdicts over
// whole; the sync takes every verdict ready at once.
void DigestsAhead::work() {
  std::vector<Slot> claimed;
  claimed.reserve(batch);
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto available = [this] { return next_ < base_ + slots_.size(); };
    if (!available()) {
      ++idle_;
      workWanted_.wait(lock, [&] { return stopping_ || available(); });
      --idle_;
    }
    if (stopping_) return;
    const std::size_t first = next_;
    const std::size_t last = std::min(base_ + slots_.size(), first + batch);
    next_ = last;
    const unsigned generation = generation_;
    claimed.clear();
    for (std::size_t k = first; k < last; ++k) {
      slot(k).state = State::Hashing;
      claimed.push_back(slot(k));
    }
    const std::uint64_t stamp = changes_;
    ++busy_;
    if (available() && idle_ > 0) workWanted_.notify_one();  // more than one batch is waiting
    lock.unlock();
    for (Slot& entry : claimed) {
      entry.verdict.stamp = stamp;
      const auto path = checkGamePath(entry.path);
      if (!path) continue;  // the sync refuses it before it asks
      FileDigest digest = digestFile(*path);
      entry.verdict.holds = digest.digest == entry.sha256;
      entry.verdict.file = digest.file;
    }
    lock.lock();
    --busy_;
    if (generation == generation_) {
      for (std::size_t k = first; k < last; ++k) {
        Slot& judged = slot(k);
        judged.verdict = claimed[k - first].verdict;
        judged.state = State::Judged;
      }
    }
    if (waiting_ > 0) judged_.notify_all();
  }
}

void DigestsAhead::dropBelow(std::size_t index) {
  while (!slots_.empty() && base_ < index) {
    slots_.pop_front();
    ++base_;
  }
}

bool DigestsAhead::holdsDigest(std::size_t index, const std::string& path, std::string_view sha256) {
  if (taken_.empty() || takenFrom_ != index) {
    taken_.clear();
    std::unique_lock lock(mutex_);
    if (index >= next_ || index < base_) {
      // No worker has come this far: hashed here, and the workers go on after it.
      next_ = std::max(next_, index + 1);
      dropBelow(index + 1);
      lock.unlock();
      return computeFileHash(path) == sha256;
    }
    dropBelow(index);
    if (slot(index).state != State::Judged) {
      ++waiting_;
      judged_.wait(lock, [&] { return slot(index).state == State::Judged; });
      --waiting_;
    }
    // This entry's verdict and every one after it that is ready.
    std::size_t k = index;
    for (; k < next_ && slot(k).state == State::Judged; ++k) taken_.push_back(slot(k).verdict);
    dropBelow(k);
    takenFrom_ = index;
  }
  const Verdict verdict = std::move(taken_.front());
  taken_.pop_front();
  ++takenFrom_;
  if (stillGood(verdict)) return verdict.holds;
  return computeFileHash(path) == sha256;
}

bool DigestsAhead::stillGood(const Verdict& verdict) const {
  if (verdict.stamp < allStaleBefore_) return false;
  if (!verdict.file) return verdict.stamp >= lastWrite_;
  const auto wrote = written_.find(*verdict.file);
  return wrote == written_.end() || verdict.stamp >= wrote->second;
}

void DigestsAhead::writing() {
  const std::lock_guard lock(mutex_);
  ++changes_;
}

void DigestsAhead::written(const std::optional<FileIdentity>& file) {
  {
    const std::lock_guard lock(mutex_);
    ++changes_;
    lastWrite_ = changes_;
  }
  if (file) {
    written_[*file] = lastWrite_;
  } else {
    allStaleBefore_ = lastWrite_;
  }
}

void DigestsAhead::settle() {
  flush();
  if (workers_.empty()) return;
  std::unique_lock lock(mutex_);
  ++waiting_;
  judged_.wait(lock, [this] { return next_ >= base_ + slots_.size() && busy_ == 0; });
  --waiting_;
}

}  // namespace zentaria
