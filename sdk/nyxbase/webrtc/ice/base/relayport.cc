#include "webrtc/ice/base/relayport.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/relayentry.h"

namespace cricket {

const char RELAY_MAGIC_COOKIE[] = {'\x72', '\xC6', '\x4B', '\xC6'};

bool HasRelayMagicCookie(const char* data, size_t size) {
  const size_t kOffset = kStunHeaderSize + kStunAttributeHeaderSize;
  return size >= kOffset + RELAY_MAGIC_COOKIE_LENGTH &&
         memcmp(data + kOffset, RELAY_MAGIC_COOKIE,
                RELAY_MAGIC_COOKIE_LENGTH) == 0;
}

StunMessage* RelayMessage::CreateEmpty() const {
  return new RelayMessage();
}

StunAttributeValueType RelayMessage::AttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_LIFETIME:
    case STUN_ATTR_BANDWIDTH:
    case STUN_ATTR_OPTIONS:
      return STUN_VALUE_UINT32;
    case STUN_ATTR_MAGIC_COOKIE:
    case STUN_ATTR_DATA:
      return STUN_VALUE_BYTE_STRING;
    case STUN_ATTR_DESTINATION_ADDRESS:
    case STUN_ATTR_SOURCE_ADDRESS2:
      return STUN_VALUE_ADDRESS;
    default:
      return StunMessage::AttributeValueType(type);
  }
}

RelayPort* RelayPort::Create(rtc::Thread* thread,
                             rtc::PacketSocketFactory* factory,
                             rtc::Network* network,
                             const rtc::IPAddress& ip,
                             uint16_t min_port,
                             uint16_t max_port,
                             const std::string& username,
                             const std::string& password) {
  return new RelayPort(thread, factory, network, ip, min_port, max_port,
                       username, password);
}

RelayPort::RelayPort(rtc::Thread* thread,
                     rtc::PacketSocketFactory* factory,
                     rtc::Network* network,
                     const rtc::IPAddress& ip,
                     uint16_t min_port,
                     uint16_t max_port,
                     const std::string& username,
                     const std::string& password)
    : Port(thread, RELAY_PORT_TYPE, factory, network, ip, min_port, max_port,
           username, password),
      ready_(false),
      error_(0) {
  entries_.push_back(new RelayEntry(this, rtc::SocketAddress()));
}

RelayPort::~RelayPort() {
  for (RelayEntry* entry : entries_)
    delete entry;
  entries_.clear();
  thread()->Clear(this);
}

void RelayPort::AddServerAddress(const ProtocolAddress& addr) {
  // Through an HTTPS or unknown proxy, SSL-TCP is the one most likely to
  // pass: it goes first.
  if (addr.proto == PROTO_SSLTCP && (proxy().type == rtc::PROXY_HTTPS ||
                                     proxy().type == rtc::PROXY_UNKNOWN)) {
    server_addr_.push_front(addr);
  } else {
    server_addr_.push_back(addr);
  }
}

void RelayPort::AddExternalAddress(const ProtocolAddress& addr) {
  for (const ProtocolAddress& known : external_addr_) {
    if (known.address == addr.address && known.proto == addr.proto) {
      LOG(LS_INFO) << "Redundant relay address: " << ProtoToString(addr.proto)
                   << " @ " << addr.address.ToString();
      return;
    }
  }
  external_addr_.push_back(addr);
}

const ProtocolAddress* RelayPort::ServerAddress(size_t index) const {
  if (index < server_addr_.size())
    return &server_addr_[index];
  return nullptr;
}

void RelayPort::SetReady() {
  if (ready_)
    return;
  for (const ProtocolAddress& addr : external_addr_) {
    AddAddress(addr.address, addr.address, rtc::SocketAddress(),
               ProtoToString(addr.proto), "", RELAY_PORT_TYPE, 2, 0, false);
  }
  ready_ = true;
  SignalPortComplete(this);
}

void RelayPort::PrepareAddress() {
  entries_.front()->Connect();
  ready_ = false;
}

Connection* RelayPort::CreateConnection(const Candidate& address,
                                        CandidateOrigin origin) {
  if (address.protocol() != UDP_PROTOCOL_NAME && origin != FROM_THIS_PORT)
    return nullptr;
  if (address.type() == Type())
    return nullptr;
  if (!IsCompatibleAddress(address.address()))
    return nullptr;
  size_t index = 0;
  for (size_t i = 0; i < Candidates().size(); ++i) {
    if (Candidates()[i].protocol() == address.protocol()) {
      index = i;
      break;
    }
  }
  Connection* conn = new PortConnection(this, index, address);
  AddConnection(conn);
  return conn;
}

int RelayPort::SendTo(const void* data,
                      size_t size,
                      const rtc::SocketAddress& addr,
                      const rtc::PacketOptions& options,
                      bool payload) {
  RelayEntry* entry = nullptr;
  for (RelayEntry* e : entries_) {
    if (e->address().IsNil() && payload) {
      entry = e;
      entry->set_address(addr);
      break;
    }
    if (e->address() == addr) {
      entry = e;
      break;
    }
  }
  if (!entry && payload) {
    entry = new RelayEntry(this, addr);
    if (!entries_.empty())
      entry->set_server_index(entries_.front()->server_index());
    entry->Connect();
    entries_.push_back(entry);
  }
  if (!entry || !entry->connected()) {
    entry = entries_.front();
    if (!entry->connected()) {
      error_ = rtc::kWsaEWouldBlock;
      return -1;
    }
  }
  int sent = entry->SendTo(data, size, addr, options);
  if (sent <= 0) {
    error_ = entry->GetError();
    return -1;
  }
  return static_cast<int>(size);
}

int RelayPort::SetOption(rtc::Socket::Option opt, int value) {
  int result = 0;
  for (RelayEntry* entry : entries_) {
    RelayConnection* conn = entry->current_connection();
    if (conn && conn->socket() && conn->SetSocketOption(opt, value) < 0) {
      result = -1;
      error_ = entry->GetError();
    }
  }
  options_.push_back(OptionValue(static_cast<int>(opt), value));
  return result;
}

int RelayPort::GetOption(rtc::Socket::Option opt, int* value) {
  for (const OptionValue& option : options_) {
    if (option.first == static_cast<int>(opt)) {
      *value = option.second;
      return 0;
    }
  }
  return -1;
}

void RelayPort::OnReadPacket(const char* data,
                             size_t size,
                             const rtc::SocketAddress& remote_addr,
                             ProtocolType proto,
                             const rtc::PacketTime& packet_time) {
  if (Connection* conn = GetConnection(remote_addr))
    conn->OnReadPacket(data, size, packet_time);
  else
    Port::OnReadPacket(data, size, remote_addr, proto);
}

}  // namespace cricket
