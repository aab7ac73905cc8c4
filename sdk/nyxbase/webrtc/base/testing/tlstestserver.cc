/*
 * Mints certificates in memory and plays a scripted TLS, proxy or plain server for tests. A
 * listener on the loopback address turns accepted sockets into connections. A connection's read
 * handler gathers wire bytes in |in_|, takes the proxy handshake off the front, then passes the
 * rest to OpenSSL through a memory BIO, or keeps it as received when there is no TLS. What OpenSSL
 * produces comes back through a second BIO and joins |out_|, which is flushed as far as the socket
 * accepts. Nothing moves unless the thread is pumped, so a test acts and then waits with WaitFor.
 */
#include "webrtc/base/testing/tlstestserver.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>

namespace rtc {
namespace testing {
namespace {

PkeyPtr NewKey() {
  return PkeyPtr(EVP_EC_gen("P-256"));
}

// Builds one extension from OpenSSL's configuration syntax. The context names the subject and
// issuer certificates because values such as "hash" and "keyid" are computed from them, so the
// public key must already be set on |cert|.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext =
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, const_cast<char*>(value.c_str()));
  if (ext) {
    // X509_add_ext stores a copy, so the extension made here is still ours to free. The -1 appends
    // it at the end.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

// A certificate for |key| named |common_name|, signed by |issuer_key| under
// |issuer| (itself when null).
X509Ptr MakeCertificate(EVP_PKEY* key,
                        const std::string& common_name,
                        const std::vector<std::string>& dns_names,
                        bool is_ca,
                        X509* issuer,
                        EVP_PKEY* issuer_key) {
  // Shared by all issuers and raised before use, so the first certificate carries 1001 and two
  // certificates with the same issuer name still differ in serial number.
  static long serial = 1000;
  X509Ptr cert(X509_new());
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serial);
  // Valid from an hour ago until a day from now, so a clock that is slightly behind still accepts
  // it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(
      name, "CN", MBSTRING_UTF8,
      reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  // A self-signed certificate is its own signer, which is why its subject name has to be filled in
  // before the issuer name is copied from it.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (is_ca) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage,
                 "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    if (issuer)
      AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  if (!dns_names.empty()) {
    std::string san;
    // For example, "a.test" and "b.test" give "DNS:a.test,DNS:b.test".
    for (const std::string& dns : dns_names)
      san += (san.empty() ? "DNS:" : ",DNS:") + dns;
    AddExtension(cert.get(), signer, NID_subject_alt_name, san);
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256());
  return cert;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(
    const std::string& common_name) {
  creds_.key = NewKey();
  creds_.cert = MakeCertificate(creds_.key.get(), common_name, {}, true,
                                nullptr, nullptr);
}

TestCredentials TestCertificateAuthority::Issue(
    const std::string& common_name,
    const std::vector<std::string>& dns_names) const {
  TestCredentials leaf;
  leaf.key = NewKey();
  leaf.cert = MakeCertificate(leaf.key.get(), common_name, dns_names, false,
                              creds_.cert.get(), creds_.key.get());
  return leaf;
}

TestCredentials TestCertificateAuthority::SelfSigned(
    const std::string& common_name,
    const std::vector<std::string>& dns_names) {
  TestCredentials leaf;
  leaf.key = NewKey();
  leaf.cert = MakeCertificate(leaf.key.get(), common_name, dns_names, false,
                              nullptr, nullptr);
  return leaf;
}

// The BIO owns the buffer that |data| points to, so the string copies it before the BIO is freed.
std::string TestCertificateAuthority::CertificatePem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, creds_.cert.get());
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, len);
  BIO_free(bio);
  return pem;
}

bool TestCertificateAuthority::WriteCertificatePem(
    const std::string& path) const {
  FILE* f = fopen(path.c_str(), "w");
  if (!f)
    return false;
  const std::string pem = CertificatePem();
  const bool ok = fwrite(pem.data(), 1, pem.size(), f) == pem.size();
  // fclose flushes buffered bytes and can fail itself, so its result counts as well. It stands
  // first so that the file is closed after a short write too.
  return fclose(f) == 0 && ok;
}

