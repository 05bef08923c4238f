#include "updater/digests_ahead.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "updater/file_digest.h"
#include "updater/game_path.h"

namespace zentaria {

// Fewer workers when the system has none to spare; the sync hashes what none takes.
DigestsAhead::DigestsAhead(std::size_t workers, std::size_t window)
    : window_(std::max<std::size_t>(window, 1)), seen_(window_), workers_(workers, [this] { work(); }) {}

DigestsAhead::~DigestsAhead() {
  queue_.stop();
  workers_.join();
}

DigestsAhead::Slot DigestsAhead::slotFor(const FileEntryView& entry) {
  // A packed list holds less than 4 GiB of text, so the sizes fit.
  Slot slot;
  slot.path = entry.Path.data();
  slot.pathSize = static_cast<std::uint32_t>(entry.Path.size());
  slot.sha256 = entry.SHA256.data();
  slot.sha256Size = static_cast<std::uint16_t>(std::min<std::size_t>(entry.SHA256.size(), UINT16_MAX));
  return slot;
}

// Size, then the two times, each mixed in by a step that no two different values survive alike.
std::uint64_t DigestsAhead::versionKey(const FileVersion& version) {
  std::uint64_t key = version.size * 0x9E3779B97F4A7C15ULL;
  key = (key ^ static_cast<std::uint64_t>(version.modified)) * 0xBF58476D1CE4E5B9ULL;
  key = (key ^ (key >> 31) ^ static_cast<std::uint64_t>(version.changed)) * 0x94D049BB133111EBULL;
  return key ^ (key >> 29);
}

void DigestsAhead::add(const FileEntryView& entry) {
  if (workers_.empty() || told_++ >= window_) return;  // the rest is held later, from the list
  incoming_.push_back(slotFor(entry));
  if (incoming_.size() == batch) flush();
}

void DigestsAhead::end() { flush(); }

void DigestsAhead::flush() {
  if (incoming_.empty()) return;
  auto queue = queue_.lock();
  queue->slots.insert(queue->slots.end(), incoming_.begin(), incoming_.end());
  incoming_.clear();
  if (queue->idle > 0) queue.wake();
}

void DigestsAhead::restart() {
  incoming_.clear();
  told_ = 0;
  auto queue = queue_.lock();
  ++queue->generation;
  queue->slots.clear();
  queue->base = 0;
  queue->next = 0;
  ++queue->waiting;
  queue.wait([](const Queue& q) { return q.busy == 0; });
  --queue->waiting;
}

// A worker claims a batch of the entries told, hashes their files and hands the verdicts over
// whole; the sync takes every verdict ready at once.
void DigestsAhead::work() {
  std::vector<Slot> claimed;
  claimed.reserve(batch);
  std::vector<std::size_t> stale;
  auto queue = queue_.lock();
  for (;;) {
    if (!queue->available()) {
      ++queue->idle;
      queue.wait([](const Queue& q) { return q.available(); });
      --queue->idle;
    }
    if (queue.stopped()) return;
    const std::size_t first = queue->next;
    const std::size_t last = std::min(queue->base + queue->slots.size(), first + batch);
    queue->next = last;
    const unsigned generation = queue->generation;
    claimed.clear();
    for (std::size_t k = first; k < last; ++k) {
      queue->slot(k).state = State::Hashing;
      claimed.push_back(queue->slot(k));
    }
    const std::uint32_t stamp = queue->changes;
    ++queue->busy;
    if (queue->available() && queue->idle > 0) queue.wake();  // more than one batch is waiting
    queue.unlock();
    for (Slot& entry : claimed) {
      entry.verdict.stamp = stamp;
      const auto path = checkGamePath(std::string_view(entry.path, entry.pathSize));
      if (!path) continue;  // the sync refuses it before it asks
      const FileDigest digest = cache_.digest(*path);
      entry.verdict.holds = digest.digest == std::string_view(entry.sha256, entry.sha256Size);
      entry.verdict.readable = digest.file.has_value();
      if (digest.file) {
        entry.verdict.file = fileKey(*digest.file);
        entry.verdict.version = versionKey(digest.version);
      }
    }
    queue.lock();
    --queue->busy;
    stale.clear();
    if (generation == queue->generation) {
      for (std::size_t k = first; k < last; ++k) {
        Slot& judged = queue->slot(k);
        judged.verdict = claimed[k - first].verdict;
        judged.state = State::Judged;
        if (queue->stale != nullptr && !judged.verdict.holds) stale.push_back(k);
      }
    }
    if (queue->waiting > 0) queue.wake();
    if (!stale.empty()) {
      StaleEntries* told = queue->stale;
      queue.unlock();
      told->stale(stale);
      queue.lock();
    }
  }
}

void DigestsAhead::Queue::dropBelow(std::size_t index) {
  while (!slots.empty() && base < index) {
    slots.pop_front();
    ++base;
  }
  if (slots.empty()) base = std::max(base, index);  // entries never held are passed too
  next = std::max(next, base);
}

void DigestsAhead::follow(const PackedFileList& list, StaleEntries* stale) {
  assert(syncThread_.onOwnThread());
  list_ = &list;
  seen_ = FilesSeen(list.size());
  std::vector<std::size_t> judged;
  auto queue = queue_.lock();
  held_ = queue->base + queue->slots.size();
  if (stale == nullptr) return;
  // The entries judged so far are told here, the rest by the workers as they judge them.
  queue->stale = stale;
  for (std::size_t k = queue->base; k < held_; ++k) {
    if (queue->slot(k).state == State::Judged && !queue->slot(k).verdict.holds) judged.push_back(k);
  }
  queue.unlock();
  if (!judged.empty()) stale->stale(judged);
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
  auto queue = queue_.lock();
  if (queue->slots.empty()) queue->base = held;
  queue->next = std::max(queue->next, queue->base);
  queue->slots.insert(queue->slots.end(), fresh.begin(), fresh.end());
  if (queue->idle > 0) queue.wake();
}

bool DigestsAhead::holdsDigest(std::size_t index, const std::string& path, std::string_view sha256) {
  assert(syncThread_.onOwnThread());
  refill(index);
  if (taken_.empty() || takenFrom_ != index) {
    taken_.clear();
    auto queue = queue_.lock();
    if (index >= queue->next || index < queue->base) {
      // No worker has come this far: hashed here, and the workers go on after it.
      queue->next = std::max(queue->next, index + 1);
      queue->dropBelow(index + 1);
      queue.unlock();
      return hashHere(path, sha256);
    }
    queue->dropBelow(index);
    if (queue->slot(index).state != State::Judged) {
      ++queue->waiting;
      queue.wait([index](Queue& q) { return q.slot(index).state == State::Judged; });
      --queue->waiting;
    }
    // This entry's verdict and every one after it that is ready.
    std::size_t k = index;
    for (; k < queue->next && queue->slot(k).state == State::Judged; ++k) taken_.push_back(queue->slot(k).verdict);
    queue->dropBelow(k);
    takenFrom_ = index;
  }
  const Verdict verdict = taken_.front();
  taken_.pop_front();
  ++takenFrom_;
  if (stillGood(verdict) && (!verdict.readable || !seen_.see(verdict.file) || unchanged(verdict, path))) {
    return verdict.holds;
  }
  return hashHere(path, sha256);
}

bool DigestsAhead::stillGood(const Verdict& verdict) const {
  return writes_.stillGood(verdict.stamp, verdict.readable ? std::optional(verdict.file) : std::nullopt);
}

bool DigestsAhead::unchanged(const Verdict& verdict, const std::string& path) {
  const std::optional<FileStatus> now = fileStatusAt(path);
  return now && fileKey(now->identity) == verdict.file && versionKey(now->version) == verdict.version;
}

bool DigestsAhead::hashHere(const std::string& path, std::string_view sha256) {
  const FileDigest digest = cache_.digest(path);
  if (digest.file) seen_.see(fileKey(*digest.file));
  return digest.digest == sha256;
}

void DigestsAhead::writing() {
  assert(syncThread_.onOwnThread());
  ++queue_.lock()->changes;
}

void DigestsAhead::written(const std::optional<FileIdentity>& file) {
  assert(syncThread_.onOwnThread());
  const std::uint32_t now = ++queue_.lock()->changes;
  writes_.written(file ? std::optional(fileKey(*file)) : std::nullopt, now);
  if (file) {
    cache_.forget(*file);
  } else {
    cache_.forgetAll();
  }
}

}  // namespace zentaria
