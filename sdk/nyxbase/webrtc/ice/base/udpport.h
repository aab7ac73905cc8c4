#pragma once

// The ICE port over one UDP packet socket: a host candidate for the socket
// and one server-reflexive candidate per distinct address that the STUN
// servers report, refreshed by a binding request to each server every 10 s
// for the port's life. StunPort skips the host candidate. The socket is the
// port's own or one the allocator shares between several ports (then the
// allocator feeds its packets in through HandleIncomingPacket).

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stunrequest.h"

namespace rtc {
class AsyncResolverInterface;
}

namespace cricket {

typedef std::set<rtc::SocketAddress> ServerAddresses;

// Resolves STUN server host names, one resolver per unresolved address.
class ServerAddressResolver : public sigslot::has_slots<> {
 public:
  explicit ServerAddressResolver(rtc::PacketSocketFactory* factory);
  ~ServerAddressResolver() override;

  // Ignored while |address| is being resolved already.
  void Resolve(const rtc::SocketAddress& address);
  // The resolved form of |input| in |family|; false when there is none.
  bool GetResolvedAddress(const rtc::SocketAddress& input,
                          int family,
                          rtc::SocketAddress* output) const;

  // (address as given, error code)
  sigslot::signal2<const rtc::SocketAddress&, int> SignalDone;

 private:
  typedef std::map<rtc::SocketAddress, rtc::AsyncResolverInterface*>
      ResolverMap;
  void OnResolveResult(rtc::AsyncResolverInterface* resolver);

  rtc::PacketSocketFactory* factory_;
  ResolverMap resolvers_;
};

class UDPPort : public Port {
 public:
  // A port with its own socket; null when no socket could be made.
  static UDPPort* Create(rtc::Thread* thread,
                         rtc::PacketSocketFactory* factory,
                         rtc::Network* network,
                         const rtc::IPAddress& ip,
                         uint16_t min_port,
                         uint16_t max_port,
                         const std::string& username,
                         const std::string& password,
                         const std::string& origin);
  // A port on |socket|, which stays the caller's.
  static UDPPort* Create(rtc::Thread* thread,
                         rtc::PacketSocketFactory* factory,
                         rtc::Network* network,
                         rtc::AsyncPacketSocket* socket,
                         const std::string& username,
                         const std::string& password,
                         const std::string& origin);
  ~UDPPort() override;

  rtc::SocketAddress GetLocalAddress() const {
    return socket_->GetLocalAddress();
  }
  const ServerAddresses& server_addresses() const { return server_addresses_; }
  void set_server_addresses(const ServerAddresses& addresses) {
    server_addresses_ = addresses;
  }
  void SetServerAddresses(const ServerAddresses& addresses) {
    server_addresses_ = addresses;
  }
  bool ready() const { return ready_; }
  int keep_alive_delay() const { return stun_keepalive_delay_; }

  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& address,
                               CandidateOrigin origin) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options,
             bool payload) override;
  bool HandleIncomingPacket(rtc::AsyncPacketSocket* socket,
                            const char* data,
                            size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time) override;

 protected:
  UDPPort(rtc::Thread* thread,
          rtc::PacketSocketFactory* factory,
          rtc::Network* network,
          const rtc::IPAddress& ip,
          uint16_t min_port,
          uint16_t max_port,
          const std::string& username,
          const std::string& password,
          const std::string& origin);
  UDPPort(rtc::Thread* thread,
          rtc::PacketSocketFactory* factory,
          rtc::Network* network,
          rtc::AsyncPacketSocket* socket,
          const std::string& username,
          const std::string& password,
          const std::string& origin);
  bool Init();

  void OnLocalAddressReady(rtc::AsyncPacketSocket* socket,
                           const rtc::SocketAddress& address);
  void OnReadPacket(rtc::AsyncPacketSocket* socket,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& remote_addr,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend(rtc::AsyncPacketSocket* socket);
  void OnSendPacket(const void* data, size_t size, StunRequest* request);

  void SendStunBindingRequests();

 private:
  friend class StunBindingRequest;

  void ResolveStunAddress(const rtc::SocketAddress& stun_addr);
  void OnResolveResult(const rtc::SocketAddress& input, int error);
  void SendStunBindingRequest(const rtc::SocketAddress& stun_addr);
  void OnStunBindingRequestSucceeded(const rtc::SocketAddress& stun_server,
                                     const rtc::SocketAddress& stun_reflected);
  void OnStunBindingOrResolveRequestFailed(
      const rtc::SocketAddress& stun_server);
  void MaybeSetPortCompleteOrError();
  bool HasCandidateWithAddress(const rtc::SocketAddress& addr) const;

  ServerAddresses server_addresses_;
  ServerAddresses bind_request_succeeded_servers_;
  ServerAddresses bind_request_failed_servers_;
  StunRequestManager requests_;
  rtc::AsyncPacketSocket* socket_;
  int error_;
  std::unique_ptr<ServerAddressResolver> resolver_;
  bool ready_;
  int stun_keepalive_delay_;
};

class StunPort : public UDPPort {
 public:
  static StunPort* Create(rtc::Thread* thread,
                          rtc::PacketSocketFactory* factory,
                          rtc::Network* network,
                          const rtc::IPAddress& ip,
                          uint16_t min_port,
                          uint16_t max_port,
                          const std::string& username,
                          const std::string& password,
                          const ServerAddresses& servers,
                          const std::string& origin);

  // Binding requests at once, without a host candidate.
  void PrepareAddress() override;

 private:
  StunPort(rtc::Thread* thread,
           rtc::PacketSocketFactory* factory,
           rtc::Network* network,
           const rtc::IPAddress& ip,
           uint16_t min_port,
           uint16_t max_port,
           const std::string& username,
           const std::string& password,
           const ServerAddresses& servers,
           const std::string& origin);
};

}  // namespace cricket
