#pragma once

// The ICE port for "tcp" candidates: a "passive" host candidate on a
// listening socket, or an "active" one with port 0 when it may not listen.
// Its connections own an outgoing framed socket or take over one the
// listener accepted; an outgoing connection whose socket closed counts as
// writable for 5 s more and reconnects the next time it is used.

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <string>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/port.h"

namespace cricket {

class TCPConnection;

class TCPPort : public Port {
 public:
  // Null when the listening socket could not be made.
  static TCPPort* Create(rtc::Thread* thread,
                         rtc::PacketSocketFactory* factory,
                         rtc::Network* network,
                         const rtc::IPAddress& ip,
                         uint16_t min_port,
                         uint16_t max_port,
                         const std::string& username,
                         const std::string& password,
                         bool allow_listen);
  ~TCPPort() override;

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

  rtc::AsyncPacketSocket* listen_socket() const { return socket_; }
  size_t incoming_count() const { return incoming_.size(); }

 private:
  struct Incoming {
    rtc::SocketAddress addr;
    rtc::AsyncPacketSocket* socket;
  };

  TCPPort(rtc::Thread* thread,
          rtc::PacketSocketFactory* factory,
          rtc::Network* network,
          const rtc::IPAddress& ip,
          uint16_t min_port,
          uint16_t max_port,
          const std::string& username,
          const std::string& password,
          bool allow_listen);
  bool Init();
  void AddPassiveCandidate(const rtc::SocketAddress& address);
  // Takes the accepted socket from |addr| out of the list; null if none.
  rtc::AsyncPacketSocket* GetIncoming(const rtc::SocketAddress& addr,
                                      bool remove);

  void OnNewConnection(rtc::AsyncPacketSocket* socket,
                       rtc::AsyncPacketSocket* new_socket);
  void OnAddressReady(rtc::AsyncPacketSocket* socket,
                      const rtc::SocketAddress& address);
  void OnReadPacket(rtc::AsyncPacketSocket* socket,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& remote_addr,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend(rtc::AsyncPacketSocket* socket);

  bool allow_listen_;
  rtc::AsyncPacketSocket* socket_;
  int error_;
  std::list<Incoming> incoming_;

  friend class TCPConnection;
};

class TCPConnection : public Connection {
 public:
  // Without |socket| the connection connects out itself.
  TCPConnection(TCPPort* port,
                const Candidate& candidate,
                rtc::AsyncPacketSocket* socket = nullptr);
  ~TCPConnection() override;

  int Send(const void* data,
           size_t size,
           const rtc::PacketOptions& options) override;
  int GetError() override { return error_; }

  rtc::AsyncPacketSocket* socket() const { return socket_; }
  bool pretending_to_be_writable() const {
    return pretending_to_be_writable_;
  }
  bool connection_pending() const { return connection_pending_; }
  // Reconnects an outgoing connection that lost its socket.
  void MaybeReconnect();

  void OnMessage(rtc::Message* pmsg) override;

 protected:
  void OnConnectionRequestResponse(ConnectionCheckRequest* req,
                                   StunMessage* response) override;

 private:
  enum { MSG_TCPCONNECTION_DELAYED_ONCLOSE = Connection::MSG_FIRST_AVAILABLE };

  void CreateOutgoingTcpSocket();
  void ConnectSocketSignals(rtc::AsyncPacketSocket* socket);
  void OnConnect(rtc::AsyncPacketSocket* socket);
  void OnClose(rtc::AsyncPacketSocket* socket, int error);
  void OnReadPacket(rtc::AsyncPacketSocket* socket,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& remote_addr,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend(rtc::AsyncPacketSocket* socket);

  TCPPort* tcp_port_;
  rtc::AsyncPacketSocket* socket_;
  int error_;
  bool outgoing_;
  bool connection_pending_;
  bool pretending_to_be_writable_;
  int reconnection_timeout_;
};

}  // namespace cricket
