/*
 * Keeps one REST server's address, builds requests to it, and reads its replies. initRestFul
 * splits the URL into host, port and scheme, and newRequest copies these into each request, so it
 * has to succeed before requests are made. Each request sits in a mutex-guarded list with one
 * reference, given back by removeRequest, endPendingRequests or uninitBase. Status runs from 0 (no
 * server) to 1 (server known, no parent) to 2 (working). Replies go through readReply and
 * parseReply, which give the service's "ret", or 1014 when there is no usable answer.
 */
#include "src/nyxengine/restfulclient.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include <json/json.h>

#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/rtbase64.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

const int kRequestTimeoutMs = 5000;
const char kMask[] = "***";

// Shared by every client of the process; the first id handed out is 2.
std::atomic<uint32_t> g_callId{1};

// Names must match exactly, case included: "tokens" and "access_key" stay readable in the log. A
// new query parameter that carries a secret has to be listed here before maskPath will hide it.
bool IsSecretParameter(const std::string& name) {
  // "options" of the outgoing-device service carries a login password.
  static const char* const kSecrets[] = {"token",       "access_tocken",
                                         "access_token", "accessToken",
                                         "client_info", "digest",
                                         "options"};
  for (const char* secret : kSecrets) {
    if (name == secret)
      return true;
  }
  return false;
}

}  // namespace

RestFulClient::RestFulClient()
    : m_parent(nullptr), m_status(0), m_secure(false), m_port(0) {
  RTLOG_F(LS_INFO) << " this=" << this;
}

RestFulClient::~RestFulClient() {
  RTLOG_F(LS_INFO) << " this=" << this;
  // uninitBase is called directly, because a virtual call from a destructor does not reach a
  // derived class's override.
  if (m_status > 0)
    uninitBase();
}

int RestFulClient::initRestFul(const std::string& url, RestFulClient* parent) {
  if (const int invalid = InputStringArgValid(url))
    return invalid;
  // This goes through the virtual method, so a derived class cleans up too. It also resets the
  // secure flag, which otherwise carries over to a URL without a scheme.
  if (m_status == 2)
    uninitRestFul();
  m_serverUrl = url;

  std::string rest = url;
  if (rtcbase::starts_with(url.c_str(), "https://")) {
    rest = url.substr(8);
    m_secure = true;
  } else if (rtcbase::starts_with(url.c_str(), "http://")) {
    rest = url.substr(7);
    m_secure = false;
  }
  // A server URL names the server only; a path after it would be glued to
  // the host or dropped with the port, and reach some other server.
  if (!rest.empty() && rest.back() == '/')
    rest.pop_back();
  if (rest.find('/') != std::string::npos) {
    RTLOG_F(LS_ERROR) << "url is invalid, a server url has no path: " << url;
    return 1008;
  }

  m_port = m_secure ? 443 : 80;
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) {
    m_server = rest;
  } else {
    m_server = rest.substr(0, colon);
    const int port = atoi(rest.c_str() + colon + 1);
    if (port > 0)
      m_port = port;
  }
  if (m_server.empty()) {
    RTLOG_F(LS_ERROR) << "url is invalid, addr = " << m_server
                      << ",port = " << m_port;
    return 1008;
  }
  m_parent = parent;
  // With a parent the client counts as working at once, as isWorking asks the parent. Without one
  // it waits at 1 until its owner calls setStatus(2).
  m_status = parent ? 2 : 1;
  return 0;
}

int RestFulClient::uninitRestFul() {
  return uninitBase();
}

// The list is emptied under the lock before any request is cancelled. A removeRequest for one of
// them then finds nothing and does not give the same reference back twice. The server URL and the
// parent are kept.
int RestFulClient::uninitBase() {
  RTLOG_F(LS_INFO) << "m_status=" << m_status.load();
  std::vector<rtcbase::RtHttpRequest*> requests;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    requests.swap(m_requests);
  }
  for (rtcbase::RtHttpRequest* request : requests) {
    request->cancel();
    request->Release();
  }
  m_server.clear();
  m_port = 0;
  m_secure = false;
  m_status = 0;
  return 0;
}

std::string RestFulClient::getToken() {
  return m_parent ? m_parent->getToken() : std::string();
}

