#pragma once

#include <string>

#include "nyx_export.h"
#include "src/nyxbase/rtcallback.h"
#include "src/nyxbase/rtreferencecontrol.h"

namespace rtcbase {

class RtHttpRequestImp;

// One HTTP(S) request of the SDK's REST clients: fill in the settings,
// start it with a completion and read the outcome when the completion runs.
//
//   RtHttpRequest* req = new RtHttpRequest("SDK");
//   req->AddRef();
//   req->set_host("rooms.example.com");
//   req->set_secure(true);
//   req->set_port(443);
//   req->set_path("/rooms?id=7");
//   req->start(Callback1<void, RtHttpRequest*>(...));
//   ... in the completion: req->getSCode(), req->response(); req->Release();
//
// Create, start, read and release a request on one thread that runs a
// message loop over a socket server (such as the SDK worker thread): the
// completion runs on it, exactly once per started transfer, after a
// response, a failure or the time-out. A request cancelled or destroyed
// before then never calls its completion.
class NYXBASE_API RtHttpRequest : public CRtReferenceControlT<int> {
 public:
  enum Verb {
    HV_GET = 0,
    HV_POST = 1,
    HV_PUT = 2,
    HV_DELETE = 3,
    HV_CONNECT = 4,
    HV_HEAD = 5,
  };

  typedef Callback1<void, RtHttpRequest*> Callback;

  // |agent| is the User-Agent sent with the request.
  explicit RtHttpRequest(const std::string& agent);
  // Abandons a running transfer (its completion is not called, not even
  // one already on its way). A transfer is work of the creating thread's
  // loop and holds no thread, so nothing is waited for.
  ~RtHttpRequest() override;

  int callID() const { return m_callID; }
  void set_callID(int id) { m_callID = id; }
  void* userData() const { return m_userData; }
  void set_userData(void* data) { m_userData = data; }

  // The settings below answer empty, 0 or false, and are not taken, after
  // cancel.
  std::string host() const;
  void set_host(const std::string& host);
  int port() const;  // 80
  void set_port(int port);
  bool secure() const;  // TLS, with the host's certificate verified
  void set_secure(bool secure);
  int timeout() const;  // milliseconds for the whole transfer (30000)
  void set_timeout(int timeout);
  Verb verb() const;  // HV_GET
  void set_verb(Verb verb);
  std::string path() const;  // the request target: path and query
  void set_path(const std::string& path);

  // The body is |text| up to its first NUL character; sets Content-Type.
  void set_content(const std::string& type, const std::string& text);
  // The body is the |length| bytes at |bytes|; sets Content-Type.
  void set_contentbytes(const std::string& type, char* bytes, int length);
  // Replaces any header of that name.
  void set_header(const std::string& name, const std::string& value);

  // Starts the transfer and returns at once: 0. 1008 for an empty
  // completion, 1015 after cancel.
  int start(const Callback& onResp);
  // Lets a running transfer finish on its own, without completion. The
  // request keeps nothing of it afterwards.
  void cancel();

  // The response status; 500 until a status line was read.
  unsigned getSCode() const;
  // A 2xx status.
  bool isSuccessful() const;
  // The whole response body, from its start, as often as asked.
  std::string response() const;
  // Copies the body from its start into |buffer|, at most |size| bytes;
  // returns the count copied. -1 for a null buffer or a size of 0.
  int respondata(char* buffer, unsigned long size) const;
  // The response's Content-Length; 0 when it has none.
  unsigned long respondContenLen() const;

 private:
  friend class RtHttpRequestImp;

  // On the creating thread, when the transfer has ended.
  void OnTransferDone();

  RtHttpRequestImp* m_imp;
  int m_callID;
  Callback m_onResp;
  void* m_userData;

  RtHttpRequest(const RtHttpRequest&) = delete;
  RtHttpRequest& operator=(const RtHttpRequest&) = delete;
};

}  // namespace rtcbase
