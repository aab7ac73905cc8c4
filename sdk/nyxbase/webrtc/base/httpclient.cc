#include "webrtc/base/httpclient.h"

#include <stdio.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/socketpool.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

HttpClient::HttpClient(const std::string& agent,
                       StreamPool* pool,
                       HttpExchange* exchange)
    : agent_(agent),
      pool_(pool),
      transaction_(exchange),
      free_transaction_(exchange == nullptr),
      retries_(1),
      attempt_(0),
      resolver_(nullptr),
      start_time_(0),
      dns_time_(0) {
  base_.notify(this);
  if (!transaction_)
    transaction_ = new HttpExchange;
}

HttpClient::~HttpClient() {
  // Silently: nobody is told about a request that ends with its client.
  base_.notify(nullptr);
  base_.abort(HE_SHUTDOWN);
  if (resolver_) {
    resolver_->Destroy(false);
    resolver_ = nullptr;
  }
  release();
  if (free_transaction_)
    delete transaction_;
}

void HttpClient::set_server(const SocketAddress& address, bool secure) {
  server_ = address;
  request().setHeader(HH_HOST, HostHeaderValue(server_, secure), true);
}

void HttpClient::start() {
  // A name lookup in progress is a running request too.
  if (base_.mode() != HM_NONE || resolver_ != nullptr)
    return;
  // The body is sent as it is, never chunked.
  if (request().hasHeader(HH_TRANSFER_ENCODING))
    return;

  attempt_ = 0;
  start_time_ = Time();
  base_.reset_byte_counts();
  // A fresh status and fresh headers: installing the body stream announced
  // a Content-Length of 0 on the response, and a request started again
  // still holds the previous answer. The body stream is the caller's.
  response().clear(false);

  request().setHeader(HH_CONTENT_LENGTH, "0", false);
  if (!agent_.empty())
    request().setHeader(HH_USER_AGENT, agent_, false);
  request().setHeader(HH_CONNECTION, "Keep-Alive", false);

  connect();
}

void HttpClient::connect() {
  if (server_.IsUnresolvedIP()) {
    RTC_DCHECK(resolver_ == nullptr);
    AsyncResolver* resolver = new AsyncResolver();
    resolver_ = resolver;
    resolver_->SignalDone.connect(this, &HttpClient::OnResolveResult);
    resolver_->Start(server_);
    return;
  }

  int stream_err = 0;
  StreamInterface* stream =
      pool_ ? pool_->RequestConnectedStream(server_, &stream_err) : nullptr;
  if (!stream) {
    LOG_T_F(LS_ERROR) << "RequestConnectedStream error: " << stream_err;
    onHttpComplete(HM_CONNECT, HE_CONNECT_FAILED);
    return;
  }
  base_.attach(stream);
  // Otherwise the engine waits for the stream to open.
  if (stream->GetState() == SS_OPEN)
    base_.send(&transaction_->request);
}

void HttpClient::OnResolveResult(AsyncResolverInterface* resolver) {
  if (resolver != resolver_)
    return;
  const int error = resolver_->GetError();
  SocketAddress resolved = server_;
  if (!resolver_->GetResolvedAddress(kAfInet6, &resolved) || resolved.IsNil() ||
      resolved.IsUnresolvedIP()) {
    resolver_->GetResolvedAddress(kAfInet, &resolved);
  }
  server_ = resolved;
  resolver_->Destroy(false);
  resolver_ = nullptr;
  dns_time_ = Time();
  // A lookup that found no usable address fails too; connecting would only
  // start the same lookup again.
  if (error != 0 || server_.IsUnresolvedIP()) {
    LOG_T_F(LS_ERROR) << "Error " << error << " resolving name: " << server_;
    onHttpComplete(HM_CONNECT, HE_CONNECT_FAILED);
    return;
  }
  LOG_T_F(LS_INFO) << "resolving name: " << server_
                   << " as ip:" << server_.ipaddr().ToString();
  connect();
}

void HttpClient::reset() {
  server_.Clear();
  request().clear(true);
  response().clear(true);
  base_.abort(HE_OPERATION_CANCELLED);
}

void HttpClient::release() {
  StreamInterface* stream = base_.detach();
  if (stream && pool_)
    pool_->ReturnConnectedStream(stream);
}

bool HttpClient::CanResend() const {
  // Bytes of a response would mix with those of the next one.
  if (base_.bytes_received() > 0)
    return false;
  const HttpMethod method = request().method;
  return method == HV_GET || method == HV_HEAD || base_.bytes_sent() == 0;
}

std::string HttpClient::timing() const {
  const uint32_t start = start_time_;
  auto since = [start](uint32_t stamp) {
    return stamp ? static_cast<int>(stamp - start) : -1;
  };
  char text[512];
  snprintf(
      text, sizeof(text), "stats time: dns=%d,conn=%d,read=%d,send=%d,total=%d",
      since(dns_time_), since(base_.connect_time()), since(base_.recv_time()),
      since(base_.send_time()), static_cast<int>(Time() - start));
  return text;
}

HttpErrorCode HttpClient::onHttpHeadersReceived(bool chunked,
                                                uint32_t* data_size) {
  if (request().method == HV_HEAD || !StatusHasBody(response().status))
    *data_size = 0;
  if (!chunked && *data_size != kHttpUnknownSize && response().body()) {
    // The engine has capped the announced length.
    if (!response().body()->ReserveSize(*data_size))
      return HE_OVERFLOW;
  }
  return HE_NONE;
}

void HttpClient::onHttpComplete(HttpBaseMode mode, HttpErrorCode err) {
  if ((err == HE_DISCONNECTED || err == HE_CONNECT_FAILED ||
       err == HE_SOCKET_ERROR) &&
      response().status == HC_INTERNAL_SERVER_ERROR && attempt_ < retries_ &&
      CanResend()) {
    ++attempt_;
    if (request().body() && !request().body()->SetPosition(0)) {
      err = HE_STREAM;
    } else {
      release();
      connect();
      return;
    }
  }

  if (err == HE_NONE) {
    if (mode == HM_CONNECT) {
      base_.send(&transaction_->request);
      return;
    }
    if (mode == HM_SEND || HttpCodeIsInformational(response().status)) {
      // The response follows; after a 1xx the final one.
      base_.recv(&transaction_->response);
      return;
    }
    if (!ShouldKeepAlive(response())) {
      LOG_T_F(LS_VERBOSE) << "HttpClient: closing socket";
      base_.stream()->Close();
    }
  }

  release();
  SignalRequestDone(this, err);
}

void HttpClient::onHttpStreamClosed(HttpErrorCode /*err*/) {}

}  // namespace rtc
