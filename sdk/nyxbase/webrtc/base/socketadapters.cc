#include "webrtc/base/socketadapters.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/httpauth.h"

namespace rtc {

namespace {

// Room for the replies of every handshake here.
const size_t kBufferSize = 1024;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = strlen(prefix);
  return text.size() >= n && strncasecmp(text.data(), prefix, n) == 0;
}

}  // namespace

// --- AsyncSocketAdapter ----------------------------------------------------

AsyncSocketAdapter::AsyncSocketAdapter(AsyncSocket* socket) : socket_(nullptr) {
  if (socket)
    Attach(socket);
}

AsyncSocketAdapter::~AsyncSocketAdapter() {
  delete socket_;
}

void AsyncSocketAdapter::Attach(AsyncSocket* socket) {
  RTC_DCHECK(!socket_);
  socket_ = socket;
  socket_->SignalConnectEvent.connect(this,
                                      &AsyncSocketAdapter::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncSocketAdapter::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncSocketAdapter::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncSocketAdapter::OnCloseEvent);
}

SocketAddress AsyncSocketAdapter::GetLocalAddress() const {
  return socket_ ? socket_->GetLocalAddress() : SocketAddress();
}

SocketAddress AsyncSocketAdapter::GetRemoteAddress() const {
  return socket_ ? socket_->GetRemoteAddress() : SocketAddress();
}

int AsyncSocketAdapter::Bind(const SocketAddress& addr) {
  return socket_ ? socket_->Bind(addr) : -1;
}

int AsyncSocketAdapter::Connect(const SocketAddress& addr) {
  return socket_ ? socket_->Connect(addr) : -1;
}

int AsyncSocketAdapter::Send(const void* pv, size_t cb) {
  return socket_ ? socket_->Send(pv, cb) : -1;
}

int AsyncSocketAdapter::SendTo(const void* pv,
                               size_t cb,
                               const SocketAddress& addr) {
  return socket_ ? socket_->SendTo(pv, cb, addr) : -1;
}

int AsyncSocketAdapter::Recv(void* pv, size_t cb) {
  return socket_ ? socket_->Recv(pv, cb) : -1;
}

int AsyncSocketAdapter::RecvFrom(void* pv, size_t cb, SocketAddress* paddr) {
  return socket_ ? socket_->RecvFrom(pv, cb, paddr) : -1;
}

int AsyncSocketAdapter::Listen(int backlog) {
  return socket_ ? socket_->Listen(backlog) : -1;
}

AsyncSocket* AsyncSocketAdapter::Accept(SocketAddress* paddr) {
  return socket_ ? socket_->Accept(paddr) : nullptr;
}

int AsyncSocketAdapter::Close() {
  return socket_ ? socket_->Close() : 0;
}

int AsyncSocketAdapter::GetError() const {
  return socket_ ? socket_->GetError() : kWsaENotConn;
}

void AsyncSocketAdapter::SetError(int error) {
  if (socket_)
    socket_->SetError(error);
}

Socket::ConnState AsyncSocketAdapter::GetState() const {
  return socket_ ? socket_->GetState() : CS_CLOSED;
}

int AsyncSocketAdapter::EstimateMTU(uint16_t* mtu) {
  return socket_ ? socket_->EstimateMTU(mtu) : -1;
}

int AsyncSocketAdapter::GetOption(Option opt, int* value) {
  return socket_ ? socket_->GetOption(opt, value) : -1;
}

int AsyncSocketAdapter::SetOption(Option opt, int value) {
  return socket_ ? socket_->SetOption(opt, value) : -1;
}

void AsyncSocketAdapter::OnConnectEvent(AsyncSocket* /*socket*/) {
  SignalConnectEvent(this);
}

void AsyncSocketAdapter::OnReadEvent(AsyncSocket* /*socket*/) {
  SignalReadEvent(this);
}

void AsyncSocketAdapter::OnWriteEvent(AsyncSocket* /*socket*/) {
  SignalWriteEvent(this);
}

