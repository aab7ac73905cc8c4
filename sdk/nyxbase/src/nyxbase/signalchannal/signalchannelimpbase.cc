/*
 * Takes a channel from a server address to delivered records and through its teardown. InitChannel
 * makes the factory, buffer and socket, StartResolver looks up a name, and DeliverRecords passes
 * arrived data to the listeners. Work that must not run inside a resolver or socket callback is
 * posted to the owner thread through the invoker. The counters generation_, resolution_ and
 * connect_attempt_ are copied when work begins and compared later, so that outdated work is
 * recognised and dropped.
 */
#include "src/nyxbase/signalchannal/signalchannelimpbase.h"

#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/sslsocketfactory.h"
#include "webrtc/base/thread.h"
#include "src/nyxbase/signalchannal/selfref.h"
#include "src/nyxbase/signalchannal/signalrecord.h"

namespace rtcbase {

SignalChannelImpBase::SignalChannelImpBase(const std::string& id,
                                           bool autodetectProxy)
    : connect_start_ms_(0),
      resolved_ms_(0),
      connected_ms_(0),
      open_reply_ms_(0),
      id_(id),
      state_(SS_IDLE),
      server_addr_(new rtc::SocketAddress()),
      resolver_(nullptr),
      socket_(nullptr),
      lock_(new rtc::CriticalSection()),
      io_lock_(new rtc::CriticalSection()),
      invoker_(new rtc::AsyncInvoker()),
      owner_thread_(rtc::Thread::Current()),
      buffer_(nullptr),
      autodetect_proxy_(autodetectProxy),
      factory_(nullptr),
      generation_(0),
      connect_attempt_(0),
      resolution_(0) {
  // The creating thread becomes the owner thread. If it has no rtc::Thread, no factory is made and
  // nothing is ever posted.
  if (owner_thread_) {
    owner_thread_->SignalQueueDestroyed.connect(
        this, &SignalChannelImpBase::OnOwnerThreadDestroyed);
    factory_ = new rtc::SslSocketFactory(owner_thread_->socketserver(), "");
    factory_->SetAutoDetectProxy(autodetect_proxy_);
  }
}

SignalChannelImpBase::~SignalChannelImpBase() {
  if (socket_) {
    socket_->Close();
    DisconnectSocketSignals(socket_);
  }
  if (owner_thread_)
    owner_thread_->SignalQueueDestroyed.disconnect(this);
  DestroyResolver();
  delete server_addr_;
  delete socket_;
  delete buffer_;
  delete factory_;
  // The invoker goes before the locks, because the calls it carries take lock_.
  delete invoker_;
  delete lock_;
  delete io_lock_;
}

int SignalChannelImpBase::InitChannel(const std::string& addr,
                                      int port,
                                      int buffer_size) {
  int family = rtc::kAfUnspec;
  {
    rtc::CritScope scope(lock_);
    if (!addr.empty() && port > 0) {
      server_addr_->SetIP(addr);
      server_addr_->SetPort(port);
    }
    if (!factory_ && owner_thread_) {
      factory_ = new rtc::SslSocketFactory(owner_thread_->socketserver(), "");
      factory_->SetAutoDetectProxy(autodetect_proxy_);
    }
    if (!buffer_)
      buffer_ = new SignalRecordBuffer(buffer_size);
    if (socket_)
      return kSignalOk;
    family = server_addr_->ipaddr().family();
    // A host name that is not resolved yet has no address family, so its socket is made for IPv4.
    if (family == rtc::kAfUnspec)
      family = rtc::kAfInet;
  }
  // Made without the channel lock: a socket is registered under its
  // server's lock, which is held while a socket event runs, and a listener
  // may disconnect the channel from inside one.
  rtc::AsyncSocket* fresh = NewSocket(family);
  rtc::AsyncSocket* spare = nullptr;
  bool have_socket;
  {
    rtc::CritScope scope(lock_);
    // The lock was released while the socket was made, so socket_ is tested again: of two threads
    // arriving here, the first stores its socket and the second discards its own.
    if (!socket_)
      socket_ = fresh;
    else
      spare = fresh;  // another thread was quicker
    have_socket = socket_ != nullptr;
  }
  if (spare) {
    DisconnectSocketSignals(spare);
    delete spare;
  }
  return have_socket ? kSignalOk : kSignalNetworkFailure;
}

void SignalChannelImpBase::ConnectSocketSignals(rtc::AsyncSocket* socket) {
  socket->SignalConnectEvent.connect(this, &SignalChannelImpBase::OnConnect);
  socket->SignalReadEvent.connect(this, &SignalChannelImpBase::OnRead);
  socket->SignalCloseEvent.connect(this, &SignalChannelImpBase::OnClose);
}

void SignalChannelImpBase::DisconnectSocketSignals(rtc::AsyncSocket* socket) {
  socket->SignalConnectEvent.disconnect(this);
  socket->SignalReadEvent.disconnect(this);
  socket->SignalCloseEvent.disconnect(this);
}

void SignalChannelImpBase::StartResolver() {
  rtc::CritScope scope(lock_);
  DestroyResolver();
  // Counted up only after the old resolver is gone: a handler still running for it has then read
  // the old number, and its posted answer no longer matches.
  ++resolution_;
  rtc::AsyncResolver* resolver = new rtc::AsyncResolver();
  resolver_ = resolver;
  resolver_->SignalDone.connect(this, &SignalChannelImpBase::OnResolverDone);
  resolver_->Start(*server_addr_);
}

// Raised with the resolver's own lock held, which Connect and DisConnect
// take under the channel lock (starting and destroying it): the answer is
// handled from the owner thread's queue, where the channel lock comes first.
// Destroying the resolver waits for this handler, so the resolution read
// here is the one of |resolver|.
void SignalChannelImpBase::OnResolverDone(
    rtc::AsyncResolverInterface* resolver) {
  if (!owner_thread_)
    return;
  SignalChannelImpBase* self = this;
  const uint32_t resolution = resolution_.load();
  invoker_->AsyncInvoke<void>(owner_thread_, [self, resolver, resolution] {
    ScopedSelfRef ref(self);
    rtc::CritScope scope(self->lock_);
    // Both tests are needed. After DisConnectSocket the number is unchanged but resolver_ is null;
    // after a restart the new resolver may have the address of the deleted one, and only the
    // number differs.
    if (resolution == self->resolution_.load() && resolver == self->resolver_)
      self->OnResolveCandidateAddress(resolver);
  });
}

void SignalChannelImpBase::DestroyResolver() {
  if (resolver_) {
    resolver_->SignalDone.disconnect(this);
    // Waits for the resolver's worker to finish; the object then deletes itself, so the pointer
    // must be cleared.
    resolver_->Destroy(true);
    resolver_ = nullptr;
  }
}

std::string SignalChannelImpBase::GetId() {
  return id_;
}

int SignalChannelImpBase::GetState() {
  return state_.load();
}

void SignalChannelImpBase::PostTimeoutCheck(int delay_ms) {
  if (!owner_thread_)
    return;
  SignalChannelImpBase* self = this;
  // Copied now and compared when the delay is over: a check posted while the counter is 3 does
  // nothing if it has become 4 by then.
  const uint32_t attempt = connect_attempt_.load();
  invoker_->AsyncInvokeDelayed<void>(
      owner_thread_,
      [self, attempt] {
        ScopedSelfRef ref(self);
        if (attempt == self->connect_attempt_.load())
          self->RunTimeoutCheck();
      },
      delay_ms);
}

void SignalChannelImpBase::DisconnectUnlessConnected() {
  rtc::CritScope scope(lock_);
  if (state_.load() != SS_CONNECTED) {
    state_.store(SS_DISCONNECTED);
    NotifyStateChange();
  }
}

void SignalChannelImpBase::NotifyStateChange() {
  if (!owner_thread_)
    return;
  // Read here, not when the call runs, so two quick changes give two reports, each with its own
  // state.
  const int state = state_.load();
  SignalChannelImpBase* self = this;
  invoker_->AsyncInvoke<void>(owner_thread_, [self, state] {
    ScopedSelfRef ref(self);
    self->OnStateChange(self, static_cast<SignalState>(state), 0);
  });
}

int SignalChannelImpBase::DisConnectSocket() {
  int result = 0;
  rtc::AsyncSocket* closed = nullptr;
  {
    rtc::CritScope scope(lock_);
    // Counted up before the buffer is emptied, so a delivery loop whose listener called this sees
    // a different number when the listener returns.
    ++generation_;
    // A resolution still running must not bring the connection back.
    DestroyResolver();
    // Clearing socket_ under the lock makes this call the only one to delete the old socket.
    // Without a socket the state stays unchanged and the result is 0.
    if (socket_) {
      result = socket_->Close();
      state_.store(SS_DISCONNECTED);
      closed = socket_;
      socket_ = nullptr;
    }
    if (buffer_)
      buffer_->Reset();
    // This also drops state reports still in the queue, so a report of this disconnect has to be
    // posted afterwards.
    if (owner_thread_)
      owner_thread_->Clear(invoker_);
  }
  // Outside the channel's lock: a listener that sends from inside the
  // socket's read callback holds the socket's signal lock, then takes the
  // channel's; taking them the other way round here could deadlock.
  if (closed) {
    DisconnectSocketSignals(closed);
    delete closed;
  }
  return result;
}

// True only when a whole record was cut and bytes were left behind it. With 00 01 41 00 held, one
// record is delivered, the last byte moves to the start and the result is true; with a lone 00 it
// is false. The channel must stay alive throughout, since generation_ is read after each listener
// returns.
bool SignalChannelImpBase::DeliverRecords() {
  const uint32_t generation = generation_.load();
  SignalChannelImpBase* self = this;
  SignalRecordBuffer::CutResult cut =
      buffer_->Cut([self, generation](const char* payload, int len) {
        self->OnReceive(self, payload, len);
        return self->generation_.load() == generation;
      });
  return !cut.stopped && cut.moved_rest;
}

void SignalChannelImpBase::CloseLaterAndReport() {
  // The socket must exist here. Its close is queued ahead of the report, while state_ changes at
  // once.
  if (owner_thread_ && socket_->GetState() != rtc::Socket::CS_CLOSED) {
    SignalChannelImpBase* self = this;
    invoker_->AsyncInvoke<void>(owner_thread_, [self] {
      ScopedSelfRef ref(self);
      self->CloseSocket();
    });
  }
  if (state_.load() != SS_DISCONNECTED) {
    state_.store(SS_DISCONNECTED);
    NotifyStateChange();
  }
}

// Under the channel lock, which also serialises Send: closing takes the
// socket server's lock, so the socket lock may not be held here.
void SignalChannelImpBase::CloseSocket() {
  rtc::CritScope scope(lock_);
  if (socket_ && socket_->GetState() != rtc::Socket::CS_CLOSED)
    socket_->Close();
}

int SignalChannelImpBase::ReConnect() {
  std::string host;
  int port;
  {
    rtc::CritScope scope(lock_);
    host = server_addr_->hostname();
    port = server_addr_->port();
    // A resolved address holds name and IP together. Emptying it leaves no earlier IP for Connect
    // to find; name and port were copied out first.
    if (!server_addr_->IsUnresolvedIP())
      *server_addr_ = rtc::SocketAddress();
  }
  // Called without the channel lock: it is recursive, so holding it here would keep it held while
  // DisConnectSocket deletes the socket.
  DisConnect();
  return Connect(host, port);
}

int SignalChannelImpBase::AddListener(SignalChannel::Listener* listener) {
  // The listener manager itself would store a null entry, so null is refused here.
  if (!listener || !invoker_)
    return kSignalIllegalArgument;
  return SignalChannelListenerManager::AddListener(listener);
}

int SignalChannelImpBase::RemoveListener(SignalChannel::Listener* listener) {
  if (!listener || !invoker_)
    return kSignalIllegalArgument;
  return SignalChannelListenerManager::RemoveListener(listener);
}

std::string SignalChannelImpBase::GetServerIp() {
  rtc::CritScope scope(lock_);
  if (!server_addr_)
    return std::string();
  return server_addr_->ipaddr().ToString();
}

bool SignalChannelImpBase::IsHttpsProxy() {
  rtc::CritScope scope(lock_);
  return factory_ && factory_->proxy().type == rtc::PROXY_HTTPS;
}

void SignalChannelImpBase::OnOwnerThreadDestroyed() {
  if (owner_thread_) {
    owner_thread_->ClearInvoke(invoker_);
    owner_thread_->Clear(invoker_);
  }
  // From now on nothing more is posted, and the destructor does not touch the signal of a thread
  // that is gone.
  owner_thread_ = nullptr;
}

}  // namespace rtcbase
