/*
 * Gathers ICE candidates over one UDP socket and carries the packets of the connections made on
 * it. Once the socket is bound, the host candidate is added and the servers in server_addresses_
 * are asked, host names passing through a resolver first and coming back as numeric addresses. A
 * reported address or a failure returns from the request object to the port, which files the
 * server as succeeded or failed and compares the counts with server_addresses_ before it signals.
 * Server addresses and signal handlers have to be in place before PrepareAddress(), because an
 * empty server set can complete inside that call.
 */
#include "webrtc/ice/base/udpport.h"

#include <netinet/in.h>

#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/stun.h"

namespace cricket {

// Expands to a call of ToString(), so it fits only inside members of a class that has one.
// StunBindingRequest uses plain LOG instead.
#define LOG_PORT(sev) LOG(sev) << "Jingle:" << ToString() << ": "

namespace {

// Follow-up requests stop once a server has failed for this long.
const int kRetryTimeoutMs = 50 * 1000;
// The starting value of stun_keepalive_delay_, which spaces requests after an answer and after an
// error response alike. A server that stays silent is asked again by the much shorter delay below.
const int kKeepAliveDelayMs = 10 * 1000;
// A timed-out server is asked again this soon.
const int kRetryAfterTimeoutMs = 50;

rtc::IPAddress AnyIP(int family) {
  if (family == rtc::kAfInet6)
    return rtc::IPAddress(in6addr_any);
  return rtc::IPAddress(static_cast<uint32_t>(INADDR_ANY));
}

}  // namespace

// One binding request to a STUN server; every outcome schedules the next
// one, so the NAT binding stays open for the port's life.
class StunBindingRequest : public StunRequest {
 public:
  // The clock is read at construction, and a follow-up is constructed before its delay begins. The
  // wait of 10 s therefore already counts towards the age of that follow-up when its answer
  // arrives.
  StunBindingRequest(UDPPort* port,
                     bool keep_alive,
                     const rtc::SocketAddress& addr)
      : port_(port),
        keep_alive_(keep_alive),
        server_addr_(addr),
        start_time_(rtc::Time()) {}

  // Read by UDPPort::OnSendPacket(), since the request manager's send signal carries the request
  // but no destination.
  const rtc::SocketAddress& server_addr() const { return server_addr_; }

  void Prepare(StunMessage* request) override {
    request->SetType(STUN_BINDING_REQUEST);
  }

  // The port is told first and used again afterwards to queue the follow-up. That first call may
  // emit SignalPortComplete, so a handler of that signal must not delete the port on the spot.
  void OnResponse(StunMessage* response) override {
    const StunAddressAttribute* addr_attr =
        response->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
    if (!addr_attr) {
      LOG(LS_ERROR) << "Binding response missing mapped address.";
    } else if (addr_attr->family() != STUN_ADDRESS_IPV4 &&
               addr_attr->family() != STUN_ADDRESS_IPV6) {
      LOG(LS_ERROR) << "Binding address has bad family";
    } else {
      rtc::SocketAddress addr(addr_attr->ipaddr(), addr_attr->port());
      port_->OnStunBindingRequestSucceeded(server_addr_, addr);
    }
    // No age limit applies here: as long as answers keep coming, each one queues its successor,
    // and a chain ends only when the port clears its requests.
    if (keep_alive_) {
      port_->requests_.SendDelayed(
          new StunBindingRequest(port_, true, server_addr_),
          port_->stun_keepalive_delay_);
    }
  }

  // A response without an error code attribute is still a failure; only the log line differs. As
  // in OnResponse(), port_ is used after a call that may emit a signal.
  void OnErrorResponse(StunMessage* response) override {
    const StunErrorCodeAttribute* attr = response->GetErrorCode();
    if (!attr) {
      LOG(LS_ERROR) << "Bad allocate response error code";
    } else {
      LOG(LS_ERROR) << "Binding error response:"
                    << " class=" << attr->eclass()
                    << " number=" << attr->number() << " reason='"
                    << attr->reason() << "'";
    }
    port_->OnStunBindingOrResolveRequestFailed(server_addr_);
    if (keep_alive_ && rtc::TimeSince(start_time_) <= kRetryTimeoutMs) {
      port_->requests_.SendDelayed(
          new StunBindingRequest(port_, true, server_addr_),
          port_->stun_keepalive_delay_);
    }
  }

  // Reached when the request's transmissions have all gone unanswered. That has already taken
  // seconds, so the follow-up waits only 50 ms rather than a whole keep-alive interval.
  void OnTimeout() override {
    port_->OnStunBindingOrResolveRequestFailed(server_addr_);
    if (keep_alive_ && rtc::TimeSince(start_time_) <= kRetryTimeoutMs) {
      port_->requests_.SendDelayed(
          new StunBindingRequest(port_, true, server_addr_),
          kRetryAfterTimeoutMs);
    }
  }

