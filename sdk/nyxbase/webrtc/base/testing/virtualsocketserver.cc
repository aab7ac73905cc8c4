/*
 * Simulates a network in memory for sockets that share one server. Sends, connects and closes
 * become timed actions in |events_|, and Wait runs those that are due, sleeping or moving the fake
 * clock forward to reach the next. Actions change socket state under |crit_| and queue events in
 * |raised_|; the signals are then raised without the lock, so handlers may call back into sockets.
 * Actions refer to sockets by id and look them up again, since a socket can be deleted while
 * something is under way to it. Datagrams pass through loss, delay, blocking and NAT, while
 * streams keep their order and a send window.
 */
#include "webrtc/base/testing/virtualsocketserver.h"

#include <string.h>

#include <algorithm>
#include <limits>

#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// Start of the dynamic port range, which runs to 65535. Both the NATs and the automatic binding
// count up from here.
const int kFirstEphemeralPort = 49152;
// Largest UDP payloads: 65535 less 20 bytes of IPv4 header and 8 of UDP. The IPv6 length field
// leaves out the IP header, so only the 8 are taken off.
const size_t kMaxDatagramV4 = 65507;
const size_t kMaxDatagramV6 = 65527;
const int kHeaderV4 = 28;  // IP and UDP headers
const int kHeaderV6 = 48;

// The path MTUs the physical socket's estimate can report.
const uint16_t kMtuSteps[] = {65535, 32000, 17914, 8166, 4352,
                              2002,  1492,  1006,  508,  296};

// xorshift64*: deterministic for a seed, good enough for loss and jitter.
uint64_t NextRandom(uint64_t* state) {
  // A state of zero would stay zero through every step, so the state must start at another value.
  uint64_t x = *state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  *state = x;
  return x * 0x2545F4914F6CDD1Dull;
}

SocketAddress AnyOf(int family, int port) {
  return SocketAddress(EmptySocketAddressWithFamily(family).ipaddr(), port);
}

}  // namespace

// VirtualNat

VirtualNat::VirtualNat(NATType type, const IPAddress& external_ip)
    : type_(type), external_ip_(external_ip), next_port_(kFirstEphemeralPort) {}

void VirtualNat::AddInternalIP(const IPAddress& ip) {
  internal_ips_.insert(ip);
}

bool VirtualNat::IsInternal(const IPAddress& ip) const {
  return internal_ips_.count(ip) > 0;
}

SocketAddress VirtualNat::PermissionKey(const SocketAddress& remote) const {
  if (type_ == NAT_ADDR_RESTRICTED) {
    return SocketAddress(remote.ipaddr(), 0);
  }
  return SocketAddress(remote.ipaddr(), remote.port());
}

// Finds or makes the external address for an outgoing packet. Other types than the symmetric one
// reuse a single mapping per internal address, while the symmetric NAT makes one for each
// destination. Sending also records the permission that Untranslate checks for the way back.
SocketAddress VirtualNat::Translate(const SocketAddress& internal,
                                    const SocketAddress& destination) {
  for (Mapping& m : mappings_) {
    if (m.internal == internal &&
        (type_ != NAT_SYMMETRIC || m.destination == destination)) {
      m.permitted.insert(PermissionKey(destination));
      return m.external;
    }
  }
  Mapping m;
  m.internal = internal;
  // Ports are handed out in sequence and not reused, so an external address belongs to one
  // mapping: the first gets 49152, the next 49153.
  m.external = SocketAddress(external_ip_, next_port_++);
  m.destination = destination;
  m.permitted.insert(PermissionKey(destination));
  mappings_.push_back(m);
  return m.external;
}

// Returns the internal address for an incoming packet, or a nil address when there is no mapping
// or the NAT's filter refuses |source|.
SocketAddress VirtualNat::Untranslate(const SocketAddress& source,
                                      const SocketAddress& external) const {
  for (const Mapping& m : mappings_) {
    if (m.external != external) {
      continue;
    }
    bool allowed = false;
    switch (type_) {
      case NAT_OPEN_CONE:
        allowed = true;
        break;
      case NAT_ADDR_RESTRICTED:
      case NAT_PORT_RESTRICTED:
        allowed = m.permitted.count(PermissionKey(source)) > 0;
        break;
      case NAT_SYMMETRIC:
        allowed = source == m.destination;
        break;
    }
    // The first match decides, because no other mapping has the same external address.
    return allowed ? m.internal : SocketAddress();
  }
  return SocketAddress();
}

// VirtualSocketServer

bool VirtualSocketServer::Later::operator()(const Scheduled* a,
                                            const Scheduled* b) const {
  // The priority queue keeps its greatest element on top, so ordering by "later" puts the earliest
  // event there.
  if (a->time != b->time) {
    return TimeIsLater(b->time, a->time);
  }
  // Events due at the same time run in the order they were scheduled, which streams rely on to
  // keep segments in sequence.
  return a->seq > b->seq;
}