// With a parent, this client's own status is not looked at: a child at 2 under a root still at 1
// is not working.
bool RestFulClient::isWorking() {
  return m_parent ? m_parent->isWorking() : m_status == 2;
}

// The atomic increment gives concurrent callers different ids. After 4294967295 the counter wraps
// to 0, the loop steps once more, and the caller gets 1.
uint32_t RestFulClient::nextCallId() {
  uint32_t id = ++g_callId;
  // 0 asks callers for a fresh id; after a wrap it is never handed out.
  while (id == 0)
    id = ++g_callId;
  return id;
}

// Every create method comes through here. The AddRef is the client's own reference; the caller
// gets a borrowed pointer and must take its own reference to use the request after the client
// drops it.
rtcbase::RtHttpRequest* RestFulClient::newRequest(
    const std::string& path,
    uint32_t callId,
    rtcbase::RtHttpRequest::Verb verb) {
  rtcbase::RtHttpRequest* request = new rtcbase::RtHttpRequest("SDK");
  request->AddRef();
  request->set_secure(m_secure);
  request->set_host(m_server);
  request->set_port(m_port);
  request->set_timeout(kRequestTimeoutMs);
  request->set_path(path);
  request->set_verb(verb);
  // An id above 2147483647 shows as a negative callID; casting it back to uint32_t gives the id
  // again.
  request->set_callID(static_cast<int>(callId));
  RTLOG_F(LS_INFO) << "m_server=" << m_server << ",m_port=" << m_port
                   << ",path=" << maskPath(path) << ",callId=" << callId;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_requests.push_back(request);
  return request;
}

rtcbase::RtHttpRequest* RestFulClient::createHttpRequest(
    const std::string& path,
    uint32_t callId) {
  return newRequest(path, callId, rtcbase::RtHttpRequest::HV_GET);
}

rtcbase::RtHttpRequest* RestFulClient::createHttpRequest(
    const std::string& path,
    uint32_t callId,
    const std::string& contentType,
    const std::string& body) {
  rtcbase::RtHttpRequest* request =
      newRequest(path, callId, rtcbase::RtHttpRequest::HV_POST);
  request->set_content(contentType, body);
  return request;
}

rtcbase::RtHttpRequest* RestFulClient::createHttpRequest(
    const std::string& path,
    uint32_t callId,
    const std::string& contentType,
    const char* data,
    int length) {
  rtcbase::RtHttpRequest* request =
      newRequest(path, callId, rtcbase::RtHttpRequest::HV_POST);
  request->set_contentbytes(contentType, const_cast<char*>(data), length);
  request->set_header("Accept-Encoding", "gzip,deflate");
  return request;
}

// The pointer is only compared with the list and not followed until it is found there, so a second
// call for a request already dropped does nothing.
void RestFulClient::removeRequest(rtcbase::RtHttpRequest* request) {
  if (!request)
    return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = std::find(m_requests.begin(), m_requests.end(), request);
    if (it == m_requests.end())
      return;
    m_requests.erase(it);
  }
  request->Release();
}

void RestFulClient::endPendingRequests() {
  std::vector<rtcbase::RtHttpRequest*> ended;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A count above 1 means someone besides the list holds the request. With counts 1, 2, 1 the
    // partition gives 2, 1, 1 and |held| points at the second entry: the last two are ended and
    // the first stays pending.
    auto held = std::stable_partition(
        m_requests.begin(), m_requests.end(),
        [](rtcbase::RtHttpRequest* r) { return r->GetReference() > 1; });
    ended.assign(held, m_requests.end());
    m_requests.erase(held, m_requests.end());
  }
  for (rtcbase::RtHttpRequest* request : ended)
    request->Release();
}

size_t RestFulClient::pendingCount() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_requests.size();
}

std::string RestFulClient::transform(const std::string& value) {
  return rtcbase::s_transform(value, rtcbase::url_encode);
}

