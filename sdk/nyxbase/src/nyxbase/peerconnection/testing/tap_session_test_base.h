#pragma once

// SessionTestBase with a FakePeerConnection in place (the session's own
// user "me", node 1), for tests of the taps, the mixer and the recorder
// relays, and a helper that gives the session a subscribed remote medium.

#include <string>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/videotrack.h"

namespace rtcimp {
namespace testing {

class TapSessionTestBase : public SessionTestBase {
 protected:
  void SetUp() override {
    SessionTestBase::SetUp();
    session_->setSelfIds("me", 1);
    pc_ = FakePeerConnection::Create(session_.get());
    session_->m_peerConnection = pc_;
  }
  void TearDown() override {
    session_->closeConnect();
    session_->m_peerConnection = nullptr;
    pc_ = nullptr;
    SessionTestBase::TearDown();
  }

  // A subscribed remote medium whose one track is |trackId|.
  void AddRemote(const MediaId& id, const std::string& trackId) {
    room_pdu::RoomResourceInfo info;
    info.set_resource_id(id.deviceId);
    info.set_owner_id(2);
    info.mutable_stream()->set_stream_name(trackId);
    info.mutable_stream()->set_type(id.isAudio() ? room_pdu::audio
                                                 : room_pdu::video);
    auto r = session_->m_resourceManager->CreateRemoteStreamResource(id, info);
    if (id.isAudio())
      r->setTrack(webrtc::AudioTrack::Create(trackId, nullptr).get());
    else
      r->setTrack(webrtc::VideoTrack::Create(trackId, nullptr).get());
    r->setSubed();
  }

  rtc::scoped_refptr<FakePeerConnection> pc_;
};

}  // namespace testing
}  // namespace rtcimp
