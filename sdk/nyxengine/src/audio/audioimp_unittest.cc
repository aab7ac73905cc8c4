// The room's audio module over a joined room, a scripted device manager and
// a recording stream session: the own microphone's states, the speaker, the
// sink's registration and the listener events the session's reports cause.

#include "src/audio/audioimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/audio/testing/recording_audio_session.h"
#include "src/room/testing/room_fixture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::RecordingAudioSession;

class RecordingAudioListener : public vexo::nyx::IMAudio::IListener {
 public:
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override {
    log.Add("status " + std::to_string(status) + " " + userId);
  }
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info) override {
    log.Add("levels " + std::to_string(info.inputLevel));
  }
  void onOpenMicrophoneResult(int result) override {
    log.Add("open " + std::to_string(result));
  }
  void onCloseMicrophoneResult(int result) override {
    log.Add("close " + std::to_string(result));
  }
  void onSubscribeMicrophoneResult(int result,
                                   const std::string& userId) override {
    log.Add("sub " + std::to_string(result) + " " + userId);
  }
  void onUnsubscribeMicrophoneResult(int result,
                                     const std::string& userId) override {
    log.Add("unsub " + std::to_string(result) + " " + userId);
  }
  testing::DeviceEventLog log;
};

class AudioModuleTest : public testing::DeviceProxyScope,
                        public testing::RoomFixture {
 protected:
  AudioModuleTest() : session_(RecordingAudioSession::Create()) {}

  AudioImp* audio() { return room_->getAudioImp(); }
  AudioDeviceImp* devices() { return audio()->audioDeviceImp(); }

  // Joins as u1 and puts the recording session in place of the room's.
  void JoinWithSession() {
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree, 11));
    ASSERT_TRUE(PumpUntilEvents(1));
    ASSERT_TRUE(room_->isWorking());
    ASSERT_EQ("u1", audio()->getSelfUserId());
    audio()->SetStreamSession(session_);
    audio()->setListener(&listener_);
    session_->Take();
  }
  void PlugMicrophone() {
    proxy_.PlugInMicrophone("Headset", "{headset}");
    proxy_.Flush();
    ASSERT_FALSE(MicrophoneId().empty());
  }
  std::string MicrophoneId() {
    return devices()->GetLocalMicrophoneResource().id;
  }
  uint32_t MicrophoneBits() {
    return room_->getUserManagerImp()->getSelfUser().status.value() &
           (UserManagerImp::kMicrophoneBit | UserManagerImp::kMicrophoneOnBit);
  }
  std::string MediaText() { return "u1 " + MicrophoneId() + " 1"; }
  // openMicrophone, and the session's report of success from its thread.
  void Publish() {
    ASSERT_EQ(0, audio()->openMicrophone());
    const std::string id = MicrophoneId();
    std::thread([&] { session_->sink()->onPublishAudio(0, "u1", id); })
        .join();
    ASSERT_EQ(vexo::nyx::ds_published, audio()->getMicrophoneStatus());
    session_->Take();
  }

  rtcbase::scoped_refptr<RecordingAudioSession> session_;
  RecordingAudioListener listener_;
};

TEST_F(AudioModuleTest, BeforeTheRoomWorksOnlyTheCloseRunsItsOwnChecks) {
  EXPECT_EQ(1015, audio()->openMicrophone());
  EXPECT_EQ(1015, audio()->muteMicrophone());
  EXPECT_EQ(1015, audio()->unmuteMicrophone());
  EXPECT_EQ(1015, audio()->muteSpeaker());
  EXPECT_EQ(1015, audio()->unmuteSpeaker());
  EXPECT_FALSE(audio()->ismuteMicrophone());
  EXPECT_FALSE(audio()->ismuteSpeaker());
  EXPECT_EQ(1011, audio()->closeMicrophone());

  AudioImp unbound;
  EXPECT_EQ(1005, unbound.openMicrophone());
  EXPECT_EQ(1005, unbound.muteSpeaker());
  EXPECT_EQ(vexo::nyx::ds_none, unbound.getMicrophoneStatus());
  EXPECT_EQ(vexo::nyx::ds_none, unbound.getRemoteMicrophoneStatus("u2"));
  EXPECT_EQ(nullptr, unbound.getAudioDevice());
}

TEST_F(AudioModuleTest, TheRoomHandsOutOneModule) {
  EXPECT_EQ(nullptr, vexo::nyx::IMAudio::getAudio(nullptr));
  vexo::nyx::IMAudio* first = vexo::nyx::IMAudio::getAudio(room_);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, vexo::nyx::IMAudio::getAudio(room_));
  EXPECT_EQ(static_cast<vexo::nyx::IAudioDevice*>(devices()),
            first->getAudioDevice());
  EXPECT_EQ(vexo::nyx::ds_none, first->getRemoteMicrophoneStatus("nobody"));
}

