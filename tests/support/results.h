#pragma once

#include <string>

#include "core/error.h"

namespace zentaria::test {

// The message of a failed `result`, or a text saying that it succeeded, so that an expectation
// on a failure never reads an error that is not there.
template <class T>
std::string errorOf(const Result<T>& result) {
  return result ? std::string("(no error: it succeeded)") : result.error().message;
}

}  // namespace zentaria::test
