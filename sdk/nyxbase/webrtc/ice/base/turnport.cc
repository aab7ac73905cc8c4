/*
 * Obtains a relay address from a TURN server, keeps it alive and carries the traffic over it.
 * PrepareAddress checks and resolves the server address and opens the socket; the allocate request
 * then goes out at once over UDP or after the connect over TCP. The first one is bare, and the
 * server's challenge supplies the realm and nonce for an authenticated second. Success publishes
 * the candidate and starts a chain of refreshes. Steps that may delete the socket or report
 * failure are posted to the thread and handled in OnMessage. Incoming packets pass through
 * OnReadPacket, which splits peer data from answers to requests.
 */
#include "webrtc/ice/base/turnport.h"

#include <netinet/in.h>

#include <algorithm>

#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/turnentry.h"

namespace cricket {

#define LOG_PORT(sev) LOG(sev) << "Jingle:" << ToString() << ": "
#define LOG_REQ(sev) \
  LOG(sev) << "Jingle:" << port_->ToString() << ": "

namespace {

// The allocation is refreshed this long before its lifetime ends.
const int64_t kTurnRefreshMarginMs = 60 * 1000;
const uint32_t kMinTurnLifetimeSec = 120;
// Message delays beyond 2^30 ms could pass for the past once the 32-bit
// clock is compared wrap-aware; refreshing every 12 days is harmless.
const int64_t kMaxRefreshDelayMs = 1 << 30;
const unsigned kMaxAllocateMismatchRetries = 2;
// REQUESTED-TRANSPORT: UDP (17) in the top byte.
const uint32_t kRequestedTransportUdp = 17u << 24;

// An error response without a readable ERROR-CODE is a failure all the
// same; it reads as a global failure.
int ErrorCodeOf(StunMessage* response) {
  const StunErrorCodeAttribute* attr = response->GetErrorCode();
  return attr ? attr->code() : STUN_ERROR_GLOBAL_FAILURE;
}

std::string HexId(const StunRequest* request) {
  return rtc::hex_encode(request->id());
}

rtc::IPAddress AnyIP(int family) {
  if (family == rtc::kAfInet6)
    return rtc::IPAddress(in6addr_any);
  return rtc::IPAddress(static_cast<uint32_t>(INADDR_ANY));
}

}  // namespace

// Asks for the allocation and passes the outcome to the port. It may be needed several times in
// one setup: bare, then with credentials after a 401, and again after a redirect or mismatch, with
// a new object each time.
class TurnAllocateRequest : public StunRequest {
 public:
  explicit TurnAllocateRequest(TurnPort* port)
      : StunRequest(new TurnMessage()), port_(port) {}

  void Prepare(StunMessage* request) override {
    request->SetType(TURN_ALLOCATE_REQUEST);
    request->AddAttribute(new StunUInt32Attribute(
        STUN_ATTR_REQUESTED_TRANSPORT, kRequestedTransportUdp));
    // An empty hash means that no realm is known yet, so there's no key to sign with. The bare
    // request draws a 401 whose realm and nonce feed the next one.
    if (!port_->hash().empty())
      port_->AddRequestAuthInfo(request);
  }

  void OnSent() override {
    LOG_REQ(LS_INFO) << "TURN allocate request sent, id=" << HexId(this);
    StunRequest::OnSent();
  }

  void OnResponse(StunMessage* response) override {
    LOG_REQ(LS_INFO) << "TURN allocate requested successfully, id="
                     << HexId(this) << ", code=0, rtt=" << Elapsed();
    // All three attributes are read before the port is touched, so an incomplete answer neither
    // marks it connected nor publishes a candidate.
    const StunAddressAttribute* mapped =
        response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
    if (!mapped) {
      LOG_REQ(LS_WARNING) << "Missing STUN_ATTR_XOR_MAPPED_ADDRESS "
                          << "attribute in allocate success response";
      return;
    }
    const StunAddressAttribute* relayed =
        response->GetAddress(STUN_ATTR_XOR_RELAYED_ADDRESS);
    if (!relayed) {
      LOG_REQ(LS_WARNING) << "Missing STUN_ATTR_XOR_RELAYED_ADDRESS "
                          << "attribute in allocate success response";
      return;
    }
    const StunUInt32Attribute* lifetime =
        response->GetUInt32(STUN_ATTR_TURN_LIFETIME);
    if (!lifetime) {
      LOG_REQ(LS_WARNING) << "Missing STUN_ATTR_TURN_LIFETIME attribute in "
                          << "allocate success response";
      return;
    }
    // The relayed address is where peers reach this client; the mapped one is the client's address
    // as the server sees it.
    port_->OnAllocateSuccess(relayed->GetAddress(), mapped->GetAddress());
    port_->ScheduleRefresh(lifetime->value());
  }

