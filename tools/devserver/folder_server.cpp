#include "folder_server.h"

#include <fstream>
#include <memory>

#include "manifest_builder.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t chunkSize = 256 * 1024;

// The file below `folder` that the decoded request path names, or empty when the path is not a
// plain relative one (every segment non-empty and neither "." nor "..").
fs::path fileBelow(const fs::path& folder, const std::string& requestPath) {
  if (!requestPath.starts_with('/') || requestPath.find('\0') != std::string::npos) return {};
  fs::path relative;
  std::size_t start = 1;
  for (;;) {
    const std::size_t end = requestPath.find('/', start);
    const std::string segment = requestPath.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return {};
    relative /= fs::path(std::u8string(segment.begin(), segment.end()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return folder / relative;
}

}  // namespace

FolderServer::FolderServer(Options options) : options_(std::move(options)) {
  server_.set_keep_alive_max_count(100'000);
  server_.set_keep_alive_timeout(30);
  server_.Get("/.*", [this](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/filelist.json") {
      serveManifest(response);
    } else {
      serveFile(request, response);
    }
  });
  server_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (options_.log) options_.log(request.method + " " + request.path + " " + std::to_string(response.status));
  });
}

FolderServer::~FolderServer() { stop(); }

bool FolderServer::start() {
  const int bound = options_.port == 0 ? server_.bind_to_any_port("127.0.0.1")
                                       : (server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (bound <= 0) return false;
  port_ = static_cast<std::uint16_t>(bound);
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    listenerEnded_.store(true);
  });
  // The server's stop() acts only on a listener that runs: returning before it runs would let a
  // stop that comes at once (a Ctrl+C right after the start) find nothing to stop, and the
  // listener would then run for ever. It runs within the thread's start-up; the wait is that.
  while (!server_.is_running() && !listenerEnded_.load()) std::this_thread::yield();
  return true;
}

void FolderServer::stop() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

std::string FolderServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FolderServer::serveManifest(httplib::Response& response) const {
  ManifestOptions manifest;
  manifest.folder = options_.folder;
  manifest.baseURL = baseURL();
  manifest.excludes = options_.excludes;
  manifest.excludes.emplace_back("filelist.json");
  manifest.excludes.emplace_back("filelist.json.sig");  // served as a file, never listed
  const auto built = buildManifest(manifest);
  if (!built) {
    response.status = 500;
    response.set_content(built.error().message + "\n", "text/plain; charset=utf-8");
    return;
  }
  if (options_.log && !built->skippedEmpty.empty()) {
    std::string names;
    for (const std::string& name : built->skippedEmpty) names += " " + name;
    options_.log("the manifest leaves out empty files (they cannot be downloaded):" + names);
  }
  response.set_content(built->json, "application/json");
}

void FolderServer::serveFile(const httplib::Request& request, httplib::Response& response) const {
  const fs::path path = fileBelow(options_.folder, request.path);
  std::error_code error;
  const bool regular = !path.empty() && fs::is_regular_file(path, error);
  const std::uintmax_t size = regular ? fs::file_size(path, error) : 0;
  auto file = std::make_shared<std::ifstream>();
  if (regular && !error) file->open(path, std::ios::binary);
  if (!file->is_open()) {
    response.status = 404;
    response.set_content("not found\n", "text/plain");
    return;
  }
  response.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                                [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                  std::string chunk(std::min(length, chunkSize), '\0');
                                  file->seekg(static_cast<std::streamoff>(offset));
                                  file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                                  if (file->gcount() <= 0) return false;
                                  return sink.write(chunk.data(), static_cast<std::size_t>(file->gcount()));
                                });
}

}  // namespace zentaria
