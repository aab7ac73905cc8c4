#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/base/constructormagic.h"

namespace rtc {

class SocketAddress;
class StreamInterface;

// The values below index fixed name tables; their numbers are part of the
// contract.

enum HttpMethod {
  HV_GET,
  HV_POST,
  HV_PUT,
  HV_DELETE,
  HV_CONNECT,
  HV_HEAD,
  HV_LAST = HV_HEAD
};

// Written after "HTTP/".
enum HttpProtocolVersion {
  HVER_1_0,
  HVER_1_1,
  HVER_UNKNOWN,
  HVER_LAST = HVER_UNKNOWN
};

enum HttpHeaderId {
  HH_AGE,
  HH_CACHE_CONTROL,
  HH_CONNECTION,
  HH_CONTENT_DISPOSITION,
  HH_CONTENT_LENGTH,
  HH_CONTENT_RANGE,
  HH_CONTENT_TYPE,
  HH_COOKIE,
  HH_DATE,
  HH_ETAG,
  HH_EXPIRES,
  HH_HOST,
  HH_IF_MODIFIED_SINCE,
  HH_IF_NONE_MATCH,
  HH_KEEP_ALIVE,
  HH_LAST_MODIFIED,
  HH_LOCATION,
  HH_PROXY_AUTHENTICATE,
  HH_PROXY_AUTHORIZATION,
  HH_PROXY_CONNECTION,
  HH_RANGE,
  HH_SET_COOKIE,
  HH_TE,
  HH_TRAILERS,
  HH_TRANSFER_ENCODING,
  HH_UPGRADE,
  HH_USER_AGENT,
  HH_WWW_AUTHENTICATE,
  HH_LAST = HH_WWW_AUTHENTICATE
};

// The result of every HTTP operation.
enum HttpErrorCode {
  HE_NONE = 0,
  // A malformed start line, header line, chunk size or chunk end.
  HE_PROTOCOL = 1,
  // The stream closed cleanly before the message was complete.
  HE_DISCONNECTED = 2,
  // No complete line fits the receive buffer, or the body is too large.
  HE_OVERFLOW = 3,
  // No stream, the name did not resolve, or the stream failed connecting.
  HE_CONNECT_FAILED = 4,
  // The stream failed after it was connected.
  HE_SOCKET_ERROR = 5,
  // The client is destroyed while busy.
  HE_SHUTDOWN = 6,
  // The client was reset while busy (a request time-out).
  HE_OPERATION_CANCELLED = 7,
  // The stream reported access denied.
  HE_AUTH = 8,
  // The stream reported an expired certificate.
  HE_CERTIFICATE_EXPIRED = 9,
  // The body stream could not be read, written or rewound.
  HE_STREAM = 10,
};

// Status codes that carry meaning here. 500 is also what a response that was
// never parsed holds.
enum HttpStatusCode {
  HC_OK = 200,
  HC_NO_CONTENT = 204,
  HC_NOT_MODIFIED = 304,
  HC_INTERNAL_SERVER_ERROR = 500,
};

// How changeHeader stores a value under a name that may already be there.
enum HeaderMerge {
  // Append "," and the value to the first entry of the name.
  HM_COLLAPSE = 0,
  // Always a new entry.
  HM_ADDNEW = 1,
  // HM_ADDNEW for the headers whose values cannot be joined
  // (Proxy-Authenticate, Set-Cookie, WWW-Authenticate), else HM_COLLAPSE.
  HM_AUTO = 2,
  // One entry with this value in place of all entries of the name.
  HM_REPLACE = 3,
  // A new entry only when the name is absent.
  HM_ADDIFABSENT = 4,
};

// Names by value; values by name, compared ASCII case-insensitively. A name
// lookup of an out-of-range value gives null; FromString leaves |value|
// unchanged when the name is unknown.
const char* ToString(HttpMethod method);
bool FromString(HttpMethod& method, const std::string& str);
const char* ToString(HttpProtocolVersion version);
bool FromString(HttpProtocolVersion& version, const std::string& str);
const char* ToString(HttpHeaderId header);
bool FromString(HttpHeaderId& header, const std::string& str);

inline bool HttpCodeIsInformational(uint32_t code) {
  return code / 100 == 1;
}
inline bool HttpCodeIsSuccessful(uint32_t code) {
  return code / 100 == 2;
}
// False for 1xx, 204 and 304: such responses never carry a body.
bool StatusHasBody(uint32_t code);

// Orders header names as the C runtime's _stricmp does (ASCII letters folded
// to lower case, then bytes compared unsigned).
struct HttpHeaderLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
// Header names in that order; entries with equal names keep their insertion
// order.
typedef std::multimap<std::string, std::string, HttpHeaderLess> HttpHeaderMap;

// The largest Content-Length a message may announce: the receiver reserves
// that much memory for the body, so a larger value is refused.
const uint32_t kHttpMaxContentLength = 64 * 1024 * 1024;
// "Body size not known" (runs to the end of the connection).
const uint32_t kHttpUnknownSize = 0xFFFFFFFF;

// Reads a Content-Length value strictly: one or more decimal digits, or a
// comma-separated list of equal such numbers (what a header repeated with
// the same value collapses to), with optional spaces and tabs around the
// items. |*size| holds the length seen so far in the same message, or
// kHttpUnknownSize; it is set on success and left alone on failure.
// HE_PROTOCOL: malformed, or different from the length seen before.
// HE_OVERFLOW: larger than kHttpMaxContentLength.
HttpErrorCode HttpParseContentLength(const char* value,
                                     size_t len,
                                     uint32_t* size);

// A path (request target) fit for a log: a query, which may carry access
// tokens, is written as "?***".
std::string HttpPathForLog(const std::string& path);

// An HTTP/1.x message: version, headers and an owned body stream. Filled and
// read by the message engine and the client on one thread.
class HttpMessage {
 public:
  typedef HttpHeaderMap::const_iterator const_iterator;

