#include "updater/digest_cache.h"

namespace zentaria {

FileDigest DigestCache::digest(const std::string& path) {
  auto file = OpenFile::openForReading(path);
  if (!file) return {};
  const std::optional<FileStatus> opened = file->statusWhenOpened();
  if (!opened) return {};
  const FileStatus& status = *opened;
  if (status.version.size < minimumSize) return digestOpenFile(*file, status);

  const FileIdentity& key = status.identity;
  auto entries = entries_.lock();
  for (;;) {
    const auto found = entries->byFile.find(key);
    // Another version than this one (older or newer) is read again, and takes the entry's place.
    if (found == entries->byFile.end() || found->second.version != status.version) break;
    if (found->second.ready) return {found->second.digest, status.identity, status.version};
    const std::uint64_t waitedFor = found->second.ticket;
    entries.wait([&](const Entries& now) {
      const auto still = now.byFile.find(key);
      return still == now.byFile.end() || still->second.ready || still->second.ticket != waitedFor;
    });
  }
  const std::uint64_t ticket = ++entries->tickets;
  entries->byFile[key] = Entry{ticket, status.version, false, {}};
  entries.unlock();

  FileDigest read = digestOpenFile(*file, status);

  entries.lock();
  if (const auto mine = entries->byFile.find(key); mine != entries->byFile.end() && mine->second.ticket == ticket) {
    if (read.file) {
      mine->second.ready = true;
      mine->second.digest = read.digest;
    } else {
      entries->byFile.erase(mine);  // unreadable now: whoever waits reads it for itself
    }
  }
  entries.wake();
  return read;
}

void DigestCache::forget(const FileIdentity& file) {
  auto entries = entries_.lock();
  if (entries->byFile.erase(file) != 0) entries.wake();
}

void DigestCache::forgetAll() {
  entries_.change([](Entries& entries) { entries.byFile.clear(); });
}

}  // namespace zentaria
