#include "webrtc/base/opensslstreamadapter.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslutility.h"
#include "webrtc/base/thread.h"

namespace rtc {

namespace {

// The SRTP protection profiles by our names and the library's.
struct SrtpCipherMapEntry {
  const char* internal_name;
  const char* external_name;
};

const SrtpCipherMapEntry kSrtpCipherMap[] = {
    {"SRTP_AES128_CM_SHA1_80", "AES_CM_128_HMAC_SHA1_80"},
    {"SRTP_AES128_CM_SHA1_32", "AES_CM_128_HMAC_SHA1_32"},
};

const char kCipherList[] =
    "DEFAULT:!NULL:!aNULL:!SHA256:!SHA384:!aECDH:!AESGCM+AES256:!aPSK";

const int kVerifyDepth = 4;
const long kDatagramMtu = 1200;

// The DTLS handshake's retransmission timer, through the library's timer
// hook: a flight not answered is sent again after 250 ms, then after twice
// the last wait, up to 1 s. The library's own schedule (1 s, then doubled)
// is made for links that lose little: over a link that loses a fifth of
// its datagrams, where one of the three or four flights of a handshake is
// often lost two or three times, its waits of 1, 2 and 4 s miss the media
// connection's 5 s, while a start a little above a bad link's round trip
// and a wait of at most 1 s mostly finish inside it. A handshake is a few
// kilobytes, so the quicker resends cost the link little. The library
// still gives up after its count of retransmissions (some 11 s of
// silence).
const unsigned int kDtlsFirstTimeoutUs = 250 * 1000;
const unsigned int kDtlsLongestTimeoutUs = 1000 * 1000;

// The last flight of a handshake (the server's, in a full one) is answered
// by nothing: when it is lost the peer only sends its own last flight again
// on its timer, which after a lost flight or two waits a whole second, and
// then the lost answer costs a second each time. So the side that sent the
// last flight sends the same datagrams again unasked, on the timer's
// schedule (after 250 ms, 500 ms more and 1 s more). To a peer that has
// them they are duplicates, dropped as any from the network.
const int kLastFlightResends = 3;

unsigned int DtlsRetransmissionTimeout(SSL*, unsigned int last_us) {
  if (last_us == 0)
    return kDtlsFirstTimeoutUs;
  return last_us >= kDtlsLongestTimeoutUs / 2 ? kDtlsLongestTimeoutUs
                                              : last_us * 2;
}

// ---------------------------------------------------------------------------
// The stream BIO: the library's reads and writes land on the wrapped stream.

const int BIO_TYPE_STREAM = 0x0413;

struct StreamBioData {
  StreamInterface* stream = nullptr;
  bool eof = false;
  // While set, the datagrams the library writes wait in |gathered| and go
  // out packed when the library call returns (SendGathered).
  bool gathering = false;
  std::vector<std::string> gathered;
};

StreamBioData* GetStreamBioData(BIO* b) {
  return static_cast<StreamBioData*>(BIO_get_data(b));
}

// Sends the datagrams written while gathering, as many whole ones in each
// datagram as the MTU allows. The library sends a flight the first time in
// datagrams filled up to the MTU, but a flight it sends again (on its
// timer, or answering the peer's repeated flight) one message to a
// datagram: over a lossy link each of those four or five datagrams may be
// lost, so that a flight sent again came through whole far less often
// than the first time. Each write of the library is a run of whole
// records, and a datagram may carry several records, so runs may be
// joined. What the wrapped stream refuses is as good as lost on the link:
// the handshake sends it again.
std::vector<std::string> SendGathered(StreamBioData* data) {
  data->gathering = false;
  std::vector<std::string> sent;
  std::string packet;
  const auto send = [&] {
    if (packet.empty())
      return;
    size_t written = 0;
    int error = 0;
    data->stream->Write(packet.data(), packet.size(), &written, &error);
    sent.push_back(std::move(packet));
    packet.clear();
  };
  for (const std::string& datagram : data->gathered) {
    if (!packet.empty() &&
        packet.size() + datagram.size() > static_cast<size_t>(kDatagramMtu))
      send();
    packet += datagram;
  }
  send();
  data->gathered.clear();
  return sent;
}

int stream_write(BIO* b, const char* in, int inl) {
  if (!in)
    return -1;
  StreamBioData* data = GetStreamBioData(b);
  BIO_clear_retry_flags(b);
  if (data->gathering) {
    data->gathered.emplace_back(in, static_cast<size_t>(inl));
    return inl;
  }
  size_t written = 0;
  int error = 0;
  switch (data->stream->Write(in, static_cast<size_t>(inl), &written, &error)) {
    case SR_SUCCESS:
      return static_cast<int>(written);
    case SR_BLOCK:
      BIO_set_retry_write(b);
      return -1;
    default:
      return -1;
  }
}

int stream_read(BIO* b, char* out, int outl) {
  if (!out)
    return -1;
  StreamBioData* data = GetStreamBioData(b);
  BIO_clear_retry_flags(b);
  size_t read = 0;
  int error = 0;
  switch (data->stream->Read(out, static_cast<size_t>(outl), &read, &error)) {
    case SR_SUCCESS:
      return static_cast<int>(read);
    case SR_EOS:
      data->eof = true;
      return -1;
    case SR_BLOCK:
      BIO_set_retry_read(b);
      return -1;
    default:
      return -1;
  }
}

int stream_puts(BIO* b, const char* str) {
  return stream_write(b, str, static_cast<int>(strlen(str)));
}

long stream_ctrl(BIO* b, int cmd, long /*num*/, void* /*ptr*/) {
  switch (cmd) {
    case BIO_CTRL_EOF:
      return GetStreamBioData(b)->eof ? 1 : 0;
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_DGRAM_QUERY_MTU:
      return kDatagramMtu;
    default:
      return 0;
  }
}

int stream_new(BIO* b) {
  BIO_set_data(b, new StreamBioData());
  BIO_set_init(b, 1);
  return 1;
}

int stream_free(BIO* b) {
  if (!b)
    return 0;
  delete GetStreamBioData(b);
  BIO_set_data(b, nullptr);
  return 1;
}

BIO_METHOD* StreamBioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_STREAM, "stream");
    RTC_CHECK(m != nullptr);
    BIO_meth_set_write(m, stream_write);
    BIO_meth_set_read(m, stream_read);
    BIO_meth_set_puts(m, stream_puts);
    BIO_meth_set_ctrl(m, stream_ctrl);
    BIO_meth_set_create(m, stream_new);
    BIO_meth_set_destroy(m, stream_free);
    return m;
  }();
  return method;
}

