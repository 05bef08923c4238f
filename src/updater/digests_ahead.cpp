#include "updater/digests_ahead.h"

#include <algorithm>

#include "updater/file_digest.h"
#include "updater/game_path.h"

namespace zentaria {

// Fewer workers when the system has none to spare; the sync hashes what none takes.
DigestsAhead::DigestsAhead(std::size_t workers, std::size_t window)
    : window_(std::max<std::size_t>(window, 1)), workers_(workers, [this] { work(); }) {}

DigestsAhead::~DigestsAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workWanted_.notify_all();
  workers_.join();
}

DigestsAhead::Slot DigestsAhead::slotFor(const FileEntryView& entry) {
  // A packed list holds less than 4 GiB of text, so the sizes fit.
  return Slot{entry.Path.data(),
              entry.SHA256.data(),
              static_cast<std::uint32_t>(entry.Path.size()),
              static_cast<std::uint32_t>(entry.SHA256.size()),
              {},
              State::Open};
}

void DigestsAhead::add(const FileEntryView& entry) {
  if (workers_.empty() || told_++ >= window_) return;  // the rest is held later, from the list
  incoming_.push_back(slotFor(entry));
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
  told_ = 0;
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
    const std::uint32_t stamp = changes_;
    ++busy_;
    if (available() && idle_ > 0) workWanted_.notify_one();  // more than one batch is waiting
    lock.unlock();
    for (Slot& entry : claimed) {
      entry.verdict.stamp = stamp;
      const auto path = checkGamePath(std::string_view(entry.path, entry.pathSize));
      if (!path) continue;  // the sync refuses it before it asks
      const FileDigest digest = cache_.digest(*path);
      entry.verdict.holds = digest.digest == std::string_view(entry.sha256, entry.sha256Size);
      entry.verdict.readable = digest.file.has_value();
      if (digest.file) entry.verdict.file = fileKey(*digest.file);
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
  if (slots_.empty()) base_ = std::max(base_, index);  // entries never held are passed too
  next_ = std::max(next_, base_);
}

void DigestsAhead::follow(const PackedFileList& list) {
  list_ = &list;
  const std::lock_guard lock(mutex_);
  held_ = base_ + slots_.size();
}

void DigestsAhead::refill(std::size_t index) {
  if (list_ == nullptr || workers_.empty()) return;
  const std::size_t held = std::max(held_, index);  // the entries below `index` are passed
  const std::size_t wanted = std::min(list_->size(), index + window_);
  if (wanted <= held || (wanted < list_->size() && wanted - held < window_ / 4)) return;
  std::vector<Slot> fresh;
  fresh.reserve(wanted - held);
  for (std::size_t k = held; k < wanted; ++k) fresh.push_back(slotFor((*list_)[k]));
  held_ = wanted;
  const std::lock_guard lock(mutex_);
  if (slots_.empty()) base_ = held;
  next_ = std::max(next_, base_);
  slots_.insert(slots_.end(), fresh.begin(), fresh.end());
  if (idle_ > 0) workWanted_.notify_all();
}

bool DigestsAhead::holdsDigest(std::size_t index, const std::string& path, std::string_view sha256) {
  refill(index);
  if (taken_.empty() || takenFrom_ != index) {
    taken_.clear();
    std::unique_lock lock(mutex_);
    if (index >= next_ || index < base_) {
      // No worker has come this far: hashed here, and the workers go on after it.
      next_ = std::max(next_, index + 1);
      dropBelow(index + 1);
      lock.unlock();
      return cache_.digest(path).digest == sha256;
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
  const Verdict verdict = taken_.front();
  taken_.pop_front();
  ++takenFrom_;
  if (stillGood(verdict)) return verdict.holds;
  return cache_.digest(path).digest == sha256;
}

bool DigestsAhead::stillGood(const Verdict& verdict) const {
  return writes_.stillGood(verdict.stamp, verdict.readable ? std::optional(verdict.file) : std::nullopt);
}

void DigestsAhead::writing() {
  const std::lock_guard lock(mutex_);
  ++changes_;
}

void DigestsAhead::written(const std::optional<FileIdentity>& file) {
  std::uint32_t now = 0;
  {
    const std::lock_guard lock(mutex_);
    now = ++changes_;
  }
  writes_.written(file ? std::optional(fileKey(*file)) : std::nullopt, now);
  if (file) {
    cache_.forget(*file);
  } else {
    cache_.forgetAll();
  }
}

}  // namespace zentaria