VirtualSocketServer::VirtualSocketServer(FakeClock* clock)
    : clock_(clock),
      woken_(false),
      next_seq_(0),
      next_id_(1),
      next_port_(kFirstEphemeralPort),
      delay_mean_(0),
      delay_jitter_(0),
      drop_probability_(0),
      reorder_probability_(0),
      reorder_delay_(0),
      mtu_(65535),
      tcp_window_(64 * 1024),
      tcp_connect_timeout_(21000),
      random_state_(0x9E3779B97F4A7C15ull),
      sent_datagrams_(0),
      dropped_datagrams_(0) {}

// Discards actions that have not run. Sockets must be gone before the server is, as their
// destructor takes the server's lock and unregisters from it.
VirtualSocketServer::~VirtualSocketServer() {
  while (!events_.empty()) {
    delete events_.top();
    events_.pop();
  }
}

Socket* VirtualSocketServer::CreateSocket(int family, int type) {
  return CreateAsyncSocket(family, type);
}

AsyncSocket* VirtualSocketServer::CreateAsyncSocket(int family, int type) {
  if ((family != kAfInet && family != kAfInet6) ||
      (type != kSockStream && type != kSockDgram)) {
    return nullptr;
  }
  // The socket's constructor locks again, as do many calls below, so the lock has to be one that
  // its holder can enter repeatedly.
  CritScope cs(&crit_);
  VirtualSocket* socket = new VirtualSocket(this, family, type);
  if (type == kSockDgram) {
    // Datagram sockets report writable once, as physical ones do.
    int id = socket->id_;
    Schedule(0, [this, id] { QueueEvent(id, Raised::kWrite); });
  }
  return socket;
}

// The flag is set before the event, so a waiter roused by the event finds it.
void VirtualSocketServer::WakeUp() {
  // No lock: the waiting thread may hold it while it calls another thread
  // that wakes this one.
  woken_.store(true);
  wake_event_.Set();
}

void VirtualSocketServer::ProcessDue() {
  // One action at a time under the lock; its events are raised without it,
  // as the handlers of a physical socket run unaware of the network's
  // bookkeeping.
  for (;;) {
    std::vector<Raised> raised;
    {
      CritScope cs(&crit_);
      // Stops at the first event still in the future. An action scheduled with no delay by a
      // handler or another action runs within this same call.
      if (events_.empty() || TimeDiff(events_.top()->time, Time()) > 0) {
        return;
      }
      // Taken off the queue before it runs, because the action may push new events and change what
      // is on top.
      std::unique_ptr<Scheduled> event(events_.top());
      events_.pop();
      event->action();
      raised.swap(raised_);
    }
    for (const Raised& r : raised) {
      RaiseEvent(r);
    }
  }
}

// To be called from a scheduled action with the lock held: ProcessDue collects |raised_| right
// after each action and raises the events then.
void VirtualSocketServer::QueueEvent(int socket_id,
                                     Raised::Kind kind,
                                     bool when_connected,
                                     int error) {
  raised_.push_back({socket_id, kind, when_connected, error});
}

// Looks the socket up again and rechecks its state, since a handler run for an earlier event of
// the same batch may have closed or deleted it.
void VirtualSocketServer::RaiseEvent(const Raised& r) {
  VirtualSocket* s;
  {
    CritScope cs(&crit_);
    s = Lookup(r.socket_id);
    if (s == nullptr) {
      return;
    }
    if (r.when_connected && s->state_ != Socket::CS_CONNECTED) {
      return;
    }
    // One read signal per arming: the socket stays quiet until a receive or accept arms it again,
    // however much arrives meanwhile. An event whose data was already read is dropped here.
    if (r.kind == Raised::kRead) {
      if (!s->read_armed_ || !s->HasReadable()) {
        return;
      }
      s->read_armed_ = false;
    }
  }
  switch (r.kind) {
    case Raised::kRead:
      s->SignalReadEvent(s);
      break;
    case Raised::kWrite:
      s->SignalWriteEvent(s);
      break;
    case Raised::kConnect:
      s->SignalConnectEvent(s);
      break;
    case Raised::kClose:
      s->SignalCloseEvent(s, r.error);
      break;
  }
}

bool VirtualSocketServer::HasPendingEvents() const {
  CritScope cs(&crit_);
  return !events_.empty();
}

// Alternates between delivering what is due and moving to the next point of interest. With |cms|
// at 100 and an event due in 30, it steps 30 ms, delivers, then waits for the remaining 70. A zero
// |cms| still delivers what is due before returning.
bool VirtualSocketServer::Wait(int cms, bool process_io) {
  const uint32_t start = Time();
  for (;;) {
    if (process_io) {
      ProcessDue();
    }
    int32_t until_next = std::numeric_limits<int32_t>::max();
    {
      CritScope cs(&crit_);
      // Clearing the flag while reading it makes a WakeUp end one wait, including one that begins
      // after the call.
      if (woken_.exchange(false)) {
        return true;
      }
      // Without |process_io| the pending events are left alone and do not shorten the wait.
      if (process_io && !events_.empty()) {
        until_next =
            std::max<int32_t>(0, TimeDiff(events_.top()->time, Time()));
      }
    }
    int32_t remaining = std::numeric_limits<int32_t>::max();
    if (cms != kForever) {
      remaining = cms - TimeSince(start);
      if (remaining <= 0) {
        return true;
      }
    }
    int32_t step = std::min(remaining, until_next);
    if (clock_ != nullptr) {
      if (step != std::numeric_limits<int32_t>::max()) {
        // Simulated time: jump to the next delivery or the end of the wait.
        clock_->AdvanceMs(static_cast<uint32_t>(step));
      } else {
        // Nothing will ever fall due: only another thread can end this.
        wake_event_.Wait(Event::kForever);
      }
    } else {
      // Schedule sets this event too, so an earlier delivery added by another thread leads to a
      // fresh calculation of the step.
      wake_event_.Wait(step == std::numeric_limits<int32_t>::max()
                           ? Event::kForever
                           : static_cast<int>(step));
    }
  }
}

