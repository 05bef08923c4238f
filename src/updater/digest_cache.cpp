#include "updater/digest_cache.h"

namespace zentaria {

FileDigest DigestCache::digest(const std::string& path) {
  auto file = OpenFile::openForReading(path);
  if (!file) return {};
  const auto identity = file->identity();
  if (!identity) return {};
  const std::optional<std::uint64_t> size = file->sizeWhenOpened();
  if (size && *size < minimumSize) return digestOpenFile(*file, *identity);

  const FileIdentity& key = *identity;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) break;
    if (found->second.ready) return {found->second.digest, *identity};
    const std::uint64_t waitedFor = found->second.ticket;
    read_.wait(lock, [&] {
      const auto now = entries_.find(key);
      return now == entries_.end() || now->second.ready || now->second.ticket != waitedFor;
    });
  }
  const std::uint64_t ticket = ++tickets_;
  entries_[key] = Entry{ticket, false, {}};
  lock.unlock();

  FileDigest read = digestOpenFile(*file, *identity);

  lock.lock();
  if (const auto mine = entries_.find(key); mine != entries_.end() && mine->second.ticket == ticket) {
    if (read.file) {
      mine->second.ready = true;
      mine->second.digest = read.digest;
    } else {
      entries_.erase(mine);  // unreadable now: whoever waits reads it for itself
    }
  }
  lock.unlock();
  read_.notify_all();
  return read;
}

void DigestCache::forget(const FileIdentity& file) {
  {
    const std::lock_guard lock(mutex_);
    if (entries_.erase(file) == 0) return;
  }
  read_.notify_all();
}

void DigestCache::forgetAll() {
  {
    const std::lock_guard lock(mutex_);
    entries_.clear();
  }
  read_.notify_all();
}

}  // namespace zentaria
