#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hand_over.h"
#include "core/open_file.h"
#include "core/sequence_checker.h"
#include "core/worker_threads.h"
#include "updater/digest_cache.h"
#include "updater/files_seen.h"
#include "updater/manifest.h"
#include "updater/write_log.h"

namespace zentaria {

// Told, on the digest workers' threads, of the entries whose local file was judged not to hold
// its digest (missing, or different): the files the sync will download unless a write before
// them changes that. Each entry is told at most once, and only once the list is followed whole.
class StaleEntries {
 public:
  virtual ~StaleEntries() = default;
  virtual void stale(std::span<const std::size_t> indexes) = 0;
};

// Judges on worker threads whether the local files of a manifest's entries hold their digests,
// from the moment each entry is decoded, ahead of the sync that walks the entries in order: so
// that checking a folder of up-to-date files takes every core rather than one, and begins while
// the manifest is still arriving. At most `window` entries ahead of the sync are held, each with
// a verdict rather than a digest, so memory stays flat however long the list: the first ones as
// the decoder tells them, the rest from the whole list (follow()) as the sync goes.
//
// A large file is read once however many entries name it (see DigestCache). A verdict remembers
// which file it was taken of and that file's version (see FileVersion), and the sync's writes
// decide which verdicts still hold (see WriteLog): a later entry may name a file written, by any
// spelling or link that leads to it, and the sync then hashes it again itself; a verdict on a
// file that could not be read (a missing one, most often) is taken again after any write, which
// costs one failed open.
//
// Another program may rewrite a file in place while the sync runs. A verdict on a file that an
// earlier entry's turn judged (the same file, by any spelling or link) is checked again in its
// own entry's turn: the file's identity and version now against the verdict's (one stat), and the
// file hashed again where they differ; so a file named twice is never judged at the later entry
// by what was read before the earlier one's turn. Any other verdict stands as it was read, up to
// a window ahead (a look at every file in its turn made the sync of 100,000 up-to-date files 1.3
// times as long: see docs/speed.md).
//
// The decoder's thread calls add(), end() and restart(); the sync's thread calls the rest, once
// end() has been called. The destructor stops the workers and waits for the files they are
// hashing (a batch at most) before any member goes.
class DigestsAhead final : public DecodedEntries {
 public:
  // `workers` threads (none: the sync hashes every file itself); `window` entries ahead at most.
  explicit DigestsAhead(std::size_t workers, std::size_t window = defaultWindow);
  ~DigestsAhead();
  DigestsAhead(const DigestsAhead&) = delete;
  DigestsAhead& operator=(const DigestsAhead&) = delete;

  void add(const FileEntryView& entry) override;
  void end() override;
  // Returns once no worker reads an entry told so far.
  void restart() override;

  // The manifest whose entries were told, complete: the entries past the window are taken from
  // it as the sync goes. It must outlive this object. From now on the entries judged stale are
  // told to `stale` (none: to nobody), which outlives the workers.
  void follow(const PackedFileList& list, StaleEntries* stale = nullptr);

  // Whether the file of entry `index`, at its checked path `path`, holds its digest `sha256`
  // (computeFileHash's digest equals it exactly): a worker's verdict when one is still good,
  // waiting for the worker that is taking it now, or else hashed here. Indexes go up from one
  // call to the next.
  bool holdsDigest(std::size_t index, const std::string& path, std::string_view sha256);

  // A file is about to be written: verdicts begun from now on until written() may have seen it
  // half written.
  void writing();
  // The file written since writing() is `file` (none: the system did not say which, and every
  // verdict begun before now counts for nothing).
  void written(const std::optional<FileIdentity>& file);

