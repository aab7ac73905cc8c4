#include "webrtc/base/physicalsocketserver.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "webrtc/base/logging.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/base/winping.h"

namespace rtc {

namespace {

// The path MTUs of common link types, largest first. The table closes with
// the IPv4 minimum (68), which is never probed, and a 0 terminator.
const uint16_t PACKET_MAXIMUMS[] = {65535, 32000, 17914, 8166, 4352, 2002,
                                    1492,  1006,  508,   296,  68,   0};

const int IP_HEADER_SIZE = 20;
const int IPV6_HEADER_SIZE = 40;
const int ICMP_HEADER_SIZE = 8;
const int ICMP_PING_TIMEOUT_MILLIS = 10000;

int ToSystemType(int type) {
  switch (type) {
    case kSockStream:
      return SOCK_STREAM;
    case kSockDgram:
      return SOCK_DGRAM;
  }
  return -1;
}

// Reads (and so clears) the pending error of a socket.
int TakeSocketError(SocketHandle s) {
  int error = 0;
  socklen_t len = sizeof(error);
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
    return ErrnoToSocketError(errno);
  }
  return ErrnoToSocketError(error);
}

// The family of an open socket; kAfUnspec without one.
int FamilyOfSocket(SocketHandle s) {
  int domain = AF_UNSPEC;
  socklen_t len = sizeof(domain);
  if (s == kInvalidSocket ||
      getsockopt(s, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0) {
    return kAfUnspec;
  }
  return domain == AF_INET    ? kAfInet
         : domain == AF_INET6 ? kAfInet6
                              : kAfUnspec;
}

int BytesAvailable(SocketHandle s) {
  int available = 0;
  if (ioctl(s, FIONREAD, &available) != 0) {
    return 0;
  }
  return available;
}

}  // namespace

// PhysicalSocket

PhysicalSocket::PhysicalSocket(PhysicalSocketServer* ss, SocketHandle s)
    : ss_(ss),
      s_(s),
      enabled_events_(0),
      udp_(false),
      error_(0),
      state_(s == kInvalidSocket ? CS_CLOSED : CS_CONNECTED),
      listening_(false),
      close_seen_(false),
      resolver_(nullptr) {
  if (s_ != kInvalidSocket) {
    // An accepted socket: connected, and interested in reading and writing.
    enabled_events_ = DE_READ | DE_WRITE;
    int type = SOCK_STREAM;
    socklen_t len = sizeof(type);
    if (getsockopt(s_, SOL_SOCKET, SO_TYPE, &type, &len) == 0) {
      udp_ = (type == SOCK_DGRAM);
    }
  }
}

PhysicalSocket::~PhysicalSocket() {
  Close();
}

bool PhysicalSocket::Create(int family, int type) {
  Close();
  const int system_family = ToSystemFamily(family);
  s_ = ::socket(system_family, ToSystemType(type) | SOCK_CLOEXEC, 0);
  UpdateLastError(s_);
  udp_ = (type == kSockDgram);
  if (udp_) {
    enabled_events_ = DE_READ | DE_WRITE;
  }
  if (s_ != kInvalidSocket && system_family == AF_INET6) {
    // IPv6 sockets take IPv6 traffic only, as they do by default on Windows.
    int on = 1;
    setsockopt(s_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
  }
  return s_ != kInvalidSocket;
}

SocketAddress PhysicalSocket::GetLocalAddress() const {
  sockaddr_storage addr_storage;
  memset(&addr_storage, 0, sizeof(addr_storage));
  socklen_t addrlen = sizeof(addr_storage);
  int result =
      ::getsockname(s_, reinterpret_cast<sockaddr*>(&addr_storage), &addrlen);
  SocketAddress address;
  // An unbound socket has no name (Linux reports the any address with
  // port 0 for it).
  if (result >= 0 && SocketAddressFromSockAddrStorage(addr_storage, &address) &&
      address.port() != 0) {
    return address;
  }
  LOG(LS_WARNING) << "GetLocalAddress: unable to get local addr, socket=" << s_;
  return SocketAddress();
}

SocketAddress PhysicalSocket::GetRemoteAddress() const {
  sockaddr_storage addr_storage;
  memset(&addr_storage, 0, sizeof(addr_storage));
  socklen_t addrlen = sizeof(addr_storage);
  int result =
      ::getpeername(s_, reinterpret_cast<sockaddr*>(&addr_storage), &addrlen);
  SocketAddress address;
  if (result >= 0 && SocketAddressFromSockAddrStorage(addr_storage, &address)) {
    return address;
  }
  LOG(LS_WARNING) << "GetRemoteAddress: unable to get remote addr, socket="
                  << s_;
  return SocketAddress();
}

int PhysicalSocket::Bind(const SocketAddress& bind_addr) {
  sockaddr_storage addr_storage;
  size_t len = bind_addr.ToSockAddrStorage(&addr_storage);
  int err = ::bind(s_, reinterpret_cast<sockaddr*>(&addr_storage),
                   static_cast<socklen_t>(len));
  UpdateLastError(err);
  return err;
}

int PhysicalSocket::Connect(const SocketAddress& addr) {
  if (state_ != CS_CLOSED) {
    SetError(kWsaEAlready);
    return -1;
  }
  if (addr.IsUnresolvedIP()) {
    return ConnectByName(addr);
  }
  return DoConnect(addr);
}

int PhysicalSocket::ConnectByName(const SocketAddress& addr) {
  LOG(LS_VERBOSE) << "Resolving addr in PhysicalSocket::Connect";
  resolver_ = new AsyncResolver();
  resolver_->SignalDone.connect(this, &PhysicalSocket::OnResolveResult);
  resolver_->Start(addr);
  state_ = CS_CONNECTING;
  return 0;
}

void PhysicalSocket::OnResolveResult(AsyncResolverInterface* resolver) {
  // A lookup of an earlier connect, finishing after it was dropped.
  if (resolver != static_cast<AsyncResolverInterface*>(resolver_))
    return;

  int error = resolver_->GetError();
  if (error == 0) {
    // An open socket reaches only addresses of its own family; one that is
    // still to be made takes IPv6 first.
    const int own_family = FamilyOfSocket(s_);
    SocketAddress address;
    if (!resolver_->GetResolvedAddress(
            own_family != kAfUnspec ? own_family : kAfInet6, &address) ||
        address.IsNil() || address.IsUnresolvedIP()) {
      resolver_->GetResolvedAddress(kAfInet, &address);
    }
    if (DoConnect(address) < 0) {
      error = GetError();
      // The connect is over: the socket may connect again.
      state_ = CS_CLOSED;
    }
  } else {
    Close();
  }
  if (error != 0) {
    SetError(error);
    SignalCloseEvent(this, error);
  }
}

int PhysicalSocket::DoConnect(const SocketAddress& connect_addr) {
  if (s_ == kInvalidSocket && !Create(connect_addr.family(), kSockStream)) {
    return -1;
  }
  sockaddr_storage addr_storage;
  size_t len = connect_addr.ToSockAddrStorage(&addr_storage);
  int err = ::connect(s_, reinterpret_cast<sockaddr*>(&addr_storage),
                      static_cast<socklen_t>(len));
  UpdateLastError(err);
  if (err == 0) {
    state_ = CS_CONNECTED;
  } else if (IsBlockingError(GetError())) {
    state_ = CS_CONNECTING;
    enabled_events_ |= DE_CONNECT;
  } else {
    return -1;
  }
  enabled_events_ |= DE_READ | DE_WRITE;
  return 0;
}

int PhysicalSocket::GetError() const {
  return error_.load(std::memory_order_acquire);
}

void PhysicalSocket::SetError(int error) {
  error_.store(error, std::memory_order_release);
}

void PhysicalSocket::UpdateLastError(int result) {
  SetError(result < 0 ? ErrnoToSocketError(errno) : 0);
}

Socket::ConnState PhysicalSocket::GetState() const {
  return state_;
}

bool PhysicalSocket::TranslateOption(Option opt, int* slevel, int* sopt) {
  switch (opt) {
    case OPT_DONTFRAGMENT:
      *slevel = IPPROTO_IP;
      *sopt = IP_MTU_DISCOVER;
      return true;
    case OPT_RCVBUF:
      *slevel = SOL_SOCKET;
      *sopt = SO_RCVBUF;
      return true;
    case OPT_SNDBUF:
      *slevel = SOL_SOCKET;
      *sopt = SO_SNDBUF;
      return true;
    case OPT_NODELAY:
      *slevel = IPPROTO_TCP;
      *sopt = TCP_NODELAY;
      return true;
    case OPT_DSCP:
      LOG(LS_WARNING) << "Socket::OPT_DSCP not supported.";
      return false;
    default:
      return false;
  }
}

int PhysicalSocket::GetOption(Option opt, int* value) {
  int slevel;
  int sopt;
  if (!TranslateOption(opt, &slevel, &sopt)) {
    return -1;
  }
  int system_value = 0;
  socklen_t optlen = sizeof(system_value);
  int ret = ::getsockopt(s_, slevel, sopt, &system_value, &optlen);
  UpdateLastError(ret);
  if (ret != 0) {
    return ret;
  }
  switch (opt) {
    case OPT_DONTFRAGMENT:
      *value =
          (system_value == IP_PMTUDISC_DO || system_value == IP_PMTUDISC_PROBE)
              ? 1
              : 0;
      break;
    case OPT_RCVBUF:
    case OPT_SNDBUF:
      // Linux reports twice the size that was set (it counts its own
      // bookkeeping); callers expect the size they set.
      *value = system_value / 2;
      break;
    default:
      *value = system_value;
      break;
  }
  return ret;
}

int PhysicalSocket::SetOption(Option opt, int value) {
  int slevel;
  int sopt;
  if (!TranslateOption(opt, &slevel, &sopt)) {
    return -1;
  }
  int system_value = value;
  if (opt == OPT_DONTFRAGMENT) {
    system_value = value ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
  }
  int ret = ::setsockopt(s_, slevel, sopt, &system_value, sizeof(system_value));
  UpdateLastError(ret);
  return ret;
}

int PhysicalSocket::Send(const void* pv, size_t cb) {
  ssize_t sent = ::send(s_, pv, cb, MSG_NOSIGNAL);
  if (sent < 0 && udp_ && errno == ECONNREFUSED) {
    // A port-unreachable answer to an earlier datagram; Windows sockets here
    // ignore those, so this one is sent again.
    sent = ::send(s_, pv, cb, MSG_NOSIGNAL);
  }
  const int error = sent < 0 ? ErrnoToSocketError(errno) : 0;
  SetError(error);
  if (sent < 0 && IsBlockingError(error)) {
    enabled_events_ |= DE_WRITE;
  } else if (!udp_ && sent >= 0 && static_cast<size_t>(sent) < cb) {
    // The send buffer filled up midway: report when there is room again, as
    // for a send that would block, so the rest is not left waiting forever.
    enabled_events_ |= DE_WRITE;
  }
  return static_cast<int>(sent);
}

int PhysicalSocket::SendTo(const void* buffer,
                           size_t length,
                           const SocketAddress& addr) {
  sockaddr_storage addr_storage;
  size_t len = addr.ToSockAddrStorage(&addr_storage);
  ssize_t sent = ::sendto(s_, buffer, length, MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&addr_storage),
                          static_cast<socklen_t>(len));
  if (sent < 0 && udp_ && errno == ECONNREFUSED) {
    sent = ::sendto(s_, buffer, length, MSG_NOSIGNAL,
                    reinterpret_cast<sockaddr*>(&addr_storage),
                    static_cast<socklen_t>(len));
  }
  const int error = sent < 0 ? ErrnoToSocketError(errno) : 0;
  SetError(error);
  if (sent < 0 && IsBlockingError(error)) {
    enabled_events_ |= DE_WRITE;
  } else if (!udp_ && sent >= 0 && static_cast<size_t>(sent) < length) {
    enabled_events_ |= DE_WRITE;
  }
  return static_cast<int>(sent);
}

int PhysicalSocket::Recv(void* buffer, size_t length) {
  // Datagrams larger than the buffer fail with kWsaEMsgSize as they do on
  // Windows, rather than arriving cut short.
  const int flags = udp_ ? MSG_TRUNC : 0;
  ssize_t received = ::recv(s_, buffer, length, flags);
  if (received < 0 && udp_ && errno == ECONNREFUSED) {
    received = ::recv(s_, buffer, length, flags);
  }
  if (received == 0 && length != 0 && !udp_) {
    // The orderly end of the stream: the owner learns of it from the close
    // event, after it has read everything.
    LOG(LS_WARNING) << "EOF from socket; deferring close event";
    enabled_events_ |= DE_READ;
    SetError(kWsaEWouldBlock);
    return -1;
  }
  int error = received < 0 ? ErrnoToSocketError(errno) : 0;
  if (received > 0 && static_cast<size_t>(received) > length) {
    error = kWsaEMsgSize;
    received = -1;
  }
  SetError(error);
  bool success = (received >= 0) || IsBlockingError(error);
  if (udp_ || success) {
    enabled_events_ |= DE_READ;
  }
  if (!success) {
    LOG_F(LS_VERBOSE) << "Error = " << error;
  }
  return static_cast<int>(received);
}

int PhysicalSocket::RecvFrom(void* buffer,
                             size_t length,
                             SocketAddress* out_addr) {
  sockaddr_storage addr_storage;
  socklen_t addr_len = sizeof(addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  const int flags = udp_ ? MSG_TRUNC : 0;
  ssize_t received = ::recvfrom(s_, buffer, length, flags, addr, &addr_len);
  if (received < 0 && udp_ && errno == ECONNREFUSED) {
    addr_len = sizeof(addr_storage);
    received = ::recvfrom(s_, buffer, length, flags, addr, &addr_len);
  }
  if (received == 0 && length != 0 && !udp_) {
    LOG(LS_WARNING) << "EOF from socket; deferring close event";
    enabled_events_ |= DE_READ;
    SetError(kWsaEWouldBlock);
    return -1;
  }
  int error = received < 0 ? ErrnoToSocketError(errno) : 0;
  if (received > 0 && static_cast<size_t>(received) > length) {
    error = kWsaEMsgSize;
    received = -1;
  }
  SetError(error);
  if (received >= 0 && out_addr != nullptr) {
    SocketAddressFromSockAddrStorage(addr_storage, out_addr);
  }
  bool success = (received >= 0) || IsBlockingError(error);
  if (udp_ || success) {
    enabled_events_ |= DE_READ;
  }
  if (!success) {
    LOG_F(LS_VERBOSE) << "Error = " << error;
  }
  return static_cast<int>(received);
}

int PhysicalSocket::Listen(int backlog) {
  int err = ::listen(s_, backlog);
  UpdateLastError(err);
  if (err == 0) {
    state_ = CS_CONNECTING;
    enabled_events_ |= DE_ACCEPT;
    listening_ = true;
  }
  return err;
}

AsyncSocket* PhysicalSocket::Accept(SocketAddress* out_addr) {
  sockaddr_storage addr_storage;
  socklen_t addr_len = sizeof(addr_storage);
  SocketHandle s = ::accept4(s_, reinterpret_cast<sockaddr*>(&addr_storage),
                             &addr_len, SOCK_CLOEXEC);
  UpdateLastError(s);
  // Listening goes on after a failure too: a transient one (too many open
  // files, a connection reset before it was taken) must not leave the
  // listener deaf; a connection still waiting fires again.
  enabled_events_ |= DE_ACCEPT;
  if (s == kInvalidSocket) {
    return nullptr;
  }
  if (out_addr != nullptr) {
    SocketAddressFromSockAddrStorage(addr_storage, out_addr);
  }
  return ss_->WrapSocket(s);
}

int PhysicalSocket::Close() {
  if (resolver_ != nullptr) {
    // A connect by name ends with the socket, even before it has one.
    resolver_->Destroy(false);
    resolver_ = nullptr;
    state_ = CS_CLOSED;
  }
  if (s_ == kInvalidSocket) {
    return 0;
  }
  int err = ::close(s_);
  UpdateLastError(err);
  s_ = kInvalidSocket;
  state_ = CS_CLOSED;
  enabled_events_ = 0;
  listening_ = false;
  close_seen_ = false;
  return err;
}

int PhysicalSocket::EstimateMTU(uint16_t* mtu) {
  SocketAddress addr = GetRemoteAddress();
  if (addr.IsAnyIP()) {
    SetError(kWsaENotConn);
    return -1;
  }

  WinPing ping;
  if (!ping.IsValid()) {
    SetError(kEInvalid);
    return -1;
  }
  int header_size = ICMP_HEADER_SIZE;
  if (addr.family() == kAfInet6) {
    header_size += IPV6_HEADER_SIZE;
  } else if (addr.family() == kAfInet) {
    header_size += IP_HEADER_SIZE;
  }

  for (int level = 0; PACKET_MAXIMUMS[level + 1] > 0; ++level) {
    int32_t size = PACKET_MAXIMUMS[level] - header_size;
    WinPing::PingResult result =
        ping.Ping(addr.ipaddr(), size, ICMP_PING_TIMEOUT_MILLIS, 1, false);
    if (result == WinPing::PING_FAIL) {
      SetError(kEInvalid);
      return -1;
    }
    if (result != WinPing::PING_TOO_LARGE) {
      *mtu = PACKET_MAXIMUMS[level];
      return 0;
    }
  }
  // Not even the smallest probe passed: there is no estimate to give.
  SetError(kWsaEMsgSize);
  return -1;
}

short PhysicalSocket::PollEvents() {
  if (s_ == kInvalidSocket) {
    return 0;
  }
  // Poll reports a stream socket that is neither connected nor listening as
  // hung up; it has nothing to report yet (nor while its name is looked up).
  const bool resolving = resolver_ != nullptr && state_ == CS_CONNECTING &&
                         !(enabled_events_ & DE_CONNECT);
  if (!udp_ && (state_ == CS_CLOSED || resolving)) {
    return 0;
  }
  short events = 0;
  if (enabled_events_ & (DE_READ | DE_ACCEPT)) {
    // Once the end of the stream has been seen, the socket stays readable
    // for good; only data still waiting is worth a read event.
    if (!close_seen_ || BytesAvailable(s_) > 0) {
      events |= POLLIN;
    }
  }
  if (enabled_events_ & (DE_WRITE | DE_CONNECT)) {
    events |= POLLOUT;
  }
  if (!udp_ && !listening_ && !close_seen_) {
    // The close is always of interest, until it has been reported.
    events |= POLLRDHUP;
  }
  return events;
}

bool PhysicalSocket::TakeNetworkEvents(short revents, NetworkEvents* ne) {
  ne->fired = 0;
  memset(ne->error, 0, sizeof(ne->error));
  if (s_ == kInvalidSocket || (revents & POLLNVAL)) {
    return false;
  }
  const uint32_t kRead = 1u << NetworkEvents::kRead;
  const uint32_t kWrite = 1u << NetworkEvents::kWrite;
  const uint32_t kConnect = 1u << NetworkEvents::kConnect;
  const uint32_t kAccept = 1u << NetworkEvents::kAccept;
  const uint32_t kClose = 1u << NetworkEvents::kClose;

  if (udp_ || listening_) {
    if (revents & POLLERR) {
      // Port-unreachable answers and the like; datagram and listening
      // sockets have no close to report.
      TakeSocketError(s_);
    }
    if (revents & POLLIN) {
      ne->fired |= listening_ ? kAccept : kRead;
    }
    if ((revents & POLLOUT) && !listening_) {
      ne->fired |= kWrite;
    }
    return true;
  }

  const bool hangup = (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  int so_error = 0;
  if (revents & (POLLERR | POLLHUP)) {
    so_error = TakeSocketError(s_);
  }

  if (state_ == CS_CONNECTING && (enabled_events_ & DE_CONNECT) &&
      (revents & (POLLOUT | POLLERR | POLLHUP))) {
    ne->fired |= kConnect;
    if (so_error != 0) {
      // The connection failed: that is the whole story of this socket.
      ne->error[NetworkEvents::kConnect] = so_error;
      close_seen_ = true;
      return true;
    }
  }
  if ((revents & POLLOUT) && (enabled_events_ & DE_WRITE)) {
    ne->fired |= kWrite;
  }
  if ((revents & POLLIN) && (enabled_events_ & DE_READ)) {
    // At the end of the stream poll says readable with nothing to read.
    if (!hangup || BytesAvailable(s_) > 0) {
      ne->fired |= kRead;
    }
  }
  if (hangup && !close_seen_) {
    ne->fired |= kClose;
    ne->error[NetworkEvents::kClose] = so_error;
    close_seen_ = true;
  }
  return true;
}

// SocketDispatcher

SocketDispatcher::SocketDispatcher(PhysicalSocketServer* ss)
    : PhysicalSocket(ss), id_(0), signal_close_(false), signal_err_(0) {}

SocketDispatcher::SocketDispatcher(SocketHandle s, PhysicalSocketServer* ss)
    : PhysicalSocket(ss, s), id_(0), signal_close_(false), signal_err_(0) {}

SocketDispatcher::~SocketDispatcher() {
  if (s_ != kInvalidSocket) {
    // Out of the server's list first: a walk on the server's thread may be
    // reading this dispatcher's close state, and the removal waits for it.
    ss_->Remove(this);
    id_ = 0;
    signal_close_ = false;
    PhysicalSocket::Close();
  }
}

int SocketDispatcher::NextId() {
  static std::atomic<uint32_t> next_id{0};
  uint32_t id;
  do {
    id = ++next_id;
  } while (id == 0);
  return static_cast<int>(id);
}

bool SocketDispatcher::Initialize() {
  int flags = fcntl(s_, F_GETFL, 0);
  if (flags < 0 || fcntl(s_, F_SETFL, flags | O_NONBLOCK) < 0) {
    UpdateLastError(-1);
    return false;
  }
  ss_->Add(this);
  return true;
}

bool SocketDispatcher::Create(int type) {
  return Create(kAfInet, type);
}

bool SocketDispatcher::Create(int family, int type) {
  if (!PhysicalSocket::Create(family, type)) {
    return false;
  }
  // Given before the server lists it: its thread reads the id in events.
  id_ = NextId();
  return Initialize();
}

uint32_t SocketDispatcher::GetRequestedEvents() {
  return enabled_events_;
}

void SocketDispatcher::OnPreEvent(uint32_t ff) {
  if (ff & DE_CONNECT) {
    state_ = CS_CONNECTED;
  }
}

void SocketDispatcher::OnEvent(uint32_t ff, int err) {
  // A slot may close (or close and recreate) this socket; later events of
  // this pass then belong to the old socket and are dropped. A slot may also
  // delete it: nothing of it is touched after that.
  int cache_id = id_;
  DestroyedFlag::Watch watch(destroyed_flag());
  if (ff & DE_CONNECT) {
    if (ff != DE_CONNECT) {
      LOG(LS_VERBOSE) << "Signalled with DE_CONNECT: " << ff;
    }
    enabled_events_ &= static_cast<uint8_t>(~DE_CONNECT);
    SignalConnectEvent(this);
    if (watch.destroyed())
      return;
  }
  if ((ff & DE_ACCEPT) && id_ == cache_id) {
    enabled_events_ &= static_cast<uint8_t>(~DE_ACCEPT);
    SignalReadEvent(this);
    if (watch.destroyed())
      return;
  }
  if (ff & DE_READ) {
    enabled_events_ &= static_cast<uint8_t>(~DE_READ);
    SignalReadEvent(this);
    if (watch.destroyed())
      return;
  }
  if ((ff & DE_WRITE) && id_ == cache_id) {
    enabled_events_ &= static_cast<uint8_t>(~DE_WRITE);
    SignalWriteEvent(this);
    if (watch.destroyed())
      return;
  }
  if ((ff & DE_CLOSE) && id_ == cache_id) {
    // Reported by CheckSignalClose once the data before it has been read.
    signal_close_ = true;
    signal_err_ = err;
  }
}

int SocketDispatcher::GetWSAEvent() {
  return -1;
}

SocketHandle SocketDispatcher::GetSocket() {
  return s_;
}

bool SocketDispatcher::CheckSignalClose() {
  if (!signal_close_) {
    return false;
  }
  char ch;
  if (::recv(s_, &ch, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
    return false;
  }
  state_ = CS_CLOSED;
  signal_close_ = false;
  SignalCloseEvent(this, signal_err_);
  return true;
}

short SocketDispatcher::GetPollEvents() {
  return PollEvents();
}

bool SocketDispatcher::EnumNetworkEvents(short revents, NetworkEvents* ne) {
  return TakeNetworkEvents(revents, ne);
}

int SocketDispatcher::Close() {
  if (s_ == kInvalidSocket) {
    // Not registered; a pending connect by name is still dropped.
    return PhysicalSocket::Close();
  }
  id_ = 0;
  signal_close_ = false;
  ss_->Remove(this);
  return PhysicalSocket::Close();
}

// EventDispatcher

EventDispatcher::EventDispatcher(PhysicalSocketServer* ss) : ss_(ss) {
  hev_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (hev_ < 0) {
    LOG_ERRNO(LS_ERROR) << "eventfd failed";
  }
  ss_->Add(this);
}

EventDispatcher::~EventDispatcher() {
  ss_->Remove(this);
  if (hev_ >= 0) {
    close(hev_);
  }
}

void EventDispatcher::Signal() {
  if (hev_ >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(hev_, &one, sizeof(one));
    (void)ignored;
  }
}

uint32_t EventDispatcher::GetRequestedEvents() {
  return 0;
}

void EventDispatcher::OnPreEvent(uint32_t /*ff*/) {
  if (hev_ >= 0) {
    uint64_t count;
    ssize_t ignored = read(hev_, &count, sizeof(count));
    (void)ignored;
  }
}

void EventDispatcher::OnEvent(uint32_t /*ff*/, int /*err*/) {}

int EventDispatcher::GetWSAEvent() {
  return hev_;
}

SocketHandle EventDispatcher::GetSocket() {
  return kInvalidSocket;
}

bool EventDispatcher::CheckSignalClose() {
  return false;
}

// Signaler

// recbox's copy of the runtime base also traces the life of its socket
// servers, their signalers and the dispatchers they take.
#if defined(RECBOX_IMPLEMENTATION)
#define RECBOX_TRACE(object, what) \
  LOG(LS_VERBOSE) << static_cast<const void*>(object) << ": " << what
#else
#define RECBOX_TRACE(object, what) \
  do {                             \
  } while (false)
#endif

Signaler::Signaler(PhysicalSocketServer* ss, bool* pf)
    : EventDispatcher(ss), pf_(pf) {
  RECBOX_TRACE(this, "rtc::Signaler::Signaler: Signaler");
}

Signaler::~Signaler() {
  RECBOX_TRACE(this, "rtc::Signaler::~Signaler: ~Signaler");
}

void Signaler::OnEvent(uint32_t /*ff*/, int /*err*/) {
  if (pf_) {
    *pf_ = false;
  }
}

// PhysicalSocketServer

namespace {

const int kMaxEventsPerWait = 64;

// The server's lock as the condition variable's lock; held once by the
// caller when waited on.
struct CritLock {
  void lock() { crit->Enter(); }
  void unlock() { crit->Leave(); }
  CriticalSection* crit;
};

void ForgetWalk(std::vector<size_t*>* iterators, size_t* position) {
  auto it = std::find(iterators->rbegin(), iterators->rend(), position);
  if (it != iterators->rend()) {
    iterators->erase(std::next(it).base());
  }
}

}  // namespace

PhysicalSocketServer::PhysicalSocketServer()
    : signal_wakeup_(nullptr),
      removers_waiting_(0),
      fWait_(false),
      epoll_fd_(epoll_create1(EPOLL_CLOEXEC)),
      wait_depth_(0) {
  if (epoll_fd_ < 0) {
    LOG_ERRNO(LS_ERROR) << "epoll_create1 failed";
  }
  RECBOX_TRACE(this,
               "rtc::PhysicalSocketServer::PhysicalSocketServer: "
               "PhysicalSocketServer");
  signal_wakeup_ = new Signaler(this, &fWait_);
}

PhysicalSocketServer::~PhysicalSocketServer() {
  RECBOX_TRACE(this,
               "rtc::PhysicalSocketServer::~PhysicalSocketServer: "
               "~PhysicalSocketServer");
  delete signal_wakeup_;
  if (epoll_fd_ >= 0) {
    close(epoll_fd_);
  }
}

Socket* PhysicalSocketServer::CreateSocket(int family, int type) {
  PhysicalSocket* socket = new PhysicalSocket(this);
  if (socket->Create(family, type)) {
    return socket;
  }
  delete socket;
  return nullptr;
}

AsyncSocket* PhysicalSocketServer::CreateAsyncSocket(int family, int type) {
  LOG_T_F(LS_VERBOSE) << ",family= " << family << ",type = " << type;
  SocketDispatcher* dispatcher = new SocketDispatcher(this);
  if (dispatcher->Create(family, type)) {
    return dispatcher;
  }
  delete dispatcher;
  return nullptr;
}

AsyncSocket* PhysicalSocketServer::WrapSocket(SocketHandle s) {
  SocketDispatcher* dispatcher = new SocketDispatcher(s, this);
  // Accepted sockets get an id of their own too, so that closing one in a
  // slot stops the rest of that pass's events as it does for others.
  dispatcher->id_ = SocketDispatcher::NextId();
  if (dispatcher->Initialize()) {
    return dispatcher;
  }
  delete dispatcher;
  return nullptr;
}

void PhysicalSocketServer::Add(Dispatcher* pdispatcher) {
  CritScope cs(&crit_);
  if (std::find(dispatchers_.begin(), dispatchers_.end(), pdispatcher) ==
      dispatchers_.end()) {
    dispatchers_.push_back(pdispatcher);
    registrations_.push_back({-1, 0});
    RECBOX_TRACE(this, "Dispatcher add: " << static_cast<const void*>(pdispatcher));
  }
}

void PhysicalSocketServer::Remove(Dispatcher* pdispatcher) {
  CritScope cs(&crit_);
  if (event_thread_ != std::this_thread::get_id() &&
      std::find(in_event_.begin(), in_event_.end(), pdispatcher) !=
          in_event_.end()) {
    CritLock lock{&crit_};
    ++removers_waiting_;
    event_ended_.wait(lock, [this, pdispatcher] {
      return std::find(in_event_.begin(), in_event_.end(), pdispatcher) ==
             in_event_.end();
    });
    --removers_waiting_;
  }
  auto pos = std::find(dispatchers_.begin(), dispatchers_.end(), pdispatcher);
  if (pos == dispatchers_.end()) {
    LOG(LS_WARNING) << "PhysicalSocketServer asked to remove a unknown "
                    << "dispatcher, potentially from a duplicate call to Add.";
    return;
  }
  size_t index = pos - dispatchers_.begin();
  if (registrations_[index].fd >= 0) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, registrations_[index].fd, nullptr);
  }
  dispatchers_.erase(pos);
  registrations_.erase(registrations_.begin() + index);
  // Walks hold the next position to visit and their end; both move down
  // with the dispatchers behind the erased one.
  for (size_t* it : iterators_) {
    if (*it > index) {
      --*it;
    }
  }
}

void PhysicalSocketServer::BeginEvent(Dispatcher* dispatcher) {
  in_event_.push_back(dispatcher);
  event_thread_ = std::this_thread::get_id();
  crit_.Leave();
}

void PhysicalSocketServer::EndEvent() {
  crit_.Enter();
  in_event_.pop_back();
  if (in_event_.empty())
    event_thread_ = std::thread::id();
  if (removers_waiting_ > 0)
    event_ended_.notify_all();
}

void PhysicalSocketServer::WakeUp() {
  signal_wakeup_->Signal();
}

bool PhysicalSocketServer::Wait(int cms, bool process_io) {
  if (!process_io) {
    return WaitForWakeUpOnly(cms);
  }
  if (wait_depth_ > 0) {
    std::vector<Fired> nested;
    ++wait_depth_;
    bool result = WaitAndProcess(cms, &nested);
    --wait_depth_;
    return result;
  }
  ++wait_depth_;
  bool result = WaitAndProcess(cms, &fired_);
  --wait_depth_;
  return result;
}

bool PhysicalSocketServer::WaitForWakeUpOnly(int cms) {
  // Only the wake-up counts; sockets are neither checked nor dispatched.
  const uint32_t start = Time();
  fWait_ = true;
  while (fWait_) {
    int cms_next = -1;
    if (cms != kForever) {
      cms_next = std::max(0, cms - TimeSince(start));
    }
    pollfd wake = {signal_wakeup_->GetWSAEvent(), POLLIN, 0};
    int n = ::poll(&wake, 1, cms_next);
    if (n < 0) {
      if (errno != EINTR) {
        return false;
      }
    } else if (n == 0) {
      return true;
    } else {
      CritScope cr(&crit_);
      signal_wakeup_->OnPreEvent(0);
      signal_wakeup_->OnEvent(0, 0);
    }
    if (!fWait_) {
      break;
    }
    if (cms != kForever && TimeSince(start) >= cms) {
      break;
    }
  }
  return true;
}

void PhysicalSocketServer::Register(size_t index,
                                    Dispatcher* dispatcher,
                                    int fd,
                                    uint32_t events,
                                    bool is_event) {
  Registration& r = registrations_[index];
  if (r.fd >= 0 && (r.fd != fd || events == 0)) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, r.fd, nullptr);
    r.fd = -1;
    r.events = 0;
  }
  if (fd < 0 || events == 0 || (r.fd == fd && r.events == events)) {
    return;
  }
  epoll_event e;
  e.events = events;
  // Event objects are told apart by the low bit: the pointer may not be
  // followed before the dispatcher is found in the list again.
  e.data.u64 = reinterpret_cast<uintptr_t>(dispatcher) | (is_event ? 1 : 0);
  if (r.fd < 0) {
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &e) != 0 &&
        (errno != EEXIST || epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &e) != 0)) {
      LOG_ERRNO(LS_ERROR) << "epoll_ctl failed";
      return;
    }
  } else if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &e) != 0) {
    LOG_ERRNO(LS_ERROR) << "epoll_ctl failed";
    return;
  }
  r.fd = fd;
  r.events = events;
}

