#include "src/nyxbase/rthttprequest.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/asynchttprequest.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stream.h"

namespace rtcbase {

namespace {

// The engine's error codes.
const int kErrorIllegalArgument = 1008;
const int kErrorWrongStatus = 1015;

// The body collected in memory; null when it was dropped (a time-out
// resets the client together with its response).
const rtc::MemoryStream* BodyOf(const rtc::HttpResponseMessage& response) {
  return static_cast<const rtc::MemoryStream*>(response.body());
}

size_t BodySize(const rtc::MemoryStream* body) {
  uint32_t size = 0;
  if (!body || !body->GetSize(&size) || !body->GetBuffer())
    return 0;
  return size;
}

}  // namespace

// The runtime base's request, with the whole response body collected in
// memory and its end reported to the RtHttpRequest that owns it.
class RtHttpRequestImp : public rtc::AsyncHttpRequest {
 public:
  RtHttpRequestImp(RtHttpRequest* owner, const std::string& agent)
      : rtc::AsyncHttpRequest(agent), owner_(owner) {
    response().setBody(new rtc::MemoryStream);
    // Connected once: a second start must not call the completion twice.
    SignalWorkDone.connect(this, &RtHttpRequestImp::OnDone);
  }

  // The owner lets go: nothing is reported to it any more.
  void Detach() { owner_ = nullptr; }

 protected:
  ~RtHttpRequestImp() override {}

  void OnWorkStart() override {
    // A fresh document for every transfer: the body of an earlier one must
    // not prefix this one's, and a time-out took the last one away.
    response().setBody(new rtc::MemoryStream);
    rtc::AsyncHttpRequest::OnWorkStart();
  }

 private:
  void OnDone(rtc::SignalThread* /*thread*/) {
    if (owner_)
      owner_->OnTransferDone();
  }

  RtHttpRequest* owner_;
};

RtHttpRequest::RtHttpRequest(const std::string& agent)
    : m_imp(new RtHttpRequestImp(this, agent)),
      m_callID(0),
      m_userData(nullptr) {}

RtHttpRequest::~RtHttpRequest() {
  if (m_imp) {
    m_imp->Detach();
    m_imp->Destroy(true);
    m_imp = nullptr;
  }
}

std::string RtHttpRequest::host() const {
  return m_imp ? m_imp->host() : std::string();
}

void RtHttpRequest::set_host(const std::string& host) {
  if (m_imp)
    m_imp->set_host(host);
}

int RtHttpRequest::port() const {
  return m_imp ? m_imp->port() : 0;
}

void RtHttpRequest::set_port(int port) {
  if (m_imp)
    m_imp->set_port(port);
}

bool RtHttpRequest::secure() const {
  return m_imp ? m_imp->secure() : false;
}

void RtHttpRequest::set_secure(bool secure) {
  if (m_imp)
    m_imp->set_secure(secure);
}

int RtHttpRequest::timeout() const {
  return m_imp ? m_imp->timeout() : 0;
}

void RtHttpRequest::set_timeout(int timeout) {
  if (m_imp)
    m_imp->set_timeout(timeout);
}

RtHttpRequest::Verb RtHttpRequest::verb() const {
  return m_imp ? static_cast<Verb>(m_imp->request().method) : HV_GET;
}

void RtHttpRequest::set_verb(Verb verb) {
  if (m_imp && verb >= HV_GET && verb <= HV_HEAD)
    m_imp->request().method = static_cast<rtc::HttpMethod>(verb);
}

std::string RtHttpRequest::path() const {
  return m_imp ? m_imp->request().path : std::string();
}

void RtHttpRequest::set_path(const std::string& path) {
  if (m_imp)
    m_imp->request().path = path;
}

void RtHttpRequest::set_content(const std::string& type,
                                const std::string& text) {
  if (!m_imp)
    return;
  // Up to the first NUL, as a C string would end.
  m_imp->request().setContent(type, new rtc::MemoryStream(text.c_str()));
}

void RtHttpRequest::set_contentbytes(const std::string& type,
                                     char* bytes,
                                     int length) {
  if (!m_imp)
    return;
  // A negative length would read far beyond the caller's bytes.
  const size_t size = (bytes && length > 0) ? static_cast<size_t>(length) : 0;
  m_imp->request().setContent(type, new rtc::MemoryStream(bytes, size));
}

void RtHttpRequest::set_header(const std::string& name,
                               const std::string& value) {
  if (m_imp)
    m_imp->request().changeHeader(name, value, rtc::HM_REPLACE);
}

int RtHttpRequest::start(const Callback& onResp) {
  if (onResp.empty()) {
    if (RtLogMessage::Loggable(LS_ERROR)) {
      const char* file = strrchr(__FILE__, '/');
      RtLogMessage(__FILE__, __LINE__, LS_ERROR).stream()
          << (file ? file + 1 : __FILE__) << ":" << __LINE__ << ", "
          << "rtcbase::RtHttpRequest::start"
          << " Failed: "
          << "onResp.empty()";
    }
    return kErrorIllegalArgument;
  }
  if (!m_imp) {
    LOG(LS_WARNING) << this << ": "
                    << "rtcbase::RtHttpRequest::start"
                    << ": "
                    << " m_imp is null";
    return kErrorWrongStatus;
  }
  m_onResp = onResp;
  m_imp->Start();
  return 0;
}

void RtHttpRequest::cancel() {
  if (!m_imp)
    return;
  // Released, the transfer may end and go at any time: it is not touched
  // again.
  m_imp->Detach();
  m_imp->Release();
  m_imp = nullptr;
}

unsigned RtHttpRequest::getSCode() const {
  return m_imp ? m_imp->response().status : 0;
}

bool RtHttpRequest::isSuccessful() const {
  return getSCode() / 100 == 2;
}

std::string RtHttpRequest::response() const {
  if (!m_imp)
    return std::string();
  const rtc::MemoryStream* body = BodyOf(m_imp->response());
  const size_t size = BodySize(body);
  return size ? std::string(body->GetBuffer(), size) : std::string();
}

int RtHttpRequest::respondata(char* buffer, unsigned long size) const {
  if (!buffer || size == 0)
    return -1;
  if (!m_imp)
    return 0;
  const rtc::MemoryStream* body = BodyOf(m_imp->response());
  const size_t count = std::min<size_t>(BodySize(body), size);
  if (count)
    memcpy(buffer, body->GetBuffer(), count);
  return static_cast<int>(count);
}

unsigned long RtHttpRequest::respondContenLen() const {
  std::string value;
  if (!m_imp || !m_imp->response().hasHeader(rtc::HH_CONTENT_LENGTH, &value))
    return 0;
  return strtoul(value.c_str(), nullptr, 10);
}

void RtHttpRequest::OnTransferDone() {
  // A local copy keeps the completion alive while it runs: it may release
  // the last reference to this request.
  const Callback onResp = m_onResp;
  if (!onResp.empty())
    onResp(this);
}

}  // namespace rtcbase
