#pragma once

// One destination of a relay port: its connection to the current relay
// server (RelayConnection), the walk through the servers, the allocation
// with its keep-alive, locking, and the wrapping of packets.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/ice/base/stunrequest.h"
#include "webrtc/ice/base/turnmessage.h"

namespace cricket {

class RelayEntry;
class RelayPort;

// The socket to one relay server and its own request manager.
class RelayConnection : public sigslot::has_slots<> {
 public:
  RelayConnection(const ProtocolAddress* protocol_address,
                  rtc::AsyncPacketSocket* socket,
                  rtc::Thread* thread);
  ~RelayConnection() override;

  rtc::AsyncPacketSocket* socket() const { return socket_; }
  const ProtocolAddress* protocol_address() const { return protocol_address_; }
  rtc::SocketAddress GetAddress() const { return protocol_address_->address; }
  ProtocolType GetProtocol() const { return protocol_address_->proto; }

  int SetSocketOption(rtc::Socket::Option opt, int value);
  bool CheckResponse(StunMessage* msg);
  void SendAllocateRequest(RelayEntry* entry, int delay);
  int Send(const void* data, size_t size, const rtc::PacketOptions& options);

 private:
  void OnSendPacket(const void* data, size_t size, StunRequest* req);

  rtc::AsyncPacketSocket* socket_;
  const ProtocolAddress* protocol_address_;
  std::unique_ptr<StunRequestManager> request_manager_;
};

class RelayEntry : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  RelayEntry(RelayPort* port, const rtc::SocketAddress& ext_addr);
  ~RelayEntry() override;

  RelayPort* port() { return port_; }
  const rtc::SocketAddress& address() const { return ext_addr_; }
  void set_address(const rtc::SocketAddress& addr) { ext_addr_ = addr; }
  bool connected() const { return connected_; }
  bool locked() const { return locked_; }
  size_t server_index() const { return server_index_; }
  void set_server_index(size_t index) { server_index_ = index; }
  RelayConnection* current_connection() const { return current_connection_; }
  int GetError();

  // Connects to the server at the server index.
  void Connect();
  void OnConnect(const rtc::SocketAddress& mapped_addr,
                 RelayConnection* socket);
  // A failure of |socket| (null: of whatever is current).
  void HandleConnectFailure(rtc::AsyncPacketSocket* socket);

  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options);

  void OnMessage(rtc::Message* pmsg) override;

 private:
  enum { kMessageConnectTimeout = 1 };

  void OnSocketConnect(rtc::AsyncPacketSocket* socket);
  void OnSocketClose(rtc::AsyncPacketSocket* socket, int error);
  void OnReadPacket(rtc::AsyncPacketSocket* socket,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& remote_addr,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend(rtc::AsyncPacketSocket* socket);
  int SendPacket(const void* data,
                 size_t size,
                 const rtc::PacketOptions& options);

  RelayPort* port_;
  rtc::SocketAddress ext_addr_;
  size_t server_index_;
  bool connected_;
  bool locked_;
  RelayConnection* current_connection_;
};

}  // namespace cricket