 private:
  // Not owned. The port holds the request manager and clears it first in its destructor, so a
  // queued request does not outlive this pointer.
  UDPPort* port_;
  bool keep_alive_;
  // Held by value, so the request does not depend on an entry staying in the port's server set.
  rtc::SocketAddress server_addr_;
  uint32_t start_time_;
};

ServerAddressResolver::ServerAddressResolver(rtc::PacketSocketFactory* factory)
    : factory_(factory) {}

// The map owns its resolvers, and they are released through the interface's own Destroy() rather
// than by delete.
ServerAddressResolver::~ServerAddressResolver() {
  for (auto& entry : resolvers_)
    entry.second->Destroy(true);
}

void ServerAddressResolver::Resolve(const rtc::SocketAddress& address) {
  // Entries are not removed when a lookup ends, so asking again for a finished name is ignored too
  // and brings no second SignalDone.
  if (resolvers_.find(address) != resolvers_.end())
    return;
  rtc::AsyncResolverInterface* resolver = factory_->CreateAsyncResolver();
  // The entry and the signal connection both come before Start(): OnResolveResult() finds the name
  // by searching the map for the resolver, so a result that came during Start() would otherwise be
  // lost.
  resolvers_.insert(std::make_pair(address, resolver));
  resolver->SignalDone.connect(this, &ServerAddressResolver::OnResolveResult);
  resolver->Start(address);
}

bool ServerAddressResolver::GetResolvedAddress(
    const rtc::SocketAddress& input,
    int family,
    rtc::SocketAddress* output) const {
  ResolverMap::const_iterator it = resolvers_.find(input);
  if (it == resolvers_.end())
    return false;
  // An entry exists from the moment the lookup starts, so being found here does not mean that it
  // has finished. UDPPort asks only after SignalDone.
  return it->second->GetResolvedAddress(family, output);
}

void ServerAddressResolver::OnResolveResult(
    rtc::AsyncResolverInterface* resolver) {
  // The signal brings only the resolver, so the name it was started for is found by comparing
  // pointers across the map.
  for (auto& entry : resolvers_) {
    if (entry.second == resolver) {
      // A copy: a slot may resolve again and change the map.
      rtc::SocketAddress input = entry.first;
      SignalDone(input, resolver->GetError());
      return;
    }
  }
}

UDPPort* UDPPort::Create(rtc::Thread* thread,
                         rtc::PacketSocketFactory* factory,
                         rtc::Network* network,
                         const rtc::IPAddress& ip,
                         uint16_t min_port,
                         uint16_t max_port,
                         const std::string& username,
                         const std::string& password,
                         const std::string& origin) {
  // The constructor cannot report failure, so opening the socket is left to Init(). Deleting the
  // port after a failed Init() is fine because socket_ is then null. On success the caller owns
  // the port.
  UDPPort* port = new UDPPort(thread, factory, network, ip, min_port, max_port,
                              username, password, origin);
  if (!port->Init()) {
    delete port;
    return nullptr;
  }
  return port;
}

UDPPort* UDPPort::Create(rtc::Thread* thread,
                         rtc::PacketSocketFactory* factory,
                         rtc::Network* network,
                         rtc::AsyncPacketSocket* socket,
                         const std::string& username,
                         const std::string& password,
                         const std::string& origin) {
  UDPPort* port =
      new UDPPort(thread, factory, network, socket, username, password, origin);
  // With a shared socket Init() skips socket creation, its one failing step, and just connects the
  // signals.
  if (!port->Init()) {
    delete port;
    return nullptr;
  }
  return port;
}

UDPPort::UDPPort(rtc::Thread* thread,
                 rtc::PacketSocketFactory* factory,
                 rtc::Network* network,
                 const rtc::IPAddress& ip,
                 uint16_t min_port,
                 uint16_t max_port,
                 const std::string& username,
                 const std::string& password,
                 const std::string& origin)
    : Port(thread, LOCAL_PORT_TYPE, factory, network, ip, min_port, max_port,
           username, password),
      requests_(thread),
      socket_(nullptr),
      error_(0),
      ready_(false),
      stun_keepalive_delay_(kKeepAliveDelayMs) {
  requests_.set_origin(origin);
}

// |socket| is dereferenced in the initializer list to obtain the port's address, so it must not be
// null. No port type is passed to Port here, unlike in the constructor above.
UDPPort::UDPPort(rtc::Thread* thread,
                 rtc::PacketSocketFactory* factory,
                 rtc::Network* network,
                 rtc::AsyncPacketSocket* socket,
                 const std::string& username,
                 const std::string& password,
                 const std::string& origin)
    : Port(thread,
           factory,
           network,
           socket->GetLocalAddress().ipaddr(),
           username,
           password),
      requests_(thread),
      socket_(socket),
      error_(0),
      ready_(false),
      stun_keepalive_delay_(kKeepAliveDelayMs) {
  requests_.set_origin(origin);
}

// Must run before PrepareAddress(), which dereferences socket_. An own socket is bound to port 0
// of the port's address, with min_port() and max_port() handed to the factory as the range.
bool UDPPort::Init() {
  if (!SharedSocket()) {
    socket_ = socket_factory()->CreateUdpSocket(rtc::SocketAddress(ip(), 0),
                                                min_port(), max_port());
    if (!socket_) {
      LOG_PORT(LS_WARNING) << "UDP socket creation failed";
      return false;
    }
    // Connected only for an own socket. On a shared one the owner receives the packets and passes
    // them to HandleIncomingPacket(); connecting here as well would deliver each packet twice.
    socket_->SignalReadPacket.connect(this, &UDPPort::OnReadPacket);
  }
  socket_->SignalReadyToSend.connect(this, &UDPPort::OnReadyToSend);
  socket_->SignalAddressReady.connect(this, &UDPPort::OnLocalAddressReady);
  // The request manager has no socket of its own: what it wants to transmit comes out of this
  // signal, and OnSendPacket() puts it on the wire.
  requests_.SignalSendPacket.connect(this, &UDPPort::OnSendPacket);
  return true;
}

UDPPort::~UDPPort() {
  // Pending requests go before the socket they send on.
  requests_.Clear();
  // A shared socket belongs to whoever passed it to Create() and is left open for its other users.
  if (!SharedSocket())
    delete socket_;
  resolver_.reset();
}

// Does nothing while the socket is still binding. Init() has connected SignalAddressReady, so
// gathering then starts from that signal instead.
void UDPPort::PrepareAddress() {
  if (socket_->GetState() == rtc::AsyncPacketSocket::STATE_BOUND)
    OnLocalAddressReady(socket_, socket_->GetLocalAddress());
}

void UDPPort::OnLocalAddressReady(rtc::AsyncPacketSocket* /*socket*/,
                                  const rtc::SocketAddress& address) {
  // The host candidate goes in before any request is sent. OnStunBindingRequestSucceeded()
  // compares the reported address with the existing candidates, and finding this one is what
  // suppresses a duplicate when there is no NAT.
  AddAddress(address, address, rtc::SocketAddress(), UDP_PROTOCOL_NAME, "",
             LOCAL_PORT_TYPE, ICE_TYPE_PREFERENCE_HOST, 0, false);
  if (!server_addresses_.empty())
    SendStunBindingRequests();
  else
    MaybeSetPortCompleteOrError();
}

// Returns null for a candidate this port cannot reach: one of another protocol, or one whose
// address is incompatible with the port's own.
Connection* UDPPort::CreateConnection(const Candidate& address,
                                      CandidateOrigin /*origin*/) {
  if (address.protocol() != UDP_PROTOCOL_NAME)
    return nullptr;
  if (!IsCompatibleAddress(address.address()))
    return nullptr;
  // On a shared socket a connection is made only if the first candidate is the host candidate, so
  // OnLocalAddressReady() has to have run.
  if (SharedSocket() &&
      (Candidates().empty() || Candidates()[0].type() != LOCAL_PORT_TYPE)) {
    return nullptr;
  }
  // A shared port that has not gathered yet has no candidate to pair.
  if (Candidates().empty())
    return nullptr;
  Connection* conn = new PortConnection(this, 0, address);
  // Registers the connection with the port, after which GetConnection() finds it by remote address
  // and OnReadPacket() can route to it.
  AddConnection(conn);
  return conn;
}

// Returns what the socket returns, negative on failure. error_ is written only on failure and not
// reset by a later success, so GetError() means something only right after a negative result.
int UDPPort::SendTo(const void* data,
                    size_t size,
                    const rtc::SocketAddress& addr,
                    const rtc::PacketOptions& options,
                    bool /*payload*/) {
  int sent = socket_->SendTo(data, size, addr, options);
  if (sent < 0) {
    error_ = socket_->GetError();
    LOG_PORT(LS_ERROR) << "UDP send of " << size
                       << " bytes failed with error " << error_;
  }
  return sent;
}

int UDPPort::SetOption(rtc::Socket::Option opt, int value) {
  return socket_->SetOption(opt, value);
}

int UDPPort::GetOption(rtc::Socket::Option opt, int* value) {
  return socket_->GetOption(opt, value);
}

// Entry point for packets of a shared socket. It reports every packet as handled, including one
// that no request or connection claims.
bool UDPPort::HandleIncomingPacket(rtc::AsyncPacketSocket* socket,
                                   const char* data,
                                   size_t size,
                                   const rtc::SocketAddress& remote_addr,
                                   const rtc::PacketTime& packet_time) {
  OnReadPacket(socket, data, size, remote_addr, packet_time);
  return true;
}

void UDPPort::OnReadPacket(rtc::AsyncPacketSocket* /*socket*/,
                           const char* data,
                           size_t size,
                           const rtc::SocketAddress& remote_addr,
                           const rtc::PacketTime& packet_time) {
  // A server's answer completes its request. Anything else from a server
  // address goes on like any other packet: media servers often share the
  // address of their STUN service.
  if (server_addresses_.find(remote_addr) != server_addresses_.end() &&
      requests_.MatchResponse(data, size)) {
    return;
  }
  // A known remote address goes straight to its connection. Packets from other addresses go to the
  // base class, which is how a peer without a connection yet is first heard.
  if (Connection* conn = GetConnection(remote_addr))
    conn->OnReadPacket(data, size, packet_time);
  else
    Port::OnReadPacket(data, size, remote_addr, PROTO_UDP);
}

void UDPPort::OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  Port::OnReadyToSend();
}

