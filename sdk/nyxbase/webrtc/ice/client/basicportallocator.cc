#include "webrtc/ice/client/basicportallocator.h"

#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/client/allocationsequence.h"

namespace cricket {

namespace {

// The shaker's period: 45 to 90 s.
const uint32_t kShakeDelayMinMs = 45 * 1000;
const uint32_t kShakeDelayRangeMs = 45 * 1000 + 1;

}  // namespace

PortConfiguration::PortConfiguration(const ServerAddresses& stun_servers,
                                     const std::string& username,
                                     const std::string& password)
    : stun_servers(stun_servers), username(username), password(password) {
  if (!stun_servers.empty())
    stun_address = *stun_servers.begin();
}

ServerAddresses PortConfiguration::StunServers() const {
  ServerAddresses servers = stun_servers;
  if (!stun_address.IsNil())
    servers.insert(stun_address);
  return servers;
}

bool PortConfiguration::SupportsProtocol(RelayType type,
                                         ProtocolType protocol) const {
  for (const RelayServerConfig& relay : relays) {
    if (relay.type != type)
      continue;
    for (const ProtocolAddress& port : relay.ports) {
      if (port.proto == protocol)
        return true;
    }
  }
  return false;
}

ServerAddresses PortConfiguration::GetRelayServerAddresses(
    RelayType type,
    ProtocolType protocol) const {
  ServerAddresses addresses;
  for (const RelayServerConfig& relay : relays) {
    if (relay.type != type || relay.ports.empty())
      continue;
    for (const ProtocolAddress& port : relay.ports) {
      if (port.proto == protocol) {
        addresses.insert(relay.ports.front().address);
        break;
      }
    }
  }
  return addresses;
}

BasicPortAllocator::BasicPortAllocator(rtc::NetworkManager* network_manager,
                                       rtc::PacketSocketFactory* socket_factory,
                                       const ServerAddresses& stun_servers)
    : network_manager_(network_manager),
      socket_factory_(socket_factory),
      stun_servers_(stun_servers) {}

BasicPortAllocator::~BasicPortAllocator() {}

PortAllocatorSession* BasicPortAllocator::CreateSessionInternal(
    const std::string& content_name,
    int component,
    const std::string& ice_ufrag,
    const std::string& ice_pwd) {
  return new BasicPortAllocatorSession(this, content_name, component,
                                       ice_ufrag, ice_pwd);
}

void BasicPortAllocator::RefreshNetworks() {
  network_manager_->RefreshNetworks();
}

BasicPortAllocatorSession::BasicPortAllocatorSession(
    BasicPortAllocator* allocator,
    const std::string& content_name,
    int component,
    const std::string& ice_ufrag,
    const std::string& ice_pwd)
    : PortAllocatorSession(content_name,
                           component,
                           ice_ufrag,
                           ice_pwd,
                           allocator->flags()),
      allocator_(allocator),
      network_thread_(nullptr),
      socket_factory_(allocator->socket_factory()),
      allocation_started_(false),
      network_manager_started_(false),
      running_(false),
      allocation_sequences_created_(false) {
  allocator_->network_manager()->SignalNetworksChanged.connect(
      this, &BasicPortAllocatorSession::OnNetworksChanged);
  allocator_->network_manager()->StartUpdating();
}

BasicPortAllocatorSession::~BasicPortAllocatorSession() {
  allocator_->network_manager()->StopUpdating();
  if (network_thread_)
    network_thread_->Clear(this);
  for (AllocationSequence* seq : sequences_)
    seq->Stop();
  // The ports go first: shared-socket ports must not outlive the sockets
  // their sequences own, and their destroyed signals find nothing left.
  std::vector<PortData> ports;
  ports.swap(ports_);
  for (PortData& data : ports) {
    data.port->SignalDestroyed.disconnect(this);
    delete data.port;
  }
  for (PortConfiguration* config : configs_)
    delete config;
  for (AllocationSequence* seq : sequences_)
    delete seq;
}

void BasicPortAllocatorSession::StartGettingPorts() {
  network_thread_ = rtc::Thread::Current();
  if (!socket_factory_) {
    owned_socket_factory_.reset(
        new rtc::BasicPacketSocketFactory(network_thread_));
    socket_factory_ = owned_socket_factory_.get();
  }
  running_ = true;
  network_thread_->Post(this, MSG_CONFIG_START);
  if (flags() & PORTALLOCATOR_ENABLE_SHAKER)
    ScheduleShake();
}

void BasicPortAllocatorSession::ScheduleShake() {
  int delay =
      static_cast<int>(rtc::CreateRandomId() % kShakeDelayRangeMs +
                       kShakeDelayMinMs);
  network_thread_->PostDelayed(delay, this, MSG_SHAKE);
}

void BasicPortAllocatorSession::StopGettingPorts() {
  running_ = false;
  network_thread_->Clear(this, MSG_ALLOCATE);
  for (AllocationSequence* seq : sequences_)
    seq->Stop();
  network_thread_->Post(this, MSG_CONFIG_STOP);
}

void BasicPortAllocatorSession::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case MSG_CONFIG_START:
      GetPortConfigurations();
      break;
    case MSG_CONFIG_READY:
      OnConfigReady(static_cast<PortConfiguration*>(message->pdata));
      break;
    case MSG_ALLOCATE:
      OnAllocate();
      break;
    case MSG_SHAKE:
      OnShake();
      break;
    case MSG_SEQUENCEOBJECTS_CREATED:
      allocation_sequences_created_ = true;
      MaybeSignalCandidatesAllocationDone();
      break;
    case MSG_CONFIG_STOP:
      OnConfigStop();
      break;
  }
}

