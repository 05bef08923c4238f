#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zentaria {

// Serves a published game folder over HTTP/1.1 on 127.0.0.1 as an update server would:
// GET /filelist.json is a manifest made afresh from the folder for every request (so edits show
// at once; a filelist.json inside the folder is never served or listed, nor is a
// filelist.json.sig listed, which is served like any other file), GET /PATH is the file at PATH
// below the folder, streamed from disk. Responses are gzip-compressed when the client
// accepts it and the body is text (the manifest); connections are kept alive between requests.
// Paths that leave the folder ("..", "."), name a directory or a missing file are 404.
// The server runs on threads of its own from start() until stop() or destruction.
class FolderServer {
 public:
  struct Options {
    std::filesystem::path folder;
    std::uint16_t port = 0;             // 0: a free port
    std::vector<std::string> excludes;  // left out of the manifest, as with zentaria-mkmanifest
    // Called from the server's threads once per request, with a one-line summary.
    std::function<void(const std::string&)> log;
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
  void serveFile(const httplib::Request& request, httplib::Response& response) const;

  Options options_;
  httplib::Server server_;
  std::uint16_t port_ = 0;
  std::atomic<bool> listenerEnded_{false};
  std::thread thread_;
};

}  // namespace zentaria