TEST_F(AudioModuleTest, OpeningLoadsTheDevicesWhenNoMicrophoneIsKnown) {
  JoinWithSession();
  EXPECT_EQ(1011, audio()->openMicrophone());
  EXPECT_TRUE(audio()->ismuteMicrophone());  // no microphone counts as muted
  EXPECT_EQ(1011, audio()->muteMicrophone());
  EXPECT_EQ(1011, audio()->closeMicrophone());
  EXPECT_TRUE(session_->Take().empty());

  // A device the module was never told of is found by the load.
  proxy_.AddMicrophone("Headset", "{headset}");
  ASSERT_TRUE(MicrophoneId().empty());
  ASSERT_EQ(0, audio()->openMicrophone());
  ASSERT_FALSE(MicrophoneId().empty());
  EXPECT_EQ(Lines{"publishMedia " + MediaText()}, session_->Take());
}

TEST_F(AudioModuleTest, TheMicrophoneGoesThroughItsStates) {
  JoinWithSession();
  PlugMicrophone();
  EXPECT_EQ(vexo::nyx::ds_ready, audio()->getMicrophoneStatus());
  // Mute and unmute want a published, a muted microphone.
  EXPECT_EQ(1015, audio()->muteMicrophone());
  EXPECT_EQ(1015, audio()->unmuteMicrophone());
  EXPECT_EQ(vexo::nyx::ds_ready, audio()->getMicrophoneStatus());
  EXPECT_FALSE(audio()->ismuteMicrophone());

  ASSERT_EQ(0, audio()->openMicrophone());
  EXPECT_EQ(Lines{"publishMedia " + MediaText()}, session_->Take());
  // Nothing changes before the session reports.
  EXPECT_EQ(vexo::nyx::ds_ready, audio()->getMicrophoneStatus());
  const std::string id = MicrophoneId();
  std::thread([&] { session_->sink()->onPublishAudio(0, "u1", id); }).join();
  EXPECT_EQ(vexo::nyx::ds_published, audio()->getMicrophoneStatus());
  EXPECT_EQ(UserManagerImp::kMicrophoneBit | UserManagerImp::kMicrophoneOnBit,
            MicrophoneBits());
  EXPECT_EQ(1015, audio()->unmuteMicrophone());

  ASSERT_EQ(0, audio()->muteMicrophone());
  EXPECT_EQ(vexo::nyx::ds_muted, audio()->getMicrophoneStatus());
  EXPECT_TRUE(audio()->ismuteMicrophone());
  EXPECT_EQ(1015, audio()->muteMicrophone());
  ASSERT_EQ(0, audio()->unmuteMicrophone());
  EXPECT_EQ(vexo::nyx::ds_published, audio()->getMicrophoneStatus());
  EXPECT_EQ((Lines{"muteMedia " + MediaText() + " 1",
                   "muteMedia " + MediaText() + " 0"}),
            session_->Take());

  // Closing a muted microphone unmutes it first.
  ASSERT_EQ(0, audio()->muteMicrophone());
  session_->Take();
  ASSERT_EQ(0, audio()->closeMicrophone());
  EXPECT_EQ((Lines{"muteMedia " + MediaText() + " 0",
                   "unpublishMedia " + MediaText()}),
            session_->Take());
  EXPECT_EQ(vexo::nyx::ds_published, audio()->getMicrophoneStatus());
  std::thread([&] { session_->sink()->onUnpublishAudio(0, "u1", id); }).join();
  EXPECT_EQ(vexo::nyx::ds_ready, audio()->getMicrophoneStatus());
  EXPECT_EQ(UserManagerImp::kMicrophoneBit,
            MicrophoneBits());

  ASSERT_TRUE(listener_.log.PumpUntil(4));
  EXPECT_EQ((Lines{"open 0", "status 2 u1", "close 0", "status 1 u1"}),
            listener_.log.AfterQuiet());
  EXPECT_EQ(0, listener_.log.offMainThread());
}

TEST_F(AudioModuleTest, TheSessionsAnswersPassThroughAndFailuresChangeNothing) {
  JoinWithSession();
  PlugMicrophone();
  // The session's queue refuses a medium it publishes already.
  session_->Script("publishMedia", 1021);
  EXPECT_EQ(1021, audio()->openMicrophone());
  session_->Script("publishMedia", 0);
  Publish();

  session_->Script("muteMedia", 7);
  EXPECT_EQ(7, audio()->muteMicrophone());
  EXPECT_EQ(vexo::nyx::ds_published, audio()->getMicrophoneStatus());

  // A failed report of a publication leaves the microphone ready.
  const std::string id = MicrophoneId();
  devices()->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_ready);
  session_->sink()->onPublishAudio(1021, "u1", id);
  EXPECT_EQ(vexo::nyx::ds_ready, audio()->getMicrophoneStatus());

  // A close whose unmute fails still unpublishes, and answers for that.
  devices()->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_muted);
  session_->Script("unpublishMedia", 9);
  session_->Take();
  EXPECT_EQ(9, audio()->closeMicrophone());
  EXPECT_EQ((Lines{"muteMedia " + MediaText() + " 0",
                   "unpublishMedia " + MediaText()}),
            session_->Take());
  EXPECT_EQ(vexo::nyx::ds_muted, audio()->getMicrophoneStatus());

  ASSERT_TRUE(listener_.log.PumpUntil(3));
  EXPECT_EQ((Lines{"open 0", "status 2 u1", "open 1021"}),
            listener_.log.AfterQuiet());
}

