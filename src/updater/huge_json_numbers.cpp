#include "updater/huge_json_numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace zentaria {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A character a JSON number may hold.
bool isNumberCharacter(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The parts of a valid JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
struct NumberParts {
  std::string_view integer, fraction, exponent;  // digits only; the exponent's sign apart
  bool negativeExponent = false;
};

bool splitNumber(std::string_view token, NumberParts& parts) {
  std::size_t i = 0;
  const auto digits = [&token, &i] {
    const std::size_t from = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return token.substr(from, i - from);
  };
  if (i < token.size() && token[i] == '-') ++i;
  parts.integer = digits();
  if (parts.integer.empty() || (parts.integer.size() > 1 && parts.integer[0] == '0')) return false;
  if (i < token.size() && token[i] == '.') {
    ++i;
    parts.fraction = digits();
    if (parts.fraction.empty()) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) parts.negativeExponent = token[i++] == '-';
    parts.exponent = digits();
    if (parts.exponent.empty()) return false;
  }
  return i == token.size();
}

// A zero of `length` characters, negative when `negative`: "0", "-0", "0.000", "-0.00". Every
// number that overflows has at least five (1e309), so the fraction always has a digit.
std::string zeroOfLength(std::size_t length, bool negative) {
  std::string zero = negative ? "-0" : "0";
  if (length > zero.size() + 1) {
    const std::size_t digits = length - zero.size() - 1;
    zero.append(".").append(digits, '0');
  }
  return zero;
}

}  // namespace

bool HugeNumberFilter::overflows(std::string_view token) {
  NumberParts parts;
  if (!splitNumber(token, parts)) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc::result_out_of_range) return false;
  // Out of range one way or the other: the decimal exponent of the first significant digit says
  // which. No digit is significant in a zero, which is in range.
  constexpr std::int64_t saturated = std::int64_t{1} << 40;
  std::int64_t exponent = 0;
  for (const char c : parts.exponent) exponent = std::min(saturated, exponent * 10 + (c - '0'));
  if (parts.negativeExponent) exponent = -exponent;
  const std::size_t leading = parts.integer.find_first_not_of('0');
  if (leading != std::string_view::npos) {
    return exponent + static_cast<std::int64_t>(parts.integer.size() - leading) > 0;
  }
  const std::size_t first = parts.fraction.find_first_not_of('0');
  return first != std::string_view::npos && exponent - static_cast<std::int64_t>(first) > 0;
}

void HugeNumberFilter::release(const Emit& emit) {
  holding_ = false;
  if (overflows(held_)) {
    emit(zeroOfLength(held_.size(), held_.front() == '-'));
  } else {
    emit(held_);
  }
  held_.clear();
}

void HugeNumberFilter::feed(std::string_view piece, const Emit& emit) {
  std::size_t i = 0;
  if (holding_) {
    while (i < piece.size() && isNumberCharacter(piece[i])) ++i;
    held_.append(piece.substr(0, i));
    if (i == piece.size()) return;
    release(emit);
  }
  std::size_t passed = i;  // bytes before this have been passed on
  while (i < piece.size()) {
    const char c = piece[i];
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString_ = true;
      ++i;
      continue;
    }
    if (c != '-' && !isDigit(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < piece.size() && isNumberCharacter(piece[end])) ++end;
    if (end == piece.size()) {  // the number may go on in the next piece
      if (i > passed) emit(piece.substr(passed, i - passed));
      held_.assign(piece.substr(i));
      holding_ = true;
      return;
    }
    const std::string_view token = piece.substr(i, end - i);
    if (overflows(token)) {
      if (i > passed) emit(piece.substr(passed, i - passed));
      emit(zeroOfLength(token.size(), token.front() == '-'));
      passed = end;
    }
    i = end;
  }
  if (piece.size() > passed) emit(piece.substr(passed));
}

void HugeNumberFilter::end(const Emit& emit) {
  if (holding_) release(emit);
}

}  // namespace zentaria
