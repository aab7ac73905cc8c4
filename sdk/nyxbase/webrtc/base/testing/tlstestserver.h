#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace testing {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// A key and its certificate.
struct TestCredentials {
  PkeyPtr key;
  X509Ptr cert;
};

// A certificate authority made in memory (P-256 keys, SHA-256 signatures),
// for servers whose chain a test controls.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& common_name);

  // A server certificate signed by this authority: |dns_names| become the
  // subject alternative names (none: no such extension), |common_name| the
  // subject's common name.
  TestCredentials Issue(const std::string& common_name,
                        const std::vector<std::string>& dns_names) const;

  // A certificate that signs itself, as an unknown server would present.
  static TestCredentials SelfSigned(const std::string& common_name,
                                    const std::vector<std::string>& dns_names);

  X509* certificate() const { return creds_.cert.get(); }
  // The authority's certificate in PEM form, and written to |path|.
  std::string CertificatePem() const;
  bool WriteCertificatePem(const std::string& path) const;

 private:
  TestCredentials creds_;
};

// A loopback server on a socket server, scripted by the test: it accepts
// connections, optionally plays an HTTPS proxy (CONNECT) or a SOCKS5 proxy
// first, then speaks TLS with the given credentials (or plain bytes when
// there are none). Everything runs on the thread that waits in |ss|.
class TlsTestServer : public sigslot::has_slots<> {
 public:
  enum class Tunnel { kNone, kHttpConnect, kSocks5 };

  struct Options {
    // Null: no TLS, the bytes after the tunnel are plain. The server takes
    // references of its own: the caller's may go after construction.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    Tunnel tunnel = Tunnel::kNone;
    // Highest protocol version offered (0: the library's).
    int max_version = 0;
  };

  class Connection;

  TlsTestServer(SocketServer* ss, const Options& options);
  ~TlsTestServer() override;

  const SocketAddress& address() const { return address_; }

  size_t connection_count() const { return connections_.size(); }
  // The |index|th accepted connection (in order of arrival).
  Connection* connection(size_t index) const {
    return index < connections_.size() ? connections_[index].get() : nullptr;
  }

 private:
  void OnAccept(AsyncSocket* listener);

  const Options options_;
  SSL_CTX* ctx_ = nullptr;
  std::unique_ptr<AsyncSocket> listener_;
  SocketAddress address_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

class TlsTestServer::Connection : public sigslot::has_slots<> {
 public:
  Connection(AsyncSocket* socket, SSL_CTX* ctx, Tunnel tunnel);
  ~Connection() override;

  bool tunnel_done() const { return phase_ != Phase::kTunnel; }
  bool handshake_done() const { return handshake_done_; }
  // The TLS handshake failed on the server side.
  bool failed() const { return failed_; }
  // The client closed the TCP connection.
  bool peer_closed() const { return peer_closed_; }
  // Bytes of the proxy handshake the client sent.
  const std::string& tunnel_request() const { return tunnel_request_; }
  // Application bytes received (decrypted when TLS).
  const std::string& received() const { return received_; }

  // Sends |data| as application data. With |hold_from| < the size of the
  // bytes that go on the wire, only the first |hold_from| wire bytes are sent
  // and the rest waits for ReleaseHeld.
  void Send(const std::string& data, size_t hold_from = std::string::npos);
  void ReleaseHeld();
  // Sends a TLS close alert and keeps the TCP connection open, as servers
  // do that wait for the client to close.
  void SendCloseAlert();
  // Sends a TLS close alert (when TLS) and closes the TCP connection.
  void Close();

 private:
  enum class Phase { kTunnel, kData };

  void OnRead(AsyncSocket* socket);
  void OnWrite(AsyncSocket* socket);
  void OnClose(AsyncSocket* socket, int error);
  // Consumes the proxy handshake from |in_|; true once it is complete.
  bool ProcessTunnel();
  void ProcessData();
  void DrainTls();
  void Write(const std::string& bytes);
  void FlushOut();

  std::unique_ptr<AsyncSocket> socket_;
  SSL* ssl_ = nullptr;
  BIO* rbio_ = nullptr;  // wire -> TLS
  BIO* wbio_ = nullptr;  // TLS -> wire
  Tunnel tunnel_;
  Phase phase_;
  int socks_step_ = 0;
  bool handshake_done_ = false;
  bool failed_ = false;
  bool peer_closed_ = false;
  std::string in_;
  std::string out_;
  std::string held_;
  std::string tunnel_request_;
  std::string received_;
};

// Runs |thread|'s messages and socket I/O until |done| holds; false after
// |timeout_ms|.
bool WaitFor(Thread* thread,
             const std::function<bool()>& done,
             int timeout_ms = 5000);

}  // namespace testing
}  // namespace rtc
