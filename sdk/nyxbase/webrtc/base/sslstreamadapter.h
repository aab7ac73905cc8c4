#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/sslidentity.h"
#include "webrtc/base/stream.h"

namespace rtc {

// Which end of the handshake this side plays.
enum SSLRole { SSL_CLIENT = 0, SSL_SERVER = 1 };
enum SSLMode { SSL_MODE_TLS = 0, SSL_MODE_DTLS = 1 };
// The highest protocol version offered. Versions below 1.2 are no longer
// negotiated: every setting offers (D)TLS 1.2.
enum SSLProtocolVersion {
  SSL_PROTOCOL_TLS_10 = 0,
  SSL_PROTOCOL_TLS_11 = 1,
  SSL_PROTOCOL_TLS_12 = 2,
};

// TLS or DTLS over a wrapped stream, which the adapter owns. Until SSL is
// started it passes reads and writes through. Once started it handshakes
// and then encrypts what is written and decrypts what is read; the wrapped
// stream's events are translated for the adapter's reader.
//
// The peer is authenticated by the digest of its certificate
// (SetPeerCertificateDigest), as DTLS-SRTP does with the fingerprint of the
// session description. In TLS mode without a digest the peer's chain is
// verified against the system's trusted roots and those added with
// AddTrustedRootCertificate, and the server name given to
// StartSSLWithServer against the certificate, unless certificate errors are
// explicitly ignored.
class SSLStreamAdapter : public StreamAdapterInterface {
 public:
  // A new adapter over |stream|, which it takes over.
  static SSLStreamAdapter* Create(StreamInterface* stream);

  explicit SSLStreamAdapter(StreamInterface* stream)
      : StreamAdapterInterface(stream, true), client_auth_enabled_(true) {}
  ~SSLStreamAdapter() override {}

  // Whether a server demands a certificate of its client. On by default;
  // a TLS server for clients without identities switches it off.
  bool client_auth_enabled() const { return client_auth_enabled_; }
  void set_client_auth_enabled(bool enabled) { client_auth_enabled_ = enabled; }

  // Takes ownership of |identity| and drops the previous one.
  virtual void SetIdentity(SSLIdentity* identity) = 0;
  // Role, mode and version are read when SSL starts.
  virtual void SetServerRole(SSLRole role = SSL_SERVER) = 0;
  virtual void SetMode(SSLMode mode) = 0;
  virtual void SetMaxProtocolVersion(SSLProtocolVersion version) = 0;

  // Starts a handshake that checks the peer's certificate against
  // |server_name|; otherwise as StartSSLWithPeer.
  virtual int StartSSLWithServer(const char* server_name) = 0;
  // Starts the handshake now when the wrapped stream is open, else when it
  // opens. 0 on success, otherwise the error (no event is raised).
  virtual int StartSSLWithPeer() = 0;

  // The digest the peer's certificate must have. False for an unknown
  // algorithm or a length that is not the algorithm's digest size.
  virtual bool SetPeerCertificateDigest(const std::string& digest_alg,
                                        const unsigned char* digest_val,
                                        size_t digest_len) = 0;
  // A new reference to the accepted peer certificate; false before one was
  // accepted.
  virtual bool GetPeerCertificate(SSLCertificate** cert) const = 0;

  // The standard name of the negotiated cipher suite; only when connected.
  virtual bool GetSslCipher(std::string* cipher) = 0;

  // Keying material of the connection (RFC 5705).
  virtual bool ExportKeyingMaterial(const std::string& label,
                                    const uint8_t* context,
                                    size_t context_len,
                                    bool use_context,
                                    uint8_t* result,
                                    size_t result_len) = 0;

  // The SRTP protection profiles offered in the use_srtp extension, by the
  // names "AES_CM_128_HMAC_SHA1_80" and "AES_CM_128_HMAC_SHA1_32". Only
  // before SSL starts.
  virtual bool SetDtlsSrtpCiphers(const std::vector<std::string>& ciphers) = 0;
  // The negotiated profile by the same names; only when connected.
  virtual bool GetDtlsSrtpCipher(std::string* cipher) = 0;

  // Lets a TLS peer whose chain or name does not verify through, and a DTLS
  // peer for which no digest was set, with warnings in the log. Off by
  // default; it never overrides a digest set with SetPeerCertificateDigest.
  virtual void SetIgnoreCertificateErrors(bool ignore) = 0;
  // Adds a root that TLS mode trusts besides the system's (an operator's
  // own certificate authority). Only before SSL starts.
  virtual bool AddTrustedRootCertificate(const SSLCertificate& cert) = 0;

 private:
  bool client_auth_enabled_;
};

}  // namespace rtc
