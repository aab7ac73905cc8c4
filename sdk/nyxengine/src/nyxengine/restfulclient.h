#pragma once

// A client of the service's REST interface: one server (host, port, HTTP or
// HTTPS), the requests made to it that are still pending, and the call ids
// that let a reply find the caller's request. A client with a parent takes
// its token and working state from the parent (the engine's root client).
//
// Requests are made, started, answered and released on one thread that runs
// a message loop (the SDK worker thread): a reply handler runs there too.

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/rthttprequest.h"

namespace Json {
class Value;
}

namespace rtcimp {

class RestFulClient {
 public:
  RestFulClient();
  virtual ~RestFulClient();

  // Takes the server from |url| ("https://host:port/", "http://host",
  // "host:port"; no path) and the parent (may be null). 0, or 1008 for an
  // empty URL, an empty host or a URL with a path. A client that was
  // working is uninitialised first.
  virtual int initRestFul(const std::string& url, RestFulClient* parent);
  // Cancels every pending request and forgets the server. 0.
  virtual int uninitRestFul();
  // The parent's token; "" without a parent.
  virtual std::string getToken();
  // The parent's state, or, without a parent, whether the owner has marked
  // this client working (state 2).
  virtual bool isWorking();

  // A new call id, unique in the process: 2, 3 ... (never 0).
  static uint32_t nextCallId();

  // A pending request to this client's server for |path| (with its query)
  // carrying |callId|: GET, POST with a text body, POST with bytes. The
  // pointer stays valid until removeRequest or uninitRestFul.
  rtcbase::RtHttpRequest* createHttpRequest(const std::string& path,
                                            uint32_t callId);
  rtcbase::RtHttpRequest* createHttpRequest(const std::string& path,
                                            uint32_t callId,
                                            const std::string& contentType,
                                            const std::string& body);
  rtcbase::RtHttpRequest* createHttpRequest(const std::string& path,
                                            uint32_t callId,
                                            const std::string& contentType,
                                            const char* data,
                                            int length);
  // Drops a pending request; nothing for null or one not pending.
  void removeRequest(rtcbase::RtHttpRequest* request);
  // On the thread the requests were made on: the pending requests only
  // this client holds are dropped, which stops their transfers and frees
  // them there and then, no completion called. A cancelled one ends later
  // on its own and may outlive the thread whose sockets it used. The
  // others stay pending.
  void endPendingRequests();

  // |value| URL-encoded, for a query string.
  static std::string transform(const std::string& value);
  // Base64 of the styled JSON text of {key: value}.
  static std::string encodeJsonParam(const std::string& key,
                                     const std::string& value);
  // |path| with the values of its secret query parameters (tokens, keys,
  // digests) replaced by "***", for log lines.
  static std::string maskPath(const std::string& path);

  // Reads a completed request as a reply of the service: the integer member
  // "ret" (0 when absent), with the reply object in |reply|; 1014 when the
  // request failed, timed out or its body is not a JSON object with an
  // integer "ret". Logs the failures. |answered|, when given, tells whether
  // such an object came (false: the 1014 is ours, not the service's).
  static int readReply(rtcbase::RtHttpRequest* request,
                       Json::Value* reply,
                       bool* answered = nullptr);
  // The same for a reply body that arrived with a 2xx status.
  static int parseReply(const std::string& body,
                        Json::Value* reply,
                        bool* answered = nullptr);
  // A text or integer member of a reply ("" or 0 when absent or of another
  // kind).
  static std::string textMember(const Json::Value& reply, const char* name);
  static int64_t intMember(const Json::Value& reply, const char* name);

  const std::string& serverUrl() const { return m_serverUrl; }
  const std::string& server() const { return m_server; }
  int port() const { return m_port; }
  bool secure() const { return m_secure; }
  int status() const { return m_status; }
  RestFulClient* parent() const { return m_parent; }
  size_t pendingCount();

 protected:
  // The owner of a root client moves it between 1 (initialising) and 2
  // (working).
  void setStatus(int status) { m_status = status; }
  // The part of uninitRestFul every client shares, whatever the override.
  int uninitBase();
  rtcbase::RtHttpRequest* newRequest(const std::string& path,
                                     uint32_t callId,
                                     rtcbase::RtHttpRequest::Verb verb);

  std::string m_serverUrl;
  RestFulClient* m_parent;
  std::atomic<int> m_status;  // asked from other threads too
  std::string m_server;
  bool m_secure;
  int m_port;
  std::recursive_mutex m_lock;  // guards the pending requests

 private:
  std::vector<rtcbase::RtHttpRequest*> m_requests;  // one reference each

  RestFulClient(const RestFulClient&) = delete;
  RestFulClient& operator=(const RestFulClient&) = delete;
};

}  // namespace rtcimp
