#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/open_file.h"

namespace zentaria {

// A file put in place only once it is complete: the new content is written to a staged file in
// the target's own folder, under a name of its own created exclusively, and renamed over the
// target in one step (rename on POSIX, MoveFileExW with replace and write-through on Windows).
// Until then the target stays exactly as it was; a link at the target's name is replaced, never
// written through. The staged file is removed unless commit() succeeded. Used from one thread at
// a time.
//
// The staged file is the launcher's own, which no other program's cleanup may take, from begin()
// until commit() has put it in place or it is removed: this object holds it open all along (so
// also between the writer's close and commit()) and
//  - on POSIX systems holds an exclusive flock(2) on it and gives it a mark, the mode 1600 (the
//    sticky bit, read and write for the owner alone), which commit() replaces by the file's own
//    mode before the rename;
//  - on Windows holds it open without sharing its deletion, so that no other process can delete
//    or rename it, and creates it with a mark, the read-only, hidden and system attributes
//    together, which commit() replaces by the file's own attributes.
// Where the file system keeps no such mark (a FAT folder on Linux, a Wine prefix on a file
// system without extended attributes), the staged file goes unmarked and is never taken for a
// leftover (see removeStagedFiles). Owns the staged file's name and what holds it, not the
// descriptor begin() gives.
class FileReplacement {
 public:
  // What begin() gives: the replacement and the staged file, open for writing.
  struct Begun;

  // Checks that `target` (see nativePath) may be replaced: nothing there, a link, or a regular
  // file this user may write (a read-only file, a folder or a file another program holds open
  // without sharing it fails as opening it for writing would: "open TARGET: reason", "open TARGET:
  // Is a directory", "open TARGET: not a regular file"). Then creates the staged file beside it,
  // with the permission bits of the regular file at the name (an updated executable stays
  // executable) and, on Windows, its hidden and system attributes. Messages, the staged file's
  // own included, name `target`. The target's folder must exist.
  [[nodiscard]] static Result<Begun> begin(const std::string& target);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // The file that `target` led to when begin() looked (through a link, where there was one);
  // empty when there was none.
  const std::optional<FileIdentity>& replaced() const { return replaced_; }

  // Puts the staged file, closed by now, at the target's name. Fails with "rename TARGET: reason",
  // leaving the target as it was and removing the staged file.
  [[nodiscard]] Status commit();

 private:
  FileReplacement(std::filesystem::path staged, std::string target, std::optional<FileIdentity> replaced,
                  std::intptr_t held)
      : staged_(std::move(staged)), target_(std::move(target)), replaced_(replaced), held_(held) {}

  // A staged file's name, different on each call (see isStagedFileName), in `folder`.
  static std::filesystem::path stagedPathIn(const std::filesystem::path& folder);
  // How many names begin() tries before it gives up on a folder where each is taken.
  static constexpr int attempts = 32;

  std::filesystem::path staged_;  // empty once committed or moved from
  std::string target_;
  std::optional<FileIdentity> replaced_;
  // What holds the staged file open: a descriptor (POSIX) or a HANDLE (Windows); -1 for none.
  std::intptr_t held_ = -1;
  // The permission bits (POSIX) or attributes (Windows) the file takes in place of the mark.
  std::uint32_t ownMode_ = 0;
  bool marked_ = false;
};

struct FileReplacement::Begun {
  FileReplacement replacement;
  OpenFile file;
};

// Whether `name` (one path segment) is a name a staged file takes: "~ZT" and five hex digits
// with the extension ".TMP", in any letter case. A valid short (8.3) name, so that Windows gives
// it no second name that another path could reach it by.
bool isStagedFileName(std::string_view name);

// Removes the staged files left in `folder` (see nativePath) by a replacement that never ended,
// as when the program was killed: a regular file of a staged name, of one link only, carrying the
// mark (see FileReplacement) and held by no one. Anything else there is left alone: a staged file
// another launcher still writes (two game folders may share a folder), a file of the player's of
// such a name, a link, a folder; and a folder that cannot be read is passed over.
void removeStagedFiles(const std::string& folder);

// The paths (`folder` joined with each name, '/' between) of the regular files of a staged name in
// `folder`: leftovers, and staged files another launcher still writes. For reading only, by a
// caller that checks whatever it takes of them; empty for a folder that cannot be read.
std::vector<std::string> stagedFilesIn(const std::string& folder);

}  // namespace zentaria
