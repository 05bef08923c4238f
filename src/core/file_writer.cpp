#include "core/file_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/native_path.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace zentaria {
namespace {

std::unexpected<Error> systemError(std::string_view operation, const std::string& path, int error) {
  return fail(std::string(operation) + " " + path + ": " + std::generic_category().message(error));
}

}  // namespace

Result<FileWriter> FileWriter::create(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
#ifdef _WIN32
  const int descriptor = _wopen(native.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  int descriptor = -1;
  do {
    descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
#endif
  if (descriptor < 0) return systemError("open", path, errno);
  return FileWriter(descriptor, path);
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    (void)close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileWriter::~FileWriter() { (void)close(); }

Status FileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
#else
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status FileWriter::close() {
  if (descriptor_ < 0) return {};
  const int descriptor = std::exchange(descriptor_, -1);
#ifdef _WIN32
  if (::_close(descriptor) != 0) return systemError("close", path_, errno);
#else
  if (::close(descriptor) != 0 && errno != EINTR) return systemError("close", path_, errno);
#endif
  return {};
}

}  // namespace zentaria
