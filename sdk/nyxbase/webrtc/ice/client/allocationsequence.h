#pragma once

// The ports of one network: created in four phases (UDP with STUN, relay,
// TCP, SSL-TCP) a step delay apart, where a phase with nothing to do
// follows at once; optionally over one shared UDP socket whose packets go
// to its TURN and UDP ports.

#include <stdint.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/portinterface.h"

namespace rtc {
class Network;
}

namespace cricket {

class BasicPortAllocatorSession;
class Port;
class TurnPort;
class UDPPort;
struct PortConfiguration;
struct RelayServerConfig;

class AllocationSequence : public rtc::MessageHandler,
                           public sigslot::has_slots<> {
 public:
  enum State { kInit, kRunning, kStopped, kCompleted };
  enum { PHASE_UDP, PHASE_RELAY, PHASE_TCP, PHASE_SSLTCP, kNumPhases };

  AllocationSequence(BasicPortAllocatorSession* session,
                     rtc::Network* network,
                     PortConfiguration* config,
                     uint32_t flags);
  ~AllocationSequence() override;

  bool Init();
  void Clear();

  State state() const { return state_; }
  rtc::Network* network() const { return network_; }
  const rtc::IPAddress& ip() const { return ip_; }
  PortConfiguration* config() const { return config_; }
  uint32_t flags() const { return flags_; }
  int phase() const { return phase_; }
  bool ProtocolEnabled(ProtocolType proto) const;
  rtc::AsyncPacketSocket* udp_socket() const { return udp_socket_.get(); }

  // Whether |network| with |config| would repeat phases of this sequence;
  // those phases are added to |flags|.
  void DisableEquivalentPhases(rtc::Network* network,
                               PortConfiguration* config,
                               uint32_t* flags);

  void Start();
  void Stop();

  void OnMessage(rtc::Message* msg) override;

  sigslot::signal1<AllocationSequence*> SignalPortAllocationComplete;

 private:
  enum { MSG_ALLOCATION_PHASE = 3 };

  bool IsFlagSet(uint32_t flag) const { return (flags_ & flag) != 0; }
  // Whether |phase| creates ports or releases candidates of ports made
  // before it; one that does neither waits for no step.
  bool PhaseHasWork(int phase) const;
  void CreateUDPPorts();
  void CreateStunPorts();
  void CreateRelayPorts();
  void CreateTCPPorts();
  void CreateTurnPort(const RelayServerConfig& config);
  void CreateLegacyRelayPort(const RelayServerConfig& config);
  void EnableProtocol(ProtocolType proto);
  void OnReadPacket(rtc::AsyncPacketSocket* socket,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& remote_addr,
                    const rtc::PacketTime& packet_time);
  void OnPortDestroyed(PortInterface* port);

  BasicPortAllocatorSession* session_;
  rtc::Network* network_;
  rtc::IPAddress ip_;
  PortConfiguration* config_;
  State state_;
  uint32_t flags_;
  // ProtocolType values (a vector over the enum would be exported).
  std::vector<int> protocols_;
  std::unique_ptr<rtc::AsyncPacketSocket> udp_socket_;
  UDPPort* udp_port_;
  std::list<TurnPort*> turn_ports_;
  int phase_;
};

}  // namespace cricket
