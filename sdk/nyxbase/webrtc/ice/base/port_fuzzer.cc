// Hands the bytes to a port (as a packet from an unknown address) and to a
// connection of that port, in the dialect and role the first byte picks,
// after the connection has sent its checks. With bit 0 of the second byte,
// bytes 8 to 19 become the id of a pending check; with bit 1, a message that
// parses is signed as the peer's answer to it, so that answers reach the
// check's response handling. Nothing may crash; a connection that dies
// must announce it.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stun.h"

namespace {

// A port without a socket: what it sends is dropped.
class FuzzPort : public cricket::Port {
 public:
  FuzzPort(rtc::Thread* thread, rtc::Network* network)
      : Port(thread, cricket::LOCAL_PORT_TYPE, nullptr, network,
             rtc::IPAddress(0x0A000001), 0, 0, "lfraglfraglfrag1",
             "lpasswordlpasswordlpass1") {}
  void PrepareAddress() override {
    rtc::SocketAddress addr(rtc::IPAddress(0x0A000001), 5000);
    AddAddress(addr, addr, rtc::SocketAddress(), cricket::UDP_PROTOCOL_NAME,
               "", cricket::LOCAL_PORT_TYPE, cricket::ICE_TYPE_PREFERENCE_HOST,
               0, true);
  }
  cricket::Connection* CreateConnection(const cricket::Candidate& remote,
                                        CandidateOrigin) override {
    cricket::Connection* conn = new cricket::PortConnection(this, 0, remote);
    AddConnection(conn);
    return conn;
  }
  int SendTo(const void*, size_t size, const rtc::SocketAddress&,
             const rtc::PacketOptions&, bool) override {
    return static_cast<int>(size);
  }
  int SetOption(rtc::Socket::Option, int) override { return 0; }
  int GetOption(rtc::Socket::Option, int*) override { return -1; }
  int GetError() override { return 0; }
  using Port::OnReadPacket;
};

struct World {
  World()
      : thread(&ss),
        current(&thread),
        network("eth0", "fuzz", rtc::IPAddress(0x0A000000), 8) {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  }
  rtc::NullSocketServer ss;
  rtc::Thread thread;
  rtc::ScopedCurrentThread current;
  rtc::Network network;
};

class Watcher : public sigslot::has_slots<> {
 public:
  void OnDestroyed(cricket::Connection*) { conn = nullptr; }
  cricket::Connection* conn = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();
  if (size < 2)
    return 0;
  const uint8_t plan = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  FuzzPort* port = new FuzzPort(&world->thread, &world->network);
  port->SetIceProtocolType(static_cast<cricket::IceProtocolType>(plan % 3));
  port->SetIceRole(static_cast<cricket::IceRole>((plan / 3) % 3));
  port->SetIceTiebreaker(0x1000);
  port->PrepareAddress();
  cricket::Candidate remote(1, "udp", rtc::SocketAddress("10.0.0.2", 6000), 7,
                            "rfragrfragrfrag1", "rpasswordrpasswordrpass1",
                            "local", 0, "1");
  Watcher watcher;
  watcher.conn = port->CreateConnection(remote,
                                        cricket::PortInterface::FROM_OTHER_PORT);
  watcher.conn->SignalDestroyed.connect(&watcher, &Watcher::OnDestroyed);
  watcher.conn->Ping(rtc::Time());
  const std::string id = watcher.conn->pings_since_last_response().empty()
                             ? std::string(12, '0')
                             : watcher.conn->pings_since_last_response()[0].id;
  if ((data[1] & 1) && bytes.size() >= 20)
    bytes.replace(8, 12, id);
  if (data[1] & 2) {
    // Signed as the peer would sign an answer to the pending check.
    cricket::IceStunMessage msg;
    rtc::ByteBuffer in(bytes.data(), bytes.size());
    if (msg.Read(&in) && msg.SetTransactionID(id) &&
        msg.AddMessageIntegrity("rpasswordrpasswordrpass1") &&
        msg.AddFingerprint()) {
      rtc::ByteBuffer out;
      if (msg.Write(&out))
        bytes.assign(out.Data(), out.Length());
    }
  }

  port->OnReadPacket(bytes.data(), bytes.size(),
                     rtc::SocketAddress("10.0.0.3", 7000), cricket::PROTO_UDP);
  watcher.conn->OnReadPacket(bytes.data(), bytes.size(), rtc::PacketTime());
  if (watcher.conn)
    watcher.conn->UpdateState(rtc::Time() + (data[1] >> 1) * 1000u);
  // Deferred deletions run; then the port goes with what is left.
  world->thread.ProcessMessages(0);
  delete port;
  return 0;
}
