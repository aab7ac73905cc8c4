#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/buffer.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/sslstreamadapter.h"

namespace rtc {

// TLS and DTLS over a stream with OpenSSL. The library reads and writes the
// wrapped stream through a BIO of our own; in DTLS mode every Write and Read
// of the wrapped stream is one datagram. The DTLS retransmission timer is a
// message posted to the current thread.
class OpenSSLStreamAdapter : public SSLStreamAdapter {
 public:
  // The DTLS retransmission timer: the stream's own posted-event message
  // plus one.
  enum { MSG_TIMEOUT = MSG_POST_EVENT + 1 };
  // The DTLS handshake's last flight sent again unasked (see OnMessage).
  enum { MSG_LAST_FLIGHT = MSG_POST_EVENT + 2 };

  explicit OpenSSLStreamAdapter(StreamInterface* stream);
  ~OpenSSLStreamAdapter() override;

  void SetIdentity(SSLIdentity* identity) override;
  void SetServerRole(SSLRole role = SSL_SERVER) override;
  void SetMode(SSLMode mode) override;
  void SetMaxProtocolVersion(SSLProtocolVersion version) override;
  int StartSSLWithServer(const char* server_name) override;
  int StartSSLWithPeer() override;
  bool SetPeerCertificateDigest(const std::string& digest_alg,
                                const unsigned char* digest_val,
                                size_t digest_len) override;
  bool GetPeerCertificate(SSLCertificate** cert) const override;
  bool GetSslCipher(std::string* cipher) override;
  bool ExportKeyingMaterial(const std::string& label,
                            const uint8_t* context,
                            size_t context_len,
                            bool use_context,
                            uint8_t* result,
                            size_t result_len) override;
  bool SetDtlsSrtpCiphers(const std::vector<std::string>& ciphers) override;
  bool GetDtlsSrtpCipher(std::string* cipher) override;
  void SetIgnoreCertificateErrors(bool ignore) override;
  bool AddTrustedRootCertificate(const SSLCertificate& cert) override;

  StreamResult Read(void* data,
                    size_t data_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;
  void Close() override;
  StreamState GetState() const override;

  // The timer; everything else goes to the stream's own handling.
  void OnMessage(Message* msg) override;

  // The profile names joined by ':' that the use_srtp extension offers.
  const std::string& srtp_ciphers() const { return srtp_ciphers_; }

 protected:
  void OnEvent(StreamInterface* stream, int events, int err) override;

 private:
  enum SSLState {
    SSL_NONE = 0,        // Pass-through, no SSL started.
    SSL_WAIT = 1,        // SSL requested, waiting for the stream to open.
    SSL_CONNECTING = 2,  // Handshaking.
    SSL_CONNECTED = 3,
    SSL_ERROR = 4,
    SSL_CLOSED = 5,
  };

  int BeginSSL();
  int ContinueSSL();
  // Puts the adapter into SSL_ERROR; with |signal| raises SE_CLOSE with
  // |err|.
  void Error(const char* context, int err, bool signal);
  void Cleanup();
  // Reads and drops |left| bytes of a DTLS record the caller had no room
  // for.
  void FlushInput(unsigned int left);

  SSL_CTX* SetupSSLContext();
  bool SSLPostConnectionCheck(SSL* ssl, const std::string& server_name);
  // The library's question for each certificate of the peer's chain.
  static int SSLVerifyCallback(int ok, X509_STORE_CTX* store);
  int VerifyPeerCertificate(int ok, X509_STORE_CTX* store);

  // Clears the pending DTLS timer on the current thread.
  void ClearTimer();
  // In DTLS mode, what the library writes between the two goes out packed
  // into as few datagrams as the MTU allows (see SendGathered).
  void GatherWrites();
  // Returns the datagrams it sent.
  std::vector<std::string> SendGatheredWrites();
  // Keeps |flight|, the last of the handshake that this side sent, to send
  // it again unasked; and drops it.
  void KeepLastFlight(std::vector<std::string> flight);
  void DropLastFlight();

  SSLState state_;
  SSLRole role_;
  int ssl_error_code_;
  bool ssl_read_needs_write_;
  bool ssl_write_needs_read_;

  SSL* ssl_;
  SSL_CTX* ssl_ctx_;
  // The connection's BIO over the wrapped stream (owned by |ssl_|).
  BIO* bio_;
  // The handshake's last flight when this side sent it, and how many times
  // it went out again unasked.
  std::vector<std::string> last_flight_;
  int last_flight_resends_;

  std::unique_ptr<OpenSSLIdentity> identity_;
  // Empty for peer-to-peer use.
  std::string ssl_server_name_;
  std::unique_ptr<OpenSSLCertificate> peer_certificate_;
  Buffer peer_certificate_digest_value_;
  // Empty when no digest is expected.
  std::string peer_certificate_digest_algorithm_;
  std::string srtp_ciphers_;
  SSLMode ssl_mode_;
  SSLProtocolVersion ssl_max_version_;

  bool ignore_certificate_errors_;
  std::vector<std::unique_ptr<OpenSSLCertificate>> trusted_roots_;

  RTC_DISALLOW_COPY_AND_ASSIGN(OpenSSLStreamAdapter);
};

}  // namespace rtc