BIO* BIO_new_stream(StreamInterface* stream) {
  BIO* ret = BIO_new(StreamBioMethod());
  if (!ret)
    return nullptr;
  GetStreamBioData(ret)->stream = stream;
  return ret;
}

}  // namespace

// ---------------------------------------------------------------------------

SSLStreamAdapter* SSLStreamAdapter::Create(StreamInterface* stream) {
  return new OpenSSLStreamAdapter(stream);
}

OpenSSLStreamAdapter::OpenSSLStreamAdapter(StreamInterface* stream)
    : SSLStreamAdapter(stream),
      state_(SSL_NONE),
      role_(SSL_CLIENT),
      ssl_error_code_(0),
      ssl_read_needs_write_(false),
      ssl_write_needs_read_(false),
      ssl_(nullptr),
      ssl_ctx_(nullptr),
      bio_(nullptr),
      last_flight_resends_(0),
      ssl_mode_(SSL_MODE_TLS),
      // DTLS 1.2 is offered by default.
      ssl_max_version_(SSL_PROTOCOL_TLS_12),
      ignore_certificate_errors_(false) {}

OpenSSLStreamAdapter::~OpenSSLStreamAdapter() {
  Cleanup();
}

void OpenSSLStreamAdapter::SetIdentity(SSLIdentity* identity) {
  identity_.reset(static_cast<OpenSSLIdentity*>(identity));
}

void OpenSSLStreamAdapter::SetServerRole(SSLRole role) {
  role_ = role;
}

