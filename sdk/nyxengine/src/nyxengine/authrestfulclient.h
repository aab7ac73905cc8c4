#pragma once

// The engine's root REST client: authenticates with the access key and
// secret key and keeps the token that every later REST call carries.

#include <string>

#include "src/nyxengine/restfulclient.h"

namespace rtcimp {

class AuthRestFulClient : public RestFulClient {
 public:
  AuthRestFulClient();
  ~AuthRestFulClient() override;

  // Takes the server and keys and sends the authentication request: its
  // start's result, or 1008 for an empty access key, secret key or URL.
  // The outcome arrives through onAuthenticate.
  virtual int initRestFul(const std::string& url,
                          const std::string& accessKey,
                          const std::string& secretKey);
  using RestFulClient::initRestFul;
  int uninitRestFul() override;
  std::string getToken() override;

  // Base64 of the lower-case hexadecimal HMAC-SHA1 of |data| under |key|:
  // the form of both the request's digest and the token.
  static std::string signature(const std::string& key, const std::string& data);

 protected:
  // Sends the authentication request; the result of starting it.
  int authenticate();
  // The completion of the authentication request.
  void onAuthenticateResponse(rtcbase::RtHttpRequest* request);
  // The outcome of the authentication: 0, the service's code, or 1014.
  virtual void onAuthenticate(int result);

  const std::string& accessKey() const { return m_accessKey; }

 private:
  std::string m_accessKey;
  std::string m_secretKey;
  std::string m_token;  // guarded by m_lock: other threads ask for it
};

}  // namespace rtcimp