void BasicPortAllocatorSession::GetPortConfigurations() {
  PortConfiguration* config = new PortConfiguration(
      allocator_->stun_servers(), username(), password());
  for (const RelayServerConfig& relay : allocator_->relays())
    config->AddRelay(relay);
  ConfigReady(config);
}

void BasicPortAllocatorSession::ConfigReady(PortConfiguration* config) {
  network_thread_->Post(this, MSG_CONFIG_READY, config);
}

void BasicPortAllocatorSession::OnConfigReady(PortConfiguration* config) {
  if (config)
    configs_.push_back(config);
  AllocatePorts();
}

void BasicPortAllocatorSession::AllocatePorts() {
  network_thread_->Post(this, MSG_ALLOCATE);
}

void BasicPortAllocatorSession::OnAllocate() {
  if (network_manager_started_)
    DoAllocate();
  allocation_started_ = true;
}

void BasicPortAllocatorSession::OnNetworksChanged() {
  network_manager_started_ = true;
  if (allocation_started_)
    DoAllocate();
}

void BasicPortAllocatorSession::DoAllocate() {
  bool done_signal_needed = false;
  std::vector<rtc::Network*> networks;
  if (flags() & PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION)
    allocator_->network_manager()->GetAnyAddressNetworks(&networks);
  else
    allocator_->network_manager()->GetNetworks(&networks);
  if (networks.empty()) {
    LOG(LS_WARNING) << "Machine has no networks; no ports will be allocated";
    done_signal_needed = true;
  } else {
    for (rtc::Network* network : networks) {
      PortConfiguration* config = configs_.empty() ? nullptr : configs_.back();
      uint32_t sequence_flags = flags();
      if ((sequence_flags & kDisableAllPhases) == kDisableAllPhases) {
        done_signal_needed = true;
        break;
      }
      if (!config || config->relays.empty())
        sequence_flags |= PORTALLOCATOR_DISABLE_RELAY;
      if (!(sequence_flags & PORTALLOCATOR_ENABLE_IPV6) &&
          network->GetBestIP().family() == rtc::kAfInet6) {
        continue;
      }
      DisableEquivalentPhases(network, config, &sequence_flags);
      if ((sequence_flags & kDisableAllPhases) == kDisableAllPhases)
        continue;
      AllocationSequence* sequence =
          new AllocationSequence(this, network, config, sequence_flags);
      if (!sequence->Init()) {
        delete sequence;
        continue;
      }
      done_signal_needed = true;
      sequence->SignalPortAllocationComplete.connect(
          this, &BasicPortAllocatorSession::OnPortAllocationComplete);
      if (running_)
        sequence->Start();
      sequences_.push_back(sequence);
    }
  }
  if (done_signal_needed)
    network_thread_->Post(this, MSG_SEQUENCEOBJECTS_CREATED);
}

