#pragma once

// A STUN server for port tests on any packet socket factory (usually over
// the virtual socket server): it answers binding requests with the sender's
// address as XOR-MAPPED-ADDRESS, or as told (silence, an error, no address,
// a fixed address), and counts what it received. Header-only.
//
//   cricket::testing::TestStunServer stun(&factory, {"99.0.0.1", 3478});
//   ... port with server stun.address() ...
//   EXPECT_EQ(1, stun.requests());

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/bytebuffer.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/stun.h"

namespace cricket {
namespace testing {

class TestStunServer : public sigslot::has_slots<> {
 public:
  enum Mode { ANSWER, SILENT, ERROR_RESPONSE, NO_ADDRESS };

  TestStunServer(rtc::PacketSocketFactory* factory,
                 const rtc::SocketAddress& address)
      : socket_(factory->CreateUdpSocket(address, 0, 0)) {
    if (socket_)
      socket_->SignalReadPacket.connect(this, &TestStunServer::OnPacket);
  }

  bool ok() const { return socket_ != nullptr; }
  rtc::SocketAddress address() const { return socket_->GetLocalAddress(); }
  void set_mode(Mode mode) { mode_ = mode; }
  // Answer with this address instead of the sender's (nil: the sender's).
  void set_mapped_address(const rtc::SocketAddress& addr) { mapped_ = addr; }
  int requests() const { return static_cast<int>(senders_.size()); }
  const std::vector<rtc::SocketAddress>& senders() const { return senders_; }
  const std::string& last_transaction_id() const { return last_id_; }
  // Sends raw bytes from the server's address.
  int SendRaw(const std::string& bytes, const rtc::SocketAddress& to) {
    return socket_->SendTo(bytes.data(), bytes.size(), to,
                           rtc::PacketOptions());
  }

 private:
  void OnPacket(rtc::AsyncPacketSocket*,
                const char* data,
                size_t size,
                const rtc::SocketAddress& from,
                const rtc::PacketTime&) {
    StunMessage request;
    rtc::ByteBuffer in(data, size);
    if (!request.Read(&in) || request.type() != STUN_BINDING_REQUEST)
      return;
    senders_.push_back(from);
    last_id_ = request.transaction_id();
    if (mode_ == SILENT)
      return;
    StunMessage response;
    response.SetTransactionID(request.transaction_id());
    if (mode_ == ERROR_RESPONSE) {
      response.SetType(STUN_BINDING_ERROR_RESPONSE);
      response.AddAttribute(new StunErrorCodeAttribute(
          STUN_ATTR_ERROR_CODE, STUN_ERROR_SERVER_ERROR, "Server Error"));
    } else {
      response.SetType(STUN_BINDING_RESPONSE);
      if (mode_ == ANSWER) {
        StunAddressAttribute* attr =
            StunAttribute::CreateXorAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
        attr->SetAddress(mapped_.IsNil() ? from : mapped_);
        response.AddAttribute(attr);
      }
    }
    rtc::ByteBuffer out;
    response.Write(&out);
    socket_->SendTo(out.Data(), out.Length(), from, rtc::PacketOptions());
  }

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  Mode mode_ = ANSWER;
  rtc::SocketAddress mapped_;
  std::vector<rtc::SocketAddress> senders_;
  std::string last_id_;
};

}  // namespace testing
}  // namespace cricket
