/*
 * Wraps each UDP socket of the basic factory in one that passes calls and events through and
 * copies the datagrams of SendTo and of reading into a pcap on the way. The factory and its
 * sockets share one holder owned by the caller, and look into it per packet, so a capture can
 * begin or end while sockets are in use. TCP sockets come from the base class unchanged.
 */
#pragma once

// A packet socket factory whose UDP sockets write every datagram they send
// and receive into a pcap (when one is open), for tshark to dissect what
// our ports and channels put on the wire. Header-only.

#include <memory>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"

namespace cricket {
namespace testing {

typedef std::unique_ptr<rtc::testing::PcapWriter> PcapHolder;

// A UDP socket that writes what it sends and receives into a pcap.
class RecordingSocket : public rtc::AsyncPacketSocket {
 public:
  RecordingSocket(rtc::AsyncPacketSocket* inner, PcapHolder* pcap)
      : inner_(inner), pcap_(pcap) {
    // The inner socket's events reach users only through these two connections; another signal
    // that users need must be connected and raised again here too.
    inner_->SignalReadPacket.connect(this, &RecordingSocket::OnRead);
    inner_->SignalReadyToSend.connect(this, &RecordingSocket::OnReady);
  }
  rtc::SocketAddress GetLocalAddress() const override {
    return inner_->GetLocalAddress();
  }
  rtc::SocketAddress GetRemoteAddress() const override {
    return inner_->GetRemoteAddress();
  }
  int Send(const void* pv, size_t cb, const rtc::PacketOptions& o) override {
    return inner_->Send(pv, cb, o);
  }
  int SendTo(const void* pv,
             size_t cb,
             const rtc::SocketAddress& addr,
             const rtc::PacketOptions& o) override {
    // Written before sending, so the datagram is in the capture whatever SendTo returns. The long
    // long factor keeps the product from wrapping in 32 bits: 5000000 ms becomes 5000000000, above
    // the 32-bit limit of 4294967295.
    if (*pcap_)
      (*pcap_)->WriteUdp(GetLocalAddress(), addr, pv, cb, rtc::Time() * 1000ll);
    return inner_->SendTo(pv, cb, addr, o);
  }
  int Close() override { return inner_->Close(); }
  State GetState() const override { return inner_->GetState(); }
  int GetOption(rtc::Socket::Option opt, int* value) override {
    return inner_->GetOption(opt, value);
  }
  int SetOption(rtc::Socket::Option opt, int value) override {
    return inner_->SetOption(opt, value);
  }
  int GetError() const override { return inner_->GetError(); }
  void SetError(int error) override { inner_->SetError(error); }

 private:
  void OnRead(rtc::AsyncPacketSocket*,
              const char* data,
              size_t size,
              const rtc::SocketAddress& from,
              const rtc::PacketTime& time) {
    if (*pcap_)
      (*pcap_)->WriteUdp(from, GetLocalAddress(), data, size,
                         rtc::Time() * 1000ll);
    // Raised with this wrapper as the sender, so a listener sees the socket it was given by the
    // factory and not the inner one.
    SignalReadPacket(this, data, size, from, time);
  }
  void OnReady(rtc::AsyncPacketSocket*) { SignalReadyToSend(this); }

  std::unique_ptr<rtc::AsyncPacketSocket> inner_;
  // Points at the holder, not at the writer, which may be absent or replaced. The holder itself
  // must outlive the socket.
  PcapHolder* pcap_;
};

class RecordingFactory : public rtc::BasicPacketSocketFactory {
 public:
  RecordingFactory(rtc::Thread* thread, PcapHolder* pcap)
      : rtc::BasicPacketSocketFactory(thread), pcap_(pcap) {}
  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress& address,
                                          uint16_t min_port,
                                          uint16_t max_port) override {
    rtc::AsyncPacketSocket* inner =
        rtc::BasicPacketSocketFactory::CreateUdpSocket(address, min_port,
                                                       max_port);
    // A failed bind stays null, as callers of the basic factory expect; otherwise the wrapper owns
    // the inner socket.
    return inner ? new RecordingSocket(inner, pcap_) : nullptr;
  }

 private:
  PcapHolder* pcap_;
};

}  // namespace testing
}  // namespace cricket