void VirtualSocketServer::set_delay(int mean_ms, int jitter_ms) {
  CritScope cs(&crit_);
  delay_mean_ = std::max(0, mean_ms);
  delay_jitter_ = std::max(0, jitter_ms);
}

void VirtualSocketServer::set_drop_probability(double probability) {
  CritScope cs(&crit_);
  drop_probability_ = probability;
}

void VirtualSocketServer::set_reorder(double probability, int extra_delay_ms) {
  CritScope cs(&crit_);
  reorder_probability_ = probability;
  reorder_delay_ = std::max(0, extra_delay_ms);
}

// Applies to the datagram with its headers. SendDatagram uses it to count fragments and
// EstimateMTU to choose a step; streams are not cut by it.
void VirtualSocketServer::set_mtu(int mtu) {
  CritScope cs(&crit_);
  mtu_ = mtu;
}

void VirtualSocketServer::set_tcp_window(size_t bytes) {
  CritScope cs(&crit_);
  // At least one byte, since a window of zero would leave no room for a sender, ever.
  tcp_window_ = std::max<size_t>(1, bytes);
}

void VirtualSocketServer::set_tcp_connect_timeout(int ms) {
  CritScope cs(&crit_);
  tcp_connect_timeout_ = ms;
}

void VirtualSocketServer::set_seed(uint32_t seed) {
  CritScope cs(&crit_);
  // The same seed gives the same losses and delays, provided the test makes its calls in the same
  // order.
  random_state_ = 0x9E3779B97F4A7C15ull ^ seed;
  if (random_state_ == 0) {
    random_state_ = 1;
  }
}

// Sets the address that sockets bound to the any address send from, one per family. Without it
// GetDefaultRoute answers with the loopback address.
void VirtualSocketServer::SetDefaultRoute(const IPAddress& ip) {
  CritScope cs(&crit_);
  default_routes_[ip.family()] = ip;
}

IPAddress VirtualSocketServer::GetDefaultRoute(int family) const {
  CritScope cs(&crit_);
  auto it = default_routes_.find(family);
  if (it != default_routes_.end()) {
    return it->second;
  }
  IPAddress loopback;
  IPFromString(family == kAfInet6 ? "::1" : "127.0.0.1", &loopback);
  return loopback;
}

// Port 0 blocks the whole host, as IsBlocked looks for both forms. Datagrams to or from a blocked
// address are lost, and connection attempts time out.
void VirtualSocketServer::BlockAddress(const SocketAddress& addr) {
  CritScope cs(&crit_);
  blocked_.insert(SocketAddress(addr.ipaddr(), addr.port()));
}

void VirtualSocketServer::UnblockAddress(const SocketAddress& addr) {
  CritScope cs(&crit_);
  blocked_.erase(SocketAddress(addr.ipaddr(), addr.port()));
}

// The server owns the NAT; the pointer is for adding internal addresses to it.
VirtualNat* VirtualSocketServer::AddNat(NATType type,
                                        const IPAddress& external_ip) {
  CritScope cs(&crit_);
  nats_.emplace_back(new VirtualNat(type, external_ip));
  return nats_.back().get();
}

size_t VirtualSocketServer::sent_datagrams() const {
  CritScope cs(&crit_);
  return sent_datagrams_;
}

size_t VirtualSocketServer::dropped_datagrams() const {
  CritScope cs(&crit_);
  return dropped_datagrams_;
}

// Call with the lock held. Even a delay of 0 goes through the queue, so the action does not run
// inside the caller but in a later round of ProcessDue.
void VirtualSocketServer::Schedule(int delay_ms, std::function<void()> action) {
  Scheduled* event = new Scheduled;
  event->time = TimeAfter(delay_ms);
  event->seq = next_seq_++;
  event->action = std::move(action);
  events_.push(event);
  // A waiter on another thread may have to wake up sooner now.
  wake_event_.Set();
}

// Certain outcomes draw no random number, so a probability of 0 or 1 leaves the sequence for the
// other settings as it was.
bool VirtualSocketServer::Chance(double probability) {
  if (probability <= 0) {
    return false;
  }
  if (probability >= 1) {
    return true;
  }
  // Keeping the top 53 bits fills a double's precision exactly and gives a value from 0 up to but
  // not including 1.
  double r = static_cast<double>(NextRandom(&random_state_) >> 11) /
             static_cast<double>(1ull << 53);
  return r < probability;
}

