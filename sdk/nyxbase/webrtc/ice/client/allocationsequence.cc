#include "webrtc/ice/client/allocationsequence.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/relayport.h"
#include "webrtc/ice/base/tcpport.h"
#include "webrtc/ice/base/turnport.h"
#include "webrtc/ice/base/udpport.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace cricket {

namespace {

const char* const kPhaseNames[] = {"Udp", "Relay", "Tcp", "SslTcp"};

}  // namespace

AllocationSequence::AllocationSequence(BasicPortAllocatorSession* session,
                                       rtc::Network* network,
                                       PortConfiguration* config,
                                       uint32_t flags)
    : session_(session),
      network_(network),
      ip_(network->GetBestIP()),
      config_(config),
      state_(kInit),
      flags_(flags),
      udp_port_(nullptr),
      phase_(0) {}

AllocationSequence::~AllocationSequence() {
  session_->network_thread()->Clear(this);
}

bool AllocationSequence::Init() {
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET) &&
      !IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_UFRAG)) {
    LOG(LS_ERROR) << "Shared socket option can't be set without "
                  << "shared ufrag.";
    return false;
  }
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET)) {
    udp_socket_.reset(session_->socket_factory()->CreateUdpSocket(
        rtc::SocketAddress(ip_, 0),
        static_cast<uint16_t>(session_->allocator()->min_port()),
        static_cast<uint16_t>(session_->allocator()->max_port())));
    if (udp_socket_) {
      udp_socket_->SignalReadPacket.connect(this,
                                            &AllocationSequence::OnReadPacket);
    }
  }
  return true;
}

void AllocationSequence::Clear() {
  udp_port_ = nullptr;
  turn_ports_.clear();
}

bool AllocationSequence::ProtocolEnabled(ProtocolType proto) const {
  return std::find(protocols_.begin(), protocols_.end(),
                   static_cast<int>(proto)) != protocols_.end();
}

void AllocationSequence::DisableEquivalentPhases(rtc::Network* network,
                                                 PortConfiguration* config,
                                                 uint32_t* flags) {
  if (!(network == network_ && ip_ == network->GetBestIP()))
    return;
  *flags |= PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP;
  if (config_ && config) {
    if (config_->StunServers() == config->StunServers())
      *flags |= PORTALLOCATOR_DISABLE_STUN;
    if (!config_->relays.empty())
      *flags |= PORTALLOCATOR_DISABLE_RELAY;
  }
}

void AllocationSequence::Start() {
  state_ = kRunning;
  session_->network_thread()->Post(this, MSG_ALLOCATION_PHASE);
}

void AllocationSequence::Stop() {
  if (state_ == kRunning) {
    state_ = kStopped;
    session_->network_thread()->Clear(this, MSG_ALLOCATION_PHASE);
  }
}

void AllocationSequence::OnMessage(rtc::Message* /*msg*/) {
  LOG(LS_INFO) << "Jingle:" << network_->ToString() << ": "
               << "Allocation Phase=" << kPhaseNames[phase_];
  switch (phase_) {
    case PHASE_UDP:
      CreateUDPPorts();
      CreateStunPorts();
      EnableProtocol(PROTO_UDP);
      break;
    case PHASE_RELAY:
      CreateRelayPorts();
      break;
    case PHASE_TCP:
      CreateTCPPorts();
      EnableProtocol(PROTO_TCP);
      break;
    case PHASE_SSLTCP:
      state_ = kCompleted;
      EnableProtocol(PROTO_SSLTCP);
      break;
  }
  if (state_ == kRunning) {
    ++phase_;
    // The step spreads the creation of sockets over time; a phase that
    // creates nothing has nothing to spread and follows at once.
    if (PhaseHasWork(phase_)) {
      session_->network_thread()->PostDelayed(
          static_cast<int>(session_->allocator()->step_delay()), this,
          MSG_ALLOCATION_PHASE);
    } else {
      session_->network_thread()->Post(this, MSG_ALLOCATION_PHASE);
    }
  } else {
    session_->network_thread()->Clear(this, MSG_ALLOCATION_PHASE);
    SignalPortAllocationComplete(this);
  }
}

