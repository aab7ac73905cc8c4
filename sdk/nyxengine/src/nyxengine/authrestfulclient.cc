/*
 * Logs in to the REST service and keeps the token that results. initRestFul stores the keys and
 * sends a request signed with the secret key; the reply's two values, signed with the same key,
 * become the token. The request completes later, so a result of 0 from initRestFul only means that
 * it was started. The token is read and written under m_lock.
 */
#include "src/nyxengine/authrestfulclient.h"

#include <stdio.h>

#include <json/json.h>

#include "src/nyxbase/rtbase64.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rthmac.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// Request paths are built into a buffer of this size; longer ones are cut.
const size_t kPathBufferSize = 1024;

}  // namespace

AuthRestFulClient::AuthRestFulClient() {}

AuthRestFulClient::~AuthRestFulClient() {}

int AuthRestFulClient::initRestFul(const std::string& url,
                                   const std::string& accessKey,
                                   const std::string& secretKey) {
  RTLOG_F(LS_INFO) << "severurl=" << url << ", accesskey=" << accessKey;
  // Both key checks and the base class's own come before any change here, so a refused call leaves
  // the earlier keys and token in place.
  if (accessKey.empty()) {
    RTLOG_F(LS_ERROR) << "accessKey is empty.";
    return 1008;
  }
  if (secretKey.empty()) {
    RTLOG_F(LS_ERROR) << "secretKey is empty.";
    return 1008;
  }
  const int result = RestFulClient::initRestFul(url, nullptr);
  if (result != 0)
    return result;
  m_serverUrl = url;
  m_accessKey = accessKey;
  m_secretKey = secretKey;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Until the new reply arrives getToken returns an empty text, not the token of an earlier
    // login.
    m_token.clear();
  }
  return authenticate();
}

int AuthRestFulClient::uninitRestFul() {
  m_accessKey.clear();
  m_secretKey.clear();
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_token.clear();
  }
  return RestFulClient::uninitRestFul();
}

std::string AuthRestFulClient::getToken() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_token;
}

std::string AuthRestFulClient::signature(const std::string& key,
                                         const std::string& data) {
  std::string text = data;
  return rtcbase::RtBase64::encode(
      rtcbase::ComputeHmac(rtcbase::kDigestSha1, key, text));
}

int AuthRestFulClient::authenticate() {
  // The secret key signs the access key; only the digest goes into the path.
  const std::string digest = signature(m_secretKey, m_accessKey);
  const uint32_t callId = nextCallId();
  char path[kPathBufferSize];
  const int length =
      snprintf(path, sizeof(path), "/rtc/auth/valid?access_key=%s&digest=%s",
               transform(m_accessKey).c_str(), transform(digest).c_str());
  if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
    RTLOG_F(LS_ERROR) << "authenticate, snprintf error.";
  rtcbase::RtHttpRequest* request = createHttpRequest(path, callId);
  const int result = request->start(rtcbase::RtHttpRequest::Callback(
      rtcbase::MethodFunctor11<AuthRestFulClient,
                               void (AuthRestFulClient::*)(rtcbase::RtHttpRequest*),
                               void, rtcbase::RtHttpRequest*>(
          this, &AuthRestFulClient::onAuthenticateResponse)));
  // A request that did not start is removed here, one that did in onAuthenticateResponse.
  if (result != 0)
    removeRequest(request);
  return result;
}

void AuthRestFulClient::onAuthenticateResponse(rtcbase::RtHttpRequest* request) {
  if (!request) {
    RTLOG_F(LS_ERROR) << " Assert failed: " << "request";
    return;
  }
  Json::Value reply;
  const int result = readReply(request, &reply);
  if (result == 0) {
    // A random of "a1" and a key of "k9" sign the text "a1:k9". The signature is computed before
    // the lock is taken, which then covers only the assignment.
    const std::string token = signature(
        m_secretKey, textMember(reply, "random") + ":" + textMember(reply, "key"));
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_token = token;
  }
  removeRequest(request);
  // Called after the token is stored, so an override can already read it through getToken.
  onAuthenticate(result);
}

void AuthRestFulClient::onAuthenticate(int result) {
  RTLOG_F(LS_INFO) << "result=" << result;
}

}  // namespace rtcimp