  // Formats the start line (without its line end) into |buffer|, cut to
  // |size| including the terminating zero; returns the characters written.
  virtual size_t formatLeader(char* buffer, size_t size) const = 0;
  // Parses a start line without its line end.
  virtual HttpErrorCode parseLeader(const char* line, size_t len) = 0;
  virtual ~HttpMessage();

  // Stores |value| under |name| as |merge| says.
  void changeHeader(const std::string& name,
                    const std::string& value,
                    HeaderMerge merge);
  // HM_AUTO with |append|, HM_ADDNEW without.
  void addHeader(const std::string& name,
                 const std::string& value,
                 bool append = true);
  // HM_REPLACE with |overwrite|, HM_ADDIFABSENT without.
  void setHeader(HttpHeaderId header,
                 const std::string& value,
                 bool overwrite = true);
  // Whether an entry of the name exists; the first entry's value goes to
  // |value| when asked.
  bool hasHeader(const std::string& name, std::string* value = nullptr) const;
  bool hasHeader(HttpHeaderId header, std::string* value = nullptr) const;

  const HttpHeaderMap& headers() const { return headers_; }
  const_iterator begin() const { return headers_.begin(); }
  const_iterator end() const { return headers_.end(); }

  // Content-Type (replaced), then setBody.
  void setContent(const std::string& content_type, StreamInterface* body);
  // Takes |body| (deleting the one before) and announces its length: the
  // bytes it has left to read as Content-Length, or chunked
  // Transfer-Encoding when it cannot tell.
  void setBody(StreamInterface* body);
  StreamInterface* body() const { return body_.get(); }
  // Deletes the body.
  void clearBody();

  // The Content-Length of the message checked as HttpParseContentLength
  // does, over every entry of the header; kHttpUnknownSize (and HE_NONE)
  // without one.
  HttpErrorCode contentLength(uint32_t* size) const;

  HttpProtocolVersion version;

 protected:
  HttpMessage();
  // Removes every header and, with |release_body|, deletes the body.
  void clearMessage(bool release_body);

 private:
  HttpHeaderMap headers_;
  std::unique_ptr<StreamInterface> body_;

