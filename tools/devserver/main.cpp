// zentaria-devserver: a local update server and login server for trying the launcher out.
//   zentaria-devserver [--http-port N] [--login-port N] [--login-down] [--exclude PATTERN]...
//                      [--chunks-from BYTES] [--chunks STORE] [--ini FILE] FOLDER
// Serves FOLDER and a manifest made afresh from it over HTTP on 127.0.0.1, and a stand-in login
// server on 127.0.0.1 that logs the bytes of every probe in hex. Ports are picked when not given
// (or given as 0). --login-down binds the login port without listening, so the launcher shows
// the login server as down. Prints the launcher.ini lines that point at both (and writes them to
// FILE with --ini, renamed into place once both ports are bound). Runs until SIGINT or SIGTERM,
// then stops both servers and exits 0. Log lines go to standard output, one per event.
// With --chunks-from (or --chunks), a chunked release: every file of at least BYTES (16 MiB unless
// given) is published as chunks as each manifest is made, its entry names its chunk index, and the
// chunk store is served under /chunks/. The store is STORE (a folder outside FOLDER, or
// FOLDER/chunks), which is written to but never pruned, or else a temporary folder of the
// server's own, kept to what its newest 16 manifests named and removed when it stops.
#include <asio.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "core/hand_over.h"
#include "core/native_path.h"
#include "core/whole_file.h"
#include "folder_server.h"
#include "login_stand_in.h"
#include "net/http_client.h"
#include "stop_signal.h"
#include "whole_number.h"

namespace fs = std::filesystem;

namespace {

struct Arguments {
  fs::path folder;
  std::uint16_t httpPort = 0;
  std::uint16_t loginPort = 0;
  bool loginDown = false;
  std::vector<std::string> excludes;
  fs::path iniFile;
  std::optional<std::uint64_t> chunksFrom;
  fs::path store;
};

// How many of its manifests the server's own chunk store keeps the chunks of: a sync that began
// on an earlier manifest still finds its chunks while the folder changes under it.
constexpr std::size_t ownStoreReleases = 16;

int usage() {
  std::fprintf(stderr,
               "usage: zentaria-devserver [--http-port N] [--login-port N] [--login-down] [--exclude PATTERN]...\n"
               "                          [--chunks-from BYTES] [--chunks STORE] [--ini FILE] FOLDER\n");
  return 2;
}

bool parse(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--http-port" && hasValue) {
      if (!zentaria::parseWholeNumber(argv[++i], arguments.httpPort)) return false;
    } else if (arg == "--login-port" && hasValue) {
      if (!zentaria::parseWholeNumber(argv[++i], arguments.loginPort)) return false;
    } else if (arg == "--exclude" && hasValue) {
      arguments.excludes.emplace_back(argv[++i]);
    } else if (arg == "--ini" && hasValue) {
      arguments.iniFile = argv[++i];
    } else if (arg == "--chunks-from" && hasValue) {
      std::uint64_t bytes = 0;
      if (!zentaria::parseWholeNumber(argv[++i], bytes) || bytes == 0) return false;
      arguments.chunksFrom = bytes;
    } else if (arg == "--chunks" && hasValue) {
      arguments.store = argv[++i];
    } else if (arg == "--login-down") {
      arguments.loginDown = true;
    } else if (arg.starts_with("--") || !arguments.folder.empty()) {
      return false;
    } else {
      arguments.folder = arg;
    }
  }
  return !arguments.folder.empty();
}

// A new folder of the server's own for its chunk store, in the system's temporary folder; empty
// when none can be made.
fs::path makeOwnStore() {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return {};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "zentaria-devserver-chunks-%08x%08x", random(), random());
    const fs::path folder = temporary / name;
    if (fs::create_directory(folder, error) && !error) return folder;
  }
  return {};
}

// Where the chunk store will be served from, checked: the folder's own chunks/ must be the store
// or nothing, as /chunks/ would hide its files. Empty when fine, else what is wrong.
std::string storeProblem(const fs::path& folder, const fs::path& store) {
  std::error_code error;
  const fs::path inFolder = folder / "chunks";
  if (!fs::exists(inFolder, error)) return {};
  if (!store.empty() && fs::equivalent(inFolder, store, error)) return {};
  return inFolder.string() +
         " is in the folder, and the chunk store served at /chunks/ would hide it: give it as "
         "--chunks, or move it";
}

}  // namespace