int VirtualSocketServer::PacketDelay() {
  int delay = delay_mean_;
  if (delay_jitter_ > 0) {
    // Spreads evenly around the mean: a mean of 50 with a jitter of 10 gives a span of 21 and
    // delays from 40 to 60. A jitter above the mean is cut off at 0.
    int span = 2 * delay_jitter_ + 1;
    delay +=
        static_cast<int>(NextRandom(&random_state_) % span) - delay_jitter_;
  }
  return std::max(0, delay);
}

// Ids start at 1 and are not reused, so 0 can stand for "no peer" and an old id cannot reach a
// newer socket.
int VirtualSocketServer::Register(VirtualSocket* socket) {
  int id = next_id_++;
  sockets_[id] = socket;
  return id;
}

void VirtualSocketServer::Unregister(int id) {
  sockets_.erase(id);
}

VirtualSocket* VirtualSocketServer::Lookup(int id) const {
  auto it = sockets_.find(id);
  return it == sockets_.end() ? nullptr : it->second;
}

// Binds within the table of the socket's protocol, so a UDP and a TCP socket can hold the same
// address and port. Returns 0 or an error code for the caller to store.
int VirtualSocketServer::Bind(VirtualSocket* socket,
                              const SocketAddress& requested) {
  std::map<SocketAddress, VirtualSocket*>& bindings =
      socket->udp() ? udp_bindings_ : tcp_bindings_;
  auto taken = [&](const SocketAddress& a) {
    if (bindings.count(a) > 0) {
      return true;
    }
    // The any address overlaps every address of its family.
    if (a.IsAnyIP()) {
      for (const auto& b : bindings) {
        if (b.first.family() == a.family() && b.first.port() == a.port()) {
          return true;
        }
      }
      return false;
    }
    return bindings.count(AnyOf(a.family(), a.port())) > 0;
  };

  SocketAddress addr(requested.ipaddr(), requested.port());
  if (addr.port() == 0) {
    // Tries each of the 16384 dynamic ports at most once, starting after the last one given out.
    // If all are taken, the check after the loop reports the address as in use.
    for (int tries = 0; tries < 65536 - kFirstEphemeralPort; ++tries) {
      addr.SetPort(next_port_);
      next_port_ = next_port_ >= 65535 ? kFirstEphemeralPort : next_port_ + 1;
      if (!taken(addr)) {
        break;
      }
    }
  }
  if (taken(addr)) {
    return kWsaEAddrInUse;
  }
  bindings[addr] = socket;
  socket->local_addr_ = addr;
  socket->bound_ = true;
  return 0;
}

void VirtualSocketServer::Unbind(VirtualSocket* socket) {
  std::map<SocketAddress, VirtualSocket*>& bindings =
      socket->udp() ? udp_bindings_ : tcp_bindings_;
  auto it = bindings.find(socket->local_addr_);
  // The owner is compared because an accepted socket carries its listener's address without an
  // entry of its own. Closing it must not remove the listener.
  if (it != bindings.end() && it->second == socket) {
    bindings.erase(it);
  }
}

// An exact binding wins; otherwise a socket bound to the any address on that port receives.
VirtualSocket* VirtualSocketServer::FindBound(const SocketAddress& addr,
                                              int type) const {
  const std::map<SocketAddress, VirtualSocket*>& bindings =
      type == kSockDgram ? udp_bindings_ : tcp_bindings_;
  auto it = bindings.find(SocketAddress(addr.ipaddr(), addr.port()));
  if (it == bindings.end()) {
    it = bindings.find(AnyOf(addr.family(), addr.port()));
  }
  return it == bindings.end() ? nullptr : it->second;
}

bool VirtualSocketServer::IsBlocked(const SocketAddress& addr) const {
  return blocked_.count(SocketAddress(addr.ipaddr(), addr.port())) > 0 ||
         blocked_.count(SocketAddress(addr.ipaddr(), 0)) > 0;
}

VirtualNat* VirtualSocketServer::NatOfInternal(const IPAddress& ip) const {
  for (const auto& nat : nats_) {
    if (nat->IsInternal(ip)) {
      return nat.get();
    }
  }
  return nullptr;
}

VirtualNat* VirtualSocketServer::NatOfExternal(const IPAddress& ip) const {
  for (const auto& nat : nats_) {
    if (nat->external_ip() == ip) {
      return nat.get();
    }
  }
  return nullptr;
}

SocketAddress VirtualSocketServer::SourceAddress(
    const SocketAddress& local) const {
  if (!local.IsAnyIP()) {
    return local;
  }
  return SocketAddress(GetDefaultRoute(local.family()), local.port());
}

// Gives the address the receiver will see. Hosts behind the same NAT see each other directly.
// Otherwise this opens or refreshes a mapping, so it is more than a lookup.
SocketAddress VirtualSocketServer::RouteSource(const SocketAddress& from,
                                               const SocketAddress& to) {
  VirtualNat* nat = NatOfInternal(from.ipaddr());
  if (nat == nullptr || nat->IsInternal(to.ipaddr())) {
    return from;
  }
  return nat->Translate(from, to);
}