void AsyncSocketAdapter::OnCloseEvent(AsyncSocket* /*socket*/, int err) {
  SignalCloseEvent(this, err);
}

// --- BufferedReadAdapter ---------------------------------------------------

BufferedReadAdapter::BufferedReadAdapter(AsyncSocket* socket,
                                         size_t buffer_size)
    : AsyncSocketAdapter(socket),
      buffer_(new char[buffer_size]),
      buffer_size_(buffer_size),
      data_len_(0),
      buffering_(false) {}

BufferedReadAdapter::~BufferedReadAdapter() {
  delete[] buffer_;
}

int BufferedReadAdapter::Send(const void* pv, size_t cb) {
  if (buffering_) {
    // The handshake is not over: like a socket that is not writable yet.
    SetError(kWsaEWouldBlock);
    return -1;
  }
  return AsyncSocketAdapter::Send(pv, cb);
}

int BufferedReadAdapter::Recv(void* pv, size_t cb) {
  if (buffering_) {
    SetError(kWsaEWouldBlock);
    return -1;
  }

  size_t read = 0;
  if (data_len_) {
    read = std::min(cb, data_len_);
    memcpy(pv, buffer_, read);
    data_len_ -= read;
    if (data_len_ > 0)
      memmove(buffer_, buffer_ + read, data_len_);
    pv = static_cast<char*>(pv) + read;
    cb -= read;
  }

  int res = AsyncSocketAdapter::Recv(pv, cb);
  if (res < 0)
    return read ? static_cast<int>(read) : res;
  return res + static_cast<int>(read);
}

void BufferedReadAdapter::BufferInput(bool on) {
  buffering_ = on;
}

void BufferedReadAdapter::OnReadEvent(AsyncSocket* socket) {
  if (!buffering_) {
    AsyncSocketAdapter::OnReadEvent(socket);
    return;
  }

  if (data_len_ >= buffer_size_) {
    LOG(LS_INFO) << "Input buffer overflow";
    data_len_ = 0;
  }

  int len =
      AsyncSocketAdapter::Recv(buffer_ + data_len_, buffer_size_ - data_len_);
  if (len < 0) {
    LOG_ERR(LS_INFO) << "Recv";
    return;
  }
  data_len_ += len;
  ProcessInput(buffer_, &data_len_);
}

// --- AsyncSSLSocket --------------------------------------------------------

// An SSL 2.0-format CLIENT-HELLO offering TLS 1.0 with fifteen cipher specs
// and a fixed challenge.
const uint8_t AsyncSSLSocket::kClientHello[kClientHelloSize] = {
    0x80, 0x46,  // record header: 2-byte form, length 70
    0x01,        // CLIENT-HELLO
    0x03, 0x01,  // version 3.1
    0x00, 0x2d,  // cipher specs: 45 bytes
    0x00, 0x00,  // session-id length 0
    0x00, 0x10,  // challenge length 16
    0x01, 0x00, 0x80, 0x03, 0x00, 0x80, 0x07, 0x00, 0xc0, 0x06, 0x00, 0x40,
    0x02, 0x00, 0x80, 0x04, 0x00, 0x80, 0x00, 0x00, 0x04, 0x00, 0xfe, 0xff,
    0x00, 0x00, 0x0a, 0x00, 0xfe, 0xfe, 0x00, 0x00, 0x09, 0x00, 0x00, 0x64,
    0x00, 0x00, 0x62, 0x00, 0x00, 0x03, 0x00, 0x00, 0x06,
    // challenge
    0x4e, 0x79, 0x78, 0x43, 0x6f, 0x72, 0x76, 0x61, 0x6c, 0x61, 0x1f, 0x3c,
    0x5d, 0x91, 0xa4, 0xe2};

