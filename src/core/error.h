#pragma once

#include <expected>
#include <string>

namespace zentaria {

// The failure of an operation: one line of text in the launcher's own wording (a fixed message,
// or a fixed prefix followed by the cause's message). Callers show or print it; nobody branches
// on its content. `accessDenied` says that the system refused for want of rights (a read-only or
// protected file or folder), which a caller may follow with what the player can do about it.
struct Error {
  std::string message;
  bool accessDenied = false;
};

// A value or the reason there is none. Every fallible call of the launcher returns one of these;
// nothing throws.
template <class T>
using Result = std::expected<T, Error>;

// Success or the reason for failure.
using Status = Result<void>;

// Shorthand for returning a failure: `return fail("...")`.
inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error{std::move(message)}); }

}  // namespace zentaria