TlsTestServer::TlsTestServer(SocketServer* ss, const Options& options)
    : options_(options) {
  if (options_.cert) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, options_.cert);
    SSL_CTX_use_PrivateKey(ctx_, options_.key);
    // No TLS 1.3 session tickets: they would arrive as extra reads after
    // the handshake and blur what a test reads.
    SSL_CTX_set_num_tickets(ctx_, 0);
    if (options_.max_version) {
      // Old protocol versions need the lowest security level to be offered
      // at all.
      SSL_CTX_set_security_level(ctx_, 0);
      SSL_CTX_set_cipher_list(ctx_, "ALL:@SECLEVEL=0");
      // Zero lowers the floor to the oldest version the library supports, leaving |max_version| as
      // the one limit on the range.
      SSL_CTX_set_min_proto_version(ctx_, 0);
      SSL_CTX_set_max_proto_version(ctx_, options_.max_version);
    }
  }
  listener_.reset(ss->CreateAsyncSocket(kAfInet, kSockStream));
  // Port 0 lets the socket server pick a free port, so the address clients need can be read only
  // after binding.
  listener_->Bind(SocketAddress("127.0.0.1", 0));
  listener_->Listen(5);
  listener_->SignalReadEvent.connect(this, &TlsTestServer::OnAccept);
  address_ = listener_->GetLocalAddress();
}

TlsTestServer::~TlsTestServer() {
  connections_.clear();
  SSL_CTX_free(ctx_);
}

// The new Connection owns the socket. Connections are held by pointer, so those handed out by
// connection() stay valid when the vector grows.
void TlsTestServer::OnAccept(AsyncSocket* listener) {
  SocketAddress remote;
  AsyncSocket* socket = listener->Accept(&remote);
  if (socket) {
    connections_.push_back(
        std::make_unique<Connection>(socket, ctx_, options_.tunnel));
  }
}

TlsTestServer::Connection::Connection(AsyncSocket* socket,
                                      SSL_CTX* ctx,
                                      Tunnel tunnel)
    : socket_(socket),
      tunnel_(tunnel),
      phase_(tunnel == Tunnel::kNone ? Phase::kData : Phase::kTunnel) {
  if (ctx) {
    ssl_ = SSL_new(ctx);
    rbio_ = BIO_new(BIO_s_mem());
    wbio_ = BIO_new(BIO_s_mem());
    // Hands both BIOs over to |ssl_|. The two members remain as plain pointers for feeding and
    // draining it.
    SSL_set_bio(ssl_, rbio_, wbio_);
    SSL_set_accept_state(ssl_);
  }
  socket_->SignalReadEvent.connect(this, &Connection::OnRead);
  socket_->SignalWriteEvent.connect(this, &Connection::OnWrite);
  socket_->SignalCloseEvent.connect(this, &Connection::OnClose);
}

TlsTestServer::Connection::~Connection() {
  SSL_free(ssl_);  // frees both memory BIOs
}

// Reads until the socket has no more, then runs the phases in sequence rather than as
// alternatives: bytes that follow the proxy request in the same read are processed at once, since
// another read event might not come for them.
void TlsTestServer::Connection::OnRead(AsyncSocket* socket) {
  char buf[4096];
  int n;
  while ((n = socket->Recv(buf, sizeof(buf))) > 0)
    in_.append(buf, n);
  if (n == 0)
    peer_closed_ = true;
  if (phase_ == Phase::kTunnel && ProcessTunnel())
    phase_ = Phase::kData;
  if (phase_ == Phase::kData)
    ProcessData();
}

void TlsTestServer::Connection::OnWrite(AsyncSocket*) {
  FlushOut();
}

// Reads once more first, so that data which arrived together with the close still ends up in
// |received_|.
void TlsTestServer::Connection::OnClose(AsyncSocket* socket, int) {
  OnRead(socket);
  peer_closed_ = true;
}