// A TLS 1.0 record holding one ServerHello with a fixed random and session
// id, cipher suite 0x0004 and no compression.
const uint8_t AsyncSSLSocket::kServerHello[kServerHelloSize] = {
    0x16,              // handshake record
    0x03, 0x01,        // version 3.1
    0x00, 0x4a,        // length 74
    0x02,              // ServerHello
    0x00, 0x00, 0x46,  // length 70
    0x03, 0x01,        // version 3.1
    // random
    0x6b, 0x20, 0x97, 0x3e, 0x51, 0xd4, 0x08, 0x8a, 0x2c, 0xf3, 0x75, 0x1e,
    0xb9, 0x64, 0x0d, 0xc2, 0x33, 0x8e, 0x57, 0xa0, 0x19, 0xfb, 0x46, 0x7d,
    0xe8, 0x02, 0x9c, 0x6f, 0x15, 0xba, 0x41, 0xd7,
    0x20,  // session-id length 32
    // session id
    0x8f, 0x3a, 0x62, 0xc5, 0x0e, 0x97, 0x4b, 0xd1, 0x26, 0x7c, 0xe3, 0x58,
    0xa9, 0x10, 0xf6, 0x3d, 0x84, 0x2b, 0xc0, 0x6e, 0x17, 0x95, 0x5a, 0xe1,
    0x38, 0xcf, 0x04, 0x7b, 0xd2, 0x69, 0xae, 0x13, 0x00, 0x04,  // cipher suite
    0x00};                                                       // compression

AsyncSSLSocket::AsyncSSLSocket(AsyncSocket* socket)
    : BufferedReadAdapter(socket, kBufferSize) {}

int AsyncSSLSocket::Connect(const SocketAddress& addr) {
  DiscardInput();
  BufferInput(true);
  return BufferedReadAdapter::Connect(addr);
}

void AsyncSSLSocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  DirectSend(kClientHello, sizeof(kClientHello));
}

void AsyncSSLSocket::ProcessInput(char* data, size_t* len) {
  if (*len < sizeof(kServerHello))
    return;

  if (memcmp(kServerHello, data, sizeof(kServerHello)) != 0) {
    DiscardInput();
    BufferedReadAdapter::Close();
    SignalCloseEvent(this, 0);
    return;
  }

  *len -= sizeof(kServerHello);
  if (*len > 0)
    memmove(data, data + sizeof(kServerHello), *len);
  const bool remainder = *len > 0;

  BufferInput(false);
  SignalConnectEvent(this);
  if (remainder)
    SignalReadEvent(this);
}

// --- AsyncHttpsProxySocket -------------------------------------------------

namespace {

std::mutex g_notice_mutex;
AsyncHttpsProxySocket::IncompatibleProxyHandler g_notice_handler;
std::atomic<bool> g_notice_given(false);

void GiveIncompatibleProxyNotice(const std::string& mechanisms) {
  if (g_notice_given.exchange(true))
    return;
  const std::string title = "Oops!";
  const std::string text =
      "The connection failed because of an incompatibility with your "
      "proxy server. It asks for authentication schemes that are not "
      "supported: " +
      mechanisms;
  AsyncHttpsProxySocket::IncompatibleProxyHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_notice_mutex);
    handler = g_notice_handler;
  }
  if (handler) {
    handler(title, text);
  } else {
    LOG(LS_WARNING) << title << " " << text;
  }
}

}  // namespace

AsyncHttpsProxySocket::IncompatibleProxyHandler
AsyncHttpsProxySocket::SetIncompatibleProxyHandler(
    IncompatibleProxyHandler handler) {
  std::lock_guard<std::mutex> lock(g_notice_mutex);
  std::swap(handler, g_notice_handler);
  return handler;
}

void AsyncHttpsProxySocket::ResetIncompatibleProxyNoticeForTesting() {
  g_notice_given = false;
}

AsyncHttpsProxySocket::AsyncHttpsProxySocket(AsyncSocket* socket,
                                             const std::string& user_agent,
                                             const SocketAddress& proxy,
                                             const std::string& username,
                                             const CryptString& password)
    : BufferedReadAdapter(socket, kBufferSize),
      proxy_(proxy),
      agent_(user_agent),
      user_(username),
      pass_(password),
      force_connect_(false),
      content_length_(0),
      defer_error_(0),
      expect_close_(false),
      state_(PS_ERROR),
      context_(nullptr) {}