  RTC_DISALLOW_COPY_AND_ASSIGN(HttpMessage);
};

// A request as it is written: "GET /path HTTP/1.1".
class HttpRequestMessage : public HttpMessage {
 public:
  HttpRequestMessage();
  ~HttpRequestMessage() override;

  // "%s %.*s HTTP/%s": method, path, version.
  size_t formatLeader(char* buffer, size_t size) const override;
  // Requests are never read here: always HE_PROTOCOL.
  HttpErrorCode parseLeader(const char* line, size_t len) override;

  // The start line for a log, with the path as HttpPathForLog writes it.
  std::string logLeader() const;

  // GET, empty path, no headers; the version stays.
  void clear(bool release_body);

  HttpMethod method;
  std::string path;
};

// A response as it is read: "HTTP/1.1 404 Not Found".
class HttpResponseMessage : public HttpMessage {
 public:
  HttpResponseMessage();
  ~HttpResponseMessage() override;

  // Responses are never written here: always 0 characters.
  size_t formatLeader(char* buffer, size_t size) const override;
  // Accepts "HTTP/1.0" and "HTTP/1.1", and a missing version ("HTTP 200",
  // version HVER_UNKNOWN); anything else is HE_PROTOCOL and changes nothing.
  HttpErrorCode parseLeader(const char* line, size_t len) override;

  // Status 500, empty reason, no headers; the version stays.
  void clear(bool release_body);

  uint32_t status;
  std::string reason;
};

// One request and its response.
struct HttpExchange {
  HttpRequestMessage request;
  HttpResponseMessage response;
};

// Whether the connection that carried |message| may be used again: by the
// first Proxy-Connection header, or else the first Connection header
// ("Keep-Alive", any case); without either by the version (HTTP/1.1 keeps).
bool ShouldKeepAlive(const HttpMessage& message);

// The Host header for |address|: the host alone on the scheme's default port
// (443 secure, 80 plain), else "host:port". IPv6 literals are in brackets.
std::string HostHeaderValue(const SocketAddress& address, bool secure);

// An http or https URL: host, port, secure flag, path (never empty) and
// query (with its "?", or empty).
class Url {
 public:
  // The cleared URL: empty host, port 80, plain, path "/", no query.
  Url();
  // Parses |url| as set_url does.
  explicit Url(const std::string& url);
  // |host| and |port| as given, secure exactly for port 443, |path| split
  // into path and query as set_full_path does.
  Url(const std::string& path, const std::string& host, uint16_t port = 80);

  // "http://" or "https://" (any case), optional credentials ending in "@"
  // (dropped), host, optional ":port", then path and query; a "#fragment" is
  // dropped. The host ends at the first '/', '?' or '#'. Any other scheme,
  // or a bad port, gives the cleared URL.
  void set_url(const char* val, size_t len);
  void set_url(const std::string& val) { set_url(val.data(), val.size()); }
  std::string url() const;

  // "host" or "host:port" when the port is not the scheme's default. A port
  // that is not a decimal number up to 65535 leaves no host (and set_url
  // gives the cleared URL); an empty one is the scheme's default.
  void set_address(const char* val, size_t len);
  std::string address() const;

  // Path and query; an empty path becomes "/".
  void set_full_path(const char* val, size_t len);
  std::string full_path() const;

  void clear();

  const std::string& host() const { return host_; }
  void set_host(const std::string& host) { host_ = host; }
  uint16_t port() const { return port_; }
  void set_port(uint16_t port) { port_ = port; }
  bool secure() const { return secure_; }
  void set_secure(bool secure) { secure_ = secure; }
  const std::string& path() const { return path_; }
  // An empty path becomes "/".
  void set_path(const std::string& path) { path_ = path.empty() ? "/" : path; }
  const std::string& query() const { return query_; }
  void set_query(const std::string& query) { query_ = query; }

 private:
  uint16_t DefaultPort() const { return secure_ ? 443 : 80; }
  // set_address; false for a bad port.
  bool SetAddress(const char* val, size_t len);

  std::string host_;
  uint16_t port_;
  bool secure_;
  std::string path_;
  std::string query_;
};

}  // namespace rtc
