/*
 * Hands a descriptor from one OpenFile to another, leaving -1 behind so that only one closes it.
 */
#include "core/open_file.h"

#include <utility>

namespace zentaria {

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)), status_(other.status_) {}

OpenFile::~OpenFile() { (void)close(); }

}  // namespace zentaria
