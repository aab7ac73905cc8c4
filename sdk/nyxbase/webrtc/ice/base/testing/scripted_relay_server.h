/*
 * Plays the relay's side of the legacy protocol and logs what clients send. Packets from the UDP
 * socket and from accepted TCP connections all enter OnPacket, which notes the socket and sender,
 * then treats the packet as an allocate request, a send request or raw bytes. Replies, data
 * indications and raw packets leave through SendRaw to the sender noted last, so a client must
 * have sent something before the test calls SendRaw or SendDataIndication. With several clients,
 * the latest one gets them.
 */
#pragma once

// A server of the legacy relay protocol for relay port tests, on a UDP
// socket and a listening TCP socket of one address (any packet socket
// factory; usually the virtual socket server): it answers allocate requests
// with a mapped address (or stays silent), records send requests, locks an
// entry when asked (a send response with OPTIONS bit 0), and sends data
// indications and raw packets on demand. Header-only.
//
//   cricket::testing::ScriptedRelayServer relay(&factory, {"99.0.0.1", 5000});
//   port->AddServerAddress({relay.address(), cricket::PROTO_UDP});

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/relayport.h"

namespace cricket {
namespace testing {

class ScriptedRelayServer : public sigslot::has_slots<> {
 public:
  struct Send {
    rtc::SocketAddress destination;
    std::string data;
    // Wider than the 32-bit attribute so that -1 cannot be mistaken for a value: OPTIONS of
    // 0xFFFFFFFF is stored as 4294967295.
    int64_t options;  // -1 without OPTIONS
    std::string raw;  // set for packets without the cookie
  };

  ScriptedRelayServer(rtc::PacketSocketFactory* factory,
                      const rtc::SocketAddress& address)
      : udp_(factory->CreateUdpSocket(address, 0, 0)),
        tcp_(factory->CreateServerTcpSocket(address, 0, 0, 0)) {
    if (udp_) {
      udp_->SignalReadPacket.connect(this, &ScriptedRelayServer::OnPacket);
      mapped_ = rtc::SocketAddress(udp_->GetLocalAddress().ipaddr(), 40000);
    }
    if (tcp_) {
      tcp_->SignalNewConnection.connect(this,
                                        &ScriptedRelayServer::OnAccepted);
    }
  }

  // Either socket may be null if the factory could not make it. Check this before address(), which
  // uses the UDP socket without a test.
  bool ok() const { return udp_ && tcp_; }
  rtc::SocketAddress address() const { return udp_->GetLocalAddress(); }
  void set_silent(bool silent) { silent_ = silent; }
  void set_lock(bool lock) { lock_ = lock; }
  void set_mapped_address(const rtc::SocketAddress& addr) { mapped_ = addr; }
  // rtc::Time() of every allocate request.
  const std::vector<uint32_t>& allocates() const { return allocates_; }
  const std::vector<Send>& sends() const { return sends_; }

  void SendDataIndication(const rtc::SocketAddress& source,
                          const std::string& data) {
    RelayMessage msg;
    msg.SetType(STUN_DATA_INDICATION);
    // The message owns the attributes added to it. The cookie goes in first, as in the responses
    // built in OnPacket.
    msg.AddAttribute(new StunByteStringAttribute(
        STUN_ATTR_MAGIC_COOKIE, RELAY_MAGIC_COOKIE, RELAY_MAGIC_COOKIE_LENGTH));
    msg.AddAttribute(new StunAddressAttribute(STUN_ATTR_SOURCE_ADDRESS2,
                                              source));
    msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_DATA, data));
    Reply(msg);
  }
  void SendRaw(const std::string& bytes) {
    // Inside OnPacket this answers on the socket the request came in on, so a TCP client is
    // answered over its own connection.
    last_socket_->SendTo(bytes.data(), bytes.size(), client_,
                         rtc::PacketOptions());
  }

 private:
  void OnAccepted(rtc::AsyncPacketSocket*, rtc::AsyncPacketSocket* socket) {
    socket->SignalReadPacket.connect(this, &ScriptedRelayServer::OnPacket);
    // Connections are kept until the server goes, because last_socket_ may point at any of them.
    accepted_.emplace_back(socket);
  }

