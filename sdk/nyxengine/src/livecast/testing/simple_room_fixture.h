#pragma once

// A simple room over the video module's test room: room "r1" of user u1
// with the cameras Front, Back and Side and a headset, scripted video and
// audio sessions given to the modules before the join result arrives, and
// helpers to announce u2 with published cameras.
//
//   class MyTest : public testing::SimpleRoomTest<MyRoom> {};
//   TEST_F(MyTest, X) { Make(); JoinSimple(); ... }

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/audio/audioimp.h"
#include "src/audio/testing/recording_audio_session.h"
#include "src/livecast/simpleroom.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/video/testing/video_test_fixture.h"

namespace rtcimp {
namespace testing {

// |Room|: a SimpleRoom that counts its join results (joinResults()) for
// JoinSimple, or any class when the test joins through JoinThrough.
template <class Room>
class SimpleRoomTest : public VideoTest {
 protected:
  SimpleRoomTest() {
    proxy_.AddCamera("Side", "{side}", {CameraCapability(640, 480, 30)});
    proxy_.PlugInMicrophone("Headset", "{headset}");
    proxy_.Flush();
  }
  ~SimpleRoomTest() override {
    if (simple_)
      simple_->release();
    simple_ = nullptr;
  }

  AudioImp* audio() { return room_->getAudioImp(); }
  vexo::nyx::User U1() {
    vexo::nyx::User user;
    user.userId = "u1";
    user.userName = "Una";
    return user;
  }
  // Joins through the simple room; the scripted sessions are in place
  // when the join result runs.
  void JoinSimple() {
    ASSERT_TRUE(simple_);
    JoinThrough([&] { return simple_->join(U1(), "pw"); },
                [&] { return simple_->joinResults() > 0; });
    ASSERT_TRUE(simple_->isWorking());
  }
  // |join| starts the join; the main thread runs until |joined|.
  void JoinThrough(const std::function<int()>& join,
                   const std::function<bool()>& joined) {
    ASSERT_EQ(0, join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree));
    SyncWorker();
    video()->SetStreamSession(session_.get());
    audio()->SetStreamSession(audio_session_);
    ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(joined));
  }
  // u2 (node 22) joins with the published cameras |ids|.
  void AnnounceU2(const std::vector<std::string>& ids) {
    room_pdu::UserInfoMsg users;
    room_pdu::UserInfo* info = users.add_user();
    info->set_user_id("u2");
    info->set_user_name("Duo");
    info->set_role(room_pdu::attendee);
    info->set_privileges(0);
    info->set_status(room_pdu::online);
    info->set_node_id(22);
    main()->Deliver(room_pdu::SerializeEnvelope(
        room_pdu::USER_INFO_MSG, 0, 0, 0, room_pdu::SerializeBody(users)));
    SyncWorker();
    for (const std::string& id : ids) {
      Camera camera;
      camera.id = id;
      camera.name = id;
      camera.status = vexo::nyx::ds_published;
      ASSERT_EQ(0, cameras()->AddUserCamera("u2", camera));
    }
  }

  rtcbase::scoped_refptr<RecordingAudioSession> audio_session_{
      RecordingAudioSession::Create()};
  rtcbase::scoped_refptr<Room> simple_;
};

}  // namespace testing
}  // namespace rtcimp