void UDPPort::OnSendPacket(const void* data,
                           size_t size,
                           StunRequest* request) {
  // The cast holds because only StunBindingRequest objects are ever handed to requests_. Another
  // request type sent through the same manager would need its own way to supply a destination.
  StunBindingRequest* sreq = static_cast<StunBindingRequest*>(request);
  rtc::PacketOptions options(-1);
  // A failed send is only logged. error_ stays as it is and the request stays pending, so its fate
  // is decided by an answer or a time-out.
  if (socket_->SendTo(data, size, sreq->server_addr(), options) < 0) {
    LOG_ERR_EX(LS_ERROR, socket_->GetError())
        << "Jingle:" << ToString() << ": sendto";
  }
}

void UDPPort::SendStunBindingRequests() {
  // A copy: resolving may replace entries of the set.
  ServerAddresses servers = server_addresses_;
  for (const rtc::SocketAddress& server : servers)
    SendStunBindingRequest(server);
}

void UDPPort::ResolveStunAddress(const rtc::SocketAddress& stun_addr) {
  // Created on first need, so a port given only numeric addresses never has one. The signal is
  // connected just this once; connecting on each call would deliver every result several times.
  if (!resolver_) {
    resolver_.reset(new ServerAddressResolver(socket_factory()));
    resolver_->SignalDone.connect(this, &UDPPort::OnResolveResult);
  }
  resolver_->Resolve(stun_addr);
}

