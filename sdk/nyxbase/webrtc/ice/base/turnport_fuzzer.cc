// Hands the bytes, as coming from the TURN server, to an allocated TURN
// port with one peer entry (channel 0x4000, peer 55.0.0.1:5000). Plan bits
// of the first byte: bit 0 puts the id of a pending request (the peer's
// permission, or, with bit 2, its channel binding) into bytes 8 to 19; bit 1
// re-signs a message that parses with the port's long-term key, so answers
// reach the requests' success and error handling; bit 3 sends a payload to
// the peer first (a send indication that starts the binding). ChannelData,
// data indications and every answer kind go through the port's receive
// path. Nothing may crash.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/testing/fake_packet_socket_factory.h"
#include "webrtc/ice/base/turnport.h"

namespace {

const char kUser[] = "fuzzuser";
const char kPass[] = "fuzzpass";
const char kRealm[] = "fuzz.realm";

// A bound UDP socket that keeps what was sent last.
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
  int SendTo(const void* data,
             size_t size,
             const rtc::SocketAddress&,
             const rtc::PacketOptions&) override {
    last_.assign(static_cast<const char*>(data), size);
    sent_.push_back(last_);
    return static_cast<int>(size);
  }
  int Close() override { return 0; }
  State GetState() const override { return STATE_BOUND; }
  int GetOption(rtc::Socket::Option, int*) override { return -1; }
  int SetOption(rtc::Socket::Option, int) override { return 0; }
  int GetError() const override { return 0; }
  void SetError(int) override {}
  // The id of the last request of |type| sent.
  std::string LastIdOf(int type) const {
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
      if (it->size() >= 20 && ((static_cast<uint8_t>((*it)[0]) << 8) |
                               static_cast<uint8_t>((*it)[1])) == type)
        return it->substr(8, 12);
    }
    return std::string(12, '0');
  }
  std::string last_;
  std::vector<std::string> sent_;
};

struct World {
  World()
      : thread(&ss),
        current(&thread),
        network("eth0", "fuzz", rtc::IPAddress(0x0A000000), 8) {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    cricket::ComputeLongTermKey(kUser, kRealm, kPass, &key);
  }
  rtc::NullSocketServer ss;
  rtc::Thread thread;
  rtc::ScopedCurrentThread current;
  rtc::Network network;
  cricket::testing::FakePacketSocketFactory factory;
  std::string key;
};

const rtc::SocketAddress kServer(rtc::IPAddress(0x63000001), 3478);

std::string IdOf(const std::string& bytes) {
  return bytes.size() >= 20 ? bytes.substr(8, 12) : std::string(12, '0');
}

std::string Answer(int type,
                   const std::string& id,
                   const std::string& key,
                   bool allocate) {
  cricket::TurnMessage msg;
  msg.SetType(type);
  msg.SetTransactionID(id);
  if (type == cricket::GetStunErrorResponseType(cricket::TURN_ALLOCATE_REQUEST)) {
    msg.AddAttribute(new cricket::StunErrorCodeAttribute(
        cricket::STUN_ATTR_ERROR_CODE, 401, "Unauthorized"));
    msg.AddAttribute(
        new cricket::StunByteStringAttribute(cricket::STUN_ATTR_REALM, kRealm));
    msg.AddAttribute(
        new cricket::StunByteStringAttribute(cricket::STUN_ATTR_NONCE, "n"));
  } else if (allocate) {
    msg.AddAttribute(new cricket::StunXorAddressAttribute(
        cricket::STUN_ATTR_XOR_MAPPED_ADDRESS,
        rtc::SocketAddress(rtc::IPAddress(0x0A000001), 5000)));
    msg.AddAttribute(new cricket::StunXorAddressAttribute(
        cricket::STUN_ATTR_XOR_RELAYED_ADDRESS, kServer));
    msg.AddAttribute(new cricket::StunUInt32Attribute(
        cricket::STUN_ATTR_TURN_LIFETIME, 600));
  }
  if (!key.empty())
    msg.AddMessageIntegrity(key.data(), key.size());
  rtc::ByteBuffer out;
  msg.Write(&out);
  return std::string(out.Data(), out.Length());
}

void Feed(cricket::TurnPort* port, const std::string& bytes) {
  port->OnReadPacket(nullptr, bytes.data(), bytes.size(), kServer,
                     rtc::PacketTime());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // A fresh world per input: what one input leaves queued or allocated is
  // gone before the next, so leak checks see each input alone.
  std::unique_ptr<World> world(new World());
  const uint8_t plan = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  SinkSocket* socket = new SinkSocket();
  world->factory.set_next_udp_socket(socket);
  cricket::TurnPort* port = cricket::TurnPort::Create(
      &world->thread, &world->factory, &world->network,
      rtc::IPAddress(0x0A000001), 0, 0, "ufrag", "password-password-pass",
      cricket::ProtocolAddress(kServer, cricket::PROTO_UDP),
      cricket::RelayCredentials(kUser, kPass), 0, "");
  // The challenge, then the allocation.
  port->PrepareAddress();
  Feed(port, Answer(0x0113, IdOf(socket->last_), "", false));
  Feed(port, Answer(0x0103, IdOf(socket->last_), world->key, true));
  cricket::Candidate peer;
  peer.set_protocol("udp");
  peer.set_address(rtc::SocketAddress(rtc::IPAddress(0x37000001), 5000));
  port->CreateConnection(peer, cricket::PortInterface::FROM_MESSAGE);
  if (plan & 8)
    port->SendTo("payload", 7, peer.address(), rtc::PacketOptions(), true);
  const std::string pending = socket->LastIdOf(
      (plan & 4) ? cricket::TURN_CHANNEL_BIND_REQUEST
                 : cricket::TURN_CREATE_PERMISSION_REQUEST);
  if ((plan & 1) && bytes.size() >= 20)
    bytes.replace(8, 12, pending);
  if (plan & 2) {
    cricket::TurnMessage msg;
    rtc::ByteBuffer in(bytes.data(), bytes.size());
    if (msg.Read(&in) && msg.AddMessageIntegrity(world->key.data(),
                                                 world->key.size())) {
      rtc::ByteBuffer out;
      if (msg.Write(&out))
        bytes.assign(out.Data(), out.Length());
    }
  }
  Feed(port, bytes);
  // Posted errors and retries run; then the port goes with what is left.
  world->thread.ProcessMessages(0);
  delete port;
  world->thread.ProcessMessages(0);
  return 0;
}
