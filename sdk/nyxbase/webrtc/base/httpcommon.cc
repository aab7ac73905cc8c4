/*
 * Holds the parts of HTTP that need no connection: names for methods, versions and headers, the
 * header store with its merge rules, first lines of messages, and URLs. New header entries pass
 * through changeHeader(), which keeps them in a map that ignores case, and setBody() adds the
 * header that describes the body. On the way in, parseLeader() reads the status line and
 * contentLength() checks the stored length values against each other. The name tables are indexed
 * by enum value, so table and enum have to change together.
 */
#include "webrtc/base/httpcommon.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/stream.h"

namespace rtc {

namespace {

// The position in the table is the enum value, so the order must follow HttpMethod. A missing name
// would leave a null pointer at the end, which FindName() would pass to strlen.
const char* const kHttpMethods[HV_LAST + 1] = {"GET",    "POST",    "PUT",
                                               "DELETE", "CONNECT", "HEAD"};

const char* const kHttpVersions[HVER_LAST + 1] = {"1.0", "1.1", "Unknown"};

// Indexed by HttpHeaderId under the same rule: one name for each value, in enum order.
const char* const kHttpHeaders[HH_LAST + 1] = {
    "Age",
    "Cache-Control",
    "Connection",
    "Content-Disposition",
    "Content-Length",
    "Content-Range",
    "Content-Type",
    "Cookie",
    "Date",
    "ETag",
    "Expires",
    "Host",
    "If-Modified-Since",
    "If-None-Match",
    "Keep-Alive",
    "Last-Modified",
    "Location",
    "Proxy-Authenticate",
    "Proxy-Authorization",
    "Proxy-Connection",
    "Range",
    "Set-Cookie",
    "TE",
    "Trailers",
    "Transfer-Encoding",
    "Upgrade",
    "User-Agent",
    "WWW-Authenticate",
};

// ASCII folding only, whatever the process locale says.
unsigned char FoldCase(char c) {
  // Unsigned, so bytes above 127 sort after ASCII instead of turning negative where char is
  // signed.
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// _stricmp: negative, 0 or positive.
int CompareNoCase(const char* a, size_t a_len, const char* b, size_t b_len) {
  // The common length is compared first; if it is equal, the shorter text sorts first, so
  // "Content" comes before "content-type". Neither text needs a terminator, which lets set_url()
  // compare the beginning of a longer string.
  size_t n = a_len < b_len ? a_len : b_len;
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = FoldCase(a[i]);
    unsigned char cb = FoldCase(b[i]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (a_len == b_len)
    return 0;
  return a_len < b_len ? -1 : 1;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  // Compares whole strings, so a list such as "Keep-Alive, x" does not equal "Keep-Alive".
  return CompareNoCase(a.data(), a.size(), b, strlen(b)) == 0;
}

// Searches the table from the start, ignoring case. If nothing matches it returns false and leaves
// *value as it was.
template <class E>
bool FindName(const char* const* table,
              size_t count,
              const std::string& str,
              E* value) {
  for (size_t i = 0; i < count; ++i) {
    if (EqualsNoCase(str, table[i])) {
      *value = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

bool IsOptionalWhitespace(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Headers whose values cannot be joined with ",": each value is an entry of
// its own.
bool HeaderIsMultiValued(const std::string& name) {
  return EqualsNoCase(name, ToString(HH_PROXY_AUTHENTICATE)) ||
         EqualsNoCase(name, ToString(HH_SET_COOKIE)) ||
         EqualsNoCase(name, ToString(HH_WWW_AUTHENTICATE));
}

}  // namespace

// Returns null for a value outside the enum. Code that builds a string from the result, such as
// logLeader(), needs a valid value.
const char* ToString(HttpMethod method) {
  if (method < 0 || method > HV_LAST)
    return nullptr;
  return kHttpMethods[method];
}

bool FromString(HttpMethod& method, const std::string& str) {
  return FindName(kHttpMethods, HV_LAST + 1, str, &method);
}

const char* ToString(HttpProtocolVersion version) {
  if (version < 0 || version > HVER_LAST)
    return nullptr;
  return kHttpVersions[version];
}

bool FromString(HttpProtocolVersion& version, const std::string& str) {
  return FindName(kHttpVersions, HVER_LAST + 1, str, &version);
}

const char* ToString(HttpHeaderId header) {
  if (header < 0 || header > HH_LAST)
    return nullptr;
  return kHttpHeaders[header];
}

bool FromString(HttpHeaderId& header, const std::string& str) {
  return FindName(kHttpHeaders, HH_LAST + 1, str, &header);
}

// False for 1xx, 204 and 304. The answer to a HEAD request has no body either, but the status
// doesn't show that, so the caller has to know the method.
bool StatusHasBody(uint32_t code) {
  return !HttpCodeIsInformational(code) && code != HC_NO_CONTENT &&
         code != HC_NOT_MODIFIED;
}

bool HttpHeaderLess::operator()(const std::string& a,
                                const std::string& b) const {
  // Gives the header map its case-insensitive order, so lookup, erase and equal_range treat "host"
  // and "Host" as one name. Equal names must give false in both directions, or the map would see
  // them as different.
  return CompareNoCase(a.data(), a.size(), b.data(), b.size()) < 0;
}

// Accepts one number or a comma-separated list of equal ones: "5, 5" gives 5, while "5, 6" is
// HE_PROTOCOL. *size is input as well: unless it is kHttpUnknownSize, the new value must match it.
// It is left alone on every error.
HttpErrorCode HttpParseContentLength(const char* value,
                                     size_t len,
                                     uint32_t* size) {
  // Each item is counted up to one past the limit: enough to tell "too
  // large" without overflowing on a long run of digits.
  const uint64_t kTooLarge = static_cast<uint64_t>(kHttpMaxContentLength) + 1;
  uint64_t length = kTooLarge + 1;  // no item yet
  size_t pos = 0;
  while (true) {
    while (pos < len && IsOptionalWhitespace(value[pos]))
      ++pos;
    // An empty value, a trailing comma as in "5," and a sign as in "-1" all end here.
    if (pos == len || !IsDigit(value[pos]))
      return HE_PROTOCOL;
    uint64_t item = 0;
    while (pos < len && IsDigit(value[pos])) {
      // Once an item has reached kTooLarge it no longer grows, so 18446744073709551616 ends up as
      // kTooLarge and doesn't wrap to 0.
      if (item < kTooLarge)
        item = item * 10 + static_cast<uint64_t>(value[pos] - '0');
      if (item > kTooLarge)
        item = kTooLarge;
      ++pos;
    }
    // Skipped for the first item, since the start value lies above anything an item can reach. Two
    // different oversized items both count as kTooLarge, pass as equal and end in HE_OVERFLOW.
    if (length <= kTooLarge && item != length)
      return HE_PROTOCOL;
    length = item;
    while (pos < len && IsOptionalWhitespace(value[pos]))
      ++pos;
    if (pos == len)
      break;
    // For "12 34" the scan stands at the 3 after the space, which is no comma, so the value is
    // refused.
    if (value[pos] != ',')
      return HE_PROTOCOL;
    ++pos;
  }
  // Checked after the whole list, so a malformed item further on is reported as HE_PROTOCOL even
  // behind an oversized one. It must come before the cast to 32 bits.
  if (length >= kTooLarge)
    return HE_OVERFLOW;
  if (*size != kHttpUnknownSize && *size != length)
    return HE_PROTOCOL;
  *size = static_cast<uint32_t>(length);
  return HE_NONE;
}

std::string HttpPathForLog(const std::string& path) {
  // Everything behind the '?' is masked, so values in the query stay out of the log: "/a?b=1"
  // becomes "/a?***".
  size_t query = path.find('?');
  if (query == std::string::npos)
    return path;
  return path.substr(0, query) + "?***";
}

// HttpMessage

HttpMessage::HttpMessage() : version(HVER_1_1) {}

HttpMessage::~HttpMessage() {}

void HttpMessage::changeHeader(const std::string& name,
                               const std::string& value,
                               HeaderMerge merge) {
  // Has to be resolved first, because the branches below don't know HM_AUTO and would handle it
  // like "add if absent". Two Set-Cookie headers stay separate entries, while other repeated names
  // become "a,b" in one.
  if (merge == HM_AUTO)
    merge = HeaderIsMultiValued(name) ? HM_ADDNEW : HM_COLLAPSE;

  if (merge == HM_REPLACE) {
    // Removes every entry of the name in any spelling, so that exactly one is left after the
    // insert below.
    headers_.erase(name);
  } else if (merge != HM_ADDNEW) {
    // lower_bound: the first entry of the name, in store order.
    HttpHeaderMap::iterator it = headers_.lower_bound(name);
    // lower_bound() may stop at the next greater name. The entry is a match only if the name
    // doesn't sort before it.
    if (it != headers_.end() && !headers_.key_comp()(name, it->first)) {
      if (merge == HM_COLLAPSE) {
        it->second.append(",");
        it->second.append(value);
      }
      // Reached when the name exists: the value has been joined on, or the old one stands. An
      // absent name goes on to the insert.
      return;
    }
  }
  // A new entry goes after the existing ones of an equal name.
  headers_.insert(std::make_pair(name, value));
}

void HttpMessage::addHeader(const std::string& name,
                            const std::string& value,
                            bool append) {
  // With append the name decides between joining and a new entry; without it the value always
  // becomes an entry of its own.
  changeHeader(name, value, append ? HM_AUTO : HM_ADDNEW);
}

void HttpMessage::setHeader(HttpHeaderId header,
                            const std::string& value,
                            bool overwrite) {
  // Without overwrite an existing value wins, which suits defaults that must not displace what the
  // caller has set. The id must be valid, since ToString() gives null otherwise.
  changeHeader(ToString(header), value,
               overwrite ? HM_REPLACE : HM_ADDIFABSENT);
}

bool HttpMessage::hasHeader(const std::string& name, std::string* value) const {
  // Finds the first entry of the name. For names with several entries, such as Set-Cookie, the
  // others are not reported. The value pointer may be null for a plain test of presence.
  HttpHeaderMap::const_iterator it = headers_.lower_bound(name);
  if (it == headers_.end() || headers_.key_comp()(name, it->first))
    return false;
  if (value)
    *value = it->second;
  return true;
}

bool HttpMessage::hasHeader(HttpHeaderId header, std::string* value) const {
  return hasHeader(ToString(header), value);
}

void HttpMessage::setContent(const std::string& content_type,
                             StreamInterface* body) {
  setHeader(HH_CONTENT_TYPE, content_type);
  setBody(body);
}

// Takes ownership of the stream and announces it. Passing the stream already held keeps it and
// works out the header again.
void HttpMessage::setBody(StreamInterface* body) {
  RTC_DCHECK(body != nullptr);
  if (body != body_.get())
    body_.reset(body);
  if (!body_)
    return;
  uint32_t available;
  // A stream that can tell how much it holds gets a Content-Length; one that can't is marked as
  // chunked.
  if (body_->GetAvailable(&available)) {
    // Unsigned: a body of 2 GiB or more must not be announced as negative.
    char buffer[16];
    // The largest 32-bit value, 4294967295, takes ten digits and a terminator, so 16 bytes are
    // enough.
    snprintf(buffer, sizeof(buffer), "%u", available);
    setHeader(HH_CONTENT_LENGTH, buffer);
  } else {
    setHeader(HH_TRANSFER_ENCODING, "chunked");
  }
}

void HttpMessage::clearBody() {
  body_.reset();
}

HttpErrorCode HttpMessage::contentLength(uint32_t* size) const {
  // One variable runs through all entries, so each must agree with those before it: two headers of
  // 5 give 5, while 5 and 6 give HE_PROTOCOL. With no header the result is HE_NONE and
  // kHttpUnknownSize.
  uint32_t length = kHttpUnknownSize;
  auto range = headers_.equal_range(ToString(HH_CONTENT_LENGTH));
  for (HttpHeaderMap::const_iterator it = range.first; it != range.second;
       ++it) {
    HttpErrorCode error =
        HttpParseContentLength(it->second.data(), it->second.size(), &length);
    if (error != HE_NONE)
      return error;
  }
  *size = length;
  return HE_NONE;
}

void HttpMessage::clearMessage(bool release_body) {
  // The headers always go, including the length set for a body. With release_body false the stream
  // itself stays and can be used again.
  headers_.clear();
  if (release_body)
    body_.reset();
}

// HttpRequestMessage

HttpRequestMessage::HttpRequestMessage() : method(HV_GET) {}

HttpRequestMessage::~HttpRequestMessage() {}

size_t HttpRequestMessage::formatLeader(char* buffer, size_t size) const {
  // With no room at all, neither the terminator nor the size - 1 below would be valid.
  if (size == 0)
    return 0;
  int len =
      snprintf(buffer, size, "%s %.*s HTTP/%s", ToString(method),
               static_cast<int>(path.size()), path.data(), ToString(version));
  if (len < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // snprintf reports the length the full line would have had. "GET /a HTTP/1.1" has 15 characters;
  // with a buffer of 8 only 7 fit, and 7 is returned, so the result always counts what is in the
  // buffer.
  return static_cast<size_t>(len) < size ? static_cast<size_t>(len) : size - 1;
}

HttpErrorCode HttpRequestMessage::parseLeader(const char* /*line*/,
                                              size_t /*len*/) {
  // Requests are only written here, never read, so any line is refused.
  return HE_PROTOCOL;
}

// Builds the same line as formatLeader(), but with the query masked, and is meant for the log
// rather than the wire.
std::string HttpRequestMessage::logLeader() const {
  std::string line = ToString(method);
  line += " ";
  line += HttpPathForLog(path);
  line += " HTTP/";
  line += ToString(version);
  return line;
}

void HttpRequestMessage::clear(bool release_body) {
  clearMessage(release_body);
  method = HV_GET;
  path.clear();
}

// HttpResponseMessage

HttpResponseMessage::HttpResponseMessage() : status(HC_INTERNAL_SERVER_ERROR) {}

HttpResponseMessage::~HttpResponseMessage() {}

// No status line is ever produced: the buffer becomes an empty string if it has room for the
// terminator.
size_t HttpResponseMessage::formatLeader(char* buffer, size_t size) const {
  if (size > 0)
    buffer[0] = '\0';
  return 0;
}

HttpErrorCode HttpResponseMessage::parseLeader(const char* line, size_t len) {
  // The copy gives sscanf the terminator that the line itself need not have.
  const std::string text(line, len);
  unsigned int vmajor, vminor, code;
  int pos = 0;
  HttpProtocolVersion parsed_version;
  // Tried first, for lines like "HTTP 200 OK". With "HTTP/1.1 200 OK" the number meets the slash,
  // nothing is converted, and the second form gets its turn. %n isn't counted in the result.
  if (sscanf(text.c_str(), "HTTP %u%n", &code, &pos) == 1) {
    // Some servers leave the version out; accept the status anyway.
    LOG(LS_VERBOSE) << "HTTP version missing from response";
    parsed_version = HVER_UNKNOWN;
  } else if (sscanf(text.c_str(), "HTTP/%u.%u %u%n", &vmajor, &vminor, &code,
                    &pos) == 3 &&
             vmajor == 1 && vminor <= 1) {
    parsed_version = vminor == 0 ? HVER_1_0 : HVER_1_1;
  } else {
    // Other versions, such as HTTP/2.0, end here too. The fields are assigned only below, so a
    // refused line leaves the message unchanged.
    return HE_PROTOCOL;
  }
  version = parsed_version;
  status = code;
  // In "HTTP/1.1 200 OK" the scan stops at 12, behind the status; the loop skips the space and the
  // reason starts at 13. Without a reason the start equals the length and the text is empty.
  size_t start = static_cast<size_t>(pos);
  while (start < len && isspace(static_cast<unsigned char>(text[start])))
    ++start;
  reason.assign(text, start, std::string::npos);
  return HE_NONE;
}

void HttpResponseMessage::clear(bool release_body) {
  clearMessage(release_body);
  // Back to the failing status, so that a request without a response doesn't show the status of an
  // earlier one.
  status = HC_INTERNAL_SERVER_ERROR;
  reason.clear();
}

// Rules

bool ShouldKeepAlive(const HttpMessage& message) {
  std::string connection;
  // Proxy-Connection is looked up first and wins if both headers are there.
  if (message.hasHeader(HH_PROXY_CONNECTION, &connection) ||
      message.hasHeader(HH_CONNECTION, &connection)) {
    return EqualsNoCase(connection, "Keep-Alive");
  }
  // With no header the version decides: 1.1 connections persist by default, while 1.0 and an
  // unknown version count as closing.
  return message.version == HVER_1_1;
}

std::string HostHeaderValue(const SocketAddress& address, bool secure) {
  // HostAsURIString rather than the bare host name: an address known only by
  // its IP has no name, and an IPv6 literal needs its brackets.
  if (address.port() == (secure ? 443 : 80))
    return address.HostAsURIString();
  return address.ToString();
}

// Url

Url::Url() {
  clear();
}

Url::Url(const std::string& url) {
  clear();
  set_url(url.data(), url.size());
}

Url::Url(const std::string& path, const std::string& host, uint16_t port)
    : host_(host), port_(port), secure_(port == 443) {
  // This constructor takes the scheme from the port alone: 443 means https and every other port
  // http.
  set_full_path(path.data(), path.size());
}

void Url::set_url(const char* val, size_t len) {
  static const char kHttpScheme[] = "http://";
  static const char kHttpsScheme[] = "https://";
  const size_t kHttpLen = sizeof(kHttpScheme) - 1;
  const size_t kHttpsLen = sizeof(kHttpsScheme) - 1;
  if (len >= kHttpLen &&
      CompareNoCase(val, kHttpLen, kHttpScheme, kHttpLen) == 0) {
    // The scheme has to be settled before SetAddress() runs, because the default port depends on
    // it.
    secure_ = false;
    val += kHttpLen;
    len -= kHttpLen;
  } else if (len >= kHttpsLen &&
             CompareNoCase(val, kHttpsLen, kHttpsScheme, kHttpsLen) == 0) {
    secure_ = true;
    val += kHttpsLen;
    len -= kHttpsLen;
  } else {
    clear();
    return;
  }
  // The authority ends at the first '/', '?' or '#' ("http://h?x=1" is the
  // host "h" with a query).
  size_t address_len = 0;
  while (address_len < len && val[address_len] != '/' &&
         val[address_len] != '?' && val[address_len] != '#') {
    ++address_len;
  }
  if (!SetAddress(val, address_len)) {
    clear();
    return;
  }
  // A fragment names a place inside the document and never goes to the
  // server.
  const char* hash = static_cast<const char*>(
      memchr(val + address_len, '#', len - address_len));
  // The distance to the '#' is measured from the start of the authority, so the authority's length
  // has to be taken off.
  const size_t rest_len =
      hash ? static_cast<size_t>(hash - val) - address_len : len - address_len;
  set_full_path(val + address_len, rest_len);
}

std::string Url::url() const {
  std::string text = secure_ ? "https://" : "http://";
  text += address();
  text += path_;
  text += query_;
  return text;
}

void Url::set_address(const char* val, size_t len) {
  // The result is dropped. After a bad port the host is empty, while scheme, path and query stay
  // as they were.
  SetAddress(val, len);
}

bool Url::SetAddress(const char* val, size_t len) {
  // Credentials are not kept.
  const char* at = static_cast<const char*>(memchr(val, '@', len));
  if (at) {
    len -= static_cast<size_t>(at + 1 - val);
    val = at + 1;
  }
  // The colons inside a bracketed IPv6 literal do not start the port.
  size_t search_from = 0;
  // In "[::1]:8080" the bracket closes at 4, so the search finds the colon at 5 and not the one at
  // 1. The brackets stay part of the host.
  if (len > 0 && val[0] == '[') {
    const char* close = static_cast<const char*>(memchr(val, ']', len));
    if (close)
      search_from = static_cast<size_t>(close - val);
  }
  const char* colon = static_cast<const char*>(
      memchr(val + search_from, ':', len - search_from));
  if (!colon) {
    host_.assign(val, len);
    port_ = DefaultPort();
    return true;
  }
  // Decimal digits up to 65535; an empty port is the scheme's default.
  // Anything else would reach a port nobody asked for.
  const char* digit = colon + 1;
  const char* const end = val + len;
  uint32_t port = 0;
  for (; digit < end; ++digit) {
    if (*digit < '0' || *digit > '9')
      break;
    port = port * 10 + static_cast<uint32_t>(*digit - '0');
    // Stops as soon as the limit is passed, so a long run of digits can't overflow. "70000" breaks
    // at its last digit.
    if (port > 65535)
      break;
  }
  // Both breaks above leave digit short of the end, so this one test catches a wrong character as
  // well as a port that is too large.
  if (digit != end) {
    host_.clear();
    port_ = DefaultPort();
    return false;
  }
  host_.assign(val, static_cast<size_t>(colon - val));
  port_ = (colon + 1 == end) ? DefaultPort() : static_cast<uint16_t>(port);
  return true;
}

std::string Url::address() const {
  std::string text = host_;
  if (port_ != DefaultPort()) {
    // The longest text is ":65535", six characters and a terminator.
    char buffer[8];
    snprintf(buffer, sizeof(buffer), ":%hu", port_);
    text += buffer;
  }
  return text;
}

void Url::set_full_path(const char* val, size_t len) {
  const char* question = static_cast<const char*>(memchr(val, '?', len));
  size_t path_len = question ? static_cast<size_t>(question - val) : len;
  // A request line needs a path, so "?x=1" alone becomes "/" with the query "?x=1". The query
  // keeps its '?', and joining both parts gives the full path again.
  if (path_len == 0)
    path_ = "/";
  else
    path_.assign(val, path_len);
  query_.assign(val + path_len, len - path_len);
}

std::string Url::full_path() const {
  return path_ + query_;
}

void Url::clear() {
  host_.clear();
  // Port 80 goes with secure_ being false; together they make the cleared object a plain http URL
  // without a host.
  port_ = 80;
  secure_ = false;
  path_ = "/";
  query_.clear();
}

}  // namespace rtc
