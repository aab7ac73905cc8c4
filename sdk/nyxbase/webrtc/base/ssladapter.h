#pragma once

#include <string>

#include "webrtc/base/opensslutility.h"  // InitializeSSL
#include "webrtc/base/socketadapters.h"
#include "webrtc/base/sslstreamadapter.h"  // SSLMode

namespace rtc {

// A TLS client layered over an asynchronous socket, which it owns. Until
// StartSSL it passes everything through; then it handshakes once the socket
// is connected and looks like an ordinary socket that carries clear text.
//
// The server's chain is verified against the system's trusted roots and the
// operator's own root certificate (a PEM file, see
// SetTrustedRootCertificateFile), and the host name given to StartSSL
// against the certificate, unless certificate errors are explicitly ignored.
class SSLAdapter : public AsyncSocketAdapter {
 public:
  explicit SSLAdapter(AsyncSocket* socket);
  ~SSLAdapter() override;

  // Off by default: certificate problems fail the connection. On, they are
  // logged and let through (for tests and diagnostics only).
  bool ignore_bad_cert() const { return ignore_bad_cert_; }
  void set_ignore_bad_cert(bool ignore) { ignore_bad_cert_ = ignore; }

  // A PEM file of root certificates this adapter trusts besides the system
  // store; empty (the default) uses the process-wide file, if any.
  const std::string& root_certificate_file() const {
    return root_certificate_file_;
  }
  void set_root_certificate_file(const std::string& path) {
    root_certificate_file_ = path;
  }

  // SSL_MODE_TLS or SSL_MODE_DTLS; call before StartSSL.
  virtual void SetMode(SSLMode mode) = 0;

  // Starts TLS towards |hostname| (the name sent as server name indication
  // and checked against the certificate): at once when the socket is
  // connected, otherwise when it connects. A |restartable| adapter
  // handshakes again on the next connection after Close. 0 on success.
  virtual int StartSSL(const char* hostname, bool restartable) = 0;

  // A new TLS adapter over |socket|.
  static SSLAdapter* Create(AsyncSocket* socket);

  // The process-wide PEM file of the operator's root certificate(s), trusted
  // in addition to the system store by adapters without their own file.
  // Empty: none.
  static void SetTrustedRootCertificateFile(const std::string& path);
  static std::string TrustedRootCertificateFile();

 private:
  bool ignore_bad_cert_;
  std::string root_certificate_file_;
};

}  // namespace rtc