void OpenSSLStreamAdapter::SetMode(SSLMode mode) {
  RTC_DCHECK(state_ == SSL_NONE);
  ssl_mode_ = mode;
}

void OpenSSLStreamAdapter::SetMaxProtocolVersion(SSLProtocolVersion version) {
  RTC_DCHECK(ssl_ctx_ == nullptr);
  ssl_max_version_ = version;
}

void OpenSSLStreamAdapter::SetIgnoreCertificateErrors(bool ignore) {
  ignore_certificate_errors_ = ignore;
}

bool OpenSSLStreamAdapter::AddTrustedRootCertificate(
    const SSLCertificate& cert) {
  if (state_ != SSL_NONE)
    return false;
  trusted_roots_.emplace_back(
      static_cast<const OpenSSLCertificate&>(cert).GetReference());
  return true;
}

bool OpenSSLStreamAdapter::SetPeerCertificateDigest(
    const std::string& digest_alg,
    const unsigned char* digest_val,
    size_t digest_len) {
  size_t expected_len;
  if (!GetDigestSize(digest_alg, &expected_len)) {
    LOG(LS_WARNING) << "Unknown digest algorithm: " << digest_alg;
    return false;
  }
  if (expected_len != digest_len)
    return false;
  peer_certificate_digest_value_.SetData(digest_val, digest_len);
  peer_certificate_digest_algorithm_ = digest_alg;
  return true;
}

bool OpenSSLStreamAdapter::GetPeerCertificate(SSLCertificate** cert) const {
  if (!peer_certificate_)
    return false;
  *cert = peer_certificate_->GetReference();
  return true;
}

bool OpenSSLStreamAdapter::GetSslCipher(std::string* cipher) {
  if (state_ != SSL_CONNECTED)
    return false;
  const SSL_CIPHER* current_cipher = SSL_get_current_cipher(ssl_);
  if (!current_cipher)
    return false;
  const char* name = SSL_CIPHER_standard_name(current_cipher);
  if (!name)
    return false;
  *cipher = name;
  return true;
}

bool OpenSSLStreamAdapter::ExportKeyingMaterial(const std::string& label,
                                                const uint8_t* context,
                                                size_t context_len,
                                                bool use_context,
                                                uint8_t* result,
                                                size_t result_len) {
  // Only a finished handshake has keys to export.
  if (state_ != SSL_CONNECTED || !ssl_)
    return false;
  return SSL_export_keying_material(ssl_, result, result_len, label.c_str(),
                                    label.length(), context, context_len,
                                    use_context ? 1 : 0) == 1;
}

bool OpenSSLStreamAdapter::SetDtlsSrtpCiphers(
    const std::vector<std::string>& ciphers) {
  if (state_ != SSL_NONE || ciphers.empty())
    return false;

  std::string internal_ciphers;
  for (const std::string& cipher : ciphers) {
    const SrtpCipherMapEntry* found = nullptr;
    for (const SrtpCipherMapEntry& entry : kSrtpCipherMap) {
      if (cipher == entry.external_name) {
        found = &entry;
        break;
      }
    }
    if (!found) {
      LOG(LS_ERROR) << "Could not find cipher: " << cipher;
      return false;
    }
    if (!internal_ciphers.empty())
      internal_ciphers += ":";
    internal_ciphers += found->internal_name;
  }
  srtp_ciphers_ = internal_ciphers;
  return true;
}

bool OpenSSLStreamAdapter::GetDtlsSrtpCipher(std::string* cipher) {
  if (state_ != SSL_CONNECTED)
    return false;
  const SRTP_PROTECTION_PROFILE* srtp_profile =
      SSL_get_selected_srtp_profile(ssl_);
  if (!srtp_profile || !srtp_profile->name)
    return false;
  for (const SrtpCipherMapEntry& entry : kSrtpCipherMap) {
    if (!strcmp(entry.internal_name, srtp_profile->name)) {
      *cipher = entry.external_name;
      return true;
    }
  }
  return false;
}

