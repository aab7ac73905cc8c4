#pragma once

// Asynchronous sockets that wrap another asynchronous socket to add a layer:
// a held-back read buffer for handshakes, HTTPS CONNECT and SOCKS5 proxy
// tunnels, a pseudo-TLS greeting and a traffic logger. Each adapter owns the
// socket it wraps; its user sees one ordinary AsyncSocket whose connect
// signal means that the layer is ready.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/cryptstring.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

class HttpAuthState;

// Forwards every socket operation to the wrapped socket and passes its
// events on with itself as the socket. May start without a socket (Attach
// one later); until then operations fail with kWsaENotConn.
class AsyncSocketAdapter : public AsyncSocket, public sigslot::has_slots<> {
 public:
  // Takes ownership of |socket| (may be null).
  explicit AsyncSocketAdapter(AsyncSocket* socket);
  ~AsyncSocketAdapter() override;

  // Takes ownership of |socket| and listens to its events. Only for an
  // adapter that has no socket yet.
  void Attach(AsyncSocket* socket);

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress& addr) override;
  int Connect(const SocketAddress& addr) override;
  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override;
  int Recv(void* pv, size_t cb) override;
  int RecvFrom(void* pv, size_t cb, SocketAddress* paddr) override;
  int Listen(int backlog) override;
  AsyncSocket* Accept(SocketAddress* paddr) override;
  int Close() override;
  int GetError() const override;
  void SetError(int error) override;
  ConnState GetState() const override;
  int EstimateMTU(uint16_t* mtu) override;
  int GetOption(Option opt, int* value) override;
  int SetOption(Option opt, int value) override;

 protected:
  virtual void OnConnectEvent(AsyncSocket* socket);
  virtual void OnReadEvent(AsyncSocket* socket);
  virtual void OnWriteEvent(AsyncSocket* socket);
  virtual void OnCloseEvent(AsyncSocket* socket, int err);

  AsyncSocket* socket_;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncSocketAdapter);
};

// Holds received bytes back from the user while a handshake runs
// (buffering on): reads and writes then fail with would-block, and every
// read event feeds the held bytes to ProcessInput.
class BufferedReadAdapter : public AsyncSocketAdapter {
 public:
  BufferedReadAdapter(AsyncSocket* socket, size_t buffer_size);
  ~BufferedReadAdapter() override;

  int Send(const void* pv, size_t cb) override;
  int Recv(void* pv, size_t cb) override;

 protected:
  // Sends on the wrapped socket, past the buffering.
  int DirectSend(const void* pv, size_t cb) {
    return AsyncSocketAdapter::Send(pv, cb);
  }

  void BufferInput(bool on = true);
  // Drops the held bytes (they belong to a connection that is gone).
  void DiscardInput() { data_len_ = 0; }
  size_t held_bytes() const { return data_len_; }

  // Consumes what it can from the front of the |*len| held bytes at
  // |data|, moves the rest to the front and sets |*len| to their count.
  // |*len| is the held count itself: an implementation updates it before
  // it raises a signal, since a slot may read the held bytes (or delete
  // the adapter, after which nothing may be touched).
  virtual void ProcessInput(char* data, size_t* len) = 0;

  void OnReadEvent(AsyncSocket* socket) override;

 private:
  char* buffer_;
  size_t buffer_size_;
  size_t data_len_;
  bool buffering_;

  RTC_DISALLOW_COPY_AND_ASSIGN(BufferedReadAdapter);
};

// Greets like a TLS client and expects a fixed server hello, for firewalls
// that only pass TLS-looking traffic. No real TLS follows.
class AsyncSSLSocket : public BufferedReadAdapter {
 public:
  // The fixed greeting both ends of such a connection share.
  static constexpr size_t kClientHelloSize = 72;
  static constexpr size_t kServerHelloSize = 79;
  static const uint8_t kClientHello[kClientHelloSize];
  static const uint8_t kServerHello[kServerHelloSize];

  explicit AsyncSSLSocket(AsyncSocket* socket);

  int Connect(const SocketAddress& addr) override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void ProcessInput(char* data, size_t* len) override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncSSLSocket);
};

// A tunnel through an HTTP proxy: HTTP CONNECT, answering the proxy's
// authentication challenges on the same connection or, when the proxy
// closes it, on a new one. A destination on port 80 goes through the proxy
// as plain HTTP (no CONNECT) unless force connect is set.
class AsyncHttpsProxySocket : public BufferedReadAdapter {
 public:
  AsyncHttpsProxySocket(AsyncSocket* socket,
                        const std::string& user_agent,
                        const SocketAddress& proxy,
                        const std::string& username,
                        const CryptString& password);
  ~AsyncHttpsProxySocket() override;

