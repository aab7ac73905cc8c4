#pragma once

#include <openssl/ssl.h>

#include <string>

#include "webrtc/base/messagehandler.h"
#include "webrtc/base/ssladapter.h"

namespace rtc {

// The TLS (or DTLS) client of SSLAdapter, over OpenSSL. The library talks to
// the wrapped socket through a BIO of its own ("socket"), so the handshake
// and the records follow the socket's readiness events.
//
// Protocol: TLS 1.2 or later (DTLS 1.2 in DTLS mode), forward-secret AEAD
// cipher suites only.
class OpenSSLAdapter : public SSLAdapter, public MessageHandler {
 public:
  explicit OpenSSLAdapter(AsyncSocket* socket);
  ~OpenSSLAdapter() override;

  void SetMode(SSLMode mode) override;
  int StartSSL(const char* hostname, bool restartable) override;

  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* pv, size_t cb, const SocketAddress& addr) override;
  int Recv(void* pv, size_t cb) override;
  int RecvFrom(void* pv, size_t cb, SocketAddress* paddr) override;
  int Close() override;
  ConnState GetState() const override;

  // The DTLS retransmission timer, and the close of a session the peer
  // ended.
  void OnMessage(Message* msg) override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void OnReadEvent(AsyncSocket* socket) override;
  void OnWriteEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int err) override;

 private:
  enum SSLState {
    SSL_NONE = 0,
    SSL_WAIT = 1,
    SSL_CONNECTING = 2,
    SSL_CONNECTED = 3,
    SSL_ERROR = 4,
  };

  int BeginSSL();
  int ContinueSSL();
  void Error(const char* context, int err, bool signal = true);
  void Cleanup();

  bool SSLPostConnectionCheck(SSL* ssl, const char* host);
  SSL_CTX* SetupSSLContext();
  static int SSLVerifyCallback(int ok, X509_STORE_CTX* store);

  SSLState state_;
  bool ssl_read_needs_write_;
  bool ssl_write_needs_read_;
  bool restartable_;
  SSL* ssl_;
  SSL_CTX* ssl_ctx_;
  std::string ssl_host_name_;
  SSLMode ssl_mode_;
  bool custom_verification_succeeded_;
  // The peer's close alert was read; its close was reported.
  bool ssl_peer_closed_;
  bool peer_close_signalled_;
};

}  // namespace rtc
