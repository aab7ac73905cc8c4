// Two sessions over real UDP sockets on 127.0.0.1: offers and answers
// travel as SDP text, candidates are trickled (some of them before the
// description they belong to arrives), DTLS keys SRTP on one bundled
// transport, media packets and SCTP data-channel messages cross, a
// renegotiation adds a video stream and an ICE restart keeps media
// flowing. Run with the worker on the signalling thread and on a thread of
// its own.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/testing/session_side.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/app/webrtc/webrtcsession.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/datachannel.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/testing/loopback_network_manager.h"

namespace webrtc {
namespace {

using testing::DescriptionResult;
using testing::SessionSide;
using testing::ThroughText;

std::string Rtp(int pt, uint16_t seq, uint32_t ssrc) {
  std::string p(100, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(pt);
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[11] = static_cast<char>(ssrc);
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i * 3 + seq);
  return p;
}

class MessageLog : public ChannelEventObserver {
 public:
  void OnStateChanged() override {}
  void OnDataMessage(const DataMessage& message) override {
    messages.push_back(std::string(
        reinterpret_cast<const char*>(message.data.data()),
        message.data.size()));
  }
  std::vector<std::string> messages;
};

class SessionLoopbackTest : public ::testing::TestWithParam<bool> {
 protected:
  SessionLoopbackTest() {
    if (GetParam()) {
      worker_.reset(new rtc::Thread());
      worker_->SetName("session_worker", nullptr);
      worker_->Start();
    }
    rtc::Thread* worker = worker_ ? worker_.get() : signaling_.thread();
    socket_factory_.reset(new rtc::BasicPacketSocketFactory(worker));
    for (SessionSide** side : {&caller_, &callee_}) {
      sides_.emplace_back(new SessionSide(
          signaling_.thread(), worker, socket_factory_.get(),
          new cricket::testing::LoopbackNetworkManager(), -1));
      *side = sides_.back().get();
    }
    caller_->Initialize(nullptr, 0);
    callee_->Initialize(nullptr, 1);
  }
  ~SessionLoopbackTest() override {
    sides_.clear();
    if (worker_)
      worker_->Stop();
  }

  rtc::Thread* worker() {
    return worker_ ? worker_.get() : signaling_.thread();
  }

  std::unique_ptr<SessionDescriptionInterface> Create(SessionSide* side,
                                                      bool offer,
                                                      bool ice_restart = false) {
    rtc::scoped_refptr<DescriptionResult> result(
        new rtc::RefCountedObject<DescriptionResult>());
    if (offer) {
      OfferAnswerOptions options;
      options.offerToReceiveAudio = 1;
      options.offerToReceiveVideo = 1;
      options.iceRestart = ice_restart;
      side->session->CreateOffer(result, options);
    } else {
      side->session->CreateAnswer(result, nullptr);
    }
    EXPECT_TRUE(signaling_.PumpUntil([&] { return result->done; }, 20000));
    EXPECT_EQ("", result->error);
    return std::move(result->description);
  }

  // Offer and answer as SDP text. The callee's candidates are trickled as
  // they come, so the first ones reach the caller before its answer does.
  void Negotiate(bool ice_restart = false) {
    std::string error;
    std::unique_ptr<SessionDescriptionInterface> offer =
        Create(caller_, true, ice_restart);
    ASSERT_TRUE(offer);
    std::string offer_sdp;
    ASSERT_TRUE(offer->ToString(&offer_sdp));
    ASSERT_TRUE(caller_->session->SetLocalDescription(offer.release(), &error))
        << error;
    ASSERT_TRUE(callee_->session->SetRemoteDescription(
        CreateSessionDescription("offer", offer_sdp), &error))
        << error;
    std::unique_ptr<SessionDescriptionInterface> answer =
        Create(callee_, false);
    ASSERT_TRUE(answer);
    std::string answer_sdp;
    ASSERT_TRUE(answer->ToString(&answer_sdp));
    EXPECT_NE(std::string::npos, answer_sdp.find("a=group:BUNDLE"));
    EXPECT_NE(std::string::npos, answer_sdp.find("a=fingerprint:sha-256"));
    ASSERT_TRUE(callee_->session->SetLocalDescription(answer.release(), &error))
        << error;
    // Let the callee gather and trickle before its answer arrives.
    signaling_.PumpUntil([&] { return !callee_->ice.trickle_results.empty(); },
                         2000);
    ASSERT_TRUE(caller_->session->SetRemoteDescription(
        CreateSessionDescription("answer", answer_sdp), &error))
        << error;
  }

  bool Completed() {
    return caller_->session->ice_connection_state() ==
               WebRtcSession::kIceConnectionCompleted &&
           callee_->session->ice_connection_state() >=
               WebRtcSession::kIceConnectionConnected;
  }

  // The fake media channels live on the worker.
  bool SendVoice(SessionSide* side, const std::string& packet) {
    return worker()->Invoke<bool>([&] {
      return side->engine->voice()->channels().back()->SendRtp(packet.data(),
                                                               packet.size());
    });
  }
  bool SendVideo(SessionSide* side, const std::string& packet) {
    return worker()->Invoke<bool>([&] {
      return side->engine->video()->channels().back()->SendRtp(packet.data(),
                                                               packet.size());
    });
  }
  bool VoiceReceived(SessionSide* side, const std::string& packet) {
    return worker()->Invoke<bool>([&] {
      for (const std::string& p :
           side->engine->voice()->channels().back()->rtp_packets()) {
        if (p == packet)
          return true;
      }
      return false;
    });
  }
  bool VideoReceived(SessionSide* side, const std::string& packet) {
    return worker()->Invoke<bool>([&] {
      for (const std::string& p :
           side->engine->video()->channels().back()->rtp_packets()) {
        if (p == packet)
          return true;
      }
      return false;
    });
  }
  // Sends until the packet is seen: the first ones may meet a transport that
  // is still keying.
  bool VoiceCrosses(SessionSide* from, SessionSide* to, uint16_t seq) {
    const std::string packet = Rtp(111, seq, 0xA0 + seq);
    return signaling_.PumpUntil(
        [&] {
          SendVoice(from, packet);
          signaling_.PumpBriefly();
          return VoiceReceived(to, packet);
        },
        10000);
  }