bool AllocationSequence::PhaseHasWork(int phase) const {
  const bool relays = !IsFlagSet(PORTALLOCATOR_DISABLE_RELAY) && config_ &&
                      !config_->relays.empty();
  const bool tcp = !IsFlagSet(PORTALLOCATOR_DISABLE_TCP);
  switch (phase) {
    case PHASE_RELAY:
      return relays;
    case PHASE_TCP:
      return tcp;
    case PHASE_SSLTCP:
      // It releases "ssltcp" candidates, which only relay ports make.
      return relays;
  }
  return true;
}

void AllocationSequence::EnableProtocol(ProtocolType proto) {
  if (!ProtocolEnabled(proto)) {
    protocols_.push_back(static_cast<int>(proto));
    session_->OnProtocolEnabled(this, proto);
  }
}

void AllocationSequence::CreateUDPPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_UDP)) {
    LOG(LS_VERBOSE) << "AllocationSequence: UDP ports disabled, skipping.";
    return;
  }
  BasicPortAllocator* allocator = session_->allocator();
  UDPPort* port = nullptr;
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET) && udp_socket_) {
    port = UDPPort::Create(session_->network_thread(),
                           session_->socket_factory(), network_,
                           udp_socket_.get(), session_->session_username(),
                           session_->session_password(), allocator->origin());
  } else {
    port = UDPPort::Create(
        session_->network_thread(), session_->socket_factory(), network_, ip_,
        static_cast<uint16_t>(allocator->min_port()),
        static_cast<uint16_t>(allocator->max_port()),
        session_->session_username(), session_->session_password(),
        allocator->origin());
  }
  if (!port)
    return;
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET)) {
    udp_port_ = port;
    port->SignalDestroyed.connect(this, &AllocationSequence::OnPortDestroyed);
    if (!IsFlagSet(PORTALLOCATOR_DISABLE_STUN) && config_) {
      if (!config_->StunServers().empty()) {
        LOG(LS_INFO) << "AllocationSequence: UDPPort will be handling the "
                     << "STUN candidate generation.";
        port->set_server_addresses(config_->StunServers());
      } else if (config_->SupportsProtocol(RELAY_TURN, PROTO_UDP)) {
        LOG(LS_INFO) << "AllocationSequence: TURN Server address will be "
                     << " used for generating STUN candidate.";
        port->set_server_addresses(
            config_->GetRelayServerAddresses(RELAY_TURN, PROTO_UDP));
      }
    }
  }
  session_->AddAllocatedPort(port, this, true);
}

void AllocationSequence::CreateStunPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_STUN)) {
    LOG(LS_VERBOSE) << "AllocationSequence: STUN ports disabled, skipping.";
    return;
  }
  if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET))
    return;
  if (!(config_ && !config_->StunServers().empty())) {
    LOG(LS_WARNING)
        << "AllocationSequence: No STUN server configured, skipping.";
    return;
  }
  BasicPortAllocator* allocator = session_->allocator();
  StunPort* port = StunPort::Create(
      session_->network_thread(), session_->socket_factory(), network_, ip_,
      static_cast<uint16_t>(allocator->min_port()),
      static_cast<uint16_t>(allocator->max_port()),
      session_->session_username(), session_->session_password(),
      config_->StunServers(), allocator->origin());
  if (port)
    session_->AddAllocatedPort(port, this, true);
}

void AllocationSequence::CreateRelayPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_RELAY)) {
    LOG(LS_VERBOSE) << "AllocationSequence: Relay ports disabled, skipping.";
    return;
  }
  if (!(config_ && !config_->relays.empty())) {
    LOG(LS_WARNING)
        << "AllocationSequence: No relay server configured, skipping.";
    return;
  }
  for (const RelayServerConfig& relay : config_->relays) {
    if (relay.type == RELAY_LEGACY)
      CreateLegacyRelayPort(relay);
    else if (relay.type == RELAY_TURN)
      CreateTurnPort(relay);
  }
}

