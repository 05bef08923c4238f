#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zentaria {

// The status of the final response of a request.
struct ResponseHead {
  long status = 0;
  std::string statusText;  // code and reason phrase, "404 Not Found"; the standard phrase when the
                           // response carries none (HTTP/2, or "HTTP/1.1 200" alone)
  // What the answer says of caches, for a publisher's check of its site (the launcher itself acts
  // on neither): its Cache-Control headers, joined by ", " (empty: none), and the value of its
  // first Age header as sent (empty: none), which only a cache adds.
  std::string cacheControl;
  std::string age;
  // Whether the body comes content-encoded (a Content-Encoding other than identity), and is
  // decoded by the client before a sink sees it: its decoded size is not what arrives.
  bool encoded = false;
  // Whether the server ends the connection after this answer (Connection: close, or HTTP/1.0
  // without keep-alive): each of its answers costs a connection of its own.
  bool closes = false;
};

// Whether `head` answers a request for a file with the file: only a 200 does. Every other
// status, other 2xx ones included (a 206 is part of a file, a 204 none), is the server's failure.
inline bool deliversFile(const ResponseHead& head) { return head.status == 200; }

// Reads the header lines of the responses to one request, one line at a time, as the transfer
// hands them over (each with its line end), and says what each response turned out to be: an
// interim one (1xx) to pass over, a redirect to follow (301, 302, 303, 307 or 308 with a
// Location; without one it is the final answer), or the final response. A status line
// ("HTTP/1.1 404 Not Found") starts a response; the blank line ends its headers. A line folded
// onto the one before it (starting with a blank) continues that header. Pure; one request's
// lines, from one thread.
class ResponseHeadParser {
 public:
  enum class Event {
    None,      // a line within a response's headers
    Interim,   // an interim response ended: its final one follows
    Redirect,  // a redirect ended: location() is where to
    Final,     // the final response's headers ended: head() is its status
  };

  Event line(std::string_view raw);

  // The final response's status, once line() has said Final.
  ResponseHead head() const;
  // The redirect's target as it was sent (absolute or relative), once line() has said Redirect.
  const std::string& location() const { return location_; }

 private:
  long status_ = 0;
  std::string reason_;
  std::string location_;
  std::string cacheControl_;
  std::string age_;
  bool sawAge_ = false;
  bool encoded_ = false;
  bool http10_ = false;
  bool keepAlive_ = false;
  bool close_ = false;
  enum class Folded : std::uint8_t { None, Location, CacheControl };
  Folded folded_ = Folded::None;  // the header a folded line continues
};

// The standard reason phrase of `status` ("Not Found"), or empty for a status without one here.
std::string_view standardReason(long status);

}  // namespace zentaria