int OpenSSLStreamAdapter::StartSSLWithServer(const char* server_name) {
  RTC_DCHECK(server_name != nullptr && server_name[0] != '\0');
  if (state_ != SSL_NONE)
    return -1;
  ssl_server_name_ = server_name ? server_name : "";
  return StartSSLWithPeer();
}

int OpenSSLStreamAdapter::StartSSLWithPeer() {
  // A second start would leave the first connection behind, half set up.
  if (state_ != SSL_NONE)
    return -1;

  if (stream()->GetState() != SS_OPEN) {
    state_ = SSL_WAIT;
    return 0;
  }
  state_ = SSL_CONNECTING;
  const int err = BeginSSL();
  if (err != 0) {
    Error("BeginSSL", err, false);
    return err;
  }
  return 0;
}

StreamResult OpenSSLStreamAdapter::Write(const void* data,
                                         size_t data_len,
                                         size_t* written,
                                         int* error) {
  LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::Write(" << data_len << ")";

  switch (state_) {
    case SSL_NONE:
      return StreamAdapterInterface::Write(data, data_len, written, error);
    case SSL_WAIT:
    case SSL_CONNECTING:
      return SR_BLOCK;
    case SSL_CONNECTED:
      break;
    case SSL_ERROR:
    case SSL_CLOSED:
    default:
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }

  if (data_len == 0) {
    if (written)
      *written = 0;
    return SR_SUCCESS;
  }

  ssl_write_needs_read_ = false;
  // The library takes an int; a longer write goes out in parts.
  const int len = static_cast<int>(
      std::min<size_t>(data_len, static_cast<size_t>(INT32_MAX)));
  ERR_clear_error();
  const int code = SSL_write(ssl_, data, len);
  const int ssl_error = SSL_get_error(ssl_, code);
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      LOG(LS_VERBOSE) << " -- success";
      if (written)
        *written = static_cast<size_t>(code);
      return SR_SUCCESS;
    case SSL_ERROR_WANT_READ:
      LOG(LS_VERBOSE) << " -- error want read";
      ssl_write_needs_read_ = true;
      return SR_BLOCK;
    case SSL_ERROR_WANT_WRITE:
      LOG(LS_VERBOSE) << " -- error want write";
      return SR_BLOCK;
    case SSL_ERROR_ZERO_RETURN:
    default:
      Error("SSL_write", ssl_error ? ssl_error : -1, false);
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }
}

StreamResult OpenSSLStreamAdapter::Read(void* data,
                                        size_t data_len,
                                        size_t* read,
                                        int* error) {
  LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::Read(" << data_len << ")";
  switch (state_) {
    case SSL_NONE:
      return StreamAdapterInterface::Read(data, data_len, read, error);
    case SSL_WAIT:
    case SSL_CONNECTING:
      return SR_BLOCK;
    case SSL_CONNECTED:
      break;
    case SSL_CLOSED:
      return SR_EOS;
    case SSL_ERROR:
    default:
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }

  if (data_len == 0) {
    if (read)
      *read = 0;
    return SR_SUCCESS;
  }

  ssl_read_needs_write_ = false;
  const int len = static_cast<int>(
      std::min<size_t>(data_len, static_cast<size_t>(INT32_MAX)));
  ERR_clear_error();
  // A peer that sends its last flight again missed the answer to it, which
  // the read sends again.
  GatherWrites();
  const int code = SSL_read(ssl_, data, len);
  SendGatheredWrites();
  const int ssl_error = SSL_get_error(ssl_, code);
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      LOG(LS_VERBOSE) << " -- success";
      // Data from the peer: it has finished the handshake too.
      if (!last_flight_.empty())
        DropLastFlight();
      if (read)
        *read = static_cast<size_t>(code);
      if (ssl_mode_ == SSL_MODE_DTLS) {
        // A datagram is read whole or not at all: what did not fit the
        // caller's buffer is dropped, and the caller told so.
        const int pending = SSL_pending(ssl_);
        if (pending > 0) {
          LOG(LS_INFO) << " -- short DTLS read. flushing";
          FlushInput(static_cast<unsigned int>(pending));
          if (error)
            *error = SSE_MSG_TRUNC;
          return SR_ERROR;
        }
      }
      return SR_SUCCESS;
    case SSL_ERROR_WANT_READ:
      LOG(LS_VERBOSE) << " -- error want read";
      return SR_BLOCK;
    case SSL_ERROR_WANT_WRITE:
      LOG(LS_VERBOSE) << " -- error want write";
      ssl_read_needs_write_ = true;
      return SR_BLOCK;
    case SSL_ERROR_ZERO_RETURN:
      LOG(LS_VERBOSE) << " -- remote side closed";
      return SR_EOS;
    default:
      LOG(LS_VERBOSE) << " -- error " << code;
      Error("SSL_read", ssl_error ? ssl_error : -1, false);
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }
}

