#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/error.h"

namespace zentaria {

// An exclusive lock on a game folder, shared by every process on the machine, so that two
// launchers started in one folder never write its files at the same time. The folder is known
// by its identity in the file system, not by how its path is written. The system releases the
// lock when its holder ends, however it ends, and the lock leaves nothing in the folder: POSIX
// systems lock the folder itself (flock), Windows a named mutex for the folder's volume and file
// index.
//
// Where the folder's file system keeps no locks (POSIX: flock refused as unsupported or with no
// locks available, as on some network file systems; Windows: the folder has no file index), a
// lock is still taken and holds nothing (held() is false): nothing would stop a second launcher
// there, and nothing else can be done.
//
// A lock is held by the thread that took it and is released on that thread when the object goes
// away (Windows ties a mutex to its thread). Taking a second lock on one folder from the same
// thread is not supported.
class FolderLock {
 public:
  // Takes the lock on `folder` if it is free. Empty when another holder has it. Fails with
  // "lock FOLDER: reason" when the folder or its lock cannot be opened or locked for any reason
  // but a file system without locks.
  [[nodiscard]] static Result<std::optional<FolderLock>> tryTake(const std::string& folder);
  // Takes the lock on `folder`, waiting for as long as another holder has it.
  [[nodiscard]] static Result<FolderLock> take(const std::string& folder);

  // Whether the lock holds the folder: false where its file system keeps no locks.
  bool held() const { return handle_ != nullptr; }

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  ~FolderLock();

 private:
  struct Handle;  // the platform's hold on the lock
  struct Release {
    void operator()(Handle* handle) const;  // releases the lock
  };
  using HandlePtr = std::unique_ptr<Handle, Release>;

  explicit FolderLock(HandlePtr handle);
  // The platform's lock on `folder`, waited for as long as another holder has it when `wait`,
  // else std::nullopt when another holder has it; null where the file system keeps no locks.
  [[nodiscard]] static Result<std::optional<HandlePtr>> acquire(const std::string& folder, bool wait);

  HandlePtr handle_;
};

}  // namespace zentaria
