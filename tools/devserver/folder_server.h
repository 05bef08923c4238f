#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/hand_over.h"

namespace zentaria {

// Serves a published game folder over HTTP/1.1 on 127.0.0.1 as an update server would:
// GET /filelist.json is a manifest made afresh from the folder for every request (so edits show
// at once; a filelist.json inside the folder is never served or listed, nor is a
// filelist.json.sig listed, which is served like any other file), GET /PATH is the file at PATH
// below the folder, streamed from disk. With a chunk store (Options::chunks), each file of at
// least its size is also published as chunks in the store as the manifest is made, the manifest's
// entries name their chunk indexes, and GET /chunks/PATH is the file at PATH below the store. The
// manifest and its signature are sent with "Cache-Control: no-cache" (they change under their
// address), the store's files with "public, max-age=31536000, immutable" (each is named by its
// content). Responses are gzip-compressed when the client accepts it and the body is text (the
// manifest); connections are kept alive between requests. Paths that leave the folder or the
// store ("..", "."), name a directory or a missing file are 404. Manifests are made one at a
// time, so that two requests never write the store at once.
// The server runs on threads of its own from start() until stop() or destruction.
// The chunk store a FolderServer serves: its folder (outside the served folder, or in it at
// chunks/), the size from which files are published as chunks, and with `keepReleases` above 0
// each manifest recorded as a release of the store and the store pruned to what the newest that
// many named (for a store of the server's own; a store of the publisher's is never pruned, nor
// written a release).
struct ChunkServing {
  std::filesystem::path store;
  std::uint64_t chunksFrom = 16 * 1024 * 1024;
  std::size_t keepReleases = 0;
};

class FolderServer {
 public:
  struct Options {
    std::filesystem::path folder;
    std::uint16_t port = 0;             // 0: a free port
    std::vector<std::string> excludes;  // left out of the manifest, as with zentaria-mkmanifest
    // Called from the server's threads once per request, with a one-line summary.
    std::function<void(const std::string&)> log;
    // Where given, the chunk store served under /chunks/, and what the manifest publishes there.
    std::optional<ChunkServing> chunks{};
  };

  explicit FolderServer(Options options);
  ~FolderServer();
  FolderServer(const FolderServer&) = delete;
  FolderServer& operator=(const FolderServer&) = delete;

  // Binds 127.0.0.1 and starts serving; false when the port cannot be bound. Returns once the
  // listener runs, so that a stop() at any moment after it ends the server.
  bool start();
  // Ends the server and waits for its listener; nothing when it was not started.
  void stop();

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT", the BaseURL a launcher.ini names.
  std::string baseURL() const;

 private:
  void serveManifest(httplib::Response& response) const;
  // The file below `folder` that `path` names, streamed; false when there is none (a 404).
  bool serveFile(const std::filesystem::path& folder, const std::string& path, httplib::Response& response) const;

  Options options_;
  httplib::Server server_;
  std::uint16_t port_ = 0;
  std::atomic<bool> listenerEnded_{false};
  std::thread thread_;
  struct Building {};
  mutable HandOver<Building> building_;  // held while a manifest is made
};

}  // namespace zentaria
