/*
 * Declares an allocator that holds the shared inputs (network manager, socket factory, STUN
 * servers, relays) and a session that gathers ports for one component. Starting a session leads
 * through messages on its thread to configurations, then sequences, then ports. Sequences report
 * back to the session, whose lists of sequences and ports are the state they share. Gathering ends
 * with a single done signal, even when nothing could be allocated.
 */
#pragma once

// The port allocator over a network manager and a packet socket factory:
// per usable network an AllocationSequence creates ports in timed phases
// (UDP with STUN, relay, TCP, SSL-TCP); the session filters candidates,
// announces ready ports and says when gathering is done.

#include <stdint.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/network.h"
#include "webrtc/ice/base/turnmessage.h"
#include "webrtc/ice/base/udpport.h"
#include "webrtc/ice/client/portallocator.h"

namespace rtc {
class PacketSocketFactory;
class Thread;
}

namespace cricket {

class AllocationSequence;

enum RelayType { RELAY_LEGACY = 0, RELAY_TURN = 1 };

struct RelayServerConfig {
  explicit RelayServerConfig(RelayType type) : type(type) {}
  RelayType type;
  std::vector<ProtocolAddress> ports;
  RelayCredentials credentials;
  int priority = 0;
};

// What the sequences of one allocation use: STUN servers, the credentials
// of the ports, and the relays.
struct PortConfiguration : public rtc::MessageData {
  PortConfiguration(const ServerAddresses& stun_servers,
                    const std::string& username,
                    const std::string& password);

  // The servers, with the first-given address among them.
  ServerAddresses StunServers() const;
  void AddRelay(const RelayServerConfig& config) { relays.push_back(config); }
  bool SupportsProtocol(RelayType type, ProtocolType protocol) const;
  // The first port's address of every relay of |type| over |protocol|.
  ServerAddresses GetRelayServerAddresses(RelayType type,
                                          ProtocolType protocol) const;

  // Kept apart from stun_servers, so read the servers through StunServers(), which joins the two.
  rtc::SocketAddress stun_address;
  ServerAddresses stun_servers;
  std::string username;
  std::string password;
  std::vector<RelayServerConfig> relays;
};

class BasicPortAllocator : public PortAllocator {
 public:
  // Both pointers are borrowed and must outlive the allocator and its sessions.
  BasicPortAllocator(rtc::NetworkManager* network_manager,
                     rtc::PacketSocketFactory* socket_factory,
                     const ServerAddresses& stun_servers);
  ~BasicPortAllocator() override;

  rtc::NetworkManager* network_manager() const { return network_manager_; }
  rtc::PacketSocketFactory* socket_factory() const { return socket_factory_; }
  const ServerAddresses& stun_servers() const { return stun_servers_; }
  const std::vector<RelayServerConfig>& relays() const { return relays_; }

  // The caller owns the returned session.
  PortAllocatorSession* CreateSessionInternal(
      const std::string& content_name,
      int component,
      const std::string& ice_ufrag,
      const std::string& ice_pwd) override;
  void RefreshNetworks() override;
  virtual void AddRelay(const RelayServerConfig& relay) {
    relays_.push_back(relay);
  }

