#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "updater/packed_file_list.h"

namespace zentaria {

// Hashes the local files of a manifest's entries a little ahead of the sync that walks them in
// order, on worker threads, so that checking a folder of up-to-date files takes every core rather
// than one. Only a bounded window of entries ahead is hashed, so memory stays flat however long
// the list.
//
// A digest counts only when hashing began after the last filesChanged(): a download may have
// rewritten a file that a later entry names too (twice, or through another name for it), and its
// digest is then taken again. An entry whose path checkGamePath refuses is left to the caller.
//
// The list must outlive the object. take() and filesChanged() are for one thread, the sync's;
// the destructor stops the workers and waits for the files they are hashing (a batch at most).
// The workers are the last members, so they end before anything they use.
class DigestsAhead {
 public:
  // `workers` threads (none: the caller hashes every file itself); `window` entries ahead at most.
  DigestsAhead(const PackedFileList& list, std::size_t workers, std::size_t window);
  ~DigestsAhead();
  DigestsAhead(const DigestsAhead&) = delete;
  DigestsAhead& operator=(const DigestsAhead&) = delete;

  // Entry `index`'s digest, as computeFileHash gives it for the entry's checked path, waiting for
  // a worker that is hashing it now; none when no worker took it in time or its digest is stale,
  // and the caller hashes the file itself. Indexes go up from one call to the next.
  std::optional<std::string> take(std::size_t index);

  // Files may have changed on disk: digests begun before now are not used.
  void filesChanged();

 private:
  struct Slot {
    std::size_t entry = 0;
    unsigned round = 0;  // the filesChanged() count when its hashing began
    bool done = false;
    std::string digest;
  };

  void work(const std::stop_token& stop);
  // Whether entries [from, to) have all been hashed, or are stale or not being hashed. Locked.
  bool ready(std::size_t from, std::size_t to) const;

  static constexpr std::size_t batch = 8;        // entries a worker claims, and the sync waits for, at once
  static constexpr std::size_t resumeAfter = 4;  // entries the sync checks itself after filesChanged()

  const PackedFileList& list_;
  std::mutex mutex_;
  std::condition_variable_any workWanted_;  // for idle workers
  std::condition_variable resultReady_;     // for the sync
  std::vector<Slot> ring_;                  // entry k in ring_[k % window]
  std::size_t next_ = 0;                    // the next entry a worker takes
  std::size_t consumed_ = 0;                // entries below it are taken
  unsigned round_ = 0;
  std::size_t resumeAt_ = 0;  // workers claim no entry below it
  std::size_t idleWorkers_ = 0;
  bool syncWaiting_ = false;  // for entries [awaitedFrom_, awaitedTo_)
  std::size_t awaitedFrom_ = 0;
  std::size_t awaitedTo_ = 0;

  // The sync's own: digests taken for entries takenFrom_ on, not yet handed out, and the entry
  // it takes next.
  std::deque<std::optional<std::string>> taken_;
  std::size_t takenFrom_ = 0;
  std::size_t nextTake_ = 0;

  std::vector<std::jthread> workers_;
};

}  // namespace zentaria
