/*
 * Hashes files and shares the digests of large ones between threads. The first caller of digest
 * inserts an unready entry, hashes with the lock released, then publishes the result and wakes
 * those waiting. The forget methods may erase an entry during its read; tickets keep that read
 * from publishing later.
 */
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
  auto entries = entries_.lock();
  for (;;) {
    // Looked up afresh after each wait, as the entry may have gone or been replaced meanwhile.
    const auto found = entries->byFile.find(key);
    if (found == entries->byFile.end()) break;
    if (found->second.ready) return {found->second.digest, *identity};
    const std::uint64_t waitedFor = found->second.ticket;
    entries.wait([&](const Entries& now) {
      const auto still = now.byFile.find(key);
      return still == now.byFile.end() || still->second.ready || still->second.ticket != waitedFor;
    });
  }
  const std::uint64_t ticket = ++entries->tickets;
  entries->byFile[key] = Entry{ticket, false, {}};
  entries.unlock();

  FileDigest read = digestOpenFile(*file, *identity);

  entries.lock();
  // If read 1 is forgotten and read 2 enters the same file, read 1 finds ticket 2 here and leaves
  // that entry alone.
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