void OpenSSLStreamAdapter::FlushInput(unsigned int left) {
  unsigned char buf[2048];
  while (left) {
    const int toread = static_cast<int>(
        std::min<unsigned int>(static_cast<unsigned int>(sizeof(buf)), left));
    ERR_clear_error();
    const int code = SSL_read(ssl_, buf, toread);
    const int ssl_error = SSL_get_error(ssl_, code);
    if (ssl_error != SSL_ERROR_NONE) {
      LOG(LS_VERBOSE) << " -- error " << code;
      Error("SSL_read", ssl_error, false);
      return;
    }
    LOG(LS_VERBOSE) << " -- flushed " << code << " bytes";
    left -= static_cast<unsigned int>(code);
  }
}

void OpenSSLStreamAdapter::Close() {
  Cleanup();
  RTC_DCHECK(state_ == SSL_CLOSED || state_ == SSL_ERROR);
  StreamAdapterInterface::Close();
}

StreamState OpenSSLStreamAdapter::GetState() const {
  switch (state_) {
    case SSL_WAIT:
    case SSL_CONNECTING:
      return SS_OPENING;
    case SSL_CONNECTED:
      return SS_OPEN;
    default:
      return SS_CLOSED;
  }
}

void OpenSSLStreamAdapter::OnEvent(StreamInterface* stream,
                                   int events,
                                   int err) {
  int events_to_signal = 0;
  int signal_error = 0;
  RTC_DCHECK(stream == this->stream());

  if (events & SE_OPEN) {
    LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::OnEvent SE_OPEN";
    if (state_ != SSL_WAIT) {
      events_to_signal |= SE_OPEN;
    } else {
      state_ = SSL_CONNECTING;
      const int error = BeginSSL();
      if (error != 0) {
        Error("BeginSSL", error, true);
        return;
      }
    }
  }

  if (events & (SE_READ | SE_WRITE)) {
    LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::OnEvent"
                    << ((events & SE_READ) ? " SE_READ" : "")
                    << ((events & SE_WRITE) ? " SE_WRITE" : "");
    if (state_ == SSL_NONE) {
      events_to_signal |= events & (SE_READ | SE_WRITE);
    } else if (state_ == SSL_CONNECTING) {
      const int error = ContinueSSL();
      if (error != 0) {
        Error("ContinueSSL", error, true);
        return;
      }
    } else if (state_ == SSL_CONNECTED) {
      if (((events & SE_READ) && ssl_write_needs_read_) ||
          (events & SE_WRITE)) {
        LOG(LS_VERBOSE) << " -- onStreamWriteable";
        events_to_signal |= SE_WRITE;
      }
      if (((events & SE_WRITE) && ssl_read_needs_write_) ||
          (events & SE_READ)) {
        LOG(LS_VERBOSE) << " -- onStreamReadable";
        events_to_signal |= SE_READ;
      }
    }
  }

  if (events & SE_CLOSE) {
    LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::OnEvent(SE_CLOSE, " << err << ")";
    Cleanup();
    events_to_signal |= SE_CLOSE;
    // The wrapped stream's error is what is passed on.
    RTC_DCHECK(signal_error == 0);
    signal_error = err;
  }

  if (events_to_signal)
    StreamAdapterInterface::OnEvent(stream, events_to_signal, signal_error);
}