 private:
  rtc::NetworkManager* network_manager_;
  rtc::PacketSocketFactory* socket_factory_;
  ServerAddresses stun_servers_;
  std::vector<RelayServerConfig> relays_;
};

class BasicPortAllocatorSession : public PortAllocatorSession,
                                  public rtc::MessageHandler {
 public:
  BasicPortAllocatorSession(BasicPortAllocator* allocator,
                            const std::string& content_name,
                            int component,
                            const std::string& ice_ufrag,
                            const std::string& ice_pwd);
  ~BasicPortAllocatorSession() override;

  virtual BasicPortAllocator* allocator() { return allocator_; }
  rtc::Thread* network_thread() { return network_thread_; }
  rtc::PacketSocketFactory* socket_factory() { return socket_factory_; }

  // Returns before any sequence exists; the thread has to process messages first.
  void StartGettingPorts() override;
  // Ports still waiting for an answer are finished too. With a 50 ms step and a silent TURN
  // server, a stop at 60 ms leaves each port in STATE_COMPLETE or STATE_ERROR, and done is
  // signalled once.
  void StopGettingPorts() override;
  bool IsGettingPorts() override { return running_; }

  // The ports and their states, for tests and the channel.
  enum PortState { STATE_INIT = 0, STATE_READY, STATE_COMPLETE, STATE_ERROR };
  struct PortData {
    Port* port;
    AllocationSequence* sequence;
    PortState state;
  };
  // Grows while phases run: with no flags and a 50 ms step, one network has 2 ports at once, 3
  // after 50 ms and 4 after 100 ms.
  const std::vector<PortData>& ports() const { return ports_; }
  const std::list<AllocationSequence*>& sequences() const {
    return sequences_;
  }

  // For the sequences.
  void AddAllocatedPort(Port* port, AllocationSequence* seq, bool prepare);
  void OnProtocolEnabled(AllocationSequence* seq, ProtocolType proto);
  bool CheckCandidateFilter(const Candidate& c) const;
  // Candidates carry this username only under PORTALLOCATOR_ENABLE_SHARED_UFRAG; otherwise the
  // ports have their own.
  const std::string& session_username() const { return username(); }
  const std::string& session_password() const { return password(); }

  void OnMessage(rtc::Message* message) override;

 protected:
  virtual void GetPortConfigurations();
  virtual void ConfigReady(PortConfiguration* config);

 private:
  enum {
    MSG_CONFIG_START = 0,
    MSG_CONFIG_READY,
    MSG_ALLOCATE,
    // The explicit value skips 3, so the next two messages are 5 and 6.
    MSG_SHAKE = 4,
    MSG_SEQUENCEOBJECTS_CREATED,
    MSG_CONFIG_STOP,
  };

  void OnConfigReady(PortConfiguration* config);
  void OnConfigStop();
  void AllocatePorts();
  void OnAllocate();
  void DoAllocate();
  void OnNetworksChanged();
  // The flags are read and extended, so that a network change does not repeat covered phases. For
  // a sequence already run on the network, the same STUN server disables UDP, TCP, STUN and relay;
  // a different one leaves STUN enabled; a null config disables just UDP and TCP.
  void DisableEquivalentPhases(rtc::Network* network,
                               PortConfiguration* config,
                               uint32_t* flags);
  void OnCandidateReady(Port* port, const Candidate& c);
  void OnPortComplete(Port* port);
  void OnPortError(Port* port);
  void OnPortDestroyed(PortInterface* port);
  void OnShake();
  // Each period is random, from 45 to 90 s: a draw of 35000 gives 45000 + 35000 % 45001 = 80000
  // ms. Every shake arms the next.
  void ScheduleShake();
  // Must also work with no sequences, as when all phases are disabled or there are no networks.
  void MaybeSignalCandidatesAllocationDone();
  void OnPortAllocationComplete(AllocationSequence* seq);
  PortData* FindPort(Port* port);

  BasicPortAllocator* allocator_;
  rtc::Thread* network_thread_;
  // Only for a factory the session itself owns; the allocator's borrowed one would be deleted with
  // the session if put here.
  std::unique_ptr<rtc::PacketSocketFactory> owned_socket_factory_;
  rtc::PacketSocketFactory* socket_factory_;
  bool allocation_started_;
  bool network_manager_started_;
  bool running_;
  bool allocation_sequences_created_;
  std::vector<PortConfiguration*> configs_;
  // Finished sequences stay listed.
  std::list<AllocationSequence*> sequences_;
  // Entries are held by value, so a PortData pointer is invalid once the vector reallocates.
  std::vector<PortData> ports_;

  friend class AllocationSequence;
};

}  // namespace cricket