  void OnErrorResponse(StunMessage* response) override {
    int code = ErrorCodeOf(response);
    LOG_REQ(LS_INFO) << "Received TURN allocate error response, id="
                     << HexId(this) << ", code=" << code
                     << ", rtt=" << Elapsed();
    // A redirect, a challenge and a mismatch each have a way to go on; other codes fail the port.
    switch (code) {
      case STUN_ERROR_TRY_ALTERNATE:
        port_->OnTryAlternate(response);
        break;
      case STUN_ERROR_UNAUTHORIZED:
        port_->OnAuthChallenge(response);
        break;
      case STUN_ERROR_ALLOCATION_MISMATCH:
        port_->OnAllocateMismatch();
        break;
      default:
        LOG_REQ(LS_WARNING) << "Received TURN allocate error response, id="
                            << HexId(this) << ", code=" << code
                            << ", rtt=" << Elapsed();
        port_->OnAllocateError();
    }
  }

  void OnTimeout() override {
    LOG_REQ(LS_WARNING) << "TURN allocate request " << HexId(this)
                        << " timout";
    port_->OnAllocateRequestTimeout();
  }

 private:
  TurnPort* port_;
};

// Extends the allocation, or ends it when the lifetime is 0. Without a LIFETIME attribute the
// server picks the duration and states it in its answer. The field is 64-bit and signed so that -1
// can mean "none" beside the full unsigned 32-bit range.
class TurnRefreshRequest : public StunRequest {
 public:
  // |lifetime| < 0: no LIFETIME attribute.
  TurnRefreshRequest(TurnPort* port, int64_t lifetime = -1)
      : StunRequest(new TurnMessage()), port_(port), lifetime_(lifetime) {}

  void Prepare(StunMessage* request) override {
    request->SetType(TURN_REFRESH_REQUEST);
    if (lifetime_ >= 0) {
      request->AddAttribute(new StunUInt32Attribute(
          STUN_ATTR_TURN_LIFETIME, static_cast<uint32_t>(lifetime_)));
    }
    port_->AddRequestAuthInfo(request);
  }

  void OnSent() override {
    LOG_REQ(LS_INFO) << "TURN refresh request sent, id=" << HexId(this);
    StunRequest::OnSent();
  }

  void OnResponse(StunMessage* response) override {
    LOG_REQ(LS_INFO) << "TURN refresh requested successfully, id="
                     << HexId(this) << ", code=0, rtt=" << Elapsed();
    const StunUInt32Attribute* lifetime =
        response->GetUInt32(STUN_ATTR_TURN_LIFETIME);
    if (!lifetime) {
      LOG_REQ(LS_WARNING) << "Missing STUN_ATTR_TURN_LIFETIME attribute in "
                          << "refresh success response.";
      return;
    }
    // The granted lifetime times the next refresh, so each success keeps the chain going.
    port_->ScheduleRefresh(lifetime->value());
  }

  void OnErrorResponse(StunMessage* response) override {
    int code = ErrorCodeOf(response);
    LOG_REQ(LS_INFO) << "Received TURN refresh error response, id="
                     << HexId(this) << ", code=" << code
                     << ", rtt=" << Elapsed();
    if (code == STUN_ERROR_STALE_NONCE) {
      if (port_->UpdateNonce(response))
        port_->SendRequest(new TurnRefreshRequest(port_), 0);
    } else {
      LOG_REQ(LS_WARNING) << "Received TURN refresh error response, id="
                          << HexId(this) << ", code=" << code
                          << ", rtt=" << Elapsed();
    }
  }