AsyncHttpsProxySocket::~AsyncHttpsProxySocket() {
  delete context_;
  ClearHeaders();
}

SocketAddress AsyncHttpsProxySocket::GetRemoteAddress() const {
  return dest_;
}

int AsyncHttpsProxySocket::Connect(const SocketAddress& addr) {
  LOG(LS_VERBOSE) << "AsyncHttpsProxySocket::Connect("
                  << proxy_.ToSensitiveString() << ")";
  dest_ = addr;
  state_ = PS_INIT;
  // Whatever is still held came from an earlier connection.
  DiscardInput();
  if (dest_.port() != 80 || force_connect_)
    BufferInput(true);
  return BufferedReadAdapter::Connect(proxy_);
}

int AsyncHttpsProxySocket::Close() {
  ClearHeaders();
  state_ = PS_ERROR;
  dest_.Clear();
  delete context_;
  context_ = nullptr;
  return BufferedReadAdapter::Close();
}

Socket::ConnState AsyncHttpsProxySocket::GetState() const {
  if (state_ < PS_TUNNEL)
    return CS_CONNECTING;
  if (state_ == PS_TUNNEL)
    return CS_CONNECTED;
  return CS_CLOSED;
}

void AsyncHttpsProxySocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  LOG(LS_VERBOSE) << "AsyncHttpsProxySocket::OnConnectEvent";
  if (!force_connect_ && dest_.port() == 80) {
    // Plain HTTP goes to the proxy as it is.
    state_ = PS_TUNNEL;
    SignalConnectEvent(this);
    return;
  }
  SendRequest();
}

void AsyncHttpsProxySocket::OnCloseEvent(AsyncSocket* socket, int err) {
  LOG(LS_VERBOSE) << "AsyncHttpsProxySocket::OnCloseEvent(" << err << ")";
  if (state_ == PS_WAIT_CLOSE && err == 0) {
    // The proxy closed after its challenge: answer it on a new connection.
    state_ = PS_ERROR;
    if (Connect(dest_) < 0 && !IsBlocking())
      SignalCloseEvent(this, GetError());
    return;
  }
  BufferedReadAdapter::OnCloseEvent(socket, err);
}

void AsyncHttpsProxySocket::SendRequest() {
  std::string request;
  request.append("CONNECT ").append(dest_.ToString()).append(" HTTP/1.0\r\n");
  request.append("User-Agent: ").append(agent_).append("\r\n");
  request.append("Host: ").append(dest_.HostAsURIString()).append("\r\n");
  request.append("Content-Length: 0\r\n");
  request.append("Proxy-Connection: Keep-Alive\r\n");
  request.append(headers_);
  request.append("\r\n");
  DirectSend(request.data(), request.size());
  state_ = PS_LEADER;
  expect_close_ = true;
  content_length_ = 0;
  ClearHeaders();
  if (LOG_CHECK_LEVEL(LS_VERBOSE)) {
    LOG(LS_VERBOSE) << "AsyncHttpsProxySocket >> "
                    << MaskProxyCredentials(request.data(), request.size());
  }
  WipeSecret(&request[0], request.size());
}

void AsyncHttpsProxySocket::ProcessInput(char* data, size_t* len) {
  size_t start = 0;
  size_t pos = 0;
  while (state_ < PS_TUNNEL && pos < *len) {
    if (state_ == PS_SKIP_BODY) {
      const size_t consume =
          std::min<size_t>(*len - pos, static_cast<size_t>(content_length_));
      pos += consume;
      start = pos;
      content_length_ -= static_cast<uint32_t>(consume);
      if (content_length_ == 0) {
        if (EndResponse() != kGoOn)
          return;
      }
      continue;
    }

    if (data[pos++] == '\n') {
      size_t line_len = pos - start - 1;
      if (line_len > 0 && data[start + line_len - 1] == '\r')
        --line_len;
      const Step step = ProcessLine(std::string(data + start, line_len));
      start = pos;
      if (step != kGoOn)
        return;
    }
  }

  const size_t remainder = *len - start;
  if (start > 0 && remainder > 0)
    memmove(data, data + start, remainder);
  *len = remainder;

  if (state_ == PS_TUNNEL) {
    BufferInput(false);
    SignalConnectEvent(this);
    if (remainder)
      SignalReadEvent(this);
  }
}

