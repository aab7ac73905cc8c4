#include "webrtc/ice/base/port.h"

#include <string.h>

#include <memory>
#include <sstream>
#include <vector>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/crc32.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/stringutils.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/stun.h"

// Port log lines start with the port's description.
#define LOG_PORT(sev) LOG(sev) << "Jingle:" << ToString() << ": "
#define LOG_PORT_V(sev) LOG_V(sev) << "Jingle:" << ToString() << ": "

namespace cricket {

namespace {

const char* const kProtoNames[] = {"udp", "tcp", "ssltcp"};
const size_t kIceUfragLength = 16;
const size_t kIcePwdLength = 24;
const int kPortTimeoutDelayMs = 30 * 1000;
const uint32_t kDefaultCandidateFilter = CF_ALL;
const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string HexId(const std::string& id) {
  return rtc::hex_encode(id.data(), id.size());
}

// The next character of the Base64 alphabet, wrapping from '/' to 'A'. A
// character outside it (fragments are drawn from it) also becomes 'A', so
// that the RTCP fragment still differs.
char NextBase64Char(char c) {
  const char* pos = strchr(kBase64Alphabet, c);
  if (c == '\0' || !pos || pos[1] == '\0')
    return 'A';
  return pos[1];
}

}  // namespace

const char* ProtoToString(ProtocolType proto) {
  return kProtoNames[proto];
}

bool StringToProto(const char* value, ProtocolType* proto) {
  for (size_t i = 0; i <= PROTO_LAST; ++i) {
    if (rtc::EqualsIgnoreCase(kProtoNames[i], value)) {
      *proto = static_cast<ProtocolType>(i);
      return true;
    }
  }
  return false;
}

Port::Port(rtc::Thread* thread,
           rtc::PacketSocketFactory* factory,
           rtc::Network* network,
           const rtc::IPAddress& ip,
           const std::string& username_fragment,
           const std::string& password)
    : thread_(thread),
      factory_(factory),
      send_retransmit_count_attribute_(false),
      network_(network),
      ip_(ip),
      min_port_(0),
      max_port_(0),
      component_(ICE_CANDIDATE_COMPONENT_RTP),
      generation_(0),
      ice_username_(username_fragment),
      password_(password),
      timeout_delay_(kPortTimeoutDelayMs),
      enable_port_packets_(false),
      ice_protocol_(ICEPROTO_HYBRID),
      ice_role_(ICE_ROLE_UNKNOWN),
      tiebreaker_(0),
      shared_socket_(true),
      candidate_filter_(kDefaultCandidateFilter) {
  Construct();
}

Port::Port(rtc::Thread* thread,
           const std::string& type,
           rtc::PacketSocketFactory* factory,
           rtc::Network* network,
           const rtc::IPAddress& ip,
           uint16_t min_port,
           uint16_t max_port,
           const std::string& username_fragment,
           const std::string& password)
    : thread_(thread),
      factory_(factory),
      type_(type),
      send_retransmit_count_attribute_(false),
      network_(network),
      ip_(ip),
      min_port_(min_port),
      max_port_(max_port),
      component_(ICE_CANDIDATE_COMPONENT_RTP),
      generation_(0),
      ice_username_(username_fragment),
      password_(password),
      timeout_delay_(kPortTimeoutDelayMs),
      enable_port_packets_(false),
      ice_protocol_(ICEPROTO_HYBRID),
      ice_role_(ICE_ROLE_UNKNOWN),
      tiebreaker_(0),
      shared_socket_(false),
      candidate_filter_(kDefaultCandidateFilter) {
  Construct();
}

void Port::Construct() {
  // A port without credentials makes its own; the password always goes
  // with the fragment it was made for.
  if (ice_username_.empty()) {
    ice_username_ = rtc::CreateRandomString(kIceUfragLength);
    password_ = rtc::CreateRandomString(kIcePwdLength);
  }
  LOG_PORT(LS_INFO) << "Port created";
}

Port::~Port() {
  std::vector<Connection*> list;
  for (const auto& entry : connections_)
    list.push_back(entry.second);
  connections_.clear();
  for (Connection* conn : list)
    delete conn;
  LOG_PORT(LS_INFO) << "Port destory";
}

Connection* Port::GetConnection(const rtc::SocketAddress& remote_addr) {
  AddressMap::const_iterator iter = connections_.find(remote_addr);
  return iter != connections_.end() ? iter->second : nullptr;
}

std::string Port::username_fragment() const {
  if (ice_protocol_ == ICEPROTO_LEGACY &&
      component_ == ICE_CANDIDATE_COMPONENT_RTCP && !ice_username_.empty()) {
    std::string rtcp = ice_username_;
    rtcp.back() = NextBase64Char(rtcp.back());
    return rtcp;
  }
  return ice_username_;
}

std::string Port::ComputeFoundation(const std::string& type,
                                    const std::string& protocol,
                                    const rtc::SocketAddress& base_address) {
  std::string text = type + base_address.ipaddr().ToString() + protocol;
  return std::to_string(rtc::ComputeCrc32(text.data(), text.size()));
}

void Port::AddAddress(const rtc::SocketAddress& address,
                      const rtc::SocketAddress& base_address,
                      const rtc::SocketAddress& related_address,
                      const std::string& protocol,
                      const std::string& tcptype,
                      const std::string& type,
                      uint32_t type_preference,
                      uint32_t relay_preference,
                      bool final) {
  Candidate c;
  c.set_id(rtc::CreateRandomString(8));
  c.set_component(component_);
  c.set_type(type);
  c.set_protocol(protocol);
  c.set_tcptype(tcptype);
  c.set_address(address);
  uint32_t network_preference =
      network_ ? static_cast<uint32_t>(network_->preference()) : 0;
  uint32_t local_preference =
      ((network_preference << 8) |
       static_cast<uint32_t>(rtc::IPAddressPrecedence(address.ipaddr()))) +
      relay_preference;
  c.set_priority((type_preference << 24) | (local_preference << 8) |
                 (256 - static_cast<uint32_t>(component_)));
  c.set_username(username_fragment());
  c.set_password(password_);
  if (network_) {
    c.set_network_name(network_->name());
    c.set_network_type(network_->type());
  }
  c.set_generation(generation_);
  c.set_related_address(related_address);
  c.set_foundation(ComputeFoundation(type, protocol, base_address));
  candidates_.push_back(c);
  SignalCandidateReady(this, c);
  if (final)
    SignalPortComplete(this);
}

void Port::AddConnection(Connection* conn) {
  Connection*& entry = connections_[conn->remote_candidate().address()];
  if (entry && entry != conn) {
    // One connection per remote address: the one it replaces would be
    // out of the port's reach, never freed with it.
    LOG_PORT(LS_WARNING)
        << "Replacing the connection to "
        << conn->remote_candidate().address().ToSensitiveString();
    Connection* old = entry;
    entry = conn;
    // The port's own handlers would drop state the new connection shares
    // (a TURN port's peer entry); the other holders let go of it.
    old->SignalDestroyed.disconnect(this);
    old->SignalDestroyed(old);
    delete old;
  } else {
    entry = conn;
  }
  conn->SignalDestroyed.connect(this, &Port::OnConnectionDestroyed);
  SignalConnectionCreated(this, conn);
}

void Port::OnReadPacket(const char* data,
                        size_t size,
                        const rtc::SocketAddress& addr,
                        ProtocolType proto) {
  if (enable_port_packets_) {
    SignalReadPacket(this, data, size, addr);
    return;
  }
  IceStunMessage* raw = nullptr;
  std::string remote_username;
  if (!ParseStunPacket(data, size, addr, &raw, &remote_username)) {
    LOG_PORT(LS_ERROR) << "Received non-STUN packet from unknown address ("
                       << addr.ToSensitiveString() << ")";
    return;
  }
  std::unique_ptr<IceStunMessage> msg(raw);
  if (!msg)
    return;  // answered already
  if (msg->type() == STUN_BINDING_REQUEST) {
    LOG(LS_INFO) << "Received STUN ping "
                 << " id=" << HexId(msg->transaction_id())
                 << " from unknown address " << addr.ToSensitiveString();
    if (ice_protocol_ == ICEPROTO_RFC5245 &&
        !CheckRoleConflict(addr, msg.get(), remote_username)) {
      LOG(LS_INFO) << "Received conflicting role from the peer.";
      return;
    }
    SignalUnknownAddress(this, addr, proto, msg.get(), remote_username, false);
  } else if (msg->type() == STUN_BINDING_RESPONSE) {
    // The check of a connection that was pruned since.
  } else {
    LOG_PORT(LS_ERROR) << "Received unexpected STUN message type ("
                       << msg->type() << ") from unknown address ("
                       << addr.ToSensitiveString() << ")";
  }
}

void Port::OnReadyToSend() {
  std::vector<Connection*> list;
  for (const auto& entry : connections_)
    list.push_back(entry.second);
  for (Connection* conn : list)
    conn->OnReadyToSend();
}

bool Port::ParseStunPacket(const char* data,
                           size_t size,
                           const rtc::SocketAddress& addr,
                           IceStunMessage** out_msg,
                           std::string* out_username) {
  *out_msg = nullptr;
  out_username->clear();
  if (ice_protocol_ == ICEPROTO_RFC5245 &&
      !StunMessage::ValidateFingerprint(data, size))
    return false;

  std::unique_ptr<IceStunMessage> stun_msg(new IceStunMessage());
  rtc::ByteBuffer buf(data, size);
  if (!stun_msg->Read(&buf) || buf.Length() != 0)
    return false;

  if (stun_msg->type() == STUN_BINDING_REQUEST) {
    if (!stun_msg->GetByteString(STUN_ATTR_USERNAME) ||
        (ice_protocol_ == ICEPROTO_RFC5245 &&
         !stun_msg->GetByteString(STUN_ATTR_MESSAGE_INTEGRITY))) {
      LOG_PORT(LS_ERROR) << "Received STUN request without username/M-I "
                         << "from " << addr.ToSensitiveString();
      SendBindingErrorResponse(stun_msg.get(), addr, STUN_ERROR_BAD_REQUEST,
                               STUN_ERROR_REASON_BAD_REQUEST);
      return true;
    }
    std::string local_ufrag;
    std::string remote_ufrag;
    IceProtocolType remote_protocol_type;
    if (!SplitCheckUsername(stun_msg.get(), &local_ufrag, &remote_ufrag,
                            &remote_protocol_type) ||
        local_ufrag != username_fragment()) {
      LOG_PORT(LS_ERROR) << "Received STUN request with bad local username "
                         << local_ufrag << " from "
                         << addr.ToSensitiveString();
      SendBindingErrorResponse(stun_msg.get(), addr, STUN_ERROR_UNAUTHORIZED,
                               STUN_ERROR_REASON_UNAUTHORIZED);
      return true;
    }
    // A hybrid port judges the request in the dialect it is written in,
    // and adopts that dialect only once the request passed: an
    // unauthenticated request must not choose the dialect.
    IceProtocolType checked = ice_protocol_ == ICEPROTO_HYBRID
                                  ? remote_protocol_type
                                  : ice_protocol_;
    if (checked == ICEPROTO_RFC5245 &&
        !StunMessage::ValidateMessageIntegrity(data, size, password_)) {
      LOG_PORT(LS_ERROR) << "Received STUN request with bad M-I "
                         << "from " << addr.ToSensitiveString();
      SendBindingErrorResponse(stun_msg.get(), addr, STUN_ERROR_UNAUTHORIZED,
                               STUN_ERROR_REASON_UNAUTHORIZED);
      return true;
    }
    if (ice_protocol_ == ICEPROTO_HYBRID)
      ice_protocol_ = remote_protocol_type;
    *out_username = remote_ufrag;
  } else if (stun_msg->type() == STUN_BINDING_RESPONSE ||
             stun_msg->type() == STUN_BINDING_ERROR_RESPONSE) {
    if (stun_msg->type() == STUN_BINDING_ERROR_RESPONSE) {
      const StunErrorCodeAttribute* error = stun_msg->GetErrorCode();
      if (!error) {
        LOG_PORT(LS_ERROR) << "Received STUN binding error without a error "
                           << "code from " << addr.ToSensitiveString();
        return true;
      }
      LOG_PORT(LS_ERROR) << "Received STUN binding error:"
                         << " class=" << error->eclass()
                         << " number=" << error->number() << " reason='"
                         << error->reason() << "'"
                         << " from " << addr.ToSensitiveString();
    }
  } else if (stun_msg->type() == STUN_BINDING_INDICATION) {
    LOG_PORT(LS_VERBOSE) << "Received STUN binding indication:"
                         << " from " << addr.ToSensitiveString();
  } else {
    LOG_PORT(LS_ERROR) << "Received STUN packet with invalid type ("
                       << stun_msg->type() << ") from "
                       << addr.ToSensitiveString();
    return true;
  }
  *out_msg = stun_msg.release();
  return true;
}

bool Port::IsCompatibleAddress(const rtc::SocketAddress& addr) {
  int family = ip_.family();
  if (addr.ipaddr().family() != family)
    return false;
  if (family == rtc::kAfInet6 &&
      rtc::IPIsLinkLocal(ip_) != rtc::IPIsLinkLocal(addr.ipaddr()))
    return false;
  return true;
}

bool Port::SplitCheckUsername(const StunMessage* stun_msg,
                              std::string* local_ufrag,
                              std::string* remote_ufrag,
                              IceProtocolType* remote_protocol_type) const {
  local_ufrag->clear();
  remote_ufrag->clear();
  const StunByteStringAttribute* username_attr =
      stun_msg->GetByteString(STUN_ATTR_USERNAME);
  if (!username_attr)
    return false;
  const std::string username = username_attr->GetString();
  if (ice_protocol_ == ICEPROTO_HYBRID) {
    *remote_protocol_type = username.find(':') != std::string::npos
                                ? ICEPROTO_RFC5245
                                : ICEPROTO_LEGACY;
  } else {
    *remote_protocol_type = ice_protocol_;
  }
  if (*remote_protocol_type == ICEPROTO_RFC5245) {
    size_t colon = username.find(':');
    if (colon == std::string::npos)
      return false;
    *local_ufrag = username.substr(0, colon);
    *remote_ufrag = username.substr(colon + 1);
  } else {
    std::string ours = username_fragment();
    if (username.size() < ours.size())
      return false;
    *local_ufrag = username.substr(0, ours.size());
    *remote_ufrag = username.substr(ours.size());
  }
  return true;
}

void Port::BuildCheckUsername(const std::string& remote_username,
                              std::string* stun_username_attr_str) const {
  stun_username_attr_str->clear();
  *stun_username_attr_str = remote_username;
  if (ice_protocol_ == ICEPROTO_RFC5245)
    stun_username_attr_str->append(":");
  stun_username_attr_str->append(username_fragment());
}

bool Port::CheckRoleConflict(const rtc::SocketAddress& addr,
                             IceStunMessage* stun_msg,
                             const std::string& remote_ufrag) {
  bool ret = true;
  IceRole remote_ice_role = ICE_ROLE_UNKNOWN;
  uint64_t remote_tiebreaker = 0;
  const StunUInt64Attribute* stun_attr =
      stun_msg->GetUInt64(STUN_ATTR_ICE_CONTROLLING);
  if (stun_attr) {
    remote_ice_role = ICE_ROLE_CONTROLLING;
    remote_tiebreaker = stun_attr->value();
    // This agent talking to itself.
    if (remote_ufrag == username_fragment() &&
        remote_tiebreaker == IceTiebreaker())
      return true;
  }
  stun_attr = stun_msg->GetUInt64(STUN_ATTR_ICE_CONTROLLED);
  if (stun_attr) {
    remote_ice_role = ICE_ROLE_CONTROLLED;
    remote_tiebreaker = stun_attr->value();
  }
  switch (ice_role_) {
    case ICE_ROLE_CONTROLLING:
      if (remote_ice_role == ICE_ROLE_CONTROLLING) {
        if (remote_tiebreaker >= tiebreaker_) {
          SignalRoleConflict(this);
        } else {
          SendBindingErrorResponse(stun_msg, addr, STUN_ERROR_ROLE_CONFLICT,
                                   STUN_ERROR_REASON_ROLE_CONFLICT);
          ret = false;
        }
      }
      break;
    case ICE_ROLE_CONTROLLED:
      if (remote_ice_role == ICE_ROLE_CONTROLLED) {
        if (remote_tiebreaker < tiebreaker_) {
          SignalRoleConflict(this);
        } else {
          SendBindingErrorResponse(stun_msg, addr, STUN_ERROR_ROLE_CONFLICT,
                                   STUN_ERROR_REASON_ROLE_CONFLICT);
          ret = false;
        }
      }
      break;
    default:
      break;
  }
  return ret;
}

void Port::SendBindingResponse(StunMessage* request,
                               const rtc::SocketAddress& addr) {
  const StunByteStringAttribute* username_attr =
      request->GetByteString(STUN_ATTR_USERNAME);
  if (!username_attr)
    return;

  StunMessage response;
  response.SetType(STUN_BINDING_RESPONSE);
  response.SetTransactionID(request->transaction_id());
  const StunUInt32Attribute* retransmit_attr =
      request->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT);
  if (retransmit_attr) {
    response.AddAttribute(new StunUInt32Attribute(STUN_ATTR_RETRANSMIT_COUNT,
                                                  retransmit_attr->value()));
    if (retransmit_attr->value() >= 6) {
      LOG_PORT(LS_INFO) << "Received a remote ping with high retransmit count: "
                        << retransmit_attr->value();
    }
  }
  if (ice_protocol_ == ICEPROTO_RFC5245) {
    response.AddAttribute(
        new StunXorAddressAttribute(STUN_ATTR_XOR_MAPPED_ADDRESS, addr));
    response.AddMessageIntegrity(password_);
    response.AddFingerprint();
  } else if (ice_protocol_ == ICEPROTO_LEGACY) {
    response.AddAttribute(
        new StunAddressAttribute(STUN_ATTR_MAPPED_ADDRESS, addr));
    response.AddAttribute(new StunByteStringAttribute(
        STUN_ATTR_USERNAME, username_attr->GetString()));
  }