// The result is plain Base64, which can contain '+', '/' and '='; it needs transform before it
// goes into a query.
std::string RestFulClient::encodeJsonParam(const std::string& key,
                                           const std::string& value) {
  Json::Value object(Json::objectValue);
  object[key] = value;
  // The styled form the service decodes: three blanks of indentation and a
  // closing line end.
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "   ";
  // writeString ends without a line break, so the closing one is added by hand.
  return rtcbase::RtBase64::encode(Json::writeString(writer, object) + "\n");
}

std::string RestFulClient::maskPath(const std::string& path) {
  const size_t query = path.find('?');
  if (query == std::string::npos)
    return path;
  std::string masked = path.substr(0, query + 1);
  size_t start = query + 1;
  // With <= a query that is empty or ends in '&' gets one last empty pair. For "/x?a=1" (size 6)
  // start goes from 3 to 7, which ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('&', start);
    if (end == std::string::npos)
      end = path.size();
    const std::string pair = path.substr(start, end - start);
    const size_t equals = pair.find('=');
    // The pair is split at its first '=', so a Base64 value ending in "==" is hidden whole. A pair
    // without '=' is copied unchanged.
    if (equals != std::string::npos &&
        IsSecretParameter(pair.substr(0, equals))) {
      masked += pair.substr(0, equals + 1) + kMask;
    } else {
      masked += pair;
    }
    if (end < path.size())
      masked += '&';
    start = end + 1;
  }
  return masked;
}

int RestFulClient::readReply(rtcbase::RtHttpRequest* request,
                             Json::Value* reply,
                             bool* answered) {
  const std::string body = request->response();
  int result = 1014;
  // The body of an unsuccessful request is not parsed: a status 500 carrying {"ret":0} still gives
  // 1014.
  if (request->isSuccessful())
    result = parseReply(body, reply, answered);
  else {
    *reply = Json::Value(Json::objectValue);
    if (answered)
      *answered = false;
  }
  // The service may itself send 1014 as "ret". With |answered| given, that case is logged below
  // with the service's message; without it, every 1014 is logged here as a failed request.
  if (result == 1014 && !(answered && *answered)) {
    RTLOG_F(LS_ERROR) << "request failed or response parse failed. scode="
                      << request->getSCode() << ",respcontent = " << body;
  } else if (result != 0) {
    RTLOG_F(LS_ERROR) << "request.path=" << maskPath(request->path())
                      << ", errMsg=" << textMember(*reply, "msg");
  }
  return result;
}

int RestFulClient::parseReply(const std::string& body,
                              Json::Value* reply,
                              bool* answered) {
  *reply = Json::Value(Json::objectValue);
  if (answered)
    *answered = false;
  // A text nested deeper than the reader's limit is no answer either,
  // never the end of the process. The service answers with an object whose
  // "ret" is an integer; anything else is no answer at all.
  Json::Value root;
  if (!rtcbase::ReadJson(body, &root) || !root.isObject())
    return 1014;
  // An absent "ret" leaves 0, which is success. The caller's reply is filled only after all
  // checks, so on 1014 it stays an empty object.
  int ret = 0;
  const Json::Value* member = rtcbase::JsonMember(root, "ret");
  if (member && !rtcbase::JsonAs(*member, &ret))
    return 1014;
  *reply = root;
  if (answered)
    *answered = true;
  return ret;
}

std::string RestFulClient::textMember(const Json::Value& reply,
                                      const char* name) {
  // JsonCpp does not allow a lookup by name on an array, text or number, so those are turned away
  // first.
  if (!reply.isObject())
    return std::string();
  const Json::Value& member = reply[name];
  if (member.isString())
    return member.asString();
  // Numbers and booleans are given as text, 12 as "12". Arrays, objects and null fall through to
  // "", since asString cannot convert the first two.
  if (member.isIntegral() || member.isDouble() || member.isBool())
    return member.asString();
  return std::string();
}

int64_t RestFulClient::intMember(const Json::Value& reply, const char* name) {
  if (!reply.isObject())
    return 0;
  const Json::Value& member = reply[name];
  // JsonCpp also counts a real without a fraction as an integer, so 12.0 reads as 12, while the
  // text "7" reads as 0.
  if (member.isInt64())
    return member.asInt64();
  if (member.isUInt64())
    return static_cast<int64_t>(member.asUInt64());
  return 0;
}

}  // namespace rtcimp