SocketAddress VirtualSocketServer::RouteDestination(
    const SocketAddress& source,
    const SocketAddress& to) const {
  VirtualNat* nat = NatOfExternal(to.ipaddr());
  if (nat == nullptr) {
    return to;
  }
  return nat->Untranslate(source, to);
}

// Returns the full size even when the datagram is lost, as a UDP sender does not learn of a loss.
// The counter of dropped datagrams is where it shows.
int VirtualSocketServer::SendDatagram(VirtualSocket* socket,
                                      const void* data,
                                      size_t size,
                                      const SocketAddress& to) {
  ++sent_datagrams_;
  const SocketAddress from = SourceAddress(socket->local_addr_);
  const int header = socket->family_ == kAfInet6 ? kHeaderV6 : kHeaderV4;
  int fragments = 1;
  bool lost = false;
  // With an MTU of 1500, an IPv4 payload of 3000 becomes 3028 bytes and (3028 + 1499) / 1500 = 3
  // fragments. A socket that forbids fragmentation loses the datagram instead.
  if (static_cast<int>(size) + header > mtu_) {
    auto dont_fragment = socket->options_.find(Socket::OPT_DONTFRAGMENT);
    if (dont_fragment != socket->options_.end() && dont_fragment->second) {
      lost = true;
    }
    fragments = (static_cast<int>(size) + header + mtu_ - 1) / mtu_;
  }
  // Each fragment takes its own chance, and losing one loses the whole datagram, so large
  // datagrams are lost more often.
  for (int i = 0; i < fragments && !lost; ++i) {
    lost = Chance(drop_probability_);
  }
  if (!lost && (IsBlocked(from) || IsBlocked(to))) {
    lost = true;
  }
  SocketAddress source;
  // A lost datagram does not reach the NAT and so opens no mapping there.
  if (!lost) {
    source = RouteSource(from, to);
  }
  if (lost) {
    ++dropped_datagrams_;
    return static_cast<int>(size);
  }
  int delay = PacketDelay();
  // The extra delay lets datagrams sent later overtake this one.
  if (Chance(reorder_probability_)) {
    delay += reorder_delay_;
  }
  std::string payload(static_cast<const char*>(data), size);
  Schedule(delay, [this, source, to, payload] {
    // The NAT's filter is asked on arrival, so a mapping or permission made while the datagram was
    // under way still lets it in.
    SocketAddress dest = RouteDestination(source, to);
    VirtualSocket* target =
        dest.IsNil() ? nullptr : FindBound(dest, kSockDgram);
    // A connected datagram socket takes only its peer's datagrams.
    if (target == nullptr || (target->state_ == Socket::CS_CONNECTED &&
                              target->remote_addr_ != source)) {
      ++dropped_datagrams_;
      return;
    }
    target->datagrams_.push_back({payload, source});
    target->NotifyReadable();
  });
  return static_cast<int>(size);
}

// Plays the handshake with one delay each way: with a mean of 50 ms the listener sees the
// connection after 50 ms and the client is connected after 100. Loss and jitter do not apply.
// Returns 0 at once; the outcome comes as a connect or close event.
int VirtualSocketServer::Connect(VirtualSocket* client,
                                 const SocketAddress& to) {
  client->state_ = Socket::CS_CONNECTING;
  client->remote_addr_ = to;
  const int client_id = client->id_;
  const SocketAddress from = SourceAddress(client->local_addr_);
  // An address on the outside of a NAT counts as unreachable, since no stream is let in through
  // one.
  if (IsBlocked(from) || IsBlocked(to) || NatOfExternal(to.ipaddr())) {
    // Nothing answers: the attempt times out.
    Schedule(tcp_connect_timeout_, [this, client_id] {
      VirtualSocket* c = Lookup(client_id);
      if (c != nullptr && c->state_ == Socket::CS_CONNECTING) {
        c->ReportClose(kWsaETimedOut);
      }
    });
    return 0;
  }
  const SocketAddress source = RouteSource(from, to);
  Schedule(delay_mean_, [this, client_id, source, to] {
    VirtualSocket* c = Lookup(client_id);
    if (c == nullptr || c->state_ != Socket::CS_CONNECTING) {
      return;
    }
    VirtualSocket* listener = FindBound(to, kSockStream);
    if (listener == nullptr || !listener->listening_) {
      // The refusal needs a delay of its own to travel back, and the client is looked up again
      // because it may be closed or deleted by then.
      Schedule(delay_mean_, [this, client_id] {
        VirtualSocket* c = Lookup(client_id);
        if (c != nullptr && c->state_ == Socket::CS_CONNECTING) {
          c->ReportClose(kWsaEConnRefused);
        }
      });
      return;
    }
    VirtualSocket* accepted =
        new VirtualSocket(this, listener->family_, kSockStream);
    accepted->state_ = Socket::CS_CONNECTED;
    // Marked bound so that it reports a local address, but not entered in the bindings, where the
    // listener keeps its place.
    accepted->bound_ = true;
    // The address the client dialled, which is a concrete one even when the listener is bound to
    // the any address.
    accepted->local_addr_ = SocketAddress(to.ipaddr(), to.port());
    accepted->remote_addr_ = source;
    accepted->peer_id_ = client_id;
    c->peer_id_ = accepted->id_;
    listener->accept_queue_.push_back(accepted);
    listener->NotifyReadable();
    Schedule(delay_mean_, [this, client_id] {
      VirtualSocket* c = Lookup(client_id);
      if (c == nullptr || c->state_ != Socket::CS_CONNECTING) {
        return;
      }
      c->state_ = Socket::CS_CONNECTED;
      QueueEvent(client_id, Raised::kConnect, true);
      QueueEvent(client_id, Raised::kWrite, true);
    });
  });
  return 0;
}