TEST_F(AudioModuleTest, WithoutAStreamSessionMediaWorkIsRefused) {
  JoinWithSession();
  PlugMicrophone();
  Publish();
  audio()->SetStreamSession(nullptr);
  EXPECT_EQ(1015, audio()->openMicrophone());
  EXPECT_EQ(1015, audio()->muteMicrophone());
  EXPECT_EQ(1015, audio()->closeMicrophone());
  EXPECT_EQ(1015, audio()->muteSpeaker());
  EXPECT_FALSE(audio()->ismuteSpeaker());
  EXPECT_EQ(vexo::nyx::ds_published, audio()->getMicrophoneStatus());
  EXPECT_TRUE(session_->Take().empty());
}

TEST_F(AudioModuleTest, TheSpeakerIsMutedOnceAndUnmutedOnlyWhenMuted) {
  JoinWithSession();
  ASSERT_EQ(0, audio()->unmuteSpeaker());
  EXPECT_TRUE(session_->Take().empty());
  ASSERT_EQ(0, audio()->muteSpeaker());
  session_->Script("muteRemoteAudio", 5);  // its answer is not looked at
  ASSERT_EQ(0, audio()->muteSpeaker());
  EXPECT_TRUE(audio()->ismuteSpeaker());
  EXPECT_EQ(Lines{"muteRemoteAudio 1"}, session_->Take());
  ASSERT_EQ(0, audio()->unmuteSpeaker());
  ASSERT_EQ(0, audio()->unmuteSpeaker());
  EXPECT_FALSE(audio()->ismuteSpeaker());
  EXPECT_EQ(Lines{"muteRemoteAudio 0"}, session_->Take());
}

TEST_F(AudioModuleTest, TheSinkIsRegisteredWithEachSessionAndRemovedWhenUnbound) {
  auto other = RecordingAudioSession::Create();
  AudioImp* module = audio();
  module->SetStreamSession(session_);
  EXPECT_EQ(static_cast<ConnectionAudioSink*>(module), session_->sink());
  module->Init(room_, other, devices(), nullptr, nullptr);
  EXPECT_EQ(static_cast<ConnectionAudioSink*>(module), other->sink());
  module->UnInit();
  EXPECT_EQ((Lines{"setAudioSink", "setAudioSink null"}), other->Take());
  EXPECT_EQ(nullptr, module->streamSession());

  // Destroyed while holding one: the sink goes first.
  {
    AudioImp alone;
    alone.SetStreamSession(other);
  }
  EXPECT_EQ((Lines{"setAudioSink", "setAudioSink null"}), other->Take());
}

TEST_F(AudioModuleTest, ReplacingTheListenerDropsEventsOnTheirWay) {
  JoinWithSession();
  PlugMicrophone();
  ASSERT_EQ(0, audio()->openMicrophone());
  const std::string id = MicrophoneId();
  session_->sink()->onPublishAudio(0, "u1", id);
  audio()->setListener(nullptr);
  EXPECT_TRUE(listener_.log.AfterQuiet().empty());

  RecordingAudioListener next;
  audio()->setListener(&next);
  session_->sink()->onUnpublishAudio(0, "u1", id);
  audio()->setListener(&listener_);  // back to the first: still dropped
  session_->sink()->onUnpublishAudio(3, "u1", id);
  ASSERT_TRUE(listener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"close 3"}, listener_.log.AfterQuiet());
  EXPECT_TRUE(next.log.lines().empty());
}

// The session reports from its own threads while the application calls
// the module and changes its listener.
TEST_F(AudioModuleTest, ReportsFromSessionThreadsMeetApplicationCalls) {
  JoinWithSession();
  PlugMicrophone();
  const std::string id = MicrophoneId();
  std::atomic<bool> stop{false};
  std::thread reporter([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      session_->sink()->onPublishAudio(0, "u1", id);
      session_->sink()->onUnpublishAudio(0, "u1", id);
    }
  });
  RecordingAudioListener other;
  for (int i = 0; i < 200; ++i) {
    audio()->muteMicrophone();
    audio()->ismuteMicrophone();
    audio()->muteSpeaker();
    audio()->unmuteSpeaker();
    audio()->setListener(i % 2 ? &listener_ : &other);
  }
  stop = true;
  reporter.join();
  listener_.log.AfterQuiet();
  audio()->setListener(nullptr);
  SUCCEED();
}

}  // namespace
}  // namespace rtcimp
