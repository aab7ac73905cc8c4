#pragma once

// One local transport endpoint of the ICE agent: its credentials and
// dialect, role and tie-breaker, the candidates it gathered, its connections
// by remote address, the classification and answers of incoming STUN, and
// its own lifetime. The concrete kinds (UDP, STUN, TCP, TURN, relay) derive
// from it. Everything runs on the port's thread.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/base/messagehandler.h"
#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/portinterface.h"

namespace rtc {
class PacketSocketFactory;
class Thread;
}

namespace cricket {

class Connection;
class IceStunMessage;
class StunMessage;

// Type preferences of the candidate kinds (RFC 5245 4.1.2.2).
enum IcePriorityValue {
  ICE_TYPE_PREFERENCE_RELAY = 0,
  ICE_TYPE_PREFERENCE_HOST_TCP = 90,
  ICE_TYPE_PREFERENCE_SRFLX = 100,
  ICE_TYPE_PREFERENCE_PRFLX = 110,
  ICE_TYPE_PREFERENCE_HOST = 126,
};

// Bits of the candidate filter.
enum {
  CF_NONE = 0x0,
  CF_HOST = 0x1,
  CF_REFLEXIVE = 0x2,
  CF_RELAY = 0x4,
  CF_ALL = 0x7,
};

class Port : public PortInterface,
             public rtc::MessageHandler,
             public sigslot::has_slots<> {
 public:
  typedef std::map<rtc::SocketAddress, Connection*> AddressMap;

  // A port on a socket shared with other ports.
  Port(rtc::Thread* thread,
       rtc::PacketSocketFactory* factory,
       rtc::Network* network,
       const rtc::IPAddress& ip,
       const std::string& username_fragment,
       const std::string& password);
  // A port with a socket of its own within the port range.
  Port(rtc::Thread* thread,
       const std::string& type,
       rtc::PacketSocketFactory* factory,
       rtc::Network* network,
       const rtc::IPAddress& ip,
       uint16_t min_port,
       uint16_t max_port,
       const std::string& username_fragment,
       const std::string& password);
  ~Port() override;

  const std::string& Type() const override { return type_; }
  rtc::Network* Network() const override { return network_; }
  void SetIceProtocolType(IceProtocolType protocol) override {
    ice_protocol_ = protocol;
  }
  IceProtocolType IceProtocol() const override { return ice_protocol_; }
  void SetIceRole(IceRole role) override { ice_role_ = role; }
  IceRole GetIceRole() const override { return ice_role_; }
  void SetIceTiebreaker(uint64_t tiebreaker) override {
    tiebreaker_ = tiebreaker;
  }
  uint64_t IceTiebreaker() const override { return tiebreaker_; }
  bool SharedSocket() const override { return shared_socket_; }

  Connection* GetConnection(const rtc::SocketAddress& remote_addr) override;
  const AddressMap& connections() const { return connections_; }
  const std::vector<Candidate>& Candidates() const override {
    return candidates_;
  }

  void SendBindingResponse(StunMessage* request,
                           const rtc::SocketAddress& addr) override;
  void SendBindingErrorResponse(StunMessage* request,
                                const rtc::SocketAddress& addr,
                                int error_code,
                                const std::string& reason) override;
  void RoutePacketsToPort() override { enable_port_packets_ = true; }
  std::string ToString() const override;

  // A packet that a socket shared by several ports offers; false: not mine.
  virtual bool HandleIncomingPacket(rtc::AsyncPacketSocket* /*socket*/,
                                    const char* /*data*/,
                                    size_t /*size*/,
                                    const rtc::SocketAddress& /*remote_addr*/,
                                    const rtc::PacketTime& /*packet_time*/) {
    return false;
  }

  rtc::Thread* thread() const { return thread_; }
  rtc::PacketSocketFactory* socket_factory() const { return factory_; }
  const rtc::IPAddress& ip() const { return ip_; }
  uint16_t min_port() const { return min_port_; }
  uint16_t max_port() const { return max_port_; }
  const std::string& content_name() const { return content_name_; }
  void set_content_name(const std::string& name) { content_name_ = name; }
  int component() const { return component_; }
  void set_component(int component) { component_ = component; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }
  bool send_retransmit_count_attribute() const {
    return send_retransmit_count_attribute_;
  }
  void set_send_retransmit_count_attribute(bool enable) {
    send_retransmit_count_attribute_ = enable;
  }
  // The fragment as given, and as used on the wire (the legacy dialect's
  // RTCP component shifts its last character).
  const std::string& ice_username_fragment() const { return ice_username_; }
  std::string username_fragment() const;
  const std::string& password() const { return password_; }
  void set_timeout_delay(int delay) { timeout_delay_ = delay; }
  uint32_t candidate_filter() const { return candidate_filter_; }
  void set_candidate_filter(uint32_t filter) { candidate_filter_ = filter; }
  const std::string& user_agent() const { return user_agent_; }
  const rtc::ProxyInfo& proxy() const { return proxy_; }
  void set_proxy(const std::string& user_agent, const rtc::ProxyInfo& proxy) {
    user_agent_ = user_agent;
    proxy_ = proxy;
  }

  // The decimal CRC-32 of type + base IP + protocol.
  static std::string ComputeFoundation(const std::string& type,
                                       const std::string& protocol,
                                       const rtc::SocketAddress& base_address);

  // Whether the packet is STUN; |*out_msg| is null when it was answered
  // here (and dropped). The caller deletes the message.
  bool ParseStunPacket(const char* data,
                       size_t size,
                       const rtc::SocketAddress& addr,
                       IceStunMessage** out_msg,
                       std::string* out_username);
  // False when |stun_msg| lost a role conflict and was answered with 487.
  bool CheckRoleConflict(const rtc::SocketAddress& addr,
                         IceStunMessage* stun_msg,
                         const std::string& remote_ufrag);
  // The USERNAME of a check to the peer with |remote_username|.
  void BuildCheckUsername(const std::string& remote_username,
                          std::string* stun_username_attr_str) const;
  // Local and remote fragment of a request's USERNAME, and the dialect it
  // is written in.
  bool SplitCheckUsername(const StunMessage* stun_msg,
                          std::string* local_username,
                          std::string* remote_username,
                          IceProtocolType* remote_protocol_type) const;
  bool IsCompatibleAddress(const rtc::SocketAddress& addr);

  // The socket can send again.
  void OnReadyToSend();

  void OnMessage(rtc::Message* pmsg) override;

  sigslot::signal2<Port*, const Candidate&> SignalCandidateReady;
  sigslot::signal1<Port*> SignalPortComplete;
  sigslot::signal1<Port*> SignalPortError;
  sigslot::signal2<Port*, Connection*> SignalConnectionCreated;

 protected:
  enum { MSG_CHECKTIMEOUT = 0, MSG_FIRST_AVAILABLE };

  void set_type(const std::string& type) { type_ = type; }

  void AddAddress(const rtc::SocketAddress& address,
                  const rtc::SocketAddress& base_address,
                  const rtc::SocketAddress& related_address,
                  const std::string& protocol,
                  const std::string& tcptype,
                  const std::string& type,
                  uint32_t type_preference,
                  uint32_t relay_preference,
                  bool final);
  void AddConnection(Connection* conn);
  // A packet from an address without a connection.
  void OnReadPacket(const char* data,
                    size_t size,
                    const rtc::SocketAddress& addr,
                    ProtocolType proto);

 private:
  friend class Connection;
  void Construct();
  void OnConnectionDestroyed(Connection* conn);
  // Sends a response on the port's socket, logging failures.
  bool SendResponse(const StunMessage& response,
                    const rtc::SocketAddress& addr);

  rtc::Thread* thread_;
  rtc::PacketSocketFactory* factory_;
  std::string type_;
  bool send_retransmit_count_attribute_;
  rtc::Network* network_;
  rtc::IPAddress ip_;
  uint16_t min_port_;
  uint16_t max_port_;
  std::string content_name_;
  int component_;
  uint32_t generation_;
  std::string ice_username_;
  std::string password_;
  std::vector<Candidate> candidates_;
  AddressMap connections_;
  int timeout_delay_;
  bool enable_port_packets_;
  IceProtocolType ice_protocol_;
  IceRole ice_role_;
  uint64_t tiebreaker_;
  bool shared_socket_;
  std::string user_agent_;
  rtc::ProxyInfo proxy_;
  uint32_t candidate_filter_;
};

}  // namespace cricket