  void Reply(const StunMessage& msg) {
    rtc::ByteBuffer out;
    msg.Write(&out);
    SendRaw(std::string(out.Data(), out.Length()));
  }

  void OnPacket(rtc::AsyncPacketSocket* socket,
                const char* data,
                size_t size,
                const rtc::SocketAddress& from,
                const rtc::PacketTime&) {
    // Noted before the packet is parsed, so even raw bytes or an allocate request left unanswered
    // make their sender the target of later packets.
    last_socket_ = socket;
    client_ = from;
    RelayMessage msg;
    rtc::ByteBuffer in(data, size);
    // An allocate request is recognised only without the cookie; one that carries it falls through
    // and is logged as raw.
    if (!HasRelayMagicCookie(data, size) && msg.Read(&in) &&
        msg.type() == STUN_ALLOCATE_REQUEST) {
      // Logged ahead of the silent check, so a test can count and time the retries of a client
      // that gets no answer.
      allocates_.push_back(rtc::Time());
      if (silent_)
        return;
      RelayMessage response;
      response.SetType(GetStunSuccessResponseType(STUN_ALLOCATE_REQUEST));
      // The client matches a response to its request by transaction ID, so the ID is echoed.
      response.SetTransactionID(msg.transaction_id());
      response.AddAttribute(
          new StunByteStringAttribute(STUN_ATTR_MAGIC_COOKIE,
                                      RELAY_MAGIC_COOKIE,
                                      RELAY_MAGIC_COOKIE_LENGTH));
      response.AddAttribute(
          new StunAddressAttribute(STUN_ATTR_MAPPED_ADDRESS, mapped_));
      Reply(response);
      return;
    }
    Send send{rtc::SocketAddress(), std::string(), -1, std::string()};
    rtc::ByteBuffer again(data, size);
    RelayMessage request;
    // Packets with the cookie also land here when they do not parse or are not send requests.
    // Their entry keeps an empty destination and data, and options of -1.
    if (!HasRelayMagicCookie(data, size) || !request.Read(&again) ||
        request.type() != STUN_SEND_REQUEST) {
      send.raw.assign(data, size);
      sends_.push_back(send);
      return;
    }
    // Attributes are optional: a missing one leaves the default in the entry, and the request is
    // logged all the same.
    if (const StunAddressAttribute* dest =
            request.GetAddress(STUN_ATTR_DESTINATION_ADDRESS))
      send.destination = dest->GetAddress();
    if (const StunByteStringAttribute* d = request.GetByteString(STUN_ATTR_DATA))
      send.data = d->GetString();
    if (const StunUInt32Attribute* o = request.GetUInt32(STUN_ATTR_OPTIONS))
      send.options = o->value();
    sends_.push_back(send);
    // Compares the whole value, not just the lowest bit: OPTIONS of 1 gets a response, while 3, 0
    // or none (-1) is only logged. With set_lock(false) no send request is answered.
    if (lock_ && send.options == 1) {
      RelayMessage response;
      response.SetType(STUN_SEND_RESPONSE);
      response.SetTransactionID(request.transaction_id());
      response.AddAttribute(
          new StunByteStringAttribute(STUN_ATTR_MAGIC_COOKIE,
                                      RELAY_MAGIC_COOKIE,
                                      RELAY_MAGIC_COOKIE_LENGTH));
      response.AddAttribute(new StunUInt32Attribute(STUN_ATTR_OPTIONS, 1));
      Reply(response);
    }
  }

  std::unique_ptr<rtc::AsyncPacketSocket> udp_;
  std::unique_ptr<rtc::AsyncPacketSocket> tcp_;
  std::vector<std::unique_ptr<rtc::AsyncPacketSocket>> accepted_;
  // Borrowed from udp_ or accepted_; null until the first packet arrives.
  rtc::AsyncPacketSocket* last_socket_ = nullptr;
  rtc::SocketAddress client_;
  rtc::SocketAddress mapped_;
  bool silent_ = false;
  bool lock_ = true;
  std::vector<uint32_t> allocates_;
  std::vector<Send> sends_;
};

}  // namespace testing
}  // namespace cricket