void AllocationSequence::CreateLegacyRelayPort(
    const RelayServerConfig& config) {
  BasicPortAllocator* allocator = session_->allocator();
  RelayPort* port = RelayPort::Create(
      session_->network_thread(), session_->socket_factory(), network_, ip_,
      static_cast<uint16_t>(allocator->min_port()),
      static_cast<uint16_t>(allocator->max_port()), config_->username,
      config_->password);
  if (!port)
    return;
  session_->AddAllocatedPort(port, this, false);
  for (const ProtocolAddress& addr : config.ports) {
    port->AddServerAddress(addr);
    port->AddExternalAddress(addr);
  }
  port->PrepareAddress();
}

void AllocationSequence::CreateTurnPort(const RelayServerConfig& config) {
  BasicPortAllocator* allocator = session_->allocator();
  for (const ProtocolAddress& addr : config.ports) {
    TurnPort* port = nullptr;
    if (IsFlagSet(PORTALLOCATOR_ENABLE_SHARED_SOCKET) &&
        addr.proto == PROTO_UDP && udp_socket_) {
      port = TurnPort::Create(session_->network_thread(),
                              session_->socket_factory(), network_,
                              udp_socket_.get(), session_->session_username(),
                              session_->session_password(), addr,
                              config.credentials, config.priority,
                              allocator->origin());
      turn_ports_.push_back(port);
      port->SignalDestroyed.connect(this,
                                    &AllocationSequence::OnPortDestroyed);
    } else {
      port = TurnPort::Create(
          session_->network_thread(), session_->socket_factory(), network_,
          ip_, static_cast<uint16_t>(allocator->min_port()),
          static_cast<uint16_t>(allocator->max_port()),
          session_->session_username(), session_->session_password(), addr,
          config.credentials, config.priority, allocator->origin());
    }
    session_->AddAllocatedPort(port, this, true);
  }
}

void AllocationSequence::CreateTCPPorts() {
  if (IsFlagSet(PORTALLOCATOR_DISABLE_TCP)) {
    LOG(LS_VERBOSE) << "AllocationSequence: TCP ports disabled, skipping.";
    return;
  }
  BasicPortAllocator* allocator = session_->allocator();
  TCPPort* port = TCPPort::Create(
      session_->network_thread(), session_->socket_factory(), network_, ip_,
      static_cast<uint16_t>(allocator->min_port()),
      static_cast<uint16_t>(allocator->max_port()),
      session_->session_username(), session_->session_password(),
      allocator->allow_tcp_listen());
  if (port)
    session_->AddAllocatedPort(port, this, true);
}

void AllocationSequence::OnReadPacket(rtc::AsyncPacketSocket* socket,
                                      const char* data,
                                      size_t size,
                                      const rtc::SocketAddress& remote_addr,
                                      const rtc::PacketTime& packet_time) {
  TurnPort* turn_port = nullptr;
  for (TurnPort* port : turn_ports_) {
    if (port->server_address().address == remote_addr) {
      port->HandleIncomingPacket(socket, data, size, remote_addr, packet_time);
      turn_port = port;
      break;
    }
  }
  if (udp_port_) {
    const ServerAddresses& stun_servers = udp_port_->server_addresses();
    // A TURN server that is also a STUN server of the UDP port: both read.
    if (!turn_port || stun_servers.find(remote_addr) != stun_servers.end())
      udp_port_->HandleIncomingPacket(socket, data, size, remote_addr,
                                      packet_time);
  }
}

void AllocationSequence::OnPortDestroyed(PortInterface* port) {
  if (udp_port_ == port) {
    udp_port_ = nullptr;
    return;
  }
  auto it = std::find(turn_ports_.begin(), turn_ports_.end(), port);
  if (it != turn_ports_.end())
    turn_ports_.erase(it);
  else
    LOG(LS_ERROR) << "Unexpected OnPortDestroyed for nonexistent port.";
}

}  // namespace cricket