void UDPPort::OnResolveResult(const rtc::SocketAddress& input, int error) {
  rtc::SocketAddress resolved;
  // A name that resolves only to the other address family is treated like a failed lookup, because
  // this port's socket could not reach it.
  if (error != 0 ||
      !resolver_->GetResolvedAddress(input, ip().family(), &resolved) ||
      resolved.ipaddr().family() != ip().family()) {
    LOG_PORT(LS_WARNING) << "StunPort: stun host lookup received error "
                         << error;
    OnStunBindingOrResolveRequestFailed(input);
    return;
  }
  // The name is replaced by its numeric address because OnReadPacket() matches senders against
  // this set, and because succeeded servers are recorded under the numeric form. Erasing is safe
  // for |input|, which the resolver passes as a copy.
  server_addresses_.erase(input);
  if (server_addresses_.find(resolved) == server_addresses_.end()) {
    server_addresses_.insert(resolved);
    SendStunBindingRequest(resolved);
  } else {
    // The name gave a server already asked: the count of servers shrank,
    // which may be all the port was waiting for.
    MaybeSetPortCompleteOrError();
  }
}

// Called with names and numeric addresses alike. A name comes back here through OnResolveResult()
// once it has a numeric address.
void UDPPort::SendStunBindingRequest(const rtc::SocketAddress& stun_addr) {
  if (stun_addr.IsUnresolved()) {
    ResolveStunAddress(stun_addr);
  } else if (socket_->GetState() == rtc::AsyncPacketSocket::STATE_BOUND) {
    if (IsCompatibleAddress(stun_addr)) {
      requests_.Send(new StunBindingRequest(this, true, stun_addr));
    } else {
      LOG_PORT(LS_WARNING) << "STUN server address is incompatible.";
      // Recorded as a failure so that the server still counts as dealt with. Otherwise the port
      // would wait for an answer to a request that was never sent.
      OnStunBindingOrResolveRequestFailed(stun_addr);
    }
  }
}