  rtc::TestThread signaling_;
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> socket_factory_;
  std::vector<std::unique_ptr<SessionSide>> sides_;
  SessionSide* caller_ = nullptr;
  SessionSide* callee_ = nullptr;
};

TEST_P(SessionLoopbackTest, NegotiatesConnectsAndCarriesMediaAndData) {
  caller_->ice.peer = callee_;
  callee_->ice.peer = caller_;
  rtc::scoped_refptr<DataChannel> chat =
      caller_->session->CreateDataChannel("chat", nullptr);
  ASSERT_TRUE(chat);
  ASSERT_NO_FATAL_FAILURE(Negotiate());
  ASSERT_TRUE(signaling_.PumpUntil([&] { return Completed(); }, 20000));
  for (SessionSide* s : {caller_, callee_}) {
    // Only RTCP candidates may be refused: they can arrive after RTCP
    // multiplexing removed their channel on the receiving side.
    for (const std::string& refused : s->ice.refused)
      EXPECT_NE(std::string::npos, refused.find(" 2 udp ")) << refused;
    EXPECT_EQ(0u, s->session->saved_candidate_count());
  }
  // Everything went over the first content's transport.
  EXPECT_EQ(caller_->session->GetTransportProxy("audio")->impl(),
            caller_->session->GetTransportProxy("video")->impl());

  // Audio both ways, video one way, protected by the DTLS-keyed SRTP.
  ASSERT_TRUE(VoiceCrosses(caller_, callee_, 1));
  ASSERT_TRUE(VoiceCrosses(callee_, caller_, 2));
  EXPECT_TRUE(caller_->session->voice_channel()->secure_dtls());
  EXPECT_TRUE(callee_->session->video_channel()->secure_dtls());
  const std::string frame = Rtp(100, 1, 0xB0);
  ASSERT_TRUE(signaling_.PumpUntil(
      [&] {
        SendVideo(caller_, frame);
        signaling_.PumpBriefly();
        return VideoReceived(callee_, frame);
      },
      10000));

  // The data channel opens over SCTP; the callee learns of it from the
  // OPEN message and the text crosses.
  ASSERT_TRUE(signaling_.PumpUntil(
      [&] { return chat->state() == DataChannel::kOpen; }, 10000));
  ASSERT_TRUE(signaling_.PumpUntil(
      [&] { return callee_->stream_observer.last_data_channel != nullptr; },
      10000));
  DataChannel* remote = callee_->stream_observer.last_data_channel;
  EXPECT_EQ("chat", remote->label());
  MessageLog log;
  remote->SetObserver(&log);
  ASSERT_TRUE(chat->Send(DataMessage(std::string("hello over sctp"), false)));
  ASSERT_TRUE(signaling_.PumpUntil([&] { return !log.messages.empty(); },
                                   10000));
  EXPECT_EQ("hello over sctp", log.messages[0]);
  remote->ClearObserver();

  // A renegotiation adds a video stream: the callee sees the new track.
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s1");
  stream->AddTrack(VideoTrack::Create("v1", nullptr));
  ASSERT_TRUE(caller_->signaling.AttachLocalStream(stream));
  ASSERT_NO_FATAL_FAILURE(Negotiate());
  bool seen = false;
  for (const std::string& line : callee_->stream_observer.calls) {
    if (line.find("RemoteVideoTrackAdded s1 v1") == 0)
      seen = true;
  }
  EXPECT_TRUE(seen);
  ASSERT_TRUE(VoiceCrosses(caller_, callee_, 3));

  // An ICE restart: new credentials on both sides, media keeps flowing.
  const std::string old_ufrag =
      caller_->session->local_description()
          ->description()->GetTransportInfoByName("audio")
          ->description.ice_ufrag;
  ASSERT_NO_FATAL_FAILURE(Negotiate(true));
  EXPECT_NE(old_ufrag, caller_->session->local_description()
                           ->description()->GetTransportInfoByName("audio")
                           ->description.ice_ufrag);
  EXPECT_FALSE(callee_->session->IceRestartPending());
  ASSERT_TRUE(VoiceCrosses(caller_, callee_, 4));
  ASSERT_TRUE(VoiceCrosses(callee_, caller_, 5));
}

TEST_P(SessionLoopbackTest, TeardownWithResultsAndEventsPending) {
  caller_->ice.peer = callee_;
  callee_->ice.peer = caller_;
  ASSERT_NO_FATAL_FAILURE(Negotiate());
  // Results posted but not yet delivered, and a connection in progress.
  rtc::scoped_refptr<DescriptionResult> pending(
      new rtc::RefCountedObject<DescriptionResult>());
  OfferAnswerOptions options;
  options.offerToReceiveAudio = 1;
  caller_->session->CreateOffer(pending, options);
  EXPECT_FALSE(pending->done);
  caller_->ice.peer = nullptr;
  callee_->ice.peer = nullptr;
  sides_.clear();
  // The factory delivered the posted result while the session went away.
  EXPECT_TRUE(pending->done);
  signaling_.PumpBriefly();
}

INSTANTIATE_TEST_SUITE_P(Threads,
                         SessionLoopbackTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OwnWorker"
                                             : "WorkerIsSignalling";
                         });

}  // namespace
}  // namespace webrtc
