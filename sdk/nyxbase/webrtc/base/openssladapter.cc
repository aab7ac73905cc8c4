/*
 * Runs a TLS or DTLS client session over a wrapped AsyncSocket, while callers keep using Send,
 * Recv and socket events. StartSSL begins the handshake or waits for OnConnectEvent; socket events
 * and the DTLS timer then drive ContinueSSL until the session is connected. state_ decides what a
 * call does: pass through, report would-block, use the library, or fail. The library reaches the
 * socket through a custom BIO, whose retry flags become the want-read and want-write results
 * handled here. Cleanup frees the session and resets the state, so a different state has to be set
 * after it.
 */
#include "webrtc/base/openssladapter.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <limits.h>
#include <string.h>
#include <strings.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

// The DTLS retransmission timer. Id 0 belongs to no base class of the
// adapter, so it is free here.
const uint32_t MSG_TIMEOUT = 0;
// The peer ended the TLS session: its close is reported from the loop, not
// from inside the Recv that noticed it.
const uint32_t MSG_PEER_CLOSED = 1;

// TLS 1.2 suites: forward-secret AEAD only. TLS 1.3 suites are AEAD by
// definition and keep the library's defaults.
const char kCipherList[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384";

// Limits the chain length: with 4, at most four intermediate certificates may stand between the
// peer's certificate and the trust anchor.
const int kVerifyDepth = 4;

// ---------------------------------------------------------------------------
// The "socket" BIO: the library reads and writes the wrapped AsyncSocket.

// What the BIO keeps: the socket and whether its end was read.
struct SocketBioState {
  // Borrowed: socket_free deletes this struct but leaves the socket alone.
  AsyncSocket* socket = nullptr;
  bool eof = false;
};

SocketBioState* StateOf(BIO* b) {
  return static_cast<SocketBioState*>(BIO_get_data(b));
}

// Returns the bytes sent, or -1. The retry flag tells the two kinds of -1 apart: with it the
// library reports want-write and the call can be repeated, without it the connection has failed.
int socket_write(BIO* b, const char* in, int inl) {
  if (!in || !StateOf(b))
    return -1;
  AsyncSocket* socket = StateOf(b)->socket;
  BIO_clear_retry_flags(b);
  const int result = socket->Send(in, inl);
  if (result > 0)
    return result;
  if (socket->IsBlocking())
    BIO_set_retry_write(b);
  return -1;
}

// Like socket_write, but a Recv of 0 is the end of the stream: it is remembered for BIO_CTRL_EOF
// and returned as -1 without a retry flag, so the library does not wait for more data.
int socket_read(BIO* b, char* out, int outl) {
  if (!out || !StateOf(b))
    return -1;
  SocketBioState* state = StateOf(b);
  BIO_clear_retry_flags(b);
  const int result = state->socket->Recv(out, outl);
  if (result > 0)
    return result;
  if (result == 0)
    state->eof = true;
  else if (state->socket->IsBlocking())
    BIO_set_retry_read(b);
  return -1;
}

int socket_puts(BIO* b, const char* str) {
  return socket_write(b, str, static_cast<int>(strlen(str)));
}

long socket_ctrl(BIO* b, int cmd, long /*num*/, void* /*ptr*/) {
  switch (cmd) {
    case BIO_CTRL_EOF:
      return (StateOf(b) && StateOf(b)->eof) ? 1 : 0;
    // Nothing is buffered here, so a flush has nothing to do, but it must report success: the
    // library flushes during the handshake and treats 0 as a failure.
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

int socket_new(BIO* b) {
  BIO_set_data(b, new SocketBioState);
  // The library refuses to read or write through a BIO that is not marked as initialised. The
  // socket itself is still null here; BIO_new_socket fills it in.
  BIO_set_init(b, 1);
  return 1;
}

int socket_free(BIO* b) {
  if (!b)
    return 0;
  delete StateOf(b);
  BIO_set_data(b, nullptr);
  return 1;
}

// The method is made once and kept for the life of the process.
BIO_METHOD* SocketBioMethod() {
  // If creation fails, the null is kept as well, and each later BIO_new_socket returns null.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(0x0413, "socket");
    if (m) {
      BIO_meth_set_write(m, socket_write);
      BIO_meth_set_read(m, socket_read);
      BIO_meth_set_puts(m, socket_puts);
      BIO_meth_set_ctrl(m, socket_ctrl);
      BIO_meth_set_create(m, socket_new);
      BIO_meth_set_destroy(m, socket_free);
    }
    return m;
  }();
  return method;
}

// The caller owns the returned BIO until SSL_set_bio hands it to a connection. Null means that the
// method or the BIO could not be made.
BIO* BIO_new_socket(AsyncSocket* socket) {
  BIO_METHOD* method = SocketBioMethod();
  if (!method)
    return nullptr;
  BIO* bio = BIO_new(method);
  if (bio)
    StateOf(bio)->socket = socket;
  return bio;
}

// Calls of the library classify their failure through this thread's error
// queue: what an earlier call left there must not count.
void ClearLibraryErrors() {
  ERR_clear_error();
}

// Reaches only the queue of the calling thread, so a message posted from another thread stays
// queued. Without a current thread it does nothing.
void ClearMessage(MessageHandler* handler, uint32_t id) {
  if (Thread* thread = Thread::Current())
    thread->Clear(handler, id);
}

// The library takes int lengths. A request of 3,000,000,000 bytes becomes 2,147,483,647, and the
// caller sees the shorter count in the result.
int ClampLength(size_t cb) {
  return cb > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(cb);
}

}  // namespace

// ---------------------------------------------------------------------------
// OpenSSLAdapter

OpenSSLAdapter::OpenSSLAdapter(AsyncSocket* socket)
    : SSLAdapter(socket),
      state_(SSL_NONE),
      ssl_read_needs_write_(false),
      ssl_write_needs_read_(false),
      restartable_(false),
      ssl_(nullptr),
      ssl_ctx_(nullptr),
      ssl_mode_(SSL_MODE_TLS),
      custom_verification_succeeded_(false),
      ssl_peer_closed_(false),
      peer_close_signalled_(false) {}

OpenSSLAdapter::~OpenSSLAdapter() {
  Cleanup();
}

void OpenSSLAdapter::SetMode(SSLMode mode) {
  // The mode is read when SetupSSLContext picks the client method, so changing it during a session
  // would have no effect on that session.
  RTC_DCHECK(state_ == SSL_NONE);
  ssl_mode_ = mode;
}

// Returns 0 both when the handshake is under way and when it still waits for the TCP connection;
// neither means that the session is ready. A second call while a session exists returns -1 and
// changes nothing.
int OpenSSLAdapter::StartSSL(const char* hostname, bool restartable) {
  if (state_ != SSL_NONE)
    return -1;

  ssl_host_name_ = hostname ? hostname : "";
  restartable_ = restartable;

  if (AsyncSocketAdapter::GetState() != Socket::CS_CONNECTED) {
    state_ = SSL_WAIT;
    return 0;
  }

  state_ = SSL_CONNECTING;
  if (int err = BeginSSL()) {
    // BeginSSL's Cleanup left SSL_NONE, in which Send and Recv pass bytes through unencrypted.
    // Error moves on to SSL_ERROR, where they return -1. No close event is signalled, since the
    // caller gets the error as the return value.
    Error("BeginSSL", err, false);
    return err;
  }
  return 0;
}

// Builds the context, the BIO and the connection, then takes the first handshake step. On failure
// it returns nonzero with everything freed and the state back at SSL_NONE.
int OpenSSLAdapter::BeginSSL() {
  LOG(LS_INFO) << "BeginSSL: " << ssl_host_name_;
  RTC_DCHECK(state_ == SSL_CONNECTING);

  if (!ssl_ctx_)
    ssl_ctx_ = SetupSSLContext();
  if (!ssl_ctx_) {
    Cleanup();
    return -1;
  }

  BIO* bio = socket_ ? BIO_new_socket(socket_) : nullptr;
  if (!bio) {
    Cleanup();
    return -1;
  }

  ssl_ = SSL_new(ssl_ctx_);
  if (!ssl_) {
    Cleanup();
    // No connection has taken the BIO yet, so Cleanup cannot free it and it has to be released
    // here. After SSL_set_bio, SSL_free does that.
    BIO_free(bio);
    return -1;
  }

  // SSLVerifyCallback is static and finds its adapter through this pointer, so it must be set
  // before the handshake starts.
  SSL_set_app_data(ssl_, this);
  if (!ssl_host_name_.empty())
    SSL_set_tlsext_host_name(ssl_, ssl_host_name_.c_str());
  SSL_set_bio(ssl_, bio, bio);  // the connection owns the BIO now
  // With partial writes, SSL_write may return after sending only part of the data, as a socket
  // does. The second flag lets a blocked write be repeated from a buffer at another address, as
  // long as it holds the same data.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE |
                         SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

  // ContinueSSL may already have cleaned up after a failed check. The second Cleanup does no harm,
  // because the first one set the pointers to null.
  const int err = ContinueSSL();
  if (err != 0)
    Cleanup();
  return err;
}

// Takes the handshake as far as it can go without blocking. Returns 0 when it finished or has to
// wait, nonzero when it failed; the caller then has to set the error state. It runs again on each
// read event, write event or timeout until the state leaves SSL_CONNECTING.
int OpenSSLAdapter::ContinueSSL() {
  RTC_DCHECK(state_ == SSL_CONNECTING);
  // This attempt replaces the pending timer; if the handshake still waits for data, a new one is
  // set below.
  ClearMessage(this, MSG_TIMEOUT);

  ClearLibraryErrors();
  const int code = SSL_connect(ssl_);
  switch (SSL_get_error(ssl_, code)) {
    case SSL_ERROR_NONE:
      if (!SSLPostConnectionCheck(ssl_, ssl_host_name_.c_str())) {
        LOG(LS_ERROR) << "TLS post connection check failed";
        Cleanup();
        return -1;
      }
      // Set before the event goes out, so that a listener that calls Send from its connect handler
      // reaches SSL_write and not the would-block branch.
      state_ = SSL_CONNECTED;
      AsyncSocketAdapter::OnConnectEvent(this);
      break;

    case SSL_ERROR_WANT_READ: {
      LOG(LS_VERBOSE) << " -- error want read";
      struct timeval timeout;
      // Gives a timeout only when a DTLS retransmission timer is running, so plain TLS posts
      // nothing. A timeout of 1 s and 500000 us becomes a delay of 1500 ms.
      if (DTLSv1_get_timeout(ssl_, &timeout)) {
        const int delay =
            static_cast<int>(timeout.tv_sec * 1000 + timeout.tv_usec / 1000);
        if (Thread* thread = Thread::Current())
          thread->PostDelayed(delay, this, MSG_TIMEOUT, nullptr);
      }
      break;
    }

    case SSL_ERROR_WANT_WRITE:
      break;

    case SSL_ERROR_ZERO_RETURN:
    default:
      LOG(LS_WARNING) << "ContinueSSL -- error " << code;
      if (SSL_get_verify_result(ssl_) != X509_V_OK) {
        LOG(LS_WARNING) << "Certificate verification: "
                        << X509_verify_cert_error_string(
                               SSL_get_verify_result(ssl_));
      }
      openssl::LogSSLErrors("ContinueSSL");
      // SSL_connect can fail with 0, which callers would take for progress, so 0 is turned into
      // -1.
      return (code != 0) ? code : -1;
  }
  return 0;
}

// Enters SSL_ERROR, in which Send and Recv fail without touching the library. The session objects
// stay allocated until Cleanup. With signal set, listeners also get a close event.
void OpenSSLAdapter::Error(const char* context, int err, bool signal) {
  LOG(LS_WARNING) << "OpenSSLAdapter::Error(" << context << ", " << err << ")";
  state_ = SSL_ERROR;
  SetError(err);
  if (signal)
    AsyncSocketAdapter::OnCloseEvent(this, err);
}

// Can be called repeatedly and in any state. Freeing the connection also frees its BIO, but not
// the socket. Queued messages are removed so that they cannot act on a later session or reach a
// destroyed adapter.
void OpenSSLAdapter::Cleanup() {
  LOG(LS_INFO) << "Cleanup";

  state_ = SSL_NONE;
  ssl_read_needs_write_ = false;
  ssl_write_needs_read_ = false;
  custom_verification_succeeded_ = false;
  ssl_peer_closed_ = false;
  peer_close_signalled_ = false;

  if (ssl_) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (ssl_ctx_) {
    SSL_CTX_free(ssl_ctx_);
    ssl_ctx_ = nullptr;
  }

  ClearMessage(this, MSG_TIMEOUT);
  ClearMessage(this, MSG_PEER_CLOSED);
}

// Returns the bytes accepted, which may be fewer than cb, or -1. During the handshake it reports
// would-block, so callers wait for an event as they would with a socket that is still connecting.
int OpenSSLAdapter::Send(const void* pv, size_t cb) {
  switch (state_) {
    case SSL_NONE:
      return AsyncSocketAdapter::Send(pv, cb);
    case SSL_WAIT:
    case SSL_CONNECTING:
      SetError(kWsaEWouldBlock);
      return -1;
    case SSL_CONNECTED:
      break;
    case SSL_ERROR:
    default:
      return -1;
  }

  if (cb == 0)
    return 0;

  // The flag describes the latest attempt only. Left over from an earlier one, it would make
  // OnReadEvent signal write events nobody waits for.
  ssl_write_needs_read_ = false;
  ClearLibraryErrors();
  const int code = SSL_write(ssl_, pv, ClampLength(cb));
  switch (SSL_get_error(ssl_, code)) {
    case SSL_ERROR_NONE:
      return code;
    case SSL_ERROR_WANT_READ:
      // The library needs incoming data before it can write, so the next read event, not a write
      // event, has to wake the writer.
      ssl_write_needs_read_ = true;
      SetError(kWsaEWouldBlock);
      break;
    case SSL_ERROR_WANT_WRITE:
    case SSL_ERROR_ZERO_RETURN:
      SetError(kWsaEWouldBlock);
      break;
    default:
      openssl::LogSSLErrors("SSL_write");
      Error("SSL_write", (code != 0) ? code : -1, false);
      break;
  }
  return -1;
}

int OpenSSLAdapter::SendTo(const void* pv,
                           size_t cb,
                           const SocketAddress& addr) {
  // A session has a single peer, so a datagram for any other address is refused with
  // not-connected.
  if (AsyncSocketAdapter::GetState() == Socket::CS_CONNECTED &&
      addr == AsyncSocketAdapter::GetRemoteAddress()) {
    return Send(pv, cb);
  }
  SetError(kWsaENotConn);
  return -1;
}

// Returns the decrypted bytes, 0 at the end of the stream, or -1. A cb of 0 also returns 0, so
// only a call with room in the buffer can tell that the stream ended.
int OpenSSLAdapter::Recv(void* pv, size_t cb) {
  switch (state_) {
    case SSL_NONE:
      return AsyncSocketAdapter::Recv(pv, cb);
    case SSL_WAIT:
    case SSL_CONNECTING:
      SetError(kWsaEWouldBlock);
      return -1;
    case SSL_CONNECTED:
      break;
    case SSL_ERROR:
    default:
      return -1;
  }

  if (cb == 0)
    return 0;

  ssl_read_needs_write_ = false;
  ClearLibraryErrors();
  const int code = SSL_read(ssl_, pv, ClampLength(cb));
  switch (SSL_get_error(ssl_, code)) {
    case SSL_ERROR_NONE:
      return code;
    case SSL_ERROR_WANT_WRITE:
      ssl_read_needs_write_ = true;
      SetError(kWsaEWouldBlock);
      break;
    case SSL_ERROR_WANT_READ:
      SetError(kWsaEWouldBlock);
      break;
    case SSL_ERROR_ZERO_RETURN:
      // The peer closed the TLS session: the end of the stream, as a socket
      // reads it. Many servers then wait for the client to close the TCP
      // connection, so its close event would never come: the adapter
      // reports the close itself.
      if (!ssl_peer_closed_) {
        // Further reads return 0 again without posting a second message.
        ssl_peer_closed_ = true;
        if (Thread* thread = Thread::Current())
          thread->Post(this, MSG_PEER_CLOSED);
      }
      return 0;
    default:
      openssl::LogSSLErrors("SSL_read");
      Error("SSL_read", (code != 0) ? code : -1, false);
      break;
  }
  return -1;
}

int OpenSSLAdapter::RecvFrom(void* pv, size_t cb, SocketAddress* paddr) {
  if (AsyncSocketAdapter::GetState() == Socket::CS_CONNECTED) {
    const int ret = Recv(pv, cb);
    // Filled in even when Recv failed, so the address alone does not show that data arrived.
    if (paddr)
      *paddr = GetRemoteAddress();
    return ret;
  }
  SetError(kWsaENotConn);
  return -1;
}

int OpenSSLAdapter::Close() {
  Cleanup();
  // Cleanup has just set SSL_NONE, so this has to come after it. In SSL_WAIT the next
  // OnConnectEvent starts a new handshake with the same host name; in SSL_NONE the adapter passes
  // data through.
  state_ = restartable_ ? SSL_WAIT : SSL_NONE;
  return AsyncSocketAdapter::Close();
}

Socket::ConnState OpenSSLAdapter::GetState() const {
  ConnState state = AsyncSocketAdapter::GetState();
  // A connected TCP socket counts as connecting until the handshake is done, in step with the
  // connect event, which is held back as long.
  if (state == CS_CONNECTED &&
      (state_ == SSL_WAIT || state_ == SSL_CONNECTING)) {
    state = CS_CONNECTING;
  }
  return state;
}

void OpenSSLAdapter::OnMessage(Message* msg) {
  if (msg->message_id == MSG_PEER_CLOSED) {
    // The session may have failed between the post and its delivery; then the close is not
    // reported from here.
    if (state_ == SSL_CONNECTED && !peer_close_signalled_) {
      LOG(LS_INFO) << "OpenSSLAdapter: TLS session closed by the peer";
      // Set before the signal, because a listener may call Close from its handler. Cleanup then
      // resets the flag, and setting it afterwards would suppress the close event of the next
      // session.
      peer_close_signalled_ = true;
      AsyncSocketAdapter::OnCloseEvent(this, 0);
    }
    return;
  }
  if (msg->message_id != MSG_TIMEOUT)
    return;
  LOG(LS_INFO) << "DTLS timeout expired";
  if (!ssl_ || state_ != SSL_CONNECTING)
    return;
  // Sends the last handshake messages again if their timer has run out; ContinueSSL then looks for
  // an answer and sets the next timer.
  DTLSv1_handle_timeout(ssl_);
  if (int err = ContinueSSL())
    Error("ContinueSSL", err);
}

void OpenSSLAdapter::OnConnectEvent(AsyncSocket* socket) {
  LOG(LS_INFO) << "OpenSSLAdapter::OnConnectEvent";
  // In SSL_WAIT the connect event of the socket is not passed on. Listeners hear of the connection
  // from ContinueSSL, once the handshake and its checks have succeeded.
  if (state_ != SSL_WAIT) {
    AsyncSocketAdapter::OnConnectEvent(socket);
    return;
  }

  state_ = SSL_CONNECTING;
  if (int err = BeginSSL())
    AsyncSocketAdapter::OnCloseEvent(socket, err);
}

void OpenSSLAdapter::OnReadEvent(AsyncSocket* socket) {
  if (state_ == SSL_NONE) {
    AsyncSocketAdapter::OnReadEvent(socket);
    return;
  }

  if (state_ == SSL_CONNECTING) {
    // Data that arrives now belongs to the handshake, so listeners get no read event for it.
    if (int err = ContinueSSL())
      Error("ContinueSSL", err);
    return;
  }

  if (state_ != SSL_CONNECTED)
    return;

  // A write that waited for incoming data may go on now.
  if (ssl_write_needs_read_)
    AsyncSocketAdapter::OnWriteEvent(socket);

  AsyncSocketAdapter::OnReadEvent(socket);
}

void OpenSSLAdapter::OnWriteEvent(AsyncSocket* socket) {
  if (state_ == SSL_NONE) {
    AsyncSocketAdapter::OnWriteEvent(socket);
    return;
  }

  if (state_ == SSL_CONNECTING) {
    if (int err = ContinueSSL())
      Error("ContinueSSL", err);
    return;
  }

  if (state_ != SSL_CONNECTED)
    return;

  // A read that waited for the socket to drain may go on now.
  if (ssl_read_needs_write_)
    AsyncSocketAdapter::OnReadEvent(socket);

  AsyncSocketAdapter::OnWriteEvent(socket);
}

void OpenSSLAdapter::OnCloseEvent(AsyncSocket* socket, int err) {
  LOG(LS_INFO) << "OpenSSLAdapter::OnCloseEvent(" << err << ")";
  // The end of a session whose close was reported already.
  if (peer_close_signalled_)
    return;
  // The socket closed before the queued message was delivered. Removing the message keeps
  // listeners from getting a second close event.
  ClearMessage(this, MSG_PEER_CLOSED);
  AsyncSocketAdapter::OnCloseEvent(socket, err);
}

// The last check before the session counts as connected: the server name must match, and the chain
// must have verified or been accepted by the custom callback. With ignore_bad_cert() a failure of
// either is overridden.
bool OpenSSLAdapter::SSLPostConnectionCheck(SSL* ssl, const char* host) {
  bool ok = openssl::VerifyServerName(ssl, host, ignore_bad_cert());

  if (ok) {
    ok = (SSL_get_verify_result(ssl) == X509_V_OK ||
          custom_verification_succeeded_);
  }

  if (!ok && ignore_bad_cert()) {
    LOG(LS_INFO) << "Other TLS post connection checks failed.";
    ok = true;
  }

  return ok;
}

// The library calls this during chain verification, with ok telling whether the step passed.
// Returning 1 goes on, 0 ends the handshake. Passed steps go straight through, so the custom
// callback is asked only about errors.
int OpenSSLAdapter::SSLVerifyCallback(int ok, X509_STORE_CTX* store) {
  SSL* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  OpenSSLAdapter* adapter =
      ssl ? static_cast<OpenSSLAdapter*>(SSL_get_app_data(ssl)) : nullptr;
  if (ok || !adapter)
    return ok;

  VerificationCallback custom = openssl::CustomVerificationCallback();
  if (custom && custom(X509_STORE_CTX_get_current_cert(store))) {
    // Returning 1 does not clear the error the library recorded, so SSL_get_verify_result still
    // reports it. SSLPostConnectionCheck needs this flag to accept the session.
    adapter->custom_verification_succeeded_ = true;
    LOG(LS_INFO) << "validated certificate using custom callback";
    return 1;
  }

  if (adapter->ignore_bad_cert()) {
    LOG(LS_WARNING) << "Ignoring cert error while verifying cert chain";
    return 1;
  }

  return 0;
}

// Returns a context that the caller must free, or null when it cannot be created or no source of
// trusted roots could be set up.
SSL_CTX* OpenSSLAdapter::SetupSSLContext() {
  const bool dtls = ssl_mode_ == SSL_MODE_DTLS;
  SSL_CTX* ctx = SSL_CTX_new(dtls ? DTLS_client_method() : TLS_client_method());
  if (!ctx) {
    const unsigned long error = ERR_get_error();
    const char* reason = ERR_reason_error_string(error);
    LOG(LS_WARNING) << "SSL_CTX creation failed: \"" << (reason ? reason : "")
                    << "\" (error=" << error << ")";
    return nullptr;
  }
  // Older versions than 1.2 have no place on today's network.
  SSL_CTX_set_min_proto_version(ctx, dtls ? DTLS1_2_VERSION : TLS1_2_VERSION);

  // Trust: the system store, and the operator's own roots when configured.
  bool trusted = SSL_CTX_set_default_verify_paths(ctx) == 1;
  // TrustedRootCertificateFile() counts only when this is empty; the two files are not combined.
  std::string root_file = root_certificate_file();
  if (root_file.empty())
    root_file = TrustedRootCertificateFile();
  if (!root_file.empty()) {
    if (SSL_CTX_load_verify_locations(ctx, root_file.c_str(), nullptr) == 1) {
      trusted = true;
    } else {
      LOG(LS_WARNING) << "Unable to add certificate.";
      // A file that fails to load is no reason to stop while the system store is set up, so its
      // error must not stay in the queue.
      ERR_clear_error();
    }
  }
  if (!trusted) {
    SSL_CTX_free(ctx);
    return nullptr;
  }

  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, SSLVerifyCallback);
  SSL_CTX_set_verify_depth(ctx, kVerifyDepth);
  SSL_CTX_set_cipher_list(ctx, kCipherList);

  // A datagram read only in part loses the rest, so DTLS has to take in as much as its buffer
  // holds at once.
  if (dtls)
    SSL_CTX_set_read_ahead(ctx, 1);

  return ctx;
}

}  // namespace rtc
