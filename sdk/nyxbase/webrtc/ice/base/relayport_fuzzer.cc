// Hands the bytes, as coming from the relay server, to an allocated relay
// port's entry. Plan bits of the first byte: bit 0 locks the entry to its
// peer first (so packets without the cookie are the peer's); bit 1 puts the
// id of the allocate already answered into bytes 8 to 19 (a late duplicate
// answer). Nothing may crash.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/relayentry.h"
#include "webrtc/ice/base/relayport.h"
#include "webrtc/ice/base/testing/fake_packet_socket_factory.h"

namespace {

const rtc::SocketAddress kServer(rtc::IPAddress(0x63000001), 5000);
const rtc::SocketAddress kPeer(rtc::IPAddress(0x37000001), 6000);

// A bound UDP socket that keeps what it sent.
class SinkSocket : public rtc::AsyncPacketSocket {
 public:
  rtc::SocketAddress GetLocalAddress() const override {
    return rtc::SocketAddress(rtc::IPAddress(0x0A000001), 5000);
  }
  rtc::SocketAddress GetRemoteAddress() const override {
    return rtc::SocketAddress();
  }
  int Send(const void*, size_t size, const rtc::PacketOptions&) override {
    return static_cast<int>(size);
  }
  // Keeps a copy of each packet, because the transaction ids of the answers are later read back
  // out of sent_.
  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress&,
             const rtc::PacketOptions&) override {
    sent_.emplace_back(static_cast<const char*>(data), size);
    return static_cast<int>(size);
  }
  int Close() override { return 0; }
  State GetState() const override { return STATE_BOUND; }
  int GetOption(rtc::Socket::Option, int*) override { return -1; }
  int SetOption(rtc::Socket::Option, int) override { return 0; }
  int GetError() const override { return 0; }
  void SetError(int) override {}
  // Raises the read signal directly on the calling thread, so the port has handled the packet by
  // the time this returns.
  void Deliver(const std::string& bytes) {
    SignalReadPacket(this, bytes.data(), bytes.size(), kServer,
                     rtc::PacketTime());
  }
  std::vector<std::string> sent_;
};

// Built once and shared by all inputs. The member order matters: the thread needs the socket
// server, and the current-thread scope needs the thread.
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
  cricket::testing::FakePacketSocketFactory factory;
};

// Builds a server reply. The cookie goes in first, because the port looks for it as the first
// attribute; then comes either the options value 1, which locks the entry, or a mapped address.
std::string Answer(int type, const std::string& id, bool lock) {
  cricket::RelayMessage msg;
  msg.SetType(type);
  msg.SetTransactionID(id);
  msg.AddAttribute(new cricket::StunByteStringAttribute(
      cricket::STUN_ATTR_MAGIC_COOKIE, cricket::RELAY_MAGIC_COOKIE,
      cricket::RELAY_MAGIC_COOKIE_LENGTH));
  if (lock) {
    msg.AddAttribute(
        new cricket::StunUInt32Attribute(cricket::STUN_ATTR_OPTIONS, 1));
  } else {
    msg.AddAttribute(new cricket::StunAddressAttribute(
        cricket::STUN_ATTR_MAPPED_ADDRESS, kServer));
  }
  rtc::ByteBuffer out;
  msg.Write(&out);
  return std::string(out.Data(), out.Length());
}

// A STUN header is 20 bytes with the id in bytes 8 to 19. Anything shorter yields twelve '0'
// characters, so callers get 12 bytes either way.
std::string IdOf(const std::string& bytes) {
  return bytes.size() >= 20 ? bytes.substr(8, 12) : std::string(12, '0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();
  if (size < 1)
    return 0;
  const uint8_t plan = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  SinkSocket* socket = new SinkSocket();
  // Must come before the port opens its socket, or the allocate would not end up in this sent_.
  world->factory.set_next_udp_socket(socket);
  cricket::RelayPort* port = cricket::RelayPort::Create(
      &world->thread, &world->factory, &world->network,
      rtc::IPAddress(0x0A000001), 0, 0, "ufrag", "password-password-pass");
  port->AddServerAddress(cricket::ProtocolAddress(kServer, cricket::PROTO_UDP));
  // The next step reads sent_.back() without running the thread, so the first allocate has to be
  // sent within this call.
  port->PrepareAddress();
  // The allocation, which schedules its keep-alive.
  socket->Deliver(Answer(0x0103, IdOf(socket->sent_.back()), false));
  if (plan & 1) {
    // The send gives the entry its destination, so it has to precede the answer that locks the
    // entry to it.
    port->SendTo("payload", 7, kPeer, rtc::PacketOptions(), true);
    socket->Deliver(Answer(cricket::STUN_SEND_RESPONSE,
                           std::string(16, '0'), true));
  }
  // The front of sent_ is the first allocate even if a send request followed it. The size check
  // keeps the replace in range, and 12 bytes replace 12, so the length stays the same.
  if ((plan & 2) && bytes.size() >= 20)
    bytes.replace(8, 12, IdOf(socket->sent_.front()));
  socket->Deliver(bytes);
  world->thread.ProcessMessages(0);
  delete port;
  // The thread outlives this port, so whatever the deletion posted is run now and does not spill
  // into the next input.
  world->thread.ProcessMessages(0);
  return 0;
}