  rtc::ByteBuffer buf;
  response.Write(&buf);
  rtc::PacketOptions options;
  int err = SendTo(buf.Data(), buf.Length(), addr, options, false);
  if (err < 0) {
    LOG_PORT(LS_ERROR) << "Failed to send STUN ping response"
                       << ", to=" << addr.ToSensitiveString()
                       << ", err=" << GetError()
                       << ", id=" << HexId(response.transaction_id());
  } else {
    Connection* conn = GetConnection(addr);
    rtc::LoggingSeverity sev =
        (conn && !conn->writable()) ? rtc::LS_INFO : rtc::LS_VERBOSE;
    LOG_PORT_V(sev) << "Sent STUN ping response"
                    << ", to=" << addr.ToSensitiveString()
                    << ", id=" << HexId(response.transaction_id());
  }
  Connection* conn = GetConnection(addr);
  if (conn)
    conn->ReceivedPing();
}

void Port::SendBindingErrorResponse(StunMessage* request,
                                    const rtc::SocketAddress& addr,
                                    int error_code,
                                    const std::string& reason) {
  StunMessage response;
  response.SetType(STUN_BINDING_ERROR_RESPONSE);
  response.SetTransactionID(request->transaction_id());

  StunErrorCodeAttribute* error_attr = StunAttribute::CreateErrorCode();
  if (ice_protocol_ == ICEPROTO_RFC5245) {
    error_attr->SetCode(error_code);
  } else if (ice_protocol_ == ICEPROTO_LEGACY) {
    error_attr->SetClass(static_cast<uint8_t>(error_code / 256));
    error_attr->SetNumber(static_cast<uint8_t>(error_code % 256));
  }
  error_attr->SetReason(reason);
  response.AddAttribute(error_attr);

  if (ice_protocol_ == ICEPROTO_RFC5245) {
    // A request that failed authentication gets no integrity of ours.
    if (error_code != STUN_ERROR_BAD_REQUEST &&
        error_code != STUN_ERROR_UNAUTHORIZED)
      response.AddMessageIntegrity(password_);
    response.AddFingerprint();
  } else if (ice_protocol_ == ICEPROTO_LEGACY) {
    const StunByteStringAttribute* username_attr =
        request->GetByteString(STUN_ATTR_USERNAME);
    if (username_attr) {
      response.AddAttribute(new StunByteStringAttribute(
          STUN_ATTR_USERNAME, username_attr->GetString()));
    }
  }

  rtc::ByteBuffer buf;
  response.Write(&buf);
  rtc::PacketOptions options;
  SendTo(buf.Data(), buf.Length(), addr, options, false);
  LOG_PORT(LS_INFO) << "Sending STUN binding error: reason=" << reason
                    << " to " << addr.ToSensitiveString();
}

void Port::OnMessage(rtc::Message* /*pmsg*/) {
  // The time-out check: a controlled port without connections goes.
  if (!connections_.empty())
    return;
  LOG_PORT(LS_INFO) << "Port deleted";
  SignalDestroyed(this);
  delete this;
}

std::string Port::ToString() const {
  std::ostringstream ost;
  ost << "Port[" << static_cast<const void*>(this) << ":" << content_name_
      << ":" << component_ << ":" << generation_ << ":" << type_ << ":"
      << (network_ ? network_->ToString() : std::string()) << "]";
  return ost.str();
}

void Port::OnConnectionDestroyed(Connection* conn) {
  AddressMap::iterator iter =
      connections_.find(conn->remote_candidate().address());
  if (iter != connections_.end() && iter->second == conn)
    connections_.erase(iter);
  // A controlled port without connections is no longer needed; the
  // controlling side decides when to give up.
  if (ice_role_ == ICE_ROLE_CONTROLLED)
    thread_->PostDelayed(timeout_delay_, this, MSG_CHECKTIMEOUT);
}

}  // namespace cricket
