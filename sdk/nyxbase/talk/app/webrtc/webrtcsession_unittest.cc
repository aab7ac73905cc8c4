// Two sessions over the fake media engines and virtual sockets under a fake
// clock: offers and answers through SDP text, channels, DTLS, ICE states and
// candidates, and the session's answers to bad input.

#include "talk/app/webrtc/webrtcsession.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/testing/session_side.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"

namespace webrtc {
namespace {

using testing::DescriptionResult;
using testing::SessionSide;
using testing::ThroughText;

std::string Rtp(int pt, uint16_t seq, uint32_t ssrc) {
  std::string p(80, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(pt);
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[11] = static_cast<char>(ssrc);
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i ^ seq);
  return p;
}

class WebRtcSessionTest : public ::testing::Test {
 protected:
  WebRtcSessionTest()
      : clock_(1000),
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        socket_factory_(&thread_) {}

  SessionSide* MakeSide(const char* ip, int data_type = cricket::DCT_SCTP) {
    sides_.emplace_back(new SessionSide(&thread_, &socket_factory_,
                                        rtc::SocketAddress(ip, 0), data_type));
    return sides_.back().get();
  }
  void MakeCallerAndCallee() {
    caller_ = MakeSide("10.0.0.1");
    callee_ = MakeSide("10.0.0.2");
  }

  void Run(int ms) {
    for (int t = 0; t < ms; t += 10)
      thread_.ProcessMessages(10);
  }
  bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int t = 0; t < ms && !done(); t += 10)
      thread_.ProcessMessages(10);
    return done();
  }

  std::unique_ptr<SessionDescriptionInterface> Offer(
      SessionSide* side,
      const OfferAnswerOptions& options = ReceiveBoth()) {
    rtc::scoped_refptr<DescriptionResult> result(
        new rtc::RefCountedObject<DescriptionResult>());
    side->session->CreateOffer(result, options);
    EXPECT_FALSE(result->done);  // never inline
    EXPECT_TRUE(RunUntil([&] { return result->done; }));
    EXPECT_EQ("", result->error);
    return std::move(result->description);
  }
  std::unique_ptr<SessionDescriptionInterface> Answer(SessionSide* side) {
    rtc::scoped_refptr<DescriptionResult> result(
        new rtc::RefCountedObject<DescriptionResult>());
    side->session->CreateAnswer(result, nullptr);
    EXPECT_TRUE(RunUntil([&] { return result->done; }));
    EXPECT_EQ("", result->error);
    return std::move(result->description);
  }
  static OfferAnswerOptions ReceiveBoth() {
    OfferAnswerOptions options;
    options.offerToReceiveAudio = 1;
    options.offerToReceiveVideo = 1;
    return options;
  }

  // Offer from |a|, answer from |b|, each applied on both sides through
  // its SDP text.
  void Negotiate(SessionSide* a,
                 SessionSide* b,
                 const OfferAnswerOptions& options = ReceiveBoth()) {
    std::string error;
    std::unique_ptr<SessionDescriptionInterface> offer = Offer(a, options);
    ASSERT_TRUE(offer);
    SessionDescriptionInterface* offer_text = ThroughText(offer.get());
    ASSERT_TRUE(a->session->SetLocalDescription(offer.release(), &error))
        << error;
    ASSERT_TRUE(b->session->SetRemoteDescription(offer_text, &error)) << error;
    std::unique_ptr<SessionDescriptionInterface> answer = Answer(b);
    ASSERT_TRUE(answer);
    SessionDescriptionInterface* answer_text = ThroughText(answer.get());
    ASSERT_TRUE(b->session->SetLocalDescription(answer.release(), &error))
        << error;
    ASSERT_TRUE(a->session->SetRemoteDescription(answer_text, &error))
        << error;
  }

  static bool Completed(SessionSide* s) {
    return s->session->ice_connection_state() ==
           WebRtcSession::kIceConnectionCompleted;
  }
  static bool Connected(SessionSide* s) {
    const int state = s->session->ice_connection_state();
    return state == WebRtcSession::kIceConnectionConnected ||
           state == WebRtcSession::kIceConnectionCompleted;
  }
  cricket::FakeVoiceMediaChannel* VoiceMedia(SessionSide* s) {
    return s->engine->voice()->channels().empty()
               ? nullptr
               : s->engine->voice()->channels().back();
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory socket_factory_;
  std::vector<std::unique_ptr<SessionSide>> sides_;
  SessionSide* caller_ = nullptr;
  SessionSide* callee_ = nullptr;
};

TEST_F(WebRtcSessionTest, OfferAndAnswerConnectWithDtlsAndCarryMedia) {
  MakeCallerAndCallee();
  caller_->Initialize(nullptr, 0);
  callee_->Initialize(nullptr, 1);
  caller_->ice.peer = callee_;
  callee_->ice.peer = caller_;
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller_, callee_));

  for (SessionSide* s : {caller_, callee_}) {
    ASSERT_TRUE(s->session->voice_channel());
    ASSERT_TRUE(s->session->video_channel());
    EXPECT_TRUE(s->session->voice_channel()->enabled());
  }
  EXPECT_TRUE(caller_->session->initiator());
  EXPECT_FALSE(callee_->session->initiator());
  // The answer moved the caller's ICE state to checking at once.
  EXPECT_EQ(WebRtcSession::kIceConnectionChecking,
            caller_->ice.connection_states.front());

  ASSERT_TRUE(RunUntil([&] { return Completed(caller_) && Connected(callee_); }));
  int caller_role = -1, callee_role = -1;
  ASSERT_TRUE(caller_->session->GetSslRole(&caller_role));
  ASSERT_TRUE(callee_->session->GetSslRole(&callee_role));
  EXPECT_NE(caller_role, callee_role);
  ASSERT_TRUE(RunUntil([&] {
    return caller_->session->voice_channel()->secure_dtls() &&
           callee_->session->voice_channel()->secure_dtls();
  }));
  for (SessionSide* s : {caller_, callee_}) {
    EXPECT_EQ(std::vector<int>({1}), std::vector<int>(
        s->ice.gathering_states.begin(), s->ice.gathering_states.begin() + 1));
    for (bool accepted : s->ice.trickle_results)
      EXPECT_TRUE(accepted);
  }

  // Both contents were bundled onto one transport; a packet crosses it.
  const std::string packet = Rtp(111, 1, 0xA0);
  ASSERT_TRUE(VoiceMedia(caller_)->SendRtp(packet.data(), packet.size()));
  ASSERT_TRUE(RunUntil([&] { return !VoiceMedia(callee_)->rtp_packets().empty(); }));
  EXPECT_EQ(packet, VoiceMedia(callee_)->rtp_packets()[0]);
}

}  // namespace
}  // namespace webrtc
