/*
 * Runs a Port on a single UDP socket, opened in Init, with hooks to watch its sends or make them
 * fail. SendTo notes each packet before passing it to the socket; OnSocketPacket hands arriving
 * ones to the connection for that remote address, or to Port when there is none. PrepareAddress
 * has to come before CreateConnection, which needs a local candidate to build on.
 */
#include "webrtc/ice/base/testing/test_port.h"

#include "webrtc/base/bytebuffer.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/packetsocketfactory.h"

namespace cricket {

TestPort* TestPort::Create(rtc::Thread* thread,
                           rtc::PacketSocketFactory* factory,
                           rtc::Network* network,
                           const rtc::IPAddress& ip,
                           const std::string& username_fragment,
                           const std::string& password,
                           uint16_t min_port,
                           uint16_t max_port) {
  // Opening the socket can fail and a constructor cannot return that, so it is left to Init; a
  // port handed out by Create therefore has a socket, which the other methods use unchecked.
  TestPort* port = new TestPort(thread, factory, network, ip, min_port,
                                max_port, username_fragment, password);
  if (!port->Init()) {
    delete port;
    return nullptr;
  }
  return port;
}

// Takes the port range before the credentials, the reverse of Create's order.
TestPort::TestPort(rtc::Thread* thread,
                   rtc::PacketSocketFactory* factory,
                   rtc::Network* network,
                   const rtc::IPAddress& ip,
                   uint16_t min_port,
                   uint16_t max_port,
                   const std::string& username_fragment,
                   const std::string& password)
    : Port(thread, LOCAL_PORT_TYPE, factory, network, ip, min_port, max_port,
           username_fragment, password) {}

TestPort::~TestPort() {}

bool TestPort::Init() {
  // Port 0 in the address leaves the choice to the min and max range; 0 for both lets the system
  // pick one.
  socket_.reset(socket_factory()->CreateUdpSocket(
      rtc::SocketAddress(ip(), 0), min_port(), max_port()));
  if (!socket_)
    return false;
  socket_->SignalReadPacket.connect(this, &TestPort::OnSocketPacket);
  socket_->SignalReadyToSend.connect(this, &TestPort::OnSocketReadyToSend);
  return true;
}

rtc::SocketAddress TestPort::local_address() const {
  return socket_->GetLocalAddress();
}

void TestPort::PrepareAddress() {
  rtc::SocketAddress addr = local_address();
  // The address is passed twice because a host candidate is its own base; for the same reason the
  // related address stays nil.
  AddAddress(addr, addr, rtc::SocketAddress(), UDP_PROTOCOL_NAME, "",
             LOCAL_PORT_TYPE, ICE_TYPE_PREFERENCE_HOST, 0, true);
}

Connection* TestPort::CreateConnection(const Candidate& remote_candidate,
                                       CandidateOrigin /*origin*/) {
  // The 0 below is an index into Candidates(), so there must be at least one entry.
  if (Candidates().empty())
    return nullptr;
  Connection* conn = new PortConnection(this, 0, remote_candidate);
  // Registering the connection is what lets GetConnection find it when packets arrive from that
  // address.
  AddConnection(conn);
  return conn;
}

int TestPort::SendTo(const void* data,
                     size_t size,
                     const rtc::SocketAddress& addr,
                     const rtc::PacketOptions& options,
                     bool /*payload*/) {
  // Recorded ahead of the send, so failed attempts also count in sent_packets_ and replace the
  // last packet.
  last_packet_.assign(static_cast<const char*>(data), size);
  last_to_ = addr;
  ++sent_packets_;
  // A forced failure never reaches the socket; the caller sees -1 and reads the code from
  // GetError.
  if (send_error_ != 0) {
    error_ = send_error_;
    return -1;
  }
  int sent = socket_->SendTo(data, size, addr, options);
  // A successful send leaves error_ alone, so GetError keeps reporting the latest failure.
  if (sent < 0)
    error_ = socket_->GetError();
  return sent;
}

int TestPort::SetOption(rtc::Socket::Option opt, int value) {
  return socket_->SetOption(opt, value);
}

int TestPort::GetOption(rtc::Socket::Option opt, int* value) {
  return socket_->GetOption(opt, value);
}

std::unique_ptr<IceStunMessage> TestPort::last_stun_msg() const {
  std::unique_ptr<IceStunMessage> msg(new IceStunMessage());
  rtc::ByteBuffer buf(last_packet_.data(), last_packet_.size());
  // Parsed afresh from the stored bytes on each call; nothing sent yet, or nothing since
  // ClearSent, gives null as well.
  if (last_packet_.empty() || !msg->Read(&buf))
    return nullptr;
  return msg;
}

// Forgets the record only: a send error that was set stays in force.
void TestPort::ClearSent() {
  last_packet_.clear();
  last_to_.Clear();
  sent_packets_ = 0;
}

void TestPort::OnSocketPacket(rtc::AsyncPacketSocket* /*socket*/,
                              const char* data,
                              size_t size,
                              const rtc::SocketAddress& remote_addr,
                              const rtc::PacketTime& packet_time) {
  // A packet from an address without a connection, such as a new peer's first binding request,
  // takes the Port path.
  Connection* conn = GetConnection(remote_addr);
  if (conn)
    conn->OnReadPacket(data, size, packet_time);
  else
    Port::OnReadPacket(data, size, remote_addr, PROTO_UDP);
}

void TestPort::OnSocketReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  OnReadyToSend();
}

}  // namespace cricket
