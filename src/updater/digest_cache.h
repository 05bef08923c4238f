#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/hand_over.h"
#include "core/open_file.h"
#include "updater/file_digest.h"

namespace zentaria {

// The digests of the large files one sync has read, by which file they are (FileIdentity), so that
// a file that many entries name, by one spelling or many, or through links, is read once per sync
// and not once per entry: a manifest naming one 128 MiB file 500 times costs one read of it. A
// file smaller than `minimumSize` is read again each time it is asked for: remembering the
// digest of every small file would cost more memory than reading it again costs time. Two
// threads that ask for the same large file at once read it once: the second waits for the first.
//
// A digest is remembered with the version of the file it was read from (see FileVersion) and given
// only for a file of that version: another program may rewrite a file in place, the same file
// with other bytes, and a file found at another version is read again. A file the sync replaces
// (which it never writes in place, see FileReplacement) is forgotten, as its number may be given
// to a new file once it is gone. Any thread; the destructor must not run while a call is under
// way.
class DigestCache {
 public:
  static constexpr std::uint64_t minimumSize = 64 * 1024;

  // The digest of the file at `path` and which file it is, as digestFile gives them.
  FileDigest digest(const std::string& path);

  // `file` no longer stands at the name it stood at (the sync replaced it): its digest is not
  // given again, also not by a read of it under way now.
  void forget(const FileIdentity& file);
  // The same for every file: the sync replaced one and cannot say which it was.
  void forgetAll();

 private:
  struct Entry {
    std::uint64_t ticket = 0;  // which read made it
    FileVersion version;       // of the file when that read began
    bool ready = false;        // false: a read is under way
    std::string digest;
  };

  struct Entries {
    std::unordered_map<FileIdentity, Entry, FileIdentityHash> byFile;
    std::uint64_t tickets = 0;
  };
  HandOver<Entries> entries_;  // woken when an entry becomes ready, or goes
};

}  // namespace zentaria
