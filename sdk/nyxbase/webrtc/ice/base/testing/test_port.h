#pragma once

// A host port for tests over one UDP packet socket of a packet socket
// factory (over the virtual socket server, usually): it gathers one "local"
// candidate, makes PortConnections, hands packets to its connections or to
// the port's own handling, and keeps what it sent last.
//
//   rtc::ScopedFakeClock clock;
//   rtc::VirtualSocketServer vss(&clock);
//   rtc::Thread thread(&vss);
//   rtc::ScopedCurrentThread current(&thread);
//   rtc::BasicPacketSocketFactory factory(&thread);
//   rtc::Network network("test", "Test", rtc::IPAddress(INADDR_ANY), 0);
//   cricket::TestPort* port = cricket::TestPort::Create(
//       &thread, &factory, &network, ip, "ufrag", "password");
//   port->PrepareAddress();
//   ...
//   thread.ProcessMessages(100);  // delivers, moving the fake clock on

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stun.h"

namespace cricket {

class TestPort : public Port {
 public:
  // Null when no socket could be bound.
  static TestPort* Create(rtc::Thread* thread,
                          rtc::PacketSocketFactory* factory,
                          rtc::Network* network,
                          const rtc::IPAddress& ip,
                          const std::string& username_fragment,
                          const std::string& password,
                          uint16_t min_port = 0,
                          uint16_t max_port = 0);
  ~TestPort() override;

  // Publishes the socket's address as a host candidate.
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote_candidate,
                               CandidateOrigin origin) override;
  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options,
             bool payload) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }

  // Tests build candidates of any kind and read packets of their own.
  using Port::AddAddress;
  using Port::OnReadPacket;

  rtc::AsyncPacketSocket* socket() const { return socket_.get(); }
  rtc::SocketAddress local_address() const;

  // What the port sent last (bytes, destination), and as a STUN message
  // (null when it was not one).
  const std::string& last_packet() const { return last_packet_; }
  const rtc::SocketAddress& last_destination() const { return last_to_; }
  std::unique_ptr<IceStunMessage> last_stun_msg() const;
  int sent_packets() const { return sent_packets_; }
  void ClearSent();
  // While set, sends fail with this error (0: send normally).
  void set_send_error(int error) { send_error_ = error; }

 private:
  TestPort(rtc::Thread* thread,
           rtc::PacketSocketFactory* factory,
           rtc::Network* network,
           const rtc::IPAddress& ip,
           uint16_t min_port,
           uint16_t max_port,
           const std::string& username_fragment,
           const std::string& password);
  bool Init();
  void OnSocketPacket(rtc::AsyncPacketSocket* socket,
                      const char* data,
                      size_t size,
                      const rtc::SocketAddress& remote_addr,
                      const rtc::PacketTime& packet_time);
  void OnSocketReadyToSend(rtc::AsyncPacketSocket* socket);

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  int error_ = 0;
  int send_error_ = 0;
  int sent_packets_ = 0;
  std::string last_packet_;
  rtc::SocketAddress last_to_;
};

}  // namespace cricket
