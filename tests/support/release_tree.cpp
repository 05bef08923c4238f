#include "support/release_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <stdexcept>

#include "core/sha256.h"

namespace zentaria::test {
namespace {

// SplitMix64: fast, and as good as any random source for bytes that must not compress.
struct Bytes {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

struct Planned {
  std::string path;
  std::uint64_t size;
};

// The largest file's place in the manifest: early, with 32 entries before it.
constexpr std::size_t kLargestAt = 32;

// The files in manifest order: small ones throughout, a medium one after every tenth small one, a
// large one after every 75th, and the largest at kLargestAt.
std::vector<Planned> plan() {
  Bytes sizes{20270103};
  const auto between = [&](std::uint64_t low, std::uint64_t high) { return low + sizes.next() % (high - low + 1); };
  static constexpr const char* kFolders[] = {"data/ui", "data/scripts", "data/locale/tr", "data/maps/field",
                                             "data/effects"};
  std::vector<Planned> files;
  int medium = 0;
  int large = 0;
  for (int i = 0; i < 300; ++i) {
    files.push_back(
        {std::string(kFolders[i % 5]) + "/item" + std::to_string(1000 + i) + ".dat", between(1024, 16 * 1024)});
    if (i % 10 == 9) {
      files.push_back({"data/textures/tex" + std::to_string(10 + medium++) + ".pak", between(64 * 1024, 1 << 20)});
    }
    if (i % 75 == 74) files.push_back({"data/sound/bank" + std::to_string(large++) + ".pak", 4ULL << 20});
  }
  files.insert(files.begin() + kLargestAt, {"data/world.pak", 64ULL << 20});
  return files;
}

}  // namespace

std::vector<ReleaseFile> writeReleaseTree(const std::filesystem::path& folder) {
  std::vector<ReleaseFile> written;
  std::string block(1 << 20, '\0');
  std::uint64_t seed = 1;
  for (const Planned& file : plan()) {
    const std::filesystem::path at = folder / file.path;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream out(at, std::ios::binary | std::ios::trunc);
    Bytes bytes{seed++};
    Sha256 digest;
    for (std::uint64_t left = file.size; left > 0;) {
      const std::size_t length = left < block.size() ? static_cast<std::size_t>(left) : block.size();
      for (std::size_t i = 0; i < length; i += 8) {
        const auto word = std::bit_cast<std::array<char, 8>>(bytes.next());
        std::copy_n(word.begin(), std::min<std::size_t>(8, length - i), block.begin() + static_cast<std::ptrdiff_t>(i));
      }
      out.write(block.data(), static_cast<std::streamsize>(length));
      digest.update(std::string_view(block).substr(0, length));
      left -= length;
    }
    out.close();
    if (!out || !digest.ok()) throw std::runtime_error("cannot write " + at.string());
    written.push_back({file.path, file.size, digest.hexDigest()});
  }
  return written;
}

std::string releaseManifest(const std::vector<ReleaseFile>& files, const std::string& baseURL) {
  std::string entries;
  for (const ReleaseFile& file : files) {
    entries += std::string(entries.empty() ? "" : ",") + R"({"name":")" + file.path + R"(","path":")" + file.path +
               R"(","url":")" + baseURL + "/" + file.path + R"(","sha256":")" + file.digest + "\"}";
  }
  return "{\"files\":[" + entries + "]}";
}

}  // namespace zentaria::test
