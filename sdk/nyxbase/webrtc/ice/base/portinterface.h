#pragma once

// What the channel and the allocator see of a port.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/ice_types.h"

namespace rtc {
class Network;
}

namespace cricket {

class Connection;
class IceStunMessage;
class StunMessage;

// The protocol of a port's socket.
enum ProtocolType {
  PROTO_UDP = 0,
  PROTO_TCP = 1,
  PROTO_SSLTCP = 2,
  PROTO_LAST = PROTO_SSLTCP,
};

// "udp", "tcp", "ssltcp"; reading ignores case and refuses anything else.
const char* ProtoToString(ProtocolType proto);
bool StringToProto(const char* value, ProtocolType* proto);

class PortInterface {
 public:
  enum CandidateOrigin { FROM_THIS_PORT, FROM_OTHER_PORT, FROM_MESSAGE };

  virtual ~PortInterface() {}

  virtual const std::string& Type() const = 0;
  virtual rtc::Network* Network() const = 0;

  virtual void SetIceProtocolType(IceProtocolType protocol) = 0;
  virtual IceProtocolType IceProtocol() const = 0;
  virtual void SetIceRole(IceRole role) = 0;
  virtual IceRole GetIceRole() const = 0;
  virtual void SetIceTiebreaker(uint64_t tiebreaker) = 0;
  virtual uint64_t IceTiebreaker() const = 0;

  virtual bool SharedSocket() const = 0;

  // Gathers the port's candidates.
  virtual void PrepareAddress() = 0;

  virtual Connection* GetConnection(const rtc::SocketAddress& remote_addr) = 0;
  virtual Connection* CreateConnection(const Candidate& remote_candidate,
                                       CandidateOrigin origin) = 0;

  virtual int SetOption(rtc::Socket::Option opt, int value) = 0;
  virtual int GetOption(rtc::Socket::Option opt, int* value) = 0;
  virtual int GetError() = 0;

  virtual const std::vector<Candidate>& Candidates() const = 0;

  virtual int SendTo(const void* data,
                     size_t size,
                     const rtc::SocketAddress& addr,
                     const rtc::PacketOptions& options,
                     bool payload) = 0;

  virtual void SendBindingResponse(StunMessage* request,
                                   const rtc::SocketAddress& addr) = 0;
  virtual void SendBindingErrorResponse(StunMessage* request,
                                        const rtc::SocketAddress& addr,
                                        int error_code,
                                        const std::string& reason) = 0;

  // Hands packets from unknown addresses to SignalReadPacket.
  virtual void RoutePacketsToPort() = 0;

  virtual std::string ToString() const = 0;

  // A binding request from an address without a connection: port, address,
  // protocol, the request, the remote fragment, and a flag passed as false.
  // Six arguments: the variadic signal under the fixed-arity names.
  sigslot::signal_with_thread_policy<sigslot::SIGSLOT_DEFAULT_MT_POLICY,
                                     PortInterface*,
                   const rtc::SocketAddress&,
                   ProtocolType,
                   IceStunMessage*,
                   const std::string&,
                   bool>
      SignalUnknownAddress;
  sigslot::signal1<PortInterface*> SignalDestroyed;
  sigslot::signal1<PortInterface*> SignalRoleConflict;
  sigslot::signal4<PortInterface*, const char*, size_t, const rtc::SocketAddress&>
      SignalReadPacket;

 protected:
  PortInterface() {}
};

}  // namespace cricket