int main(int argc, char** argv) {
  zentaria::initialiseHttp();  // before any thread starts: the rule for addresses is libcurl's
  Arguments arguments;
  if (!parse(argc, argv, arguments)) return usage();
  std::error_code error;
  if (!fs::is_directory(arguments.folder, error)) {
    std::fprintf(stderr, "zentaria-devserver: %s is not a folder\n", arguments.folder.string().c_str());
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  struct Output {};
  zentaria::HandOver<Output> output;  // one line at a time, never two mixed
  auto log = [&output](const std::string& line) {
    const auto writing = output.lock();
    std::printf("%s\n", line.c_str());
  };

  zentaria::StopSignal stopSignal;  // before the servers' threads start
  asio::io_context io;
  std::optional<zentaria::LoginStandIn> login;
  try {
    login.emplace(io, arguments.loginPort, !arguments.loginDown,
                  [&log](const std::string& peer, const std::string& hex) {
                    log("login: probe from " + peer + ": " + (hex.empty() ? "(no bytes)" : hex));
                  });
  } catch (const asio::system_error& e) {
    std::fprintf(stderr, "zentaria-devserver: cannot bind the login port %u: %s\n", arguments.loginPort, e.what());
    return 1;
  }
  // The chunk store: the publisher's, or one of the server's own, removed when it ends.
  std::optional<zentaria::ChunkServing> chunks;
  struct OwnStore {
    fs::path folder;
    ~OwnStore() {
      std::error_code ignored;
      if (!folder.empty()) fs::remove_all(folder, ignored);
    }
  } ownStore;
  if (arguments.chunksFrom || !arguments.store.empty()) {
    if (const std::string problem = storeProblem(arguments.folder, arguments.store); !problem.empty()) {
      std::fprintf(stderr, "zentaria-devserver: %s\n", problem.c_str());
      return 1;
    }
    chunks.emplace();
    chunks->chunksFrom = arguments.chunksFrom.value_or(chunks->chunksFrom);
    if (arguments.store.empty()) {
      ownStore.folder = makeOwnStore();
      if (ownStore.folder.empty()) {
        std::fprintf(stderr, "zentaria-devserver: cannot make a folder for the chunk store\n");
        return 1;
      }
      chunks->store = ownStore.folder;
      chunks->keepReleases = ownStoreReleases;
    } else {
      fs::create_directories(arguments.store, error);
      if (!fs::is_directory(arguments.store, error)) {
        std::fprintf(stderr, "zentaria-devserver: %s is not a folder\n", arguments.store.string().c_str());
        return 1;
      }
      chunks->store = arguments.store;
    }
  }
  zentaria::FolderServer http({arguments.folder, arguments.httpPort, arguments.excludes,
                               [&log](const std::string& line) { log("http: " + line); }, chunks});
  if (!http.start()) {
    std::fprintf(stderr, "zentaria-devserver: cannot bind the HTTP port %u\n", arguments.httpPort);
    return 1;
  }

  const std::string ini = "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(login->port()) +
                          "\n\n[Server]\nBaseURL = " + http.baseURL() + "\n";
  if (!arguments.iniFile.empty()) {
    if (const zentaria::Status written = zentaria::writeWholeFile(zentaria::utf8Path(arguments.iniFile), ini);
        !written) {
      std::fprintf(stderr, "zentaria-devserver: cannot write %s\n", written.error().message.c_str());
      return 1;
    }
  }
  log("zentaria-devserver: serving " + fs::absolute(arguments.folder, error).string() + " at " + http.baseURL() +
      ", login server " + (arguments.loginDown ? "down" : "up") + " on port " + std::to_string(login->port()) +
      (chunks ? ", files from " + std::to_string(chunks->chunksFrom) + " bytes as chunks from the store " +
                    fs::absolute(chunks->store, error).string() + " at " + http.baseURL() + "/chunks"
              : std::string()) +
      "\nlauncher.ini:\n" + ini + "(SIGINT or SIGTERM stops it)");

  // The login stand-in runs on a thread of its own (the guard keeps it running while the port
  // only is bound), and this one waits for the stop.
  auto work = asio::make_work_guard(io);
  std::thread loginThread([&io] { io.run(); });
  const int signal = stopSignal.wait();
  log(std::string("zentaria-devserver: stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
  asio::post(io, [&] {
    login->stop();
    io.stop();
  });
  loginThread.join();
  http.stop();
  return 0;
}
