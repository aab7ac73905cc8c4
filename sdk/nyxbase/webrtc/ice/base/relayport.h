#pragma once

// The ICE port of the legacy relay protocol: STUN-encoded allocate and send
// requests and data indications marked with a relay magic cookie, over UDP,
// TCP or SSL-TCP. Each destination has an entry that holds one connection to
// one relay server and moves on through the configured servers until one
// answers; once the server locks an entry to its destination, packets go
// unwrapped. The allocated addresses are announced as "relay" candidates.

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stun.h"
#include "webrtc/ice/base/turnmessage.h"

namespace cricket {

class RelayEntry;

enum RelayMessageType {
  STUN_ALLOCATE_REQUEST = 0x0003,
  STUN_SEND_REQUEST = 0x0004,
  STUN_SEND_RESPONSE = 0x0104,
  STUN_DATA_INDICATION = 0x0115,
};

enum RelayAttributeType {
  STUN_ATTR_LIFETIME = 0x000D,
  STUN_ATTR_MAGIC_COOKIE = 0x000F,
  STUN_ATTR_BANDWIDTH = 0x0010,
  STUN_ATTR_DESTINATION_ADDRESS = 0x0011,
  STUN_ATTR_SOURCE_ADDRESS2 = 0x0012,
  STUN_ATTR_OPTIONS = 0x8001,
};

extern const char RELAY_MAGIC_COOKIE[];  // 0x72 0xC6 0x4B 0xC6
const size_t RELAY_MAGIC_COOKIE_LENGTH = 4;

// Whether |data| carries the cookie as the value of a first attribute.
bool HasRelayMagicCookie(const char* data, size_t size);

class RelayMessage : public StunMessage {
 public:
  RelayMessage() {}
  StunMessage* CreateEmpty() const override;
  StunAttributeValueType AttributeValueType(int type) const override;
};

class RelayPort : public Port {
 public:
  // The option's number and value (a pair over the enum would be exported).
  typedef std::pair<int, int> OptionValue;

  static RelayPort* Create(rtc::Thread* thread,
                           rtc::PacketSocketFactory* factory,
                           rtc::Network* network,
                           const rtc::IPAddress& ip,
                           uint16_t min_port,
                           uint16_t max_port,
                           const std::string& username,
                           const std::string& password);
  ~RelayPort() override;

  void AddServerAddress(const ProtocolAddress& addr);
  void AddExternalAddress(const ProtocolAddress& addr);
  const std::deque<ProtocolAddress>& server_addresses() const {
    return server_addr_;
  }
  const std::vector<ProtocolAddress>& external_addresses() const {
    return external_addr_;
  }
  const std::vector<OptionValue>& options() const { return options_; }
  const std::list<RelayEntry*>& entries() const { return entries_; }
  bool ready() const { return ready_; }
  bool HasMagicCookie(const char* data, size_t size) const {
    return HasRelayMagicCookie(data, size);
  }

  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& address,
                               CandidateOrigin origin) override;
  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options,
             bool payload) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }

  // For the entries.
  const ProtocolAddress* ServerAddress(size_t index) const;
  void SetReady();
  void OnReadPacket(const char* data,
                    size_t size,
                    const rtc::SocketAddress& remote_addr,
                    ProtocolType proto,
                    const rtc::PacketTime& packet_time);

  sigslot::signal1<const ProtocolAddress*> SignalConnectFailure;
  sigslot::signal1<const ProtocolAddress*> SignalSoftTimeout;

 private:
  RelayPort(rtc::Thread* thread,
            rtc::PacketSocketFactory* factory,
            rtc::Network* network,
            const rtc::IPAddress& ip,
            uint16_t min_port,
            uint16_t max_port,
            const std::string& username,
            const std::string& password);

  std::deque<ProtocolAddress> server_addr_;
  std::vector<ProtocolAddress> external_addr_;
  bool ready_;
  std::list<RelayEntry*> entries_;
  std::vector<OptionValue> options_;
  int error_;
};

}  // namespace cricket