bool PhysicalSocketServer::WaitAndProcess(int cms, std::vector<Fired>* fired) {
  const uint32_t start = Time();
  fWait_ = true;
  while (fWait_) {
    {
      CritScope cr(&crit_);
      size_t next = 0;
      iterators_.push_back(&next);
      while (next < dispatchers_.size()) {
        Dispatcher* pdispatcher = dispatchers_[next++];
        // A deferred close reported now; the socket sits this pass out.
        BeginEvent(pdispatcher);
        const bool closed = pdispatcher->CheckSignalClose();
        EndEvent();
        if (next == 0 || dispatchers_[next - 1] != pdispatcher) {
          continue;  // removed by its close event
        }
        if (closed) {
          Register(next - 1, pdispatcher, -1, 0, false);
          continue;
        }
        SocketHandle s = pdispatcher->GetSocket();
        if (s != kInvalidSocket) {
          Register(next - 1, pdispatcher, s,
                   static_cast<uint16_t>(pdispatcher->GetPollEvents()), false);
        } else {
          int event = pdispatcher->GetWSAEvent();
          Register(next - 1, pdispatcher, event,
                   event >= 0 ? static_cast<uint32_t>(EPOLLIN) : 0u, true);
        }
      }
      ForgetWalk(&iterators_, &next);
    }

    int cms_next = -1;
    if (cms != kForever) {
      cms_next = std::max(0, cms - TimeSince(start));
    }

    epoll_event events[kMaxEventsPerWait];
    int n = ::epoll_wait(epoll_fd_, events, kMaxEventsPerWait, cms_next);
    if (n < 0) {
      if (errno != EINTR) {
        return false;
      }
    } else if (n == 0) {
      return true;
    } else {
      fired->clear();
      for (int k = 0; k < n; ++k) {
        uint64_t tag = events[k].data.u64;
        fired->push_back({reinterpret_cast<Dispatcher*>(tag & ~uint64_t{1}),
                          (tag & 1) != 0, events[k].events});
      }
      Dispatch(fired);
    }

    if (!fWait_) {
      break;
    }
    if (cms != kForever && TimeSince(start) >= cms) {
      break;
    }
  }
  return true;
}

