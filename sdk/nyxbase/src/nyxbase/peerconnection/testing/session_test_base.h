#pragma once

// A fixture for tests of the stream session base: a TestStreamSession of a
// recording room on a fake clock, attached to a FakeSignalChannel, with
// recording sinks set and the base layer's factory a SessionMediaFactory
// (so a session that makes a peer connection gets a FakePeerConnection).
// Helpers inject room packets and move the clock.

#include <stdint.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection_factory.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/fake_signal_channel.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/testing/session_media_factory.h"
#include "src/nyxbase/peerconnection/testing/test_stream_session.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace testing {

class SessionTestBase : public FactoryTestBase {
 protected:
  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new FakeFactoryScope);
    scope_->set_factory(&media_);
    channel_ = new FakeSignalChannel();
    session_ = TestStreamSession::Create(&room_);
    session_->setVideoSink(&video_);
    session_->setAudioSink(&audio_);
    session_->setScreenSink(&screen_);
    session_->setSignalChannel(channel_.get());
  }
  void TearDown() override {
    rtcbase::testing::SdkThreadBarrier();
    if (session_) {
      session_->setSignalChannel(nullptr);
      // Quiet before it goes, as leaving makes it: the connection's events
      // come on its own thread and must not meet the destructor here.
      if (session_->m_peerConnection)
        session_->m_peerConnection->Close();
    }
    session_ = nullptr;
    rtcbase::testing::SdkThreadBarrier();
    channel_ = nullptr;
    media_.Clear();
    scope_.reset();
    FactoryTestBase::TearDown();
  }

  // A packet of |type| with |body| from the room, as the channel hands it.
  static std::string Frame(room_pdu::RoomPduType type,
                           const std::string& body,
                           int32_t src = 0,
                           int32_t dst = 0) {
    return room_pdu::SerializeEnvelope(type, 0, src, dst, body);
  }
  void Inject(room_pdu::RoomPduType type,
              const google::protobuf::MessageLite& body) {
    channel_->Inject(Frame(type, room_pdu::SerializeBody(body)));
  }
  // Moves the clock, then lets the SDK worker thread run what became due.
  void Tick(uint32_t ms) {
    clock_.AdvanceMs(ms);
    rtcbase::testing::SdkThreadBarrier();
    rtcbase::testing::SdkThreadBarrier();
  }

  rtc::ScopedFakeClock clock_{100000};
  FakeRoom room_;
  SessionMediaFactory media_;
  std::unique_ptr<FakeFactoryScope> scope_;
  rtcbase::scoped_refptr<FakeSignalChannel> channel_;
  RecordingVideoSink video_;
  RecordingAudioSink audio_;
  RecordingScreenSink screen_;
  rtcbase::scoped_refptr<TestStreamSession> session_;
};

}  // namespace testing
}  // namespace rtcimp