void OpenSSLStreamAdapter::OnMessage(Message* msg) {
  if (msg->message_id == MSG_LAST_FLIGHT) {
    if (state_ != SSL_CONNECTED || last_flight_.empty())
      return;
    LOG(LS_INFO) << "DTLS last flight sent again";
    for (const std::string& datagram : last_flight_) {
      size_t written = 0;
      int error = 0;
      StreamAdapterInterface::Write(datagram.data(), datagram.size(),
                                    &written, &error);
    }
    if (++last_flight_resends_ >= kLastFlightResends) {
      last_flight_.clear();
      return;
    }
    // The timer's next wait after the one that just passed (250 ms for
    // the first copy, 500 ms for the second).
    const unsigned int wait_us =
        DtlsRetransmissionTimeout(nullptr, kDtlsFirstTimeoutUs
                                               << (last_flight_resends_ - 1));
    Thread::Current()->PostDelayed(static_cast<int>(wait_us / 1000), this,
                                   MSG_LAST_FLIGHT);
    return;
  }
  if (msg->message_id != MSG_TIMEOUT) {
    StreamInterface::OnMessage(msg);
    return;
  }
  LOG(LS_INFO) << "DTLS timeout expired";
  // The timer is cleared whenever the handshake ends; a late one has
  // nothing to retransmit.
  if (state_ != SSL_CONNECTING || !ssl_)
    return;
  // The library gives up after its count of retransmissions; that ends the
  // handshake like any other failure instead of leaving it hanging.
  GatherWrites();
  const int handled = DTLSv1_handle_timeout(ssl_);
  SendGatheredWrites();
  if (handled < 0) {
    Error("DTLSv1_handle_timeout", -1, true);
    return;
  }
  const int error = ContinueSSL();
  if (error != 0)
    Error("ContinueSSL", error, true);
}

SSL_CTX* OpenSSLStreamAdapter::SetupSSLContext() {
  const bool dtls = ssl_mode_ == SSL_MODE_DTLS;
  SSL_CTX* ctx = SSL_CTX_new(dtls ? DTLS_method() : TLS_method());
  if (!ctx)
    return nullptr;

  // (D)TLS 1.2 is both the floor and the ceiling: the library no longer
  // negotiates the older versions at its default security level, and a
  // setting below 1.2 gives no working handshake. Every version setting
  // therefore offers 1.2.
  const int version = dtls ? DTLS1_2_VERSION : TLS1_2_VERSION;
  if (!SSL_CTX_set_min_proto_version(ctx, version) ||
      !SSL_CTX_set_max_proto_version(ctx, version)) {
    SSL_CTX_free(ctx);
    return nullptr;
  }

  if (identity_ && !identity_->ConfigureIdentity(ctx)) {
    SSL_CTX_free(ctx);
    return nullptr;
  }

  int mode = SSL_VERIFY_PEER;
  if (client_auth_enabled())
    mode |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  SSL_CTX_set_verify(ctx, mode, SSLVerifyCallback);
  SSL_CTX_set_verify_depth(ctx, kVerifyDepth);

  if (!SSL_CTX_set_cipher_list(ctx, kCipherList)) {
    SSL_CTX_free(ctx);
    return nullptr;
  }

  // Note the library's inverted result: 0 is success.
  if (!srtp_ciphers_.empty() &&
      SSL_CTX_set_tlsext_use_srtp(ctx, srtp_ciphers_.c_str()) != 0) {
    SSL_CTX_free(ctx);
    return nullptr;
  }

  if (!dtls) {
    // The roots a TLS peer's chain may end in, when no digest decides.
    SSL_CTX_set_default_verify_paths(ctx);
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (const auto& root : trusted_roots_) {
      if (!X509_STORE_add_cert(store, root->x509()))
        LOG(LS_WARNING) << "Unable to add certificate.";
    }
    ERR_clear_error();
  }
  return ctx;
}

