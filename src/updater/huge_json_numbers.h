#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zentaria {

// Finds the numbers of a JSON text as it arrives in pieces and replaces each one that no double
// can hold (1e999999, a 400-digit integer) by a zero of the same length ("0.000000" or
// "-0.00000"), so that the JSON parser, which fails on such a number wherever it stands, takes it
// as the number it is: ignored under a key the manifest does not read, a wrong type under one it
// does. Everything else passes unchanged, every byte in its place, so the positions a later parse
// error names stay true; a run of number characters that is no valid JSON number is left for the
// parser to refuse.
//
// Strings are followed through their escapes, so digits inside them are never taken for numbers.
// A number that a piece ends in is held back (copied) until the piece that ends it, or end().
// Used from one thread at a time.
class HugeNumberFilter {
 public:
  using Emit = std::function<void(std::string_view)>;

  // Passes the bytes of `piece` to `emit`, in order, in one or more parts. A part is valid only
  // while `emit` runs: a slice of `piece`, or a replaced or held-back number the filter made.
  void feed(std::string_view piece, const Emit& emit);

  // The end of the text: passes on a number held back.
  void end(const Emit& emit);

  // Whether no double holds the JSON number `token` (a run of number characters; false when it
  // is no valid JSON number). A value too small for a double is no such number: it reads as 0.
  static bool overflows(std::string_view token);

 private:
  // Passes on the number held back, replaced when it overflows.
  void release(const Emit& emit);

  bool inString_ = false;
  bool escaped_ = false;  // the last byte in a string was a backslash that escapes the next
  bool holding_ = false;  // `held_` is a number whose end has not come
  std::string held_;
};

}  // namespace zentaria
