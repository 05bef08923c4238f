#include "core/system_message.h"

#include <cerrno>

namespace zentaria {
namespace {

// Whether `text` names `path` as a wording names its file: "PATH: ..." or quoted, after a blank or
// at the start; never the path's letters inside a word, a word of a sentence, or the start of a
// longer name.
bool names(std::string_view text, std::string_view path) {
  constexpr std::string_view before = " \"'`";
  constexpr std::string_view after = ":\"'`";
  for (auto at = text.find(path); at != std::string_view::npos; at = text.find(path, at + 1)) {
    const auto end = at + path.size();
    if ((at == 0 || before.find(text[at - 1]) != std::string_view::npos) &&
        (end == text.size() || after.find(text[end]) != std::string_view::npos)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool refusesAccess(int error) { return error == EACCES || error == EPERM || error == EROFS; }

Error fileError(std::string_view verb, std::string_view path, std::string_view reason, bool accessDenied) {
  std::string text(verb);
  text.push_back(' ');
  if (path.empty() || !names(reason, path)) text.append(path).append(": ");
  text.append(reason);
  return Error{std::move(text), accessDenied};
}

}  // namespace zentaria