AsyncHttpsProxySocket::Step AsyncHttpsProxySocket::ProcessLine(
    const std::string& line) {
  LOG(LS_VERBOSE) << "AsyncHttpsProxySocket << " << line;

  if (line.empty()) {
    if (state_ == PS_TUNNEL_HEADERS) {
      state_ = PS_TUNNEL;
    } else if (state_ == PS_ERROR_HEADERS) {
      Error(defer_error_);
      return kStopped;
    } else if (state_ == PS_SKIP_HEADERS) {
      if (content_length_) {
        state_ = PS_SKIP_BODY;
      } else {
        return EndResponse();
      }
    } else {
      // No challenge could be answered.
      if (!unknown_mechanisms_.empty())
        GiveIncompatibleProxyNotice(unknown_mechanisms_);
      Error(0);
      return kStopped;
    }
    return kGoOn;
  }

  if (state_ == PS_LEADER) {
    unsigned int code;
    if (sscanf(line.c_str(), "HTTP/%*u.%*u %u", &code) != 1) {
      Error(0);
      return kStopped;
    }
    switch (code) {
      case 200:
        state_ = PS_TUNNEL_HEADERS;
        return kGoOn;
      case 407:
        state_ = PS_AUTHENTICATE;
        return kGoOn;
      default:
        defer_error_ = 0;
        state_ = PS_ERROR_HEADERS;
        return kGoOn;
    }
  }

  static const char kAuthenticate[] = "Proxy-Authenticate:";
  if (state_ == PS_AUTHENTICATE && StartsWithNoCase(line, kAuthenticate)) {
    const size_t skip = sizeof(kAuthenticate) - 1;
    std::string response, auth_method;
    switch (HttpAuthenticate(line.data() + skip, line.size() - skip, proxy_,
                             "CONNECT", "/", user_, pass_, context_, response,
                             auth_method)) {
      case HttpAuthResult::Response:
        ClearHeaders();
        headers_ = "Proxy-Authorization: ";
        headers_.append(response);
        headers_.append("\r\n");
        WipeSecret(&response[0], response.size());
        state_ = PS_SKIP_HEADERS;
        unknown_mechanisms_.clear();
        break;
      case HttpAuthResult::Ignore:
        LOG(LS_VERBOSE) << "Ignoring Proxy-Authenticate: " << auth_method;
        if (!unknown_mechanisms_.empty())
          unknown_mechanisms_.append(", ");
        unknown_mechanisms_.append(auth_method);
        break;
      case HttpAuthResult::Credentials:
        defer_error_ = kWsaEAccess;
        state_ = PS_ERROR_HEADERS;
        unknown_mechanisms_.clear();
        break;
      case HttpAuthResult::Error:
        defer_error_ = 0;
        state_ = PS_ERROR_HEADERS;
        unknown_mechanisms_.clear();
        break;
    }
    return kGoOn;
  }

  if (StartsWithNoCase(line, "Content-Length:")) {
    const unsigned long length =
        strtoul(line.c_str() + strlen("Content-Length:"), nullptr, 0);
    // The count is 32-bit, as the proxy protocol's peers have it.
    content_length_ =
        length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  } else if (StartsWithNoCase(line, "Proxy-Connection: Keep-Alive")) {
    expect_close_ = false;
  }
  return kGoOn;
}

AsyncHttpsProxySocket::Step AsyncHttpsProxySocket::EndResponse() {
  if (!expect_close_) {
    SendRequest();
    return kGoOn;
  }
  // The proxy will close this connection: close it ourselves and answer
  // the challenge on a new one.
  state_ = PS_WAIT_CLOSE;
  BufferedReadAdapter::Close();
  OnCloseEvent(this, 0);
  // Either a new connection started (the held bytes were dropped) or the
  // close signal was raised; nothing held is to be read on.
  return kRestarted;
}