void PhysicalSocketServer::Dispatch(std::vector<Fired>* fired) {
  CritScope cr(&crit_);
  size_t sockets_fired = 0;
  for (const Fired& f : *fired) {
    if (!f.is_event) {
      ++sockets_fired;
    }
  }

  if (sockets_fired > 0) {
    // The sockets present now, in list order.
    size_t next = 0;
    size_t end = dispatchers_.size();
    iterators_.push_back(&next);
    iterators_.push_back(&end);
    while (next < end && sockets_fired > 0) {
      Dispatcher* pdispatcher = dispatchers_[next++];
      auto it = std::find_if(
          fired->begin(), fired->end(), [pdispatcher](const Fired& f) {
            return !f.is_event && f.dispatcher == pdispatcher;
          });
      if (it == fired->end()) {
        continue;
      }
      it->dispatcher = nullptr;
      --sockets_fired;
      // A socket opened since the wait (a dispatcher recreated at the same
      // address) is not the one that fired.
      if (pdispatcher->GetSocket() != registrations_[next - 1].fd) {
        continue;
      }
      NetworkEvents wsaEvents;
      if (!pdispatcher->EnumNetworkEvents(static_cast<short>(it->events),
                                          &wsaEvents)) {
        continue;
      }
      uint32_t ff = 0;
      int errcode = 0;
      auto occurred = [&wsaEvents](NetworkEvents::Bit bit) {
        return (wsaEvents.fired & (1u << bit)) != 0;
      };
      if (occurred(NetworkEvents::kRead)) {
        if (wsaEvents.error[NetworkEvents::kRead] != 0) {
          LOG(LS_WARNING) << "PhysicalSocketServer got FD_READ_BIT error "
                          << wsaEvents.error[NetworkEvents::kRead];
        }
        ff |= DE_READ;
      }
      if (occurred(NetworkEvents::kWrite)) {
        if (wsaEvents.error[NetworkEvents::kWrite] != 0) {
          LOG(LS_WARNING) << "PhysicalSocketServer got FD_WRITE_BIT error "
                          << wsaEvents.error[NetworkEvents::kWrite];
        }
        ff |= DE_WRITE;
      }
      if (occurred(NetworkEvents::kConnect)) {
        if (wsaEvents.error[NetworkEvents::kConnect] != 0) {
          LOG(LS_WARNING) << "PhysicalSocketServer got FD_CONNECT_BIT error "
                          << wsaEvents.error[NetworkEvents::kConnect];
          ff |= DE_CLOSE;
          errcode = wsaEvents.error[NetworkEvents::kConnect];
        } else {
          ff |= DE_CONNECT;
        }
      }
      if (occurred(NetworkEvents::kAccept)) {
        if (wsaEvents.error[NetworkEvents::kAccept] != 0) {
          LOG(LS_WARNING) << "PhysicalSocketServer got FD_ACCEPT_BIT error "
                          << wsaEvents.error[NetworkEvents::kAccept];
        }
        ff |= DE_ACCEPT;
      }
      if (occurred(NetworkEvents::kClose)) {
        if (wsaEvents.error[NetworkEvents::kClose] != 0) {
          LOG(LS_WARNING) << "PhysicalSocketServer got FD_CLOSE_BIT error "
                          << wsaEvents.error[NetworkEvents::kClose];
        }
        ff |= DE_CLOSE;
        errcode = wsaEvents.error[NetworkEvents::kClose];
      }
      if (ff != 0) {
        BeginEvent(pdispatcher);
        pdispatcher->OnPreEvent(ff);
        pdispatcher->OnEvent(ff, errcode);
        EndEvent();
      }
    }
    ForgetWalk(&iterators_, &end);
    ForgetWalk(&iterators_, &next);
  }

  for (const Fired& f : *fired) {
    if (f.is_event && std::find(dispatchers_.begin(), dispatchers_.end(),
                                f.dispatcher) != dispatchers_.end()) {
      BeginEvent(f.dispatcher);
      f.dispatcher->OnPreEvent(0);
      f.dispatcher->OnEvent(0, 0);
      EndEvent();
    }
  }
}

}  // namespace rtc
