/*
 * Sorts the responses to one request by their header lines and keeps what the latest one said.
 * Each status line clears everything gathered before it, so nothing of an interim answer or a
 * redirect leaks into the response that follows. The header lines then fill the fields, and the
 * blank line judges the response from its status and Location. head() only assembles what has been
 * gathered, so it describes whichever response was read last.
 */
#include "net/response_head.h"

#include <algorithm>
#include <charconv>

#include "core/ascii.h"

namespace zentaria {
namespace {

// A header line's part without the blanks around it, or the line end after it.
std::string_view trimHeader(std::string_view s) { return trim(s, " \t\r\n"); }

// A 300 or 304 is not followed, so it ends as the final answer even with a Location.
bool isFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::string_view standardReason(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

ResponseHeadParser::Event ResponseHeadParser::line(std::string_view raw) {
  const std::string_view text = trimHeader(raw);
  if (text.starts_with("HTTP/")) {  // a new response: an interim one, a redirect or the final one
    const std::size_t space = text.find(' ');
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const std::string_view code = rest.substr(0, 3);
    status_ = 0;  // a status that is not three digits stands for none
    if (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      std::from_chars(code.data(), code.data() + code.size(), status_);
    }
    // The phrase starts after the three digits and a blank: "404 Not Found" gives "Not Found",
    // while "200" alone gives an empty one, which head() fills in.
    reason_ = rest.size() > 4 ? std::string(trimHeader(rest.substr(4))) : std::string();
    location_.clear();
    cacheControl_.clear();
    age_.clear();
    sawAge_ = false;
    encoded_ = false;
    http10_ = text.starts_with("HTTP/1.0");
    keepAlive_ = false;
    close_ = false;
    folded_ = Folded::None;
    return Event::None;
  }
  if (text.empty()) {  // the end of one response's headers
    folded_ = Folded::None;
    if (status_ >= 100 && status_ < 200) return Event::Interim;
    if (isFollowedRedirect(status_) && !location_.empty()) return Event::Redirect;
    return Event::Final;
  }
  // Tested on the raw line, since trimming has already removed the leading blank from the text.
  if (raw.starts_with(' ') || raw.starts_with('\t')) {  // folded onto the header before it
    if (folded_ == Folded::Location) location_.append(" ").append(text);
    if (folded_ == Folded::CacheControl) cacheControl_.append(" ").append(text);
    return Event::None;
  }
  // Any other line ends the folding, so the continuation of a header not kept here is not appended
  // to a Location before it.
  folded_ = Folded::None;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return Event::None;
  const std::string_view name = trimHeader(text.substr(0, colon));
  const std::string_view value = trimHeader(text.substr(colon + 1));
  if (equalsIgnoringAsciiCase(name, "location")) {
    location_ = std::string(value);
    folded_ = Folded::Location;
  } else if (equalsIgnoringAsciiCase(name, "cache-control")) {
    // Repeated headers are joined: "no-cache" and then "max-age=0" become "no-cache, max-age=0".
    cacheControl_.append(cacheControl_.empty() ? "" : ", ").append(value);
    folded_ = Folded::CacheControl;
  } else if (equalsIgnoringAsciiCase(name, "age") && !sawAge_) {
    // The flag, not the text, marks the first Age as seen, so an empty first value still keeps a
    // later one out.
    age_ = std::string(value);
    sawAge_ = true;
  } else if (equalsIgnoringAsciiCase(name, "content-encoding")) {
    // Once set it stays set for this response: a later "identity" does not undo an earlier "gzip".
    encoded_ = encoded_ || (!value.empty() && !equalsIgnoringAsciiCase(value, "identity"));
  } else if (equalsIgnoringAsciiCase(name, "connection")) {
    // For "keep-alive, close" the comma at 10 ends the first token, and the second runs from 11 to
    // the end at 17; start then becomes 18 and the loop stops. An empty value makes one pass with
    // an empty token.
    for (std::size_t start = 0; start <= value.size();) {  // a list of tokens
      const std::size_t comma = std::min(value.find(',', start), value.size());
      const std::string_view token = trimHeader(value.substr(start, comma - start));
      close_ = close_ || equalsIgnoringAsciiCase(token, "close");
      keepAlive_ = keepAlive_ || equalsIgnoringAsciiCase(token, "keep-alive");
      start = comma + 1;
    }
  }
  return Event::None;
}

ResponseHead ResponseHeadParser::head() const {
  const std::string_view phrase = reason_.empty() ? standardReason(status_) : std::string_view(reason_);
  std::string text = std::to_string(status_);
  if (!phrase.empty()) text.append(" ").append(phrase);
  // "close" wins over "keep-alive" when both were sent; without either, HTTP/1.0 closes and later
  // versions do not.
  return ResponseHead{status_, std::move(text), cacheControl_, age_, encoded_, close_ || (http10_ && !keepAlive_)};
}

}  // namespace zentaria