void AsyncHttpsProxySocket::Error(int error) {
  DiscardInput();
  BufferInput(false);
  Close();
  SetError(error);
  SignalCloseEvent(this, error);
}

void AsyncHttpsProxySocket::ClearHeaders() {
  if (!headers_.empty())
    WipeSecret(&headers_[0], headers_.size());
  headers_.clear();
}

// --- AsyncSocksProxySocket -------------------------------------------------

AsyncSocksProxySocket::AsyncSocksProxySocket(AsyncSocket* socket,
                                             const SocketAddress& proxy,
                                             const std::string& username,
                                             const CryptString& password)
    : BufferedReadAdapter(socket, kBufferSize),
      state_(SS_ERROR),
      proxy_(proxy),
      user_(username),
      pass_(password) {}

AsyncSocksProxySocket::~AsyncSocksProxySocket() {}

SocketAddress AsyncSocksProxySocket::GetRemoteAddress() const {
  return dest_;
}

int AsyncSocksProxySocket::Connect(const SocketAddress& addr) {
  // Refuse what the protocol's one-byte lengths and our requests cannot
  // carry, rather than send a malformed message.
  const bool by_name = !addr.hostname().empty() && addr.IsUnresolvedIP();
  const char* refusal = nullptr;
  if (user_.size() > 255) {
    refusal = "user name too long";
  } else if (pass_.GetLength() > 255) {
    refusal = "password too long";
  } else if (by_name && addr.hostname().size() > 255) {
    refusal = "host name too long";
  } else if (!by_name && addr.family() == kAfInet6) {
    refusal = "IPv6 destination";
  }
  if (refusal) {
    LOG(LS_WARNING) << "AsyncSocksProxySocket::Connect: refused, " << refusal;
    SetError(kEInvalid);
    return -1;
  }

  dest_ = addr;
  state_ = SS_INIT;
  DiscardInput();
  BufferInput(true);
  return BufferedReadAdapter::Connect(proxy_);
}

int AsyncSocksProxySocket::Close() {
  state_ = SS_ERROR;
  dest_.Clear();
  return BufferedReadAdapter::Close();
}

Socket::ConnState AsyncSocksProxySocket::GetState() const {
  if (state_ < SS_TUNNEL)
    return CS_CONNECTING;
  if (state_ == SS_TUNNEL)
    return CS_CONNECTED;
  return CS_CLOSED;
}

void AsyncSocksProxySocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  SendHello();
}

void AsyncSocksProxySocket::ProcessInput(char* data, size_t* len) {
  RTC_DCHECK(state_ < SS_TUNNEL);

  // Reads fail without consuming when too few bytes are held: the reply is
  // then left for the next read event.
  ByteBuffer response(data, *len);

  if (state_ == SS_HELLO) {
    uint8_t ver, method;
    if (!response.ReadUInt8(&ver) || !response.ReadUInt8(&method))
      return;
    if (ver != 5) {
      Error(0);
      return;
    }
    if (method == 0) {
      SendConnect();
    } else if (method == 2) {
      SendAuth();
    } else {
      Error(0);
      return;
    }
  } else if (state_ == SS_AUTH) {
    uint8_t ver, status;
    if (!response.ReadUInt8(&ver) || !response.ReadUInt8(&status))
      return;
    if (ver != 1 || status != 0) {
      Error(kWsaEAccess);
      return;
    }
    SendConnect();
  } else if (state_ == SS_CONNECT) {
    uint8_t ver, rep, rsv, atyp;
    if (!response.ReadUInt8(&ver) || !response.ReadUInt8(&rep) ||
        !response.ReadUInt8(&rsv) || !response.ReadUInt8(&atyp))
      return;
    if (ver != 5 || rep != 0) {
      Error(0);
      return;
    }
    uint16_t port;
    if (atyp == 1) {
      uint32_t addr;
      if (!response.ReadUInt32(&addr) || !response.ReadUInt16(&port))
        return;
      LOG(LS_VERBOSE) << "Bound on " << addr << ":" << port;
    } else if (atyp == 3) {
      uint8_t length;
      std::string addr;
      if (!response.ReadUInt8(&length) || !response.ReadString(&addr, length) ||
          !response.ReadUInt16(&port))
        return;
      LOG(LS_VERBOSE) << "Bound on " << addr << ":" << port;
    } else if (atyp == 4) {
      char addr[16];
      if (!response.ReadBytes(addr, sizeof(addr)) ||
          !response.ReadUInt16(&port))
        return;
      LOG(LS_VERBOSE) << "Bound on <IPV6>:" << port;
    } else {
      Error(0);
      return;
    }
    state_ = SS_TUNNEL;
  } else {
    // Nothing is expected before our greeting went out.
    return;
  }

  const size_t remainder = response.Length();
  if (remainder > 0)
    memmove(data, response.Data(), remainder);
  *len = remainder;

  if (state_ == SS_TUNNEL) {
    BufferInput(false);
    SignalConnectEvent(this);
    if (remainder)
      SignalReadEvent(this);
  }
}

