#pragma once

// The ICE agent of one component of one content: it pairs the ports of
// its allocator sessions with the remote candidates, checks the pairs on a
// schedule of its own, keeps them sorted, selects the best connection that
// carries every outgoing packet, prunes the redundant ones and turns their
// states into the channel's flags. Worker thread only.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/base/messagehandler.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/portinterface.h"
#include "webrtc/ice/base/transportchannelimpl.h"

namespace rtc {
class Thread;
}

namespace cricket {

class Connection;
class PortAllocator;
class PortAllocatorSession;

// A remote candidate and the port through which it was learned (null when
// it came from signalling).
class RemoteCandidate : public Candidate {
 public:
  RemoteCandidate(const Candidate& c, PortInterface* origin_port)
      : Candidate(c), origin_port_(origin_port) {}
  PortInterface* origin_port() const { return origin_port_; }

 private:
  PortInterface* origin_port_;
};

class P2PTransportChannel : public TransportChannelImpl,
                            public rtc::MessageHandler {
 public:
  enum { MSG_SORT = 1, MSG_PING = 2, MSG_CHECK_RECEIVING = 3 };

  P2PTransportChannel(const std::string& content_name,
                      int component,
                      Transport* transport,
                      PortAllocator* allocator);
  ~P2PTransportChannel() override;

  // TransportChannel
  TransportChannelState GetState() const override;
  int SendPacket(const char* data,
                 size_t len,
                 const rtc::PacketOptions& options,
                 int flags) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  bool GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  bool GetStats(ConnectionInfos* infos) override;
  bool IsDtlsActive() const override { return false; }
  bool GetSslRole(rtc::SSLRole*) const override { return false; }
  bool SetSrtpCiphers(const std::vector<std::string>&) override {
    return false;
  }
  bool GetSrtpCipher(std::string*) override { return false; }
  bool GetSslCipher(std::string*) override { return false; }
  bool GetLocalIdentity(rtc::SSLIdentity**) const override { return false; }
  bool GetRemoteCertificate(rtc::SSLCertificate**) const override {
    return false;
  }
  bool ExportKeyingMaterial(const std::string&,
                            const uint8_t*,
                            size_t,
                            bool,
                            uint8_t*,
                            size_t) override {
    return false;
  }

  // TransportChannelImpl
  Transport* GetTransport() override { return transport_; }
  IceRole GetIceRole() const override { return ice_role_; }
  void SetIceRole(IceRole role) override;
  void SetIceTiebreaker(uint64_t tiebreaker) override;
  bool GetIceProtocolType(IceProtocolType* type) const override;
  void SetIceProtocolType(IceProtocolType type) override;
  void SetIceCredentials(const std::string& ice_ufrag,
                         const std::string& ice_pwd) override;
  void SetRemoteIceCredentials(const std::string& ice_ufrag,
                               const std::string& ice_pwd) override;
  void SetRemoteIceMode(IceMode mode) override { remote_ice_mode_ = mode; }
  void Connect() override;
  void DisConnect() override;
  void OnSignalingReady() override;
  void OnCandidate(const Candidate& candidate) override;
  bool SetLocalIdentity(rtc::SSLIdentity*) override { return false; }
  bool SetRemoteFingerprint(const std::string&,
                            const uint8_t*,
                            size_t) override {
    return false;
  }
  bool SetSslRole(rtc::SSLRole) override { return false; }

  const std::vector<Connection*>& connections() const { return connections_; }
  Connection* best_connection() const { return best_connection_; }
  const std::vector<PortInterface*>& ports() const { return ports_; }
  const std::vector<RemoteCandidate>& remote_candidates() const {
    return remote_candidates_;
  }
  const std::vector<PortAllocatorSession*>& allocator_sessions() const {
    return allocator_sessions_;
  }
  uint32_t remote_candidate_generation() const {
    return remote_candidate_generation_;
  }

  void OnMessage(rtc::Message* msg) override;

 private:
  rtc::Thread* thread() const { return worker_thread_; }
  std::string LogPrefix() const;

  void Allocate();
  void AddAllocatorSession(PortAllocatorSession* session);
  void OnPortReady(PortAllocatorSession* session, PortInterface* port);
  void OnCandidatesReady(PortAllocatorSession* session,
                         const std::vector<Candidate>& candidates);
  void OnCandidatesAllocationDone(PortAllocatorSession* session);
  void OnPortDestroyed(PortInterface* port);
  void OnRoleConflict(PortInterface* port);
  void OnUnknownAddress(PortInterface* port,
                        const rtc::SocketAddress& address,
                        ProtocolType proto,
                        IceStunMessage* stun_msg,
                        const std::string& remote_username,
                        bool port_muxed);

  bool CreateConnections(const Candidate& remote_candidate,
                         PortInterface* origin_port,
                         bool readable);
  bool CreateConnection(PortInterface* port,
                        const Candidate& remote_candidate,
                        PortInterface* origin_port,
                        bool readable);
  void AddConnection(Connection* connection);
  bool RemoveConnectionAs(Connection* connection);
  void RememberRemoteCandidate(const Candidate& remote_candidate,
                               PortInterface* origin_port);
  bool IsDuplicateRemoteCandidate(const Candidate& candidate);

  void RequestSort();
  void SortConnections();
  void UpdateChannelState();
  void SetBestConnection(Connection* connection);
  void HandleAllTimedOut();

  void OnPing();
  bool IsPingable(Connection* connection);
  Connection* NextConnectionToPing();
  void PingConnection(Connection* connection);
  void CheckNewConnections();
  void OnCheckReceiving();

  void OnConnectionStateChange(Connection* connection);
  void OnReadPacket(Connection* connection,
                    const char* data,
                    size_t len,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend(Connection* connection);
  void OnConnectionDestroyed(Connection* connection);
  void OnUseCandidate(Connection* connection);

  Transport* transport_;
  PortAllocator* allocator_;
  rtc::Thread* worker_thread_;
  bool waiting_for_signaling_ = false;
  int error_ = 0;
  std::vector<PortAllocatorSession*> allocator_sessions_;
  std::vector<PortInterface*> ports_;
  std::vector<Connection*> connections_;
  Connection* best_connection_ = nullptr;
  Connection* pending_best_connection_ = nullptr;
  std::vector<RemoteCandidate> remote_candidates_;
  bool sort_dirty_ = false;
  bool was_writable_ = false;
  // Options as ints, so the container's code stays inside the library.
  std::map<int, int> options_;
  std::string ice_ufrag_;
  std::string ice_pwd_;
  std::string remote_ice_ufrag_;
  std::string remote_ice_pwd_;
  IceProtocolType protocol_type_ = ICEPROTO_HYBRID;
  IceMode remote_ice_mode_ = ICE_MODE_FULL;
  IceRole ice_role_ = ICE_ROLE_UNKNOWN;
  uint64_t tiebreaker_ = 0;
  uint32_t remote_candidate_generation_ = 0;
  int check_receiving_delay_ = 250;
  int receiving_timeout_ = 2500;
  // Connections already reported by GetStats.
  std::vector<Connection*> reported_;
  // Connections added since the last sort, not yet checked.
  std::vector<Connection*> unchecked_;
};

}  // namespace cricket
