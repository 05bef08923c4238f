#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/http_client.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"
#include "updater/update_files.h"

namespace zentaria::test {

// `s` as a JSON string.
inline std::string quoted(const std::string& s) {
  std::string json = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') json.push_back('\\');
    json.push_back(c);
  }
  return json + "\"";
}

// A game folder as the working directory and an update server that serves a manifest and files.
class SyncTest : public testing::Test {
 protected:
  SyncTest() : cwd(game.path()) {
    http.server().Get("/game/filelist.json", [this](const httplib::Request& request, httplib::Response& r) {
      const std::lock_guard lock(mutex);
      manifestConnection = test::HttpServer::clientPort(request);
      if (manifestAnswer) return manifestAnswer(r);
      r.status = manifestStatus;
      r.set_content(manifest, "application/json");
    });
    http.server().Get("/game/filelist.json.sig", [this](const httplib::Request&, httplib::Response& r) {
      const std::lock_guard lock(mutex);
      ++signatureRequests;
      r.status = signatureStatus;
      r.set_content(signature, "text/plain");
    });
    // The old address of a server that moved: everything redirected to the new one.
    http.server().Get(R"(/moved/(.+))", [](const httplib::Request& request, httplib::Response& r) {
      r.set_redirect("/game/" + request.matches[1].str());
    });
    http.server().Get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& r) {
      std::function<void()> hook;
      std::function<bool(const httplib::Request&, httplib::Response&)> first;
      {
        const std::lock_guard lock(mutex);
        hook = beforeDownload;
        first = answerFirst;
      }
      if (hook) hook();
      if (first && first(request, r)) return;
      const std::lock_guard lock(mutex);
      ++downloads[request.matches[1]];
      if (const auto answer = answers.find(request.matches[1]); answer != answers.end()) return answer->second(r);
      const auto it = files.find(request.matches[1]);
      if (it == files.end()) {
        r.status = 404;
        return;
      }
      r.set_content(it->second, "application/octet-stream");
    });
    // The sync's own connection stays open while it waits for answers fetched ahead: tests tell
    // it from the others.
    http.keepIdleConnectionsFor(std::chrono::seconds(30));
    http.start();
    game.write("launcher.ini", "[Server]\nBaseURL = " + http.url("/game") + "\n");
  }

  // Publishes `content` as /files/NAME and returns its manifest entry.
  std::string publish(const std::string& name, const std::string& path, const std::string& content) {
    return entry(name, path, publishUrl(name, content), test::digestOf(content));
  }

  // Publishes `content` as /files/NAME and returns its address.
  std::string publishUrl(const std::string& name, const std::string& content) {
    const std::lock_guard lock(mutex);
    files[name] = content;
    return http.url("/files/" + name);
  }

  static std::string entry(const std::string& name, const std::string& path, const std::string& url,
                           const std::string& digest) {
    return "{\"name\":" + quoted(name) + ",\"path\":" + quoted(path) + ",\"url\":" + quoted(url) +
           ",\"sha256\":" + quoted(digest) + "}";
  }

  void setManifest(const std::vector<std::string>& entries, int httpStatus = 200) {
    std::string body = "{\"files\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries[i];
    const std::lock_guard lock(mutex);
    manifest = body + "]}";
    manifestStatus = httpStatus;
  }

  void setRawManifest(std::string body, int httpStatus) {
    const std::lock_guard lock(mutex);
    manifest = std::move(body);
    manifestStatus = httpStatus;
  }

  // Answers the manifest request with `answer` from now on.
  void setManifestAnswer(std::function<void(httplib::Response&)> answer) {
    const std::lock_guard lock(mutex);
    manifestAnswer = std::move(answer);
  }

  // Asks `answer` first of every file request from now on (none: of none).
  void setAnswerFirst(std::function<bool(const httplib::Request&, httplib::Response&)> answer) {
    const std::lock_guard lock(mutex);
    answerFirst = std::move(answer);
  }

  int manifestConnectionNow() {
    const std::lock_guard lock(mutex);
    return manifestConnection;
  }

  int downloadsOf(const std::string& name) {
    const std::lock_guard lock(mutex);
    return downloads[name];
  }

  [[nodiscard]] Status sync() {
    progress.values.clear();
    status.texts.clear();
    return updateFiles(&progress, status, client);
  }

  test::TempDir game;
  test::WorkingDirectory cwd;

  // What the server's handlers use, declared before the server: its threads may still be
  // answering requests made ahead of a sync when a test ends.
  std::mutex mutex;
  std::string signature;
  int signatureStatus = 200;
  int signatureRequests = 0;
  std::string manifest = "{}";
  int manifestStatus = 200;
  std::function<void(httplib::Response&)> manifestAnswer;
  std::function<void()> beforeDownload;  // runs on the server's thread before each file is served
  std::map<std::string, std::string> files;
  std::map<std::string, std::function<void(httplib::Response&)>> answers;  // /files/NAME answered its own way
  // Asked first of every file request on the server's threads (the fixture's lock not held):
  // true when it answered the request itself. Set through setAnswerFirst().
  std::function<bool(const httplib::Request&, httplib::Response&)> answerFirst;
  int manifestConnection = 0;  // the client port the last manifest request came from
  std::map<std::string, int> downloads;

  test::HttpServer http;
  HttpClient client;
  test::RecordingProgress progress;
  test::RecordingStatus status;
};

}  // namespace zentaria::test
