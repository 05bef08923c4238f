// Any bytes as the header lines of a request's responses, split where line feeds end them. The
// parser must say something sound of each: a redirect has somewhere to go, a final response's
// status text starts with its code, and nothing it keeps grows past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/response_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zentaria::ResponseHeadParser parser;
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\n'), input.size() - 1) + 1;
    const auto event = parser.line(input.substr(0, end));
    input.remove_prefix(end);
    if (event == zentaria::ResponseHeadParser::Event::Redirect && parser.location().empty()) std::abort();
    if (parser.location().size() > size) std::abort();
    if (event == zentaria::ResponseHeadParser::Event::Final) {
      const zentaria::ResponseHead head = parser.head();
      if (!head.statusText.starts_with(std::to_string(head.status))) std::abort();
      if (head.status < 0 || head.status > 999) std::abort();
    }
  }
  return 0;
}
