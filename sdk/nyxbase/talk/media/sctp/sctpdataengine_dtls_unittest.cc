// Two SCTP data channels whose packets ride on DTLS transport channels, as
// the session's data channel carries them: the association comes up over
// the DTLS handshake's application data and carries messages and resets.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/dtlstransportchannel.h"
#include "webrtc/ice/base/testing/fake_transport_channel.h"

namespace cricket {
namespace {

using testing::FakeTransportChannel;

// One end: the data channel's packets go out as DTLS application data and
// what DTLS delivers goes into the channel.
struct End : public MediaChannel::NetworkInterface, public sigslot::has_slots<> {
  // Declared from the bottom of the stack up. Members are destroyed in reverse, so the SCTP
  // channel goes before the DTLS wrapper, and the wrapper before the ICE channel it holds by raw
  // pointer.
  std::unique_ptr<FakeTransportChannel> ice;
  std::unique_ptr<DtlsTransportChannelWrapper> dtls;
  std::unique_ptr<SctpDataMediaChannel> channel;
  std::vector<std::string> received;
  std::vector<uint32_t> closed;

  // DTLS reports a negative result on failure, which becomes false for the SCTP channel.
  bool SendPacket(rtc::Buffer* packet, int) override {
    return dtls->SendPacket(reinterpret_cast<const char*>(packet->data()),
                            packet->size(), rtc::PacketOptions(), 0) >= 0;
  }
  bool SendRtcp(rtc::Buffer*, int) override { return false; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

  void OnRead(TransportChannel*,
              const char* data,
              size_t len,
              const rtc::PacketTime& time,
              int) {
    // OnPacketReceived takes a mutable buffer, so the bytes DTLS lends for this call are copied
    // first.
    rtc::Buffer packet(data, len);
    channel->OnPacketReceived(&packet, time);
  }
  void OnData(const ReceiveDataParams&, const char* data, size_t len) {
    received.push_back(std::string(data, len));
  }
  void OnClosed(uint32_t sid) { closed.push_back(sid); }
};

class SctpOverDtlsTest : public ::testing::Test {
 protected:
  SctpOverDtlsTest() : vss_(&clock_), thread_(&vss_), current_(&thread_) {
    // Must come before the engine is created, because the first engine decides whether the stack
    // runs its own timers.
    SctpDataEngine::SetManualTimersForTesting(true);
    engine_.reset(new SctpDataEngine);
    for (End* e : {&a_, &b_}) {
      e->ice.reset(new FakeTransportChannel(nullptr, "data", 1));
      e->ice->SetAsync(true);
      e->dtls.reset(new DtlsTransportChannelWrapper(nullptr, e->ice.get()));
      e->dtls->SignalReadPacket.connect(e, &End::OnRead);
      e->channel.reset(static_cast<SctpDataMediaChannel*>(
          engine_->CreateChannel(DCT_SCTP)));
      e->channel->SetInterface(e);
      e->channel->SignalDataReceived.connect(e, &End::OnData);
      e->channel->SignalStreamClosedRemotely.connect(e, &End::OnClosed);
    }
    a_.ice->SetDestination(b_.ice.get());
    b_.ice->SetDestination(a_.ice.get());
  }
  ~SctpOverDtlsTest() override {
    // The channels must go before the engine, since the last engine stops the stack. Members would
    // otherwise outlive the reset of engine_ below. Clearing the interface first keeps anything
    // sent during the close away from DTLS.
    for (End* e : {&a_, &b_}) {
      e->channel->SetInterface(nullptr);
      e->channel.reset();
    }
    engine_.reset();
    SctpDataEngine::SetManualTimersForTesting(false);
  }