bool UDPPort::HasCandidateWithAddress(const rtc::SocketAddress& addr) const {
  for (const Candidate& c : Candidates()) {
    if (c.address() == addr)
      return true;
  }
  return false;
}

void UDPPort::OnStunBindingRequestSucceeded(
    const rtc::SocketAddress& stun_server,
    const rtc::SocketAddress& stun_reflected) {
  // Keep-alive answers land here too, about every 10 s. Only the first success of a server gets
  // past this check, so later ones neither add candidates nor signal.
  if (bind_request_succeeded_servers_.find(stun_server) !=
      bind_request_succeeded_servers_.end()) {
    return;
  }
  bind_request_succeeded_servers_.insert(stun_server);
  rtc::SocketAddress local = socket_->GetLocalAddress();
  // A reflexive address equal to an existing candidate adds nothing. StunPort has no host
  // candidate, so even without NAT, where the reported address is its own, it still offers that
  // address as a STUN candidate.
  if (!(SharedSocket() && stun_reflected == local) &&
      !HasCandidateWithAddress(stun_reflected)) {
    rtc::SocketAddress related = local;
    if (!(candidate_filter() & CF_HOST)) {
      related = rtc::SocketAddress(AnyIP(local.ipaddr().family()), 0);
    }
    AddAddress(stun_reflected, local, related, UDP_PROTOCOL_NAME, "",
               STUN_PORT_TYPE, ICE_TYPE_PREFERENCE_SRFLX, 0, false);
  }
  MaybeSetPortCompleteOrError();
}

void UDPPort::OnStunBindingOrResolveRequestFailed(
    const rtc::SocketAddress& stun_server) {
  // Retries of a dead server fail again and again. The set keeps one entry for it, so repeated
  // failures do not inflate the count compared below.
  if (bind_request_failed_servers_.find(stun_server) !=
      bind_request_failed_servers_.end()) {
    return;
  }
  bind_request_failed_servers_.insert(stun_server);
  MaybeSetPortCompleteOrError();
}

void UDPPort::MaybeSetPortCompleteOrError() {
  // Latches the outcome: at most one of the two signals is ever sent, and only once. A server that
  // succeeds later can still add its candidate, but without another signal.
  if (ready_)
    return;
  size_t answered = bind_request_failed_servers_.size() +
                    bind_request_succeeded_servers_.size();
  // With two servers, one failed and one still pending, 1 != 2 and the port waits. An empty set
  // gives 0 == 0 and passes at once.
  if (answered != server_addresses_.size())
    return;
  // Set before signalling, so a handler that leads back here finds the port already finished.
  ready_ = true;
  // One success is enough to complete. When all servers failed, a port on its own socket reports
  // an error, while a shared one still completes.
  if (server_addresses_.empty() || !bind_request_succeeded_servers_.empty() ||
      SharedSocket()) {
    SignalPortComplete(this);
  } else {
    SignalPortError(this);
  }
}

StunPort* StunPort::Create(rtc::Thread* thread,
                           rtc::PacketSocketFactory* factory,
                           rtc::Network* network,
                           const rtc::IPAddress& ip,
                           uint16_t min_port,
                           uint16_t max_port,
                           const std::string& username,
                           const std::string& password,
                           const ServerAddresses& servers,
                           const std::string& origin) {
  StunPort* port = new StunPort(thread, factory, network, ip, min_port,
                                max_port, username, password, servers, origin);
  if (!port->Init()) {
    delete port;
    return nullptr;
  }
  return port;
}

StunPort::StunPort(rtc::Thread* thread,
                   rtc::PacketSocketFactory* factory,
                   rtc::Network* network,
                   const rtc::IPAddress& ip,
                   uint16_t min_port,
                   uint16_t max_port,
                   const std::string& username,
                   const std::string& password,
                   const ServerAddresses& servers,
                   const std::string& origin)
    : UDPPort(thread, factory, network, ip, min_port, max_port, username,
              password, origin) {
  // The base constructor has already registered the type as LOCAL_PORT_TYPE, so it is overwritten
  // here.
  set_type(STUN_PORT_TYPE);
  set_server_addresses(servers);
}

void StunPort::PrepareAddress() {
  // Bypasses OnLocalAddressReady(), the place where the host candidate is added.
  SendStunBindingRequests();
}

}  // namespace cricket