// VirtualSocket

VirtualSocket::VirtualSocket(VirtualSocketServer* server, int family, int type)
    : server_(server),
      id_(0),
      family_(family),
      type_(type),
      state_(CS_CLOSED),
      error_(0),
      bound_(false),
      listening_(false),
      read_armed_(true),
      write_blocked_(false),
      peer_id_(0),
      in_flight_(0),
      last_arrival_(Time()),
      fin_received_(false),
      fin_error_(0),
      close_reported_(false) {
  CritScope cs(&server_->crit_);
  id_ = server_->Register(this);
}

// Close runs first because it still needs the peer's id to announce the end. Once unregistered,
// actions under way find no socket for this id and do nothing.
VirtualSocket::~VirtualSocket() {
  CritScope cs(&server_->crit_);
  Close();
  server_->Unregister(id_);
}

SocketAddress VirtualSocket::GetLocalAddress() const {
  CritScope cs(&server_->crit_);
  return bound_ ? local_addr_ : SocketAddress();
}

SocketAddress VirtualSocket::GetRemoteAddress() const {
  CritScope cs(&server_->crit_);
  return state_ == CS_CONNECTED ? remote_addr_ : SocketAddress();
}

int VirtualSocket::Bind(const SocketAddress& addr) {
  CritScope cs(&server_->crit_);
  if (bound_ || addr.family() != family_) {
    error_ = kEInvalid;
    return -1;
  }
  error_ = server_->Bind(this, addr);
  return error_ == 0 ? 0 : -1;
}

// Takes the any address and a dynamic port for a socket that sends or connects without having been
// bound. The caller holds the lock.
int VirtualSocket::AutoBind() {
  if (bound_) {
    return 0;
  }
  error_ = server_->Bind(this, EmptySocketAddressWithFamily(family_));
  return error_ == 0 ? 0 : -1;
}

int VirtualSocket::Connect(const SocketAddress& addr) {
  CritScope cs(&server_->crit_);
  // Refuses listening sockets as well, because Listen leaves them in the connecting state.
  if (state_ != CS_CLOSED) {
    error_ = kWsaEAlready;
    return -1;
  }
  if (addr.IsUnresolvedIP() || addr.family() != family_) {
    error_ = kWsaEAddrNotAvail;
    return -1;
  }
  if (AutoBind() < 0) {
    return -1;
  }
  // For datagrams this only fixes the peer: Send goes there, and datagrams from other sources are
  // dropped on arrival.
  if (udp()) {
    remote_addr_ = addr;
    state_ = CS_CONNECTED;
    return 0;
  }
  return server_->Connect(this, addr);
}

int VirtualSocket::Send(const void* pv, size_t cb) {
  CritScope cs(&server_->crit_);
  if (state_ != CS_CONNECTED) {
    error_ = kWsaENotConn;
    return -1;
  }
  if (udp()) {
    return SendTo(pv, cb, remote_addr_);
  }
  VirtualSocket* peer = server_->Lookup(peer_id_);
  if (peer == nullptr || peer->state_ != CS_CONNECTED) {
    // The other end is gone; what is sent goes nowhere.
    error_ = 0;
    return static_cast<int>(cb);
  }
  // The window covers bytes under way and bytes the peer has not read. With 65536 allowed, 40000
  // in flight and 20000 unread, 5536 fit: a send of 10000 returns 5536 and is marked blocked, so
  // that a write event follows when the peer reads.
  const size_t used = in_flight_ + peer->stream_in_.size();
  const size_t room =
      used >= server_->tcp_window_ ? 0 : server_->tcp_window_ - used;
  if (room == 0) {
    write_blocked_ = true;
    error_ = kWsaEWouldBlock;
    return -1;
  }
  const size_t n = std::min(cb, room);
  if (n < cb) {
    write_blocked_ = true;
  }
  in_flight_ += n;
  // Segments arrive in order, a fixed delay after they were sent.
  uint32_t arrival = TimeAfter(server_->delay_mean_);
  // If the delay was lowered since the last send, this segment waits for the earlier one instead
  // of overtaking it.
  if (TimeIsLater(arrival, last_arrival_)) {
    arrival = last_arrival_;
  }
  last_arrival_ = arrival;
  const int self = id_;
  const int peer_id = peer_id_;
  VirtualSocketServer* server = server_;
  std::string bytes(static_cast<const char*>(pv), n);
  server_->Schedule(TimeDiff(arrival, Time()), [server, self, peer_id, bytes] {
    // The bytes leave |in_flight_| in the same action that adds them to the peer's buffer, so the
    // window's total does not change until they are read.
    if (VirtualSocket* s = server->Lookup(self)) {
      s->in_flight_ -= bytes.size();
    }
    VirtualSocket* p = server->Lookup(peer_id);
    if (p == nullptr || p->state_ != CS_CONNECTED) {
      return;
    }
    p->stream_in_ += bytes;
    p->NotifyReadable();
  });
  error_ = 0;
  return static_cast<int>(n);
}

