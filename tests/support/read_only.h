#pragma once

#include <string>

namespace zentaria::test {

// Makes an existing file impossible to open for writing for the object's lifetime, for the
// superuser too (through the immutable attribute, since permission bits do not stop it).
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::string path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False when the file system refused, or when the mark does not stop this process from opening
  // the file for writing (under Wine it is kept as permission bits, which bind nobody running as
  // root): the test cannot then show a read-only file.
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
  bool immutable_ = false;
};

}  // namespace zentaria::test
