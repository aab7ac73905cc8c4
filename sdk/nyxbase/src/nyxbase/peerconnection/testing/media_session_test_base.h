#pragma once

// The session base's fixture (session_test_base.h) for its media
// operations: the session's resources are ones the test fills directly,
// its peer connection a FakePeerConnection, and its own ids "me" and node
// 7. The session's operations run on the SDK worker thread (Sdk), where
// the room's modules call them.
//
//   class MyTest : public MediaSessionTestBase {};
//   TEST_F(MyTest, ...) {
//     PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
//     EXPECT_EQ(0, Sdk([&] { return session_->unpublishMedia(kCam); }));
//   }

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "src/nyxbase/peerconnection/testing/settable_resources.h"
#include "src/nyxbase/peerconnection/testing/test_stream_session.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

// The announced description of a remote medium of room_pdu |type|, with
// the stream names of its layers.
inline room_pdu::RoomResourceInfo AnnouncedInfo(
    int32_t type,
    const std::string& resourceId,
    const std::vector<std::string>& layers,
    int32_t owner = 2) {
  room_pdu::RoomResourceInfo info;
  info.set_resource_id(resourceId);
  info.set_owner_id(owner);
  // The main stream is always there; an assist layer only when named.
  info.mutable_stream()->set_type(static_cast<room_pdu::MediaType>(type));
  info.mutable_stream()->set_stream_name("");
  for (size_t i = 0; i < layers.size() && i < 3; ++i) {
    room_pdu::MediaStream* stream =
        i == 0 ? info.mutable_stream()
               : i == 1 ? info.mutable_stream_assist1()
                        : info.mutable_stream_assist2();
    stream->set_stream_name(layers[i]);
    stream->set_type(static_cast<room_pdu::MediaType>(type));
    stream->set_width(640 >> i);
    stream->set_height(360 >> i);
    stream->set_frame_rate(15);
    stream->set_payload(100);
  }
  return info;
}

// room_pdu's type of a media id.
inline int32_t PduType(const MediaId& id) {
  return id.isAudio() ? room_pdu::audio
                      : id.isScreen() ? room_pdu::desktop : room_pdu::video;
}

class MediaSessionTestBase : public SessionTestBase {
 protected:
  static constexpr int32_t kSelfNode = 7;

  // The base's session, made again over resources the test can fill and
  // with a FakePeerConnection as its peer connection.
  void SetUp() override {
    SessionTestBase::SetUp();
    session_->setSignalChannel(nullptr);
    resources_ = new rtcbase::RefCountedObject<SettableResources>(&room_);
    session_ = TestStreamSession::Create(&room_, resources_.get());
    session_->setAudioSink(&audio_);
    session_->setVideoSink(&video_);
    session_->setScreenSink(&screen_);
    session_->setSignalChannel(channel_.get());
    session_->setSelfIds("me", kSelfNode);
    pc_ = FakePeerConnection::Create(session_.get());
    session_->m_peerConnection = pc_;
  }
  void TearDown() override {
    Sdk([this] {
      session_->m_taskManager->stop();
      return 0;
    });
    SessionTestBase::TearDown();
    pc_ = nullptr;
    resources_ = nullptr;
  }

  // |step| on the SDK worker thread; its result.
  int Sdk(const std::function<int()>& step) {
    return GetSdkThread()->Invoke<int>(step);
  }
  // A local medium in |status| holding tracks of these ids (audio tracks
  // for a microphone, main layer first).
  rtcbase::scoped_refptr<StreamResource> PutLocal(
      const MediaId& id,
      int32_t status,
      const std::vector<std::string>& tracks = {}) {
    auto r = StreamResource::Create(id);
    r->setLocal();
    r->setStatus(status);
    SetTracks(r.get(), tracks);
    r->setResourceInfo(AnnouncedInfo(PduType(id), id.deviceId, tracks,
                                     kSelfNode));
    resources_->StoreStreamResource(r);
    return r;
  }
  // A remote medium published by its owner, its layers named |layers|;
  // subscribed when asked, at |level|.
  rtcbase::scoped_refptr<StreamResource> PutRemote(
      const MediaId& id,
      const std::vector<std::string>& layers,
      bool subscribed = false,
      int32_t level = 4) {
    auto r = resources_->CreateRemoteStreamResource(
        id, AnnouncedInfo(PduType(id), "res-" + id.deviceId, layers));
    if (subscribed) {
      r->setSubed();
      r->setSubTrackId(layers.empty() ? std::string() : layers[0]);
      r->setSubVideoLevel(level);
      SetTracks(r.get(), layers);
    }
    return r;
  }
  static void SetTracks(StreamResource* r,
                        const std::vector<std::string>& tracks) {
    for (size_t i = 0; i < tracks.size() && i < 3; ++i) {
      if (r->mediaId.isAudio())
        r->setTrackAt(static_cast<int>(i),
                      webrtc::AudioTrack::Create(tracks[i], nullptr));
      else
        r->setTrackAt(static_cast<int>(i),
                      webrtc::VideoTrack::Create(tracks[i], nullptr));
    }
  }

  // The waiting tasks as "user+device:Kind", taken out of the queue.
  std::vector<std::string> TakeTasks(MediaTaskList* out = nullptr) {
    MediaTaskList all;
    session_->m_taskManager->TakeAllTasks(all);
    std::vector<std::string> names;
    for (const auto& task : all) {
      names.push_back(task->mediaId.userId + task->mediaId.deviceId + ":" +
                      task->typeText().substr(sizeof(", task = ") - 1));
    }
    if (out)
      *out = all;
    return names;
  }

  // Every sink's calls, in sink order audio, video, screen.
  std::vector<std::string> SinkCalls() {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part :
         {audio_.calls(), video_.calls(), screen_.calls()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  void ClearSinks() {
    audio_.Clear();
    video_.Clear();
    screen_.Clear();
  }

  // The packets sent on the channel, read back.
  std::vector<room_pdu::Packet> SentPackets() {
    std::vector<room_pdu::Packet> packets;
    for (const std::string& frame : channel_->Sent()) {
      room_pdu::Packet packet;
      EXPECT_TRUE(
          room_pdu::ParseCleanEnvelope(frame.data(), frame.size(), &packet));
      packets.push_back(packet);
    }
    return packets;
  }

  rtcbase::scoped_refptr<SettableResources> resources_;
  rtc::scoped_refptr<FakePeerConnection> pc_;
};

}  // namespace testing
}  // namespace rtcimp