int VirtualSocket::SendTo(const void* pv,
                          size_t cb,
                          const SocketAddress& addr) {
  CritScope cs(&server_->crit_);
  if (!udp()) {
    return Send(pv, cb);
  }
  if (addr.family() != family_ || addr.IsUnresolvedIP()) {
    error_ = kWsaEAddrNotAvail;
    return -1;
  }
  if (cb > (family_ == kAfInet6 ? kMaxDatagramV6 : kMaxDatagramV4)) {
    error_ = kWsaEMsgSize;
    return -1;
  }
  if (AutoBind() < 0) {
    return -1;
  }
  error_ = 0;
  return server_->SendDatagram(this, pv, cb, addr);
}

int VirtualSocket::Recv(void* pv, size_t cb) {
  return RecvFrom(pv, cb, nullptr);
}

int VirtualSocket::RecvFrom(void* pv, size_t cb, SocketAddress* paddr) {
  CritScope cs(&server_->crit_);
  if (udp()) {
    if (datagrams_.empty()) {
      error_ = kWsaEWouldBlock;
      RearmRead();
      return -1;
    }
    // Taken off the queue before the size check: a datagram larger than the buffer is lost with an
    // error, not cut short or kept for another try.
    VirtualSocketServer::Datagram d = datagrams_.front();
    datagrams_.pop_front();
    RearmRead();
    if (d.data.size() > cb) {
      error_ = kWsaEMsgSize;
      return -1;
    }
    memcpy(pv, d.data.data(), d.data.size());
    if (paddr != nullptr) {
      *paddr = d.from;
    }
    error_ = 0;
    return static_cast<int>(d.data.size());
  }

  if (stream_in_.empty()) {
    // Also at the end of the stream: the close event tells of that.
    error_ = state_ == CS_CONNECTED ? kWsaEWouldBlock : kWsaENotConn;
    RearmRead();
    return -1;
  }
  const size_t n = std::min(cb, stream_in_.size());
  memcpy(pv, stream_in_.data(), n);
  stream_in_.erase(0, n);
  if (paddr != nullptr) {
    *paddr = remote_addr_;
  }
  error_ = 0;
  RearmRead();
  // Reading made room in the window, so a writer that was held up may go on.
  if (VirtualSocket* writer = server_->Lookup(peer_id_)) {
    writer->OnWindowOpened();
  }
  // An end of stream that was waiting for the buffer to empty may be due now.
  MaybeReportFin();
  return static_cast<int>(n);
}

int VirtualSocket::Listen(int /*backlog*/) {
  CritScope cs(&server_->crit_);
  if (udp() || !bound_) {
    error_ = udp() ? 10045 /* WSAEOPNOTSUPP */ : kEInvalid;
    return -1;
  }
  listening_ = true;
  state_ = CS_CONNECTING;
  error_ = 0;
  return 0;
}

VirtualSocket* VirtualSocket::Accept(SocketAddress* paddr) {
  CritScope cs(&server_->crit_);
  if (accept_queue_.empty()) {
    error_ = kWsaEWouldBlock;
    return nullptr;
  }
  VirtualSocket* accepted = accept_queue_.front();
  accept_queue_.pop_front();
  if (paddr != nullptr) {
    *paddr = accepted->remote_addr_;
  }
  error_ = 0;
  // Arms the listener again, which brings another read event if more connections are waiting.
  RearmRead();
  // Like a physical accepted socket: writable at once, and readable when
  // data came with the connection.
  const int id = accepted->id_;
  VirtualSocketServer* server = server_;
  server_->Schedule(0, [server, id] {
    server->QueueEvent(id, VirtualSocketServer::Raised::kWrite, true);
    server->QueueEvent(id, VirtualSocketServer::Raised::kRead);
  });
  return accepted;
}

// Ends the stream towards the peer, resets connections still in the accept queue and frees the
// address. No close event is raised on this socket itself.
int VirtualSocket::Close() {
  CritScope cs(&server_->crit_);
  if (!udp() && state_ == CS_CONNECTED) {
    // The other end hears of it after the data already under way.
    VirtualSocket* peer = server_->Lookup(peer_id_);
    if (peer != nullptr) {
      uint32_t arrival = TimeAfter(server_->delay_mean_);
      // Like a segment, the end may not arrive ahead of data already sent.
      if (TimeIsLater(arrival, last_arrival_)) {
        arrival = last_arrival_;
      }
      const int peer_id = peer_id_;
      VirtualSocketServer* server = server_;
      server_->Schedule(TimeDiff(arrival, Time()), [server, peer_id] {
        VirtualSocket* p = server->Lookup(peer_id);
        if (p == nullptr || p->state_ != CS_CONNECTED || p->fin_received_) {
          return;
        }
        p->fin_received_ = true;
        p->MaybeReportFin();
      });
    }
  }
  // Connections nobody accepted are reset.
  while (!accept_queue_.empty()) {
    VirtualSocket* pending = accept_queue_.front();
    accept_queue_.pop_front();
    VirtualSocket* client = server_->Lookup(pending->peer_id_);
    if (client != nullptr) {
      const int client_id = client->id_;
      VirtualSocketServer* server = server_;
      server_->Schedule(server_->delay_mean_, [server, client_id] {
        VirtualSocket* c = server->Lookup(client_id);
        if (c != nullptr && c->state_ != CS_CLOSED) {
          c->ReportClose(kWsaEConnReset);
        }
      });
    }
    // Without a peer, the destructor below schedules no ordinary end of stream, and the client
    // gets the reset alone.
    pending->peer_id_ = 0;
    delete pending;
  }
  if (bound_) {
    server_->Unbind(this);
  }
  bound_ = false;
  listening_ = false;
  state_ = CS_CLOSED;
  peer_id_ = 0;
  datagrams_.clear();
  stream_in_.clear();
  error_ = 0;
  return 0;
}