void BasicPortAllocatorSession::DisableEquivalentPhases(
    rtc::Network* network,
    PortConfiguration* config,
    uint32_t* flags) {
  for (AllocationSequence* seq : sequences_) {
    if ((*flags & kDisableAllPhases) == kDisableAllPhases)
      return;
    seq->DisableEquivalentPhases(network, config, flags);
  }
}

void BasicPortAllocatorSession::AddAllocatedPort(Port* port,
                                                 AllocationSequence* seq,
                                                 bool prepare) {
  if (!port)
    return;
  LOG(LS_INFO) << "Adding allocated port for " << content_name();
  port->set_content_name(content_name());
  port->set_component(component_);
  port->set_generation(generation());
  if (allocator_->proxy().type != rtc::PROXY_NONE)
    port->set_proxy(allocator_->user_agent(), allocator_->proxy());
  port->set_send_retransmit_count_attribute(
      (allocator_->flags() & PORTALLOCATOR_ENABLE_STUN_RETRANSMIT_ATTRIBUTE) !=
      0);
  uint32_t filter = allocator_->candidate_filter();
  // A reflexive candidate must not give the local address away as its
  // related address when the adapters are hidden.
  if (flags() & PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION)
    filter &= ~CF_HOST;
  port->set_candidate_filter(filter);
  ports_.push_back(PortData{port, seq, STATE_INIT});
  port->SignalCandidateReady.connect(
      this, &BasicPortAllocatorSession::OnCandidateReady);
  port->SignalPortComplete.connect(this,
                                   &BasicPortAllocatorSession::OnPortComplete);
  port->SignalDestroyed.connect(this,
                                &BasicPortAllocatorSession::OnPortDestroyed);
  port->SignalPortError.connect(this, &BasicPortAllocatorSession::OnPortError);
  LOG(LS_INFO) << "Jingle:" << port->ToString() << ": "
               << "Added port to allocator";
  if (prepare)
    port->PrepareAddress();
}

BasicPortAllocatorSession::PortData* BasicPortAllocatorSession::FindPort(
    Port* port) {
  for (PortData& data : ports_) {
    if (data.port == port)
      return &data;
  }
  return nullptr;
}

bool BasicPortAllocatorSession::CheckCandidateFilter(const Candidate& c) const {
  uint32_t filter = allocator_->candidate_filter();
  if (rtc::IPIsAny(c.address().ipaddr()))
    return false;
  if (c.type() == RELAY_PORT_TYPE)
    return (filter & CF_RELAY) != 0;
  if (c.type() == STUN_PORT_TYPE)
    return (filter & CF_REFLEXIVE) != 0;
  if (c.type() == LOCAL_PORT_TYPE) {
    // A public host address is the reflexive one as well.
    if ((filter & CF_REFLEXIVE) && !rtc::IPIsPrivate(c.address().ipaddr()))
      return true;
    if (flags() & PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION) {
      LOG(LS_WARNING) << "Received non-0 host address: "
                      << c.address().ToString()
                      << " when adapter enumeration is disabled";
      return false;
    }
    return (filter & CF_HOST) != 0;
  }
  return false;
}

