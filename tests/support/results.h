#pragma once

#include <expected>
#include <string>

#include "core/error.h"

namespace zentaria::test {

// The message of a failed `result`, or a text saying that it succeeded, so that an expectation
// on a failure never reads an error that is not there.
template <class T, class E>
std::string errorOf(const std::expected<T, E>& result) {
  return result ? std::string("(no error: it succeeded)") : result.error().message;
}

}  // namespace zentaria::test