void AsyncSocksProxySocket::SendHello() {
  ByteBuffer request;
  request.WriteUInt8(5);  // version
  if (user_.empty()) {
    request.WriteUInt8(1);  // one method
    request.WriteUInt8(0);  // no authentication
  } else {
    request.WriteUInt8(2);  // two methods
    request.WriteUInt8(0);  // no authentication
    request.WriteUInt8(2);  // user name and password
  }
  DirectSend(request.Data(), request.Length());
  state_ = SS_HELLO;
}

void AsyncSocksProxySocket::SendAuth() {
  const size_t pass_len = pass_.GetLength();
  std::vector<char> sensitive(pass_len + 1);
  pass_.CopyTo(sensitive.data(), true);

  ByteBuffer request;
  request.WriteUInt8(1);  // sub-version
  request.WriteUInt8(static_cast<uint8_t>(user_.size()));
  request.WriteString(user_);
  request.WriteUInt8(static_cast<uint8_t>(pass_len));
  request.WriteBytes(sensitive.data(), pass_len);
  WipeSecret(sensitive.data(), sensitive.size());
  DirectSend(request.Data(), request.Length());
  WipeSecret(const_cast<char*>(request.Data()), request.Length());
  state_ = SS_AUTH;
}

void AsyncSocksProxySocket::SendConnect() {
  ByteBuffer request;
  request.WriteUInt8(5);  // version
  request.WriteUInt8(1);  // connect
  request.WriteUInt8(0);  // reserved
  if (dest_.IsUnresolvedIP()) {
    request.WriteUInt8(3);  // domain name
    request.WriteUInt8(static_cast<uint8_t>(dest_.hostname().size()));
    request.WriteString(dest_.hostname());
  } else {
    request.WriteUInt8(1);  // IPv4
    request.WriteUInt32(dest_.ip());
  }
  request.WriteUInt16(dest_.port());
  DirectSend(request.Data(), request.Length());
  state_ = SS_CONNECT;
}

void AsyncSocksProxySocket::Error(int error) {
  state_ = SS_ERROR;
  DiscardInput();
  BufferInput(false);
  Close();
  SetError(kWsaEAccess);
  SignalCloseEvent(this, error);
}

// --- LoggingSocketAdapter --------------------------------------------------

LoggingSocketAdapter::LoggingSocketAdapter(AsyncSocket* socket,
                                           LoggingSeverity level,
                                           const char* label,
                                           bool hex_mode)
    : AsyncSocketAdapter(socket), level_(level), hex_mode_(hex_mode) {
  label_.append("[");
  label_.append(label);
  label_.append("]");
}

int LoggingSocketAdapter::Send(const void* pv, size_t cb) {
  int res = AsyncSocketAdapter::Send(pv, cb);
  if (res > 0)
    LogTraffic(false, pv, res);
  return res;
}