  void HandshakeDtls() {
    static std::unique_ptr<rtc::SSLIdentity> ids[2];
    a_.dtls->SetSslRole(rtc::SSL_CLIENT);
    b_.dtls->SetSslRole(rtc::SSL_SERVER);
    for (int i = 0; i < 2; ++i) {
      if (!ids[i])
        ids[i].reset(rtc::SSLIdentity::Generate(i ? "b" : "a"));
      ASSERT_TRUE((i ? b_ : a_).dtls->SetLocalIdentity(ids[i].get()));
    }
    // A separate loop, because each end needs the other's certificate: a (i = 0) takes the digest
    // of ids[1], which does not exist until the first loop has finished.
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<rtc::SSLFingerprint> f(
          rtc::SSLFingerprint::Create("sha-256", ids[1 - i].get()));
      ASSERT_TRUE((i ? b_ : a_).dtls->SetRemoteFingerprint(
          "sha-256", f->digest.data(), f->digest.size()));
    }
    // Writability lets the DTLS handshake start, so roles, identities and fingerprints are all in
    // place by now.
    a_.ice->SetWritable(true);
    b_.ice->SetWritable(true);
    ASSERT_TRUE(Run([&] {
      return a_.dtls->dtls_state() == DtlsTransportChannelWrapper::DTLS_OPEN &&
             b_.dtls->dtls_state() == DtlsTransportChannelWrapper::DTLS_OPEN;
    }));
  }

  // Runs both threads' work and the stack's timers in 10 ms steps.
  bool Run(const std::function<bool()>& done, int max_ms = 10000) {
    // Messages run before the check and timers after it, so a condition already met costs no stack
    // time. With max_ms = 20 the passes are at 0, 10 and 20, and the check after the loop covers
    // the last timer step.
    for (int ms = 0; ms <= max_ms; ms += 10) {
      thread_.ProcessMessages(10);
      if (done())
        return true;
      SctpDataEngine::AdvanceTimersForTesting(10);
    }
    return done();
  }

  // Each of the first four members is built on the one before it, so this order matters.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  std::unique_ptr<SctpDataEngine> engine_;
  End a_;
  End b_;
};

TEST_F(SctpOverDtlsTest, CarriesMessagesAndResetsOverDtls) {
  HandshakeDtls();
  // Must be listening before SetSend starts the association. Both ends log in this process, hence
  // the count of 2 below.
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  for (End* e : {&a_, &b_}) {
    e->channel->SetReceive(true);
    ASSERT_TRUE(e->channel->SetSend(true));
    ASSERT_TRUE(e->channel->AddSendStream(StreamParams::CreateLegacy(1)));
    ASSERT_TRUE(e->channel->AddSendStream(StreamParams::CreateLegacy(2)));
  }
  ASSERT_TRUE(Run([&] {
    return capture.Count("Association change SCTP_COMM_UP") == 2;
  }));
  SendDataParams params;
  params.ssrc = 1;
  params.ordered = true;
  // At 3000 bytes against an MTU of 1200 this needs at least three packets, so it tests
  // fragmentation and reassembly over DTLS records.
  const std::string big(3000, 'b');  // larger than one SCTP packet
  ASSERT_TRUE(a_.channel->SendData(params, rtc::Buffer("over dtls", 9)));
  ASSERT_TRUE(a_.channel->SendData(params, rtc::Buffer(big.data(), big.size())));
  ASSERT_TRUE(b_.channel->SendData(params, rtc::Buffer("back", 4)));
  // Both messages from a use the same ordered stream, so their positions in received are fixed.
  ASSERT_TRUE(Run([&] {
    return b_.received.size() == 2 && a_.received.size() == 1;
  }));
  EXPECT_EQ("over dtls", b_.received[0]);
  EXPECT_EQ(big, b_.received[1]);
  EXPECT_EQ("back", a_.received[0]);

  // True means only that the close was accepted. The reset still has to cross the link, and a
  // reports the stream when it arrives.
  EXPECT_TRUE(b_.channel->RemoveSendStream(2));
  ASSERT_TRUE(Run([&] { return a_.closed.size() == 1; }));
  EXPECT_EQ(2u, a_.closed[0]);
}

}  // namespace
}  // namespace cricket