  // Tunnels with CONNECT even to port 80 (for TLS on top).
  void SetForceConnect(bool force) { force_connect_ = force; }

  // The one-time notice that a proxy asked only for authentication schemes
  // this system cannot answer. It runs on the socket's network thread and
  // must return at once (post to a UI thread to show it). Without a
  // handler the notice is logged. Returns the handler installed before.
  typedef std::function<void(const std::string& title, const std::string& text)>
      IncompatibleProxyHandler;
  static IncompatibleProxyHandler SetIncompatibleProxyHandler(
      IncompatibleProxyHandler handler);
  // Lets the notice be given once more in this process.
  static void ResetIncompatibleProxyNoticeForTesting();

  SocketAddress GetRemoteAddress() const override;
  int Connect(const SocketAddress& addr) override;
  int Close() override;
  ConnState GetState() const override;

  enum ProxyState {
    PS_INIT = 0,
    PS_LEADER = 1,
    PS_AUTHENTICATE = 2,
    PS_SKIP_HEADERS = 3,
    PS_ERROR_HEADERS = 4,
    PS_TUNNEL_HEADERS = 5,
    PS_SKIP_BODY = 6,
    PS_TUNNEL = 7,
    PS_WAIT_CLOSE = 8,
    PS_ERROR = 9,
  };

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int err) override;
  void ProcessInput(char* data, size_t* len) override;

 private:
  // What the caller of a step may do next.
  enum Step {
    kGoOn,
    // A new connection to the proxy started; the held bytes were dropped.
    kRestarted,
    // The close signal was raised: the adapter may be gone.
    kStopped,
  };

  void SendRequest();
  Step ProcessLine(const std::string& line);
  Step EndResponse();
  // Fails the tunnel with |error|: raises the close signal.
  void Error(int error);
  void ClearHeaders();

  SocketAddress proxy_;
  SocketAddress dest_;
  std::string agent_;
  std::string user_;
  std::string headers_;
  CryptString pass_;
  bool force_connect_;
  uint32_t content_length_;
  int defer_error_;
  bool expect_close_;
  ProxyState state_;
  HttpAuthState* context_;
  std::string unknown_mechanisms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncHttpsProxySocket);
};

// A tunnel through a SOCKS5 proxy (RFC 1928), with user name and password
// authentication (RFC 1929) when a user name is given. User names,
// passwords and host names longer than a length byte can say, and IPv6
// destinations, are refused at Connect.
class AsyncSocksProxySocket : public BufferedReadAdapter {
 public:
  AsyncSocksProxySocket(AsyncSocket* socket,
                        const SocketAddress& proxy,
                        const std::string& username,
                        const CryptString& password);
  ~AsyncSocksProxySocket() override;

  SocketAddress GetRemoteAddress() const override;
  int Connect(const SocketAddress& addr) override;
  int Close() override;
  ConnState GetState() const override;

  enum SocksState {
    SS_INIT = 0,
    SS_HELLO = 1,
    SS_AUTH = 2,
    SS_CONNECT = 3,
    SS_TUNNEL = 4,
    SS_ERROR = 5,
  };

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void ProcessInput(char* data, size_t* len) override;

 private:
  void SendHello();
  void SendAuth();
  void SendConnect();
  void Error(int error);

  SocksState state_;
  SocketAddress proxy_;
  SocketAddress dest_;
  std::string user_;
  CryptString pass_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncSocksProxySocket);
};

// Logs all traffic of the wrapped socket at |level|, labelled
// "[label]", as text or hex rows. Proxy credentials in the traffic are
// written as '*'.
class LoggingSocketAdapter : public AsyncSocketAdapter {
 public:
  LoggingSocketAdapter(AsyncSocket* socket,
                       LoggingSeverity level,
                       const char* label,
                       bool hex_mode = false);

  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override;
  int Recv(void* pv, size_t cb) override;
  int RecvFrom(void* pv, size_t cb, SocketAddress* paddr) override;
  int Close() override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int err) override;

 private:
  void LogTraffic(bool input, const void* data, size_t len);

  LoggingSeverity level_;
  std::string label_;
  bool hex_mode_;
  LogMultilineState lms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(LoggingSocketAdapter);
};

// A copy of |data| with the credentials of proxy traffic replaced by '*':
// the values of "Proxy-Authorization:" and "Authorization:" header lines
// (any case), and the password of a SOCKS5 user name/password request.
std::string MaskProxyCredentials(const char* data, size_t len);

}  // namespace rtc