  void OnTimeout() override {
    LOG_REQ(LS_WARNING) << "TURN refresh timeout " << HexId(this);
  }

 private:
  TurnPort* port_;
  int64_t lifetime_;
};

TurnPort* TurnPort::Create(rtc::Thread* thread,
                           rtc::PacketSocketFactory* factory,
                           rtc::Network* network,
                           const rtc::IPAddress& ip,
                           uint16_t min_port,
                           uint16_t max_port,
                           const std::string& username,
                           const std::string& password,
                           const ProtocolAddress& server_address,
                           const RelayCredentials& credentials,
                           int server_priority,
                           const std::string& origin) {
  return new TurnPort(thread, factory, network, ip, min_port, max_port,
                      username, password, server_address, credentials,
                      server_priority, origin);
}

TurnPort* TurnPort::Create(rtc::Thread* thread,
                           rtc::PacketSocketFactory* factory,
                           rtc::Network* network,
                           rtc::AsyncPacketSocket* socket,
                           const std::string& username,
                           const std::string& password,
                           const ProtocolAddress& server_address,
                           const RelayCredentials& credentials,
                           int server_priority,
                           const std::string& origin) {
  return new TurnPort(thread, factory, network, socket, username, password,
                      server_address, credentials, server_priority, origin);
}

TurnPort::TurnPort(rtc::Thread* thread,
                   rtc::PacketSocketFactory* factory,
                   rtc::Network* network,
                   const rtc::IPAddress& ip,
                   uint16_t min_port,
                   uint16_t max_port,
                   const std::string& username,
                   const std::string& password,
                   const ProtocolAddress& server_address,
                   const RelayCredentials& credentials,
                   int server_priority,
                   const std::string& origin)
    : Port(thread, RELAY_PORT_TYPE, factory, network, ip, min_port, max_port,
           username, password),
      server_address_(server_address),
      credentials_(credentials),
      socket_(nullptr),
      owns_socket_(true),
      resolver_(nullptr),
      error_(0),
      request_manager_(thread),
      next_channel_number_(kMinTurnChannelNumber),
      connected_(false),
      server_priority_(server_priority),
      allocate_mismatch_retries_(0) {
  request_manager_.set_origin(origin);
  Construct();
}

// Shares a socket that belongs to the caller. It is dereferenced in the initialisers for the local
// address, so it can't be null, and it must outlive the port. Its packets arrive through
// HandleIncomingPacket.
TurnPort::TurnPort(rtc::Thread* thread,
                   rtc::PacketSocketFactory* factory,
                   rtc::Network* network,
                   rtc::AsyncPacketSocket* socket,
                   const std::string& username,
                   const std::string& password,
                   const ProtocolAddress& server_address,
                   const RelayCredentials& credentials,
                   int server_priority,
                   const std::string& origin)
    : Port(thread,
           factory,
           network,
           socket->GetLocalAddress().ipaddr(),
           username,
           password),
      server_address_(server_address),
      credentials_(credentials),
      socket_(socket),
      owns_socket_(false),
      resolver_(nullptr),
      error_(0),
      request_manager_(thread),
      next_channel_number_(kMinTurnChannelNumber),
      connected_(false),
      server_priority_(server_priority),
      allocate_mismatch_retries_(0) {
  request_manager_.set_origin(origin);
  Construct();
}

void TurnPort::Construct() {
  request_manager_.SignalSendPacket.connect(this, &TurnPort::OnSendStunPacket);
}

TurnPort::~TurnPort() {
  // Release the allocation: sent once, never retransmitted or awaited.
  if (connected_ && socket_) {
    // A refresh with lifetime 0 tells the server to free the relay address. Taking the request out
    // of the manager before deleting it leaves no pointer behind for a resend.
    TurnRefreshRequest* release = new TurnRefreshRequest(this, 0);
    request_manager_.Send(release);
    request_manager_.Remove(release);
    delete release;
  }
  while (!entries_.empty()) {
    TurnEntry* entry = entries_.front();
    entries_.pop_front();
    // Requests are still pending here, until Clear() below, so they must drop the entry before it
    // is deleted.
    entry->SignalDestroyed(entry);
    delete entry;
  }
  if (resolver_)
    resolver_->Destroy(false);
  request_manager_.Clear();
  if (owns_socket_)
    delete socket_;
}

// May run several times for one port: it stops at an unresolved name and is called again by
// OnResolveResult, and OnMessage calls it after a socket reset.
void TurnPort::PrepareAddress() {
  if (credentials_.username.empty() || credentials_.password.empty()) {
    LOG(LS_ERROR) << "Allocation can't be started without setting the"
                  << " TURN server credentials for the user.";
    OnAllocateError();
    return;
  }
  // Filled in before the lookup and before the address is recorded as attempted, since both use
  // the address with its port.
  if (!server_address_.address.port())
    server_address_.address.SetPort(TURN_DEFAULT_PORT);
  if (server_address_.address.IsUnresolved()) {
    ResolveTurnAddress(server_address_.address);
    return;
  }
  if (!IsCompatibleAddress(server_address_.address)) {
    LOG(LS_ERROR) << "Server IP address family does not match with "
                  << "local host address family type";
    OnAllocateError();
    return;
  }
  // Lets SetAlternateServer refuse a redirect back to this server.
  attempted_server_addresses_.insert(server_address_.address);
  LOG_PORT(LS_INFO) << "Trying to connect to TURN server via "
                    << ProtoToString(server_address_.proto) << " @ "
                    << server_address_.address.ToString();
  if (!CreateTurnClientSocket()) {
    OnAllocateError();
    return;
  }
  // TCP has to connect first; OnSocketConnect sends the request there.
  if (server_address_.proto == PROTO_UDP)
    SendRequest(new TurnAllocateRequest(this), 0);
}

bool TurnPort::CreateTurnClientSocket() {
  // A UDP socket that is already there, shared or kept, is used again. A TCP one is tied to a
  // single server connection, so a new one is opened each time and is owned by the port.
  if (server_address_.proto == PROTO_UDP && !socket_) {
    socket_ = socket_factory()->CreateUdpSocket(rtc::SocketAddress(ip(), 0),
                                                min_port(), max_port());
    owns_socket_ = true;
  } else if (server_address_.proto == PROTO_TCP) {
    int opts = rtc::PacketSocketFactory::OPT_STUN;
    if (server_address_.secure)
      opts |= rtc::PacketSocketFactory::OPT_TLS;
    socket_ = socket_factory()->CreateClientTcpSocket(
        rtc::SocketAddress(ip(), 0), server_address_.address, proxy(),
        user_agent(), opts);
    owns_socket_ = true;
  }
  if (!socket_) {
    error_ = -1;
    return false;
  }
  // Applies the options that SetOption stored while there was no socket.
  for (const auto& option : socket_options_)
    socket_->SetOption(static_cast<rtc::Socket::Option>(option.first),
                       option.second);
  // The owner of a shared socket reads it and passes packets to HandleIncomingPacket; connecting
  // here too would process them twice.
  if (owns_socket_)
    socket_->SignalReadPacket.connect(this, &TurnPort::OnReadPacket);
  socket_->SignalReadyToSend.connect(this, &TurnPort::OnReadyToSend);
  if (server_address_.proto == PROTO_TCP) {
    socket_->SignalConnect.connect(this, &TurnPort::OnSocketConnect);
    socket_->SignalClose.connect(this, &TurnPort::OnSocketClose);
  }
  return true;
}

void TurnPort::OnSocketConnect(rtc::AsyncPacketSocket* socket) {
  const rtc::IPAddress local_ip = socket->GetLocalAddress().ipaddr();
  // The system may have picked another local address than the one this port stands for. Loopback
  // is let through, and so is a port made for the wildcard address, which has no particular
  // address to match; otherwise the port fails.
  if (local_ip != ip()) {
    std::string beginning = "Socket is bound to a different address:" +
                            local_ip.ToString() +
                            ", rather then the local port:" + ip().ToString();
    if (rtc::IPIsLoopback(local_ip)) {
      LOG(LS_WARNING) << beginning
                      << ". Still allowing it since it's localhost.";
    } else if (rtc::IPIsAny(ip())) {
      LOG(LS_WARNING) << beginning
                      << ". Still allowing it since it's any address"
                      << ", possibly caused by multiple_routes being disabled.";
    } else {
      LOG(LS_WARNING) << beginning << ". Discarding TURN port.";
      OnAllocateError();
      return;
    }
  }
  // Happens when a failed lookup left the name to a proxy. OnReadPacket compares senders with
  // server_address_, so it needs a real address from here on.
  if (server_address_.address.IsUnresolved())
    server_address_.address = socket->GetRemoteAddress();
  LOG(LS_INFO) << "TurnPort connected to "
               << socket->GetRemoteAddress().ToString() << " using tcp.";
  SendRequest(new TurnAllocateRequest(this), 0);
}

void TurnPort::OnSocketClose(rtc::AsyncPacketSocket* /*socket*/, int error) {
  LOG_PORT(LS_WARNING) << "Connection with server failed, error=" << error;
  // Tests the flag before clearing it: a close during setup fails the port, while one after a
  // successful allocation leads SendTo to answer would-block.
  if (!connected_)
    OnAllocateError();
  connected_ = false;
}

void TurnPort::ResolveTurnAddress(const rtc::SocketAddress& address) {
  // The resolver is kept until the destructor, so a call while one exists starts no second lookup.
  if (resolver_)
    return;
  resolver_ = socket_factory()->CreateAsyncResolver();
  resolver_->SignalDone.connect(this, &TurnPort::OnResolveResult);
  resolver_->Start(address);
}

void TurnPort::OnResolveResult(rtc::AsyncResolverInterface* resolver) {
  if (resolver != resolver_)
    return;
  if (resolver->GetError() != 0 && server_address_.proto == PROTO_TCP) {
    // A proxy may still know the name.
    if (!CreateTurnClientSocket())
      OnAllocateError();
    return;
  }
  rtc::SocketAddress resolved = server_address_.address;
  if (resolver->GetError() != 0 ||
      !resolver->GetResolvedAddress(ip().family(), &resolved) ||
      resolved.ipaddr().family() != ip().family()) {
    LOG_PORT(LS_WARNING) << "TURN host lookup received error "
                         << resolver->GetError();
    error_ = resolver->GetError();
    OnAllocateError();
    return;
  }
  // Raised before the name is overwritten, so listeners get both the name and the address.
  SignalResolvedServerAddress(this, server_address_.address, resolved);
  server_address_.address = resolved;
  PrepareAddress();
}

void TurnPort::OnSendStunPacket(const void* data,
                                size_t size,
                                StunRequest* /*request*/) {
  if (Send(data, size, rtc::PacketOptions(-1)) < 0) {
    // A permission asked before the first allocation, or while the port
    // changes sockets, finds none: the request's resends go out later.
    LOG_PORT(LS_ERROR) << "Failed to send TURN message, err="
                       << (socket_ ? socket_->GetError() : error_);
  }
}

// Everything goes to the server, peer data included; the peer is named inside the wrapping that
// TurnEntry adds, by address or channel number.
int TurnPort::Send(const void* data,
                   size_t size,
                   const rtc::PacketOptions& options) {
  if (!socket_)
    return -1;
  return socket_->SendTo(data, size, server_address_.address, options);
}

void TurnPort::SendRequest(StunRequest* request, int delay) {
  request_manager_.SendDelayed(request, delay);
}

// Call it after adding all other attributes: the integrity value covers what precedes it, so later
// additions would fall outside it.
void TurnPort::AddRequestAuthInfo(StunMessage* msg) {
  msg->AddAttribute(
      new StunByteStringAttribute(STUN_ATTR_USERNAME, credentials_.username));
  msg->AddAttribute(new StunByteStringAttribute(STUN_ATTR_REALM, realm_));
  msg->AddAttribute(new StunByteStringAttribute(STUN_ATTR_NONCE, nonce_));
  msg->AddMessageIntegrity(hash_.data(), hash_.size());
}

// The key depends on username, realm and password, of which the server changes just the realm, so
// the same realm needs no new key. Setting it also fills hash_, which switches allocate requests
// from bare to authenticated.
void TurnPort::set_realm(const std::string& realm) {
  if (realm == realm_)
    return;
  realm_ = realm;
  ComputeLongTermKey(credentials_.username, realm_, credentials_.password,
                     &hash_);
}

// Returns true once both realm and nonce are stored, and callers resend on that alone. The realm
// is read as well because a new one changes the key.
bool TurnPort::UpdateNonce(StunMessage* response) {
  const StunByteStringAttribute* realm =
      response->GetByteString(STUN_ATTR_REALM);
  if (!realm) {
    LOG(LS_ERROR) << "Missing STUN_ATTR_REALM attribute in "
                  << "stale nonce error response.";
    return false;
  }
  set_realm(realm->GetString());
  const StunByteStringAttribute* nonce =
      response->GetByteString(STUN_ATTR_NONCE);
  if (!nonce) {
    LOG(LS_ERROR) << "Missing STUN_ATTR_NONCE attribute in "
                  << "stale nonce error response.";
    return false;
  }
  nonce_ = nonce->GetString();
  return true;
}

void TurnPort::OnAuthChallenge(StunMessage* response) {
  // A key already exists, so the refused request carried credentials; trying again with the same
  // ones would loop.
  if (!hash_.empty()) {
    LOG_PORT(LS_WARNING) << "Failed to authenticate with the server "
                         << "after challenge.";
    OnAllocateError();
    return;
  }
  const StunByteStringAttribute* realm =
      response->GetByteString(STUN_ATTR_REALM);
  if (!realm) {
    LOG_PORT(LS_WARNING) << "Missing STUN_ATTR_REALM attribute in "
                         << "allocate unauthorized response.";
    return;
  }
  set_realm(realm->GetString());
  const StunByteStringAttribute* nonce =
      response->GetByteString(STUN_ATTR_NONCE);
  if (!nonce) {
    LOG_PORT(LS_WARNING) << "Missing STUN_ATTR_NONCE attribute in "
                         << "allocate unauthorized response.";
    return;
  }
  // Stored before the new request is made, because its Prepare takes realm, nonce and key from the
  // port.
  nonce_ = nonce->GetString();
  SendRequest(new TurnAllocateRequest(this), 0);
}

void TurnPort::OnTryAlternate(StunMessage* response) {
  const StunAddressAttribute* alternate =
      response->GetAddress(STUN_ATTR_ALTERNATE_SERVER);
  if (!alternate) {
    LOG_PORT(LS_WARNING) << "Missing STUN_ATTR_ALTERNATE_SERVER "
                         << "attribute in try alternate error response";
    OnAllocateError();
    return;
  }
  if (!SetAlternateServer(alternate->GetAddress())) {
    OnAllocateError();
    return;
  }
  // Both are optional here. With a realm the next allocate request goes out authenticated and can
  // skip the challenge.
  if (const StunByteStringAttribute* realm =
          response->GetByteString(STUN_ATTR_REALM)) {
    LOG_PORT(LS_INFO) << "Applying STUN_ATTR_REALM attribute in "
                      << "try alternate error response.";
    set_realm(realm->GetString());
  }
  if (const StunByteStringAttribute* nonce =
          response->GetByteString(STUN_ATTR_NONCE)) {
    LOG_PORT(LS_INFO) << "Applying STUN_ATTR_NONCE attribute in "
                      << "try alternate error response.";
    nonce_ = nonce->GetString();
  }
  // Posted because the handler may delete the socket whose read callback is still running.
  thread()->Post(this, MSG_TRY_ALTERNATE_SERVER);
}

bool TurnPort::SetAlternateServer(const rtc::SocketAddress& address) {
  // Stops redirect loops: if server A points to B and B back to A, A is already in the set and the
  // allocation fails.
  if (attempted_server_addresses_.find(address) !=
      attempted_server_addresses_.end()) {
    LOG_PORT(LS_WARNING) << "Redirection to [" << address.ToString()
                         << "] ignored, allocation failed.";
    return false;
  }
  if (!IsCompatibleAddress(address)) {
    LOG(LS_WARNING) << "Server IP address family does not match with "
                    << "local host address family type";
    return false;
  }
  LOG_PORT(LS_INFO) << "Redirecting from TURN server ["
                    << server_address_.address.ToString()
                    << "] to TURN server [" << address.ToString() << "]";
  server_address_.address = address;
  attempted_server_addresses_.insert(address);
  return true;
}

// A shared socket is let go, not deleted, and its replacement will belong to the port. Null makes
// CreateTurnClientSocket open a new UDP socket instead of using the old one.
void TurnPort::ResetSocket() {
  if (owns_socket_)
    delete socket_;
  socket_ = nullptr;
  owns_socket_ = true;
}

void TurnPort::OnAllocateSuccess(const rtc::SocketAddress& address,
                                 const rtc::SocketAddress& stun_address) {
  // Opens SendTo for data and makes the destructor release the allocation.
  connected_ = true;
  rtc::SocketAddress related = stun_address;
  // When the filter bars reflexive candidates, the mapped address would still show up as the
  // related address, so a wildcard of the same family with port 0 replaces it.
  if (!(candidate_filter() & CF_REFLEXIVE))
    related = rtc::SocketAddress(AnyIP(stun_address.family()), 0);
  // A higher value ranks higher: UDP to the server gets 2, TCP 1 and TLS 0. The candidate's own
  // protocol is UDP in each case, as that is what the relay speaks to peers.
  uint32_t type_preference = 2;
  if (server_address_.proto == PROTO_TCP)
    type_preference = server_address_.secure ? 0 : 1;
  AddAddress(address, address, related, UDP_PROTOCOL_NAME, "",
             RELAY_PORT_TYPE, type_preference,
             static_cast<uint32_t>(server_priority_), true);
}

void TurnPort::OnAllocateError() {
  // Never raised from inside PrepareAddress or a socket or request callback.
  thread()->Post(this, MSG_ALLOCATE_ERROR);
}

void TurnPort::OnAllocateRequestTimeout() {
  OnAllocateError();
}

void TurnPort::OnAllocateMismatch() {
  thread()->Post(this, MSG_ALLOCATE_MISMATCH);
}

// Gives the wait before the next refresh, or -1 when the lifetime is too short to keep the margin.
// 600 s gives 600,000 - 60,000 = 540,000 ms, and 120 s, the least accepted, gives exactly 60,000.
// The sum is done in 64 bits: 4,294,967,295 s would overflow 32 and is instead cut to 2^30 =
// 1,073,741,824 ms.
int64_t TurnPort::RefreshDelayMs(uint32_t lifetime) {
  if (lifetime < kMinTurnLifetimeSec)
    return -1;
  int64_t delay = static_cast<int64_t>(lifetime) * 1000 - kTurnRefreshMarginMs;
  return std::min(std::max(delay, kTurnRefreshMarginMs), kMaxRefreshDelayMs);
}

void TurnPort::ScheduleRefresh(uint32_t lifetime) {
  int64_t delay = RefreshDelayMs(lifetime);
  if (delay < 0) {
    LOG_PORT(LS_WARNING) << "Received response with lifetime that was "
                         << "too short, lifetime=" << lifetime;
    return;
  }
  // The cap in RefreshDelayMs keeps the value within an int. The refresh's own success calls back
  // here, which forms the chain.
  SendRequest(new TurnRefreshRequest(this), static_cast<int>(delay));
  LOG_PORT(LS_INFO) << "Scheduled refresh in " << delay << "ms.";
}

void TurnPort::OnMessage(rtc::Message* pmsg) {
  switch (pmsg->message_id) {
    case MSG_ALLOCATE_ERROR:
      SignalPortError(this);
      break;
    case MSG_ALLOCATE_MISMATCH:
      // The counter is 0, 1, then 2, so two mismatches get a new socket and the third fails the
      // port. A new socket helps because the server ties an allocation to the client's address and
      // port, which then normally differ.
      if (allocate_mismatch_retries_ < kMaxAllocateMismatchRetries) {
        LOG_PORT(LS_INFO) << "Allocating a new socket after "
                          << "STUN_ERROR_ALLOCATION_MISMATCH, retry = "
                          << allocate_mismatch_retries_ + 1;
        ResetSocket();
        PrepareAddress();
        ++allocate_mismatch_retries_;
      } else {
        LOG_PORT(LS_WARNING) << "Giving up on the port after "
                             << allocate_mismatch_retries_
                             << " retries for STUN_ERROR_ALLOCATION_MISMATCH";
        SignalPortError(this);
      }
      break;
    case MSG_TRY_ALTERNATE_SERVER:
      // UDP sends name the destination each time, so the old socket reaches the new server. A TCP
      // socket is connected to the old one and must be replaced.
      if (server_address_.proto == PROTO_UDP) {
        SendRequest(new TurnAllocateRequest(this), 0);
      } else {
        ResetSocket();
        PrepareAddress();
      }
      break;
    default:
      Port::OnMessage(pmsg);
  }
}

int TurnPort::SetOption(rtc::Socket::Option opt, int value) {
  if (!socket_) {
    socket_options_[static_cast<int>(opt)] = value;
    return 0;
  }
  return socket_->SetOption(opt, value);
}

int TurnPort::GetOption(rtc::Socket::Option opt, int* value) {
  if (socket_)
    return socket_->GetOption(opt, value);
  SocketOptionsMap::const_iterator it =
      socket_options_.find(static_cast<int>(opt));
  if (it == socket_options_.end())
    return -1;
  *value = it->second;
  return 0;
}

bool TurnPort::HandleIncomingPacket(rtc::AsyncPacketSocket* socket,
                                    const char* data,
                                    size_t size,
                                    const rtc::SocketAddress& remote_addr,
                                    const rtc::PacketTime& packet_time) {
  OnReadPacket(socket, data, size, remote_addr, packet_time);
  return true;
}

void TurnPort::OnReadPacket(rtc::AsyncPacketSocket* /*socket*/,
                            const char* data,
                            size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time) {
  if (remote_addr != server_address_.address) {
    LOG_PORT(LS_WARNING) << "Discarding TURN message from unknown address:"
                         << remote_addr.ToString() << ", server_address_:"
                         << server_address_.address.ToString();
    return;
  }
  // Four bytes hold the type and length of either format; HandleChannelData relies on this check.
  if (size < 4) {
    LOG_PORT(LS_WARNING) << "Received TURN message that was too short";
    return;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  int msg_type = (bytes[0] << 8) | bytes[1];
  // The top two bits tell the formats apart: 01 is ChannelData, 00 is STUN. 0x4001 & 0xC000 is
  // 0x4000, while a data indication, 0x0017, gives 0.
  if ((msg_type & 0xC000) == 0x4000) {
    HandleChannelData(msg_type, data, size, packet_time);
    return;
  }
  // Indications answer no request, so the request manager would find nothing to match.
  if (msg_type == TURN_DATA_INDICATION) {
    HandleDataIndication(data, size, packet_time);
    return;
  }
  // On a shared socket, plain binding answers belong to its other user's requests, not to this
  // port's.
  if (!owns_socket_ && (msg_type == STUN_BINDING_RESPONSE ||
                        msg_type == STUN_BINDING_ERROR_RESPONSE)) {
    LOG_PORT(LS_VERBOSE)
        << "Ignoring STUN binding response message on shared socket.";
    return;
  }
  // Success answers count only if signed with the current key. Error answers aren't held to this,
  // since a 401 arrives before there is a key.
  if (IsStunSuccessResponseType(msg_type) &&
      (hash_.empty() ||
       !StunMessage::ValidateMessageIntegrity(data, size, hash_))) {
    LOG_PORT(LS_WARNING) << "Received TURN message with invalid "
                         << "message integrity, msg_type=" << msg_type;
    return;
  }
  request_manager_.MatchResponse(data, size);
}

void TurnPort::OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  // Before the allocation SendTo would refuse data, so readiness isn't passed on.
  if (connected_)
    Port::OnReadyToSend();
}

}  // namespace cricket