int LoggingSocketAdapter::SendTo(const void* pv,
                                 size_t cb,
                                 const SocketAddress& addr) {
  int res = AsyncSocketAdapter::SendTo(pv, cb, addr);
  if (res > 0)
    LogTraffic(false, pv, res);
  return res;
}

int LoggingSocketAdapter::Recv(void* pv, size_t cb) {
  int res = AsyncSocketAdapter::Recv(pv, cb);
  if (res > 0)
    LogTraffic(true, pv, res);
  return res;
}

int LoggingSocketAdapter::RecvFrom(void* pv, size_t cb, SocketAddress* paddr) {
  int res = AsyncSocketAdapter::RecvFrom(pv, cb, paddr);
  if (res > 0)
    LogTraffic(true, pv, res);
  return res;
}

int LoggingSocketAdapter::Close() {
  LogMultiline(level_, label_.c_str(), false, nullptr, 0, hex_mode_, &lms_);
  LogMultiline(level_, label_.c_str(), true, nullptr, 0, hex_mode_, &lms_);
  LOG_V(level_) << label_ << " Closed locally";
  return socket_ ? socket_->Close() : 0;
}

void LoggingSocketAdapter::OnConnectEvent(AsyncSocket* socket) {
  LOG_V(level_) << label_ << " Connected";
  AsyncSocketAdapter::OnConnectEvent(socket);
}

void LoggingSocketAdapter::OnCloseEvent(AsyncSocket* socket, int err) {
  LogMultiline(level_, label_.c_str(), false, nullptr, 0, hex_mode_, &lms_);
  LogMultiline(level_, label_.c_str(), true, nullptr, 0, hex_mode_, &lms_);
  LOG_V(level_) << label_ << " Closed with error: " << err;
  AsyncSocketAdapter::OnCloseEvent(socket, err);
}

void LoggingSocketAdapter::LogTraffic(bool input,
                                      const void* data,
                                      size_t len) {
  if (!LOG_CHECK_LEVEL_V(level_))
    return;
  // The wire below a proxy socket carries its credentials.
  std::string masked =
      MaskProxyCredentials(static_cast<const char*>(data), len);
  LogMultiline(level_, label_.c_str(), input, masked.data(), masked.size(),
               hex_mode_, &lms_);
  WipeSecret(&masked[0], masked.size());
}

// --- Credential masking ----------------------------------------------------

std::string MaskProxyCredentials(const char* data, size_t len) {
  std::string out(data, len);

  // A SOCKS5 user name/password request, sent as one message: version 1,
  // user name with its length, password with its length, nothing more.
  if (len >= 3 && static_cast<uint8_t>(out[0]) == 1) {
    const size_t user_len = static_cast<uint8_t>(out[1]);
    if (2 + user_len < len) {
      const size_t pass_len = static_cast<uint8_t>(out[2 + user_len]);
      if (3 + user_len + pass_len == len) {
        std::fill(out.begin() + 3 + user_len, out.end(), '*');
        return out;
      }
    }
  }

  // Header lines that carry credentials or session cookies: the value up to
  // the line end.
  static const char* const kHeaders[] = {"Proxy-Authorization:",
                                         "Authorization:", "Cookie:",
                                         "Set-Cookie:"};
  size_t line = 0;
  while (line < out.size()) {
    size_t end = out.find('\n', line);
    if (end == std::string::npos)
      end = out.size();
    for (const char* header : kHeaders) {
      const size_t n = strlen(header);
      if (end - line >= n && strncasecmp(&out[line], header, n) == 0) {
        size_t value = line + n;
        while (value < end && out[value] == ' ')
          ++value;
        size_t value_end = end;
        if (value_end > value && out[value_end - 1] == '\r')
          --value_end;
        if (value < value_end) {
          out.replace(value, value_end - value, "***");
          end = out.find('\n', line);
          if (end == std::string::npos)
            end = out.size();
        }
        break;
      }
    }
    line = end + 1;
  }
  return out;
}

}  // namespace rtc