int OpenSSLStreamAdapter::BeginSSL() {
  RTC_DCHECK(state_ == SSL_CONNECTING);
  LOG(LS_INFO) << "BeginSSL: "
               << (!ssl_server_name_.empty() ? ssl_server_name_ : "with peer");

  ssl_ctx_ = SetupSSLContext();
  if (!ssl_ctx_)
    return -1;

  BIO* bio = BIO_new_stream(stream());
  if (!bio)
    return -1;

  ssl_ = SSL_new(ssl_ctx_);
  if (!ssl_) {
    BIO_free(bio);
    return -1;
  }

  SSL_set_app_data(ssl_, this);
  SSL_set_bio(ssl_, bio, bio);  // The connection owns the BIO now.
  bio_ = bio;
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE |
                         SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

  // Ephemeral ECDH on P-256 for this connection.
  if (SSL_set1_groups_list(ssl_, "P-256") != 1)
    return -1;
  if (ssl_mode_ == SSL_MODE_DTLS)
    DTLS_set_timer_cb(ssl_, &DtlsRetransmissionTimeout);

  return ContinueSSL();
}

void OpenSSLStreamAdapter::ClearTimer() {
  Thread* current = Thread::Current();
  if (current)
    current->Clear(this, MSG_TIMEOUT);
}

void OpenSSLStreamAdapter::GatherWrites() {
  if (ssl_mode_ == SSL_MODE_DTLS && bio_)
    GetStreamBioData(bio_)->gathering = true;
}

std::vector<std::string> OpenSSLStreamAdapter::SendGatheredWrites() {
  if (bio_ && GetStreamBioData(bio_)->gathering)
    return SendGathered(GetStreamBioData(bio_));
  return std::vector<std::string>();
}

void OpenSSLStreamAdapter::KeepLastFlight(std::vector<std::string> flight) {
  DropLastFlight();
  Thread* current = Thread::Current();
  if (flight.empty() || !current)
    return;
  last_flight_ = std::move(flight);
  current->PostDelayed(static_cast<int>(kDtlsFirstTimeoutUs / 1000), this,
                       MSG_LAST_FLIGHT);
}

void OpenSSLStreamAdapter::DropLastFlight() {
  last_flight_.clear();
  last_flight_resends_ = 0;
  Thread* current = Thread::Current();
  if (current)
    current->Clear(this, MSG_LAST_FLIGHT);
}

int OpenSSLStreamAdapter::ContinueSSL() {
  LOG(LS_VERBOSE) << "ContinueSSL";
  RTC_DCHECK(state_ == SSL_CONNECTING);

  // Whatever the step does, the timer it left is stale.
  ClearTimer();

  ERR_clear_error();
  GatherWrites();
  const int code = (role_ == SSL_CLIENT) ? SSL_connect(ssl_) : SSL_accept(ssl_);
  std::vector<std::string> sent = SendGatheredWrites();
  const int ssl_error = SSL_get_error(ssl_, code);
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      LOG(LS_VERBOSE) << " -- success";
      if (!SSLPostConnectionCheck(ssl_, ssl_server_name_)) {
        LOG(LS_ERROR) << "TLS post connection check failed";
        return -1;
      }
      state_ = SSL_CONNECTED;
      // The step that ended the handshake and sent something sent its
      // last flight.
      if (ssl_mode_ == SSL_MODE_DTLS)
        KeepLastFlight(std::move(sent));
      StreamAdapterInterface::OnEvent(stream(), SE_OPEN | SE_READ | SE_WRITE,
                                      0);
      break;

    case SSL_ERROR_WANT_READ: {
      LOG(LS_VERBOSE) << " -- error want read";
      struct timeval timeout;
      if (DTLSv1_get_timeout(ssl_, &timeout)) {
        const int delay =
            static_cast<int>(timeout.tv_sec * 1000 + timeout.tv_usec / 1000);
        Thread* current = Thread::Current();
        if (current)
          current->PostDelayed(delay, this, MSG_TIMEOUT, nullptr);
      }
      break;
    }

    case SSL_ERROR_WANT_WRITE:
      LOG(LS_VERBOSE) << " -- error want write";
      break;

    case SSL_ERROR_ZERO_RETURN:
    default:
      LOG(LS_VERBOSE) << " -- error " << code;
      return (ssl_error != 0) ? ssl_error : -1;
  }
  return 0;
}