int VirtualSocket::GetError() const {
  CritScope cs(&server_->crit_);
  return error_;
}

void VirtualSocket::SetError(int error) {
  CritScope cs(&server_->crit_);
  error_ = error;
}

Socket::ConnState VirtualSocket::GetState() const {
  CritScope cs(&server_->crit_);
  return state_;
}

int VirtualSocket::EstimateMTU(uint16_t* mtu) {
  CritScope cs(&server_->crit_);
  SocketAddress remote = GetRemoteAddress();
  if (remote.IsAnyIP()) {
    error_ = kWsaENotConn;
    return -1;
  }
  if (remote.IsNil()) {
    // Nobody to probe, as with a physical socket.
    error_ = kEInvalid;
    return -1;
  }
  // The steps run downwards, so the first that fits is the largest: an MTU of 1500 gives 1492.
  // Below 296 none fits and the call fails.
  for (uint16_t step : kMtuSteps) {
    if (step <= server_->mtu_) {
      *mtu = step;
      return 0;
    }
  }
  error_ = kWsaEMsgSize;
  return -1;
}

int VirtualSocket::GetOption(Option opt, int* value) {
  CritScope cs(&server_->crit_);
  auto it = options_.find(opt);
  if (it == options_.end()) {
    return -1;
  }
  *value = it->second;
  return 0;
}

int VirtualSocket::SetOption(Option opt, int value) {
  CritScope cs(&server_->crit_);
  // Stores the value whatever the option. SendDatagram looks here for OPT_DONTFRAGMENT.
  options_[opt] = value;
  return 0;
}

bool VirtualSocket::HasReadable() const {
  if (udp()) {
    return !datagrams_.empty();
  }
  if (listening_) {
    return !accept_queue_.empty();
  }
  return !stream_in_.empty();
}

// Must run inside a scheduled action, as it queues the event directly.
void VirtualSocket::NotifyReadable() {
  if (read_armed_ && HasReadable()) {
    server_->QueueEvent(id_, VirtualSocketServer::Raised::kRead);
  }
}

// Called from receive and accept, outside an action, so the check for more input is scheduled
// instead of queued directly. This way a handler that reads one datagram per event is signalled
// again for the next.
void VirtualSocket::RearmRead() {
  read_armed_ = true;
  if (HasReadable()) {
    const int id = id_;
    VirtualSocketServer* server = server_;
    server_->Schedule(0, [server, id] {
      if (VirtualSocket* s = server->Lookup(id)) {
        s->NotifyReadable();
      }
    });
  }
}

void VirtualSocket::OnWindowOpened() {
  if (!write_blocked_) {
    return;
  }
  // One write event per blockage. It comes a delay later, the time the news of the open window
  // takes to travel back.
  write_blocked_ = false;
  const int id = id_;
  VirtualSocketServer* server = server_;
  server_->Schedule(server_->delay_mean_, [server, id] {
    server->QueueEvent(id, VirtualSocketServer::Raised::kWrite, true);
  });
}

// The state changes before the event is queued, so a close handler finds the socket closed and its
// address free. Bytes not yet read stay in the buffer.
void VirtualSocket::ReportClose(int error) {
  close_reported_ = true;
  state_ = CS_CLOSED;
  if (bound_) {
    server_->Unbind(this);
    bound_ = false;
  }
  server_->QueueEvent(id_, VirtualSocketServer::Raised::kClose, false, error);
}

void VirtualSocket::MaybeReportFin() {
  // The end is reported once, and only after the reader has emptied the buffer, so a close handler
  // does not come ahead of unread data. RecvFrom calls here again after each read.
  if (!fin_received_ || close_reported_ || !stream_in_.empty()) {
    return;
  }
  const int id = id_;
  VirtualSocketServer* server = server_;
  server_->Schedule(0, [server, id] {
    VirtualSocket* s = server->Lookup(id);
    // Checked again because the socket may have been closed between scheduling and now.
    if (s != nullptr && !s->close_reported_ && s->stream_in_.empty() &&
        s->state_ == CS_CONNECTED) {
      s->ReportClose(s->fin_error_);
    }
  });
}

}  // namespace rtc