// Returns false without consuming an incomplete message. OnRead calls again when |in_| has grown,
// and |socks_step_| remembers that the greeting was already answered.
bool TlsTestServer::Connection::ProcessTunnel() {
  if (tunnel_ == Tunnel::kHttpConnect) {
    const size_t end = in_.find("\r\n\r\n");
    if (end == std::string::npos)
      return false;
    tunnel_request_ = in_.substr(0, end + 4);
    in_.erase(0, end + 4);
    Write("HTTP/1.0 200 Connection established\r\n\r\n");
    return true;
  }
  // SOCKS5: the greeting, then the connect request.
  if (socks_step_ == 0) {
    // The second byte counts the methods that follow: 05 01 00 is complete at 2 + 1 = 3 bytes. The
    // cast keeps counts above 127 from turning negative.
    if (in_.size() < 2 || in_.size() < 2u + static_cast<uint8_t>(in_[1]))
      return false;
    const size_t len = 2 + static_cast<uint8_t>(in_[1]);
    tunnel_request_ = in_.substr(0, len);
    in_.erase(0, len);
    // Chooses "no authentication" whatever the client offered. The length is explicit because the
    // reply contains a zero byte.
    Write(std::string("\x05\x00", 2));
    socks_step_ = 1;
  }
  // Five bytes are enough to see the address type and, for a host name, its length byte.
  if (in_.size() < 5)
    return false;
  size_t len = 0;
  // The request is four fixed bytes, the address and a two-byte port. An IPv4 request takes 10
  // bytes, the name "a.test" 4 + 1 + 6 + 2 = 13, and other types are measured as IPv6, 22.
  switch (in_[3]) {
    case 1:
      len = 4 + 4 + 2;
      break;
    case 3:
      len = 4 + 1 + static_cast<uint8_t>(in_[4]) + 2;
      break;
    default:
      len = 4 + 16 + 2;
  }
  if (in_.size() < len)
    return false;
  tunnel_request_ += in_.substr(0, len);
  in_.erase(0, len);
  Write(std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x04\x00", 10));
  return true;
}

void TlsTestServer::Connection::ProcessData() {
  if (!ssl_) {
    received_ += in_;
    in_.clear();
    return;
  }
  if (!in_.empty()) {
    BIO_write(rbio_, in_.data(), static_cast<int>(in_.size()));
    in_.clear();
  }
  // A failed handshake is not tried again. Wanting more input is no failure: the client's messages
  // may arrive over several reads.
  if (!handshake_done_ && !failed_) {
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) {
      handshake_done_ = true;
    } else {
      const int err = SSL_get_error(ssl_, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
        failed_ = true;
      ERR_clear_error();
    }
  }
  // Application data can arrive in the same read as the end of the handshake, so it is read here
  // without waiting for another event.
  if (handshake_done_) {
    char buf[4096];
    int n;
    while ((n = SSL_read(ssl_, buf, sizeof(buf))) > 0)
      received_.append(buf, n);
    ERR_clear_error();
  }
  // Runs after a failed handshake too, so that the alert OpenSSL wrote reaches the client.
  DrainTls();
}

void TlsTestServer::Connection::DrainTls() {
  std::string wire;
  char buf[4096];
  int n;
  while ((n = BIO_read(wbio_, buf, sizeof(buf))) > 0)
    wire.append(buf, n);
  if (!wire.empty())
    Write(wire);
}

// Collects the encrypted bytes itself instead of calling DrainTls, which would send them all. With
// TLS, |hold_from| therefore counts record bytes: 10 lets out the 5-byte record header and 5 bytes
// of its body. Call ReleaseHeld before sending more, since Write does not wait for |held_|.
void TlsTestServer::Connection::Send(const std::string& data,
                                     size_t hold_from) {
  std::string wire = data;
  if (ssl_) {
    SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
    wire.clear();
    char buf[4096];
    int n;
    while ((n = BIO_read(wbio_, buf, sizeof(buf))) > 0)
      wire.append(buf, n);
  }
  if (hold_from < wire.size()) {
    held_ += wire.substr(hold_from);
    wire.resize(hold_from);
  }
  Write(wire);
}

void TlsTestServer::Connection::ReleaseHeld() {
  Write(held_);
  held_.clear();
}

void TlsTestServer::Connection::SendCloseAlert() {
  if (ssl_ && handshake_done_) {
    SSL_shutdown(ssl_);
    DrainTls();
  }
}

// The alert must be written before the socket closes. The object stays in the server's list, so a
// test can still look at what was received.
void TlsTestServer::Connection::Close() {
  SendCloseAlert();
  socket_->Close();
}

void TlsTestServer::Connection::Write(const std::string& bytes) {
  out_ += bytes;
  FlushOut();
}

void TlsTestServer::Connection::FlushOut() {
  while (!out_.empty()) {
    const int n = socket_->Send(out_.data(), out_.size());
    if (n <= 0)
      return;  // the write event resumes
    out_.erase(0, n);
  }
}

// Checks |done| before the deadline, so a condition that already holds succeeds even with a zero
// timeout. The steady clock keeps the limit in real time when a test's own clock stands still.
bool WaitFor(Thread* thread,
             const std::function<bool()>& done,
             int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    thread->ProcessMessages(1);
  }
  return true;
}

}  // namespace testing
}  // namespace rtc