void OpenSSLStreamAdapter::Error(const char* context, int err, bool signal) {
  LOG(LS_WARNING) << "OpenSSLStreamAdapter::Error(" << context << ", " << err
                  << ")";
  state_ = SSL_ERROR;
  ssl_error_code_ = err;
  Cleanup();
  if (signal)
    StreamAdapterInterface::OnEvent(stream(), SE_CLOSE, err);
}

void OpenSSLStreamAdapter::Cleanup() {
  LOG(LS_INFO) << "Cleanup";

  if (state_ != SSL_ERROR) {
    state_ = SSL_CLOSED;
    ssl_error_code_ = 0;
  }

  if (ssl_) {
    const int ret = SSL_shutdown(ssl_);
    if (ret < 0) {
      LOG(LS_WARNING) << "SSL_shutdown failed, error = "
                      << SSL_get_error(ssl_, ret);
    }
    SSL_free(ssl_);
    ssl_ = nullptr;
    bio_ = nullptr;
  }
  if (ssl_ctx_) {
    SSL_CTX_free(ssl_ctx_);
    ssl_ctx_ = nullptr;
  }
  ERR_clear_error();
  identity_.reset();
  peer_certificate_.reset();

  ClearTimer();
  DropLastFlight();
}

bool OpenSSLStreamAdapter::SSLPostConnectionCheck(
    SSL* ssl,
    const std::string& server_name) {
  if (server_name.empty())
    return true;
  bool ok = openssl::VerifyServerName(ssl, server_name.c_str(),
                                      ignore_certificate_errors_);
  ok = ok && SSL_get_verify_result(ssl) == X509_V_OK;
  if (!ok && ignore_certificate_errors_) {
    LOG(LS_INFO) << "Other TLS post connection checks failed.";
    ok = true;
  }
  return ok;
}

int OpenSSLStreamAdapter::SSLVerifyCallback(int ok, X509_STORE_CTX* store) {
  SSL* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  OpenSSLStreamAdapter* stream =
      static_cast<OpenSSLStreamAdapter*>(SSL_get_app_data(ssl));
  return stream->VerifyPeerCertificate(ok, store);
}

int OpenSSLStreamAdapter::VerifyPeerCertificate(int ok, X509_STORE_CTX* store) {
  const int depth = X509_STORE_CTX_get_error_depth(store);
  X509* cert = X509_STORE_CTX_get_current_cert(store);

  if (peer_certificate_digest_algorithm_.empty()) {
    // Without an expected digest only a TLS peer can be judged: by its
    // chain. A DTLS peer is known by its fingerprint alone, unless the owner
    // takes any peer (a media server whose clients never send it theirs).
    if (ssl_mode_ != SSL_MODE_TLS) {
      if (!ignore_certificate_errors_)
        return 0;
      LOG(LS_WARNING) << "Accepting a DTLS peer without a known fingerprint";
      if (depth == 0 && cert)
        peer_certificate_.reset(new OpenSSLCertificate(cert));
      return 1;
    }
    if (!ok && ignore_certificate_errors_) {
      LOG(LS_WARNING) << "Ignoring cert error while verifying cert chain";
      ok = 1;
    }
    if (ok && depth == 0 && cert)
      peer_certificate_.reset(new OpenSSLCertificate(cert));
    return ok;
  }

  if (depth > 0) {
    LOG(LS_INFO) << "Ignored chained certificate at depth " << depth;
    return 1;
  }

  unsigned char digest[MessageDigest::kMaxSize];
  size_t digest_length = 0;
  if (!OpenSSLCertificate::ComputeDigest(
          cert, peer_certificate_digest_algorithm_, digest, sizeof(digest),
          &digest_length)) {
    LOG(LS_WARNING) << "Failed to compute peer cert digest.";
    return 0;
  }
  if (Buffer(digest, digest_length) != peer_certificate_digest_value_) {
    LOG(LS_WARNING) << "Rejected peer certificate due to mismatched digest.";
    return 0;
  }
  LOG(LS_INFO) << "Accepted peer certificate.";
  peer_certificate_.reset(new OpenSSLCertificate(cert));
  return 1;
}

}  // namespace rtc
