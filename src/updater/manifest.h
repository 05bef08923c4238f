#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "core/error.h"
#include "core/sequence_checker.h"
#include "updater/file_list.h"
#include "updater/huge_json_numbers.h"
#include "updater/packed_file_list.h"

namespace zentaria {

// The most a manifest may hold: bytes of its body (after gzip decoding) and entries. A body that
// passes either fails as too large, so that no server can make the launcher take the machine's
// memory: an entry costs far more in memory than the 3 bytes of "{},", so the bytes alone do not
// bound it. A real game folder lists thousands of files; a million still fit.
struct ManifestLimits {
  std::size_t bytes = 256 * 1024 * 1024;
  std::size_t entries = 2 * 1024 * 1024;
};

// Decodes the manifest from the first JSON value of `body`; whatever follows it is not decoded,
// but counts toward the byte limit like the rest of the body.
//  - An object: its "files" key (matched without regard to letter case, like every key here)
//    holds an array of entries; a missing or null "files" is a manifest without entries. Keys
//    without a field are ignored, whatever their value.
//  - null: a manifest without entries. An array, a string, a number or a boolean fails.
//  - Each entry is an object with the string keys "name", "path", "url" and "sha256"; a missing or
//    null value leaves its field empty, and a null entry is an empty entry.
//  - When an object holds a key twice, or in two letter cases, the later one counts.
//  - A value of the wrong type for its field fails the whole manifest; a number too large for any
//    double (1e999999) is a number like another (see HugeNumberFilter).
// Fails with "filelist JSON hatası: " and the decoder's message (a token it quotes is cut to a
// few bytes, so the message stays short), or "the manifest is too large: more than N bytes"
// ("N entries") past `limits`. Safe to call from any thread.
//
// decodeManifest decodes a whole body at once, as the sync decodes one as it arrives (through a
// FileListDecoder); decodeFileList gives its entries as a FileList, for the tests and fuzzing.
[[nodiscard]] Result<PackedFileList> decodeManifest(std::string_view body, const ManifestLimits& limits = {});
[[nodiscard]] Result<FileList> decodeFileList(std::string_view body, const ManifestLimits& limits = {});

// Told of a manifest's entries while FileListDecoder decodes it, on the decoder's thread, so that
// their files can be looked at before the whole body has arrived. An entry is told once it is
// read whole; its views live until restart() is called or, when decoding succeeds, as long as the
// list finish() returns. restart() says that the entries told so far are gone (a later "files"
// replaced them, decoding failed, or the list was never taken); they are freed only once it has
// returned. end() says that the list is complete.
class DecodedEntries {
 public:
  virtual void add(const FileEntryView& entry) = 0;
  virtual void end() = 0;
  virtual void restart() = 0;

 protected:
  ~DecodedEntries() = default;
};

// The same decoding for a body that arrives in pieces, none of which is kept once decoded, into
// the sync's compact form of the manifest: a thread of the decoder's own reads each piece while
// write() waits for it. Only the first JSON value counts: once it is complete, done() says so and
// the pieces after it are only counted, so that the body can be received to its end (and the
// transfer's own checks, a gzip trailer's, run) within the byte limit.
//
// Used from one thread at a time. Destroying the decoder ends its thread. `entries`, when given,
// is told of the entries as they are decoded, and must outlive the decoder.
class FileListDecoder {
 public:
  explicit FileListDecoder(const ManifestLimits& limits = {}, DecodedEntries* entries = nullptr);
  ~FileListDecoder();
  FileListDecoder(const FileListDecoder&) = delete;
  FileListDecoder& operator=(const FileListDecoder&) = delete;

  // Decodes the next bytes of the body. Fails ("filelist JSON hatası: ...") when the body passes
  // the byte limit, or when the decoder cannot start its thread; the body is not to be read
  // further then.
  [[nodiscard]] Status write(std::string_view bytes);

  // Whether decoding has ended, with the first value complete or with a failure: finish() says
  // which, and later bytes would not be read.
  bool done() const;

  // Ends the body (when the value is not complete, decoding fails) and returns the manifest.
  [[nodiscard]] Result<PackedFileList> finish();

  struct Channel;  // the hand-over between write() and the decoding thread; defined with them

 private:
  [[nodiscard]] Status start();
  // Hands `part` to the decoding thread and waits until it is used up or decoding has ended.
  void offer(std::string_view part);

  std::unique_ptr<Channel> channel_;
  SequenceChecker calls_;  // one at a time
  HugeNumberFilter numbers_;
  std::size_t maxBytes_;
  std::size_t received_ = 0;
  bool cut_ = false;  // the body passed the byte limit
};

}  // namespace zentaria
