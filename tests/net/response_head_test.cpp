#include "net/response_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zentaria {
namespace {

using Event = ResponseHeadParser::Event;

// The final answer's head, when `lines` end with one.
std::optional<ResponseHead> finalHeadOf(const std::vector<std::string>& lines) {
  ResponseHeadParser parser;
  Event last = Event::None;
  for (const std::string& line : lines) last = parser.line(line);
  if (last != Event::Final) return std::nullopt;
  return parser.head();
}

// Raw header lines of one request's responses, as the transfer hands them over, and what the
// parser makes of them: each case's events in order, then the final head or the redirect's target.
TEST(ResponseHead, ReadsStatusLinesRedirectsAndInterimResponses) {
  // Status text is the code plus the server's reason, or the standard phrase if the server gave
  // none, so a bare 503 becomes "503 Service Unavailable" and 299, which has no phrase, stays
  // "299". A code that is not three digits counts as 0, yet its reason stays: "-06 Odd" gives "0
  // Odd". A line starting with a space or tab continues the header before it, so " b" extends the
  // Location while "\t c" belongs to X-Other and must leave the target alone.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    // One event per entry in lines, in the same order; a line that yields nothing still needs its
    // None.
    std::vector<Event> events;
    std::string statusText;  // of the final response, when the case ends on one
    std::string location;    // of the redirect, when the case ends on one
  } cases[] = {
      {"a 1xx before the 200",
       {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Content-Length: 3\r\n", "\r\n"},
       {Event::None, Event::Interim, Event::None, Event::None, Event::Final},
       "200 OK",
       ""},
      {"a 200 without a reason", {"HTTP/1.1 200\r\n", "\r\n"}, {Event::None, Event::Final}, "200 OK", ""},
      {"a server's own reason",
       {"HTTP/1.1 404 Nothing Here\r\n", "\r\n"},
       {Event::None, Event::Final},
       "404 Nothing Here",
       ""},
      {"HTTP/2 gives no reason",
       {"HTTP/2 503\r\n", "\r\n"},
       {Event::None, Event::Final},
       "503 Service Unavailable",
       ""},
      {"a status without a standard phrase", {"HTTP/1.1 299\r\n", "\r\n"}, {Event::None, Event::Final}, "299", ""},
      {"a lower-case location",
       {"HTTP/1.1 302 Found\r\n", "location: /next\r\n", "\r\n"},
       {Event::None, Event::None, Event::Redirect},
       "",
       "/next"},
      {"a 301 without Location is the answer",
       {"HTTP/1.1 301 Moved Permanently\r\n", "Content-Type: text/html\r\n", "\r\n"},
       {Event::None, Event::None, Event::Final},
       "301 Moved Permanently",
       ""},
      {"a Location on a 200 is no redirect",
       {"HTTP/1.1 200 OK\r\n", "Location: /elsewhere\r\n", "\r\n"},
       {Event::None, Event::None, Event::Final},
       "200 OK",
       ""},
      {"a folded Location continues",
       {"HTTP/1.1 307 Temporary Redirect\r\n", "Location: http://h/a\r\n", " b\r\n", "X-Other: 1\r\n", "\t c\r\n",
        "\r\n"},
       {Event::None, Event::None, Event::None, Event::None, Event::None, Event::Redirect},
       "",
       "http://h/a b"},
      {"a redirect, then the final answer after it",
       {"HTTP/1.1 308 Permanent Redirect\r\n", "Location: /x\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "\r\n"},
       {Event::None, Event::None, Event::Redirect, Event::None, Event::Final},
       "200 OK",
       ""},
      {"an overlong line",
       {"HTTP/1.1 200 OK\r\n", "X-Long: " + std::string(200'000, 'x') + "\r\n", "\r\n"},
       {Event::None, Event::None, Event::Final},
       "200 OK",
       ""},
      {"no status at all", {"garbage\r\n", "\r\n"}, {Event::None, Event::Final}, "0", ""},
      {"a status that is no three digits", {"HTTP/1.1 -06 Odd\r\n", "\r\n"}, {Event::None, Event::Final}, "0 Odd", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parser for each case, since it keeps state from line to line.
    ResponseHeadParser parser;
    std::vector<Event> events;
    events.reserve(c.lines.size());
    for (const std::string& line : c.lines) events.push_back(parser.line(line));
    EXPECT_EQ(events, c.events);
    // The head is read only after Final and the location only after Redirect. In other cases "" is
    // compared instead, so a row must leave the field that does not apply empty. Calling back()
    // needs at least one event, which holds because no case has an empty list of lines.
    EXPECT_EQ(events.back() == Event::Final ? parser.head().statusText : "", c.statusText);
    EXPECT_EQ(events.back() == Event::Redirect ? parser.location() : "", c.location);
  }
}

// What the final answer says of caches: its Cache-Control headers joined, a folded one continued,
// and the Age a cache added (the first, when there are more); a redirect's own headers do not
// count for the answer.
TEST(ResponseHead, SaysWhatTheFinalAnswerTellsCaches) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string cacheControl;
    std::string age;
  } cases[] = {
      {"none", {"HTTP/1.1 200 OK\r\n", "\r\n"}, "", ""},
      {"one, any letter case", {"HTTP/1.1 200 OK\r\n", "cache-CONTROL:  no-cache \r\n", "\r\n"}, "no-cache", ""},
      {"two joined, one folded",
       {"HTTP/1.1 200 OK\r\n", "Cache-Control: public\r\n", "Cache-Control: max-age=0,\r\n", " must-revalidate\r\n",
        "\r\n"},
       "public, max-age=0, must-revalidate",
       ""},
      {"served by a cache", {"HTTP/1.1 200 OK\r\n", "Age: 37\r\n", "\r\n"}, "", "37"},
      {"two ages", {"HTTP/1.1 200 OK\r\n", "age:  0 \r\n", "Age: 37\r\n", "\r\n"}, "", "0"},
      {"after a redirect that said otherwise",
       {"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "Cache-Control: no-store\r\n", "Age: 3\r\n", "\r\n",
        "HTTP/1.1 200 OK\r\n", "\r\n"},
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ResponseHead> head = finalHeadOf(c.lines);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->cacheControl, c.cacheControl);
    EXPECT_EQ(head->age, c.age);
  }
}

// What the final answer says of how it comes: compressed (a Content-Encoding other than
// identity) and whether the server ends the connection after it (HTTP/1.0 unless it keeps it
// alive, or a Connection list with close); a redirect's own headers do not count for the answer.
TEST(ResponseHead, SaysHowTheFinalAnswerComes) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool encoded;
    bool closes;
  } cases[] = {
      {"plain HTTP/1.1", {"HTTP/1.1 200 OK\r\n", "\r\n"}, false, false},
      {"gzip", {"HTTP/1.1 200 OK\r\n", "Content-Encoding: gzip\r\n", "\r\n"}, true, false},
      {"identity", {"HTTP/1.1 200 OK\r\n", "content-encoding: Identity\r\n", "\r\n"}, false, false},
      {"HTTP/1.0", {"HTTP/1.0 200 OK\r\n", "\r\n"}, false, true},
      {"HTTP/1.0 kept alive", {"HTTP/1.0 200 OK\r\n", "Connection: Keep-Alive\r\n", "\r\n"}, false, false},
      {"closed among other tokens", {"HTTP/1.1 200 OK\r\n", "Connection: upgrade, CLOSE\r\n", "\r\n"}, false, true},
      {"a token that only begins with close", {"HTTP/1.1 200 OK\r\n", "Connection: closed\r\n", "\r\n"}, false, false},
      {"after a redirect that said otherwise",
       {"HTTP/1.0 302 Found\r\n", "Location: /x\r\n", "Content-Encoding: gzip\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
        "\r\n"},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ResponseHead> head = finalHeadOf(c.lines);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->encoded, c.encoded);
    EXPECT_EQ(head->closes, c.closes);
  }
}

}  // namespace
}  // namespace zentaria