  // Entries a worker takes at once. The threads meet once per batch, not once per entry, since
  // waking a thread costs more than hashing a small file; sized by the bench (see docs/speed.md).
  static constexpr std::size_t batch = 64;
  // Entries held ahead of the sync, 3 MiB at most (48 bytes each): enough for the workers to go on through the
  // decoding of a large manifest (measured at 100,000 entries: 32,768 made the sync a third
  // slower than holding every entry, 65,536 no slower).
  static constexpr std::size_t defaultWindow = 65536;

 private:
  enum class State : std::uint8_t { Open, Hashing, Judged };
  // A verdict and the entry it is on, in 48 bytes, since every entry decoded has one until the
  // sync passes it. A file is remembered by a hash of its identity (see WriteLog), its version by
  // a hash of that: two versions share one by chance once in 2^64.
  struct Verdict {
    std::uint64_t file = 0;     // fileKey() of the file it was taken of, when `readable`
    std::uint64_t version = 0;  // versionKey() of that file as it was read, when `readable`
    std::uint32_t stamp = 0;    // changes_ when it was begun
    bool holds = false;
    bool readable = false;
  };
  struct Slot {
    const char* path = nullptr;
    const char* sha256 = nullptr;
    std::uint32_t pathSize = 0;
    // A digest longer than 65,535 characters is kept at that length: no file holds it either way.
    std::uint16_t sha256Size = 0;
    State state = State::Open;
    Verdict verdict;
  };
  static_assert(sizeof(Slot) <= 48, "the window's size in memory is reckoned at 48 bytes an entry");

  static Slot slotFor(const FileEntryView& entry);
  static std::uint64_t fileKey(const FileIdentity& file) { return FileIdentityHash{}(file); }
  static std::uint64_t versionKey(const FileVersion& version);

  // The entries held for the workers and their verdicts, shared by every thread. Stopped when
  // the object goes: the workers end.
  struct Queue {
    std::deque<Slot> slots;  // entry k in slots[k - base]
    std::size_t base = 0;
    std::size_t next = 0;           // the next entry a worker takes
    std::uint32_t changes = 0;      // the moment: writes begun and ended so far
    unsigned generation = 0;        // restart()s so far
    std::size_t busy = 0;           // workers hashing a batch
    std::size_t idle = 0;           // workers waiting for entries
    std::size_t waiting = 0;        // other threads waiting for verdicts
    StaleEntries* stale = nullptr;  // told of stale entries, once following

    Slot& slot(std::size_t index) { return slots[index - base]; }
    bool available() const { return next < base + slots.size(); }
    // Drops the slots of entries below `index`, which the sync has passed.
    void dropBelow(std::size_t index);
  };

  void work();
  void flush();
  // Holds the entries of the followed list up to a window past `index`, a quarter window at once.
  void refill(std::size_t index);
  bool stillGood(const Verdict& verdict) const;
  // Whether the file at `path` is still the one of `verdict`, at the version it was read.
  static bool unchanged(const Verdict& verdict, const std::string& path);
  // Whether the file at `path` holds `sha256`, hashed now (or its digest remembered for the
  // version it is at, see DigestCache).
  bool hashHere(const std::string& path, std::string_view sha256);

  HandOver<Queue> queue_;

  const std::size_t window_;

  // The decoder's own: entries told but not yet handed to the workers, and how many were told.
  std::vector<Slot> incoming_;
  std::size_t told_ = 0;

  [[maybe_unused]] SequenceChecker syncThread_;  // follow(), holdsDigest(), writing(), written()

  // The sync's own: the list followed, verdicts taken for entries takenFrom_ on, and which files
  // it wrote when.
  const PackedFileList* list_ = nullptr;
  std::size_t held_ = 0;  // entries held so far, once following

  std::deque<Verdict> taken_;
  std::size_t takenFrom_ = 0;
  WriteLog writes_;  // moments are Queue::changes
  FilesSeen seen_;   // the files the turns passed judged (sized for the list once following)

  DigestCache cache_;      // read by the workers and the sync alike
  WorkerThreads workers_;  // last: they start once everything they use is made
};

}  // namespace zentaria