void BasicPortAllocatorSession::OnCandidateReady(Port* port,
                                                 const Candidate& c) {
  PortData* data = FindPort(port);
  if (!data || data->state == STATE_COMPLETE || data->state == STATE_ERROR)
    return;
  const bool allowed = CheckCandidateFilter(c);
  ProtocolType proto;
  if (allowed && StringToProto(c.protocol().c_str(), &proto) &&
      data->sequence && data->sequence->ProtocolEnabled(proto)) {
    SignalCandidatesReady(this, std::vector<Candidate>(1, c));
  }
  if (data->state != STATE_READY && allowed) {
    data->state = STATE_READY;
    SignalPortReady(this, port);
  }
}

void BasicPortAllocatorSession::OnProtocolEnabled(AllocationSequence* seq,
                                                  ProtocolType proto) {
  std::vector<Candidate> candidates;
  for (const PortData& data : ports_) {
    if (data.sequence != seq)
      continue;
    for (const Candidate& c : data.port->Candidates()) {
      ProtocolType pvalue;
      if (CheckCandidateFilter(c) &&
          StringToProto(c.protocol().c_str(), &pvalue) && pvalue == proto) {
        candidates.push_back(c);
      }
    }
  }
  if (!candidates.empty())
    SignalCandidatesReady(this, candidates);
}

void BasicPortAllocatorSession::OnPortComplete(Port* port) {
  PortData* data = FindPort(port);
  if (!data || data->state == STATE_COMPLETE || data->state == STATE_ERROR)
    return;
  data->state = STATE_COMPLETE;
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnPortError(Port* port) {
  PortData* data = FindPort(port);
  if (!data || data->state == STATE_COMPLETE || data->state == STATE_ERROR)
    return;
  data->state = STATE_ERROR;
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnPortDestroyed(PortInterface* port) {
  for (auto it = ports_.begin(); it != ports_.end(); ++it) {
    if (it->port == port) {
      ports_.erase(it);
      LOG(LS_INFO) << "Jingle:" << port->ToString() << ": "
                   << "Removed port from allocator (" << ports_.size()
                   << " remaining)";
      return;
    }
  }
}

void BasicPortAllocatorSession::OnPortAllocationComplete(
    AllocationSequence* /*seq*/) {
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::MaybeSignalCandidatesAllocationDone() {
  if (!allocation_sequences_created_)
    return;
  for (AllocationSequence* seq : sequences_) {
    if (seq->state() == AllocationSequence::kRunning)
      return;
  }
  for (const PortData& data : ports_) {
    if (data.state != STATE_COMPLETE && data.state != STATE_ERROR)
      return;
  }
  LOG(LS_INFO) << "All candidates gathered for " << content_name() << ":"
               << component() << ":" << generation();
  SignalCandidatesAllocationDone(this);
}

void BasicPortAllocatorSession::OnConfigStop() {
  bool send_signal = false;
  for (PortData& data : ports_) {
    if (data.state != STATE_COMPLETE && data.state != STATE_ERROR) {
      data.state = STATE_ERROR;
      send_signal = true;
    }
  }
  for (AllocationSequence* seq : sequences_) {
    if (seq->state() == AllocationSequence::kStopped)
      send_signal = true;
  }
  if (send_signal)
    MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnShake() {
  LOG(LS_INFO) << ">>>>> SHAKE <<<<< >>>>> SHAKE <<<<< >>>>> SHAKE <<<<<";
  std::vector<Port*> ports;
  std::vector<Connection*> connections;
  for (const PortData& data : ports_) {
    if (data.state == STATE_READY)
      ports.push_back(data.port);
  }
  for (Port* port : ports) {
    for (const auto& entry : port->connections())
      connections.push_back(entry.second);
  }
  LOG(LS_INFO) << ">>>>> Destroying " << ports.size() << " ports and "
               << connections.size() << " connections";
  for (Connection* conn : connections)
    conn->Destroy();
  if (running_ || !ports.empty() || !connections.empty())
    ScheduleShake();
}

}  // namespace cricket
