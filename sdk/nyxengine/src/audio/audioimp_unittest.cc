// The room's audio module over a joined room, a scripted device manager and
// a recording stream session: the own microphone's states, the speaker, the
// sink's registration and the listener events the session's reports cause.

#include "src/audio/audioimp.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/audio/testing/recording_audio_session.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/room/testing/joined_room.h"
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
    // The first microphone is announced as ready.
    ASSERT_TRUE(listener_.log.PumpUntil(1));
    ASSERT_EQ(Lines{"status 1 u1"}, listener_.log.lines());
    listener_.log.Clear();
  }
  std::string MicrophoneId() {
    return devices()->GetLocalMicrophoneResource().id;
  }
  uint32_t MicrophoneBits() {
    return room_->getUserManagerImp()->getSelfUser().status.value() &
           (UserManagerImp::kMicrophoneBit | UserManagerImp::kMicrophoneOnBit);
  }
  // Announces u2 (node 22) and u3 (node 23) with one microphone each.
  void AnnounceOthers() {
    room_pdu::UserInfoMsg users;
    for (int node : {22, 23}) {
      room_pdu::UserInfo* info = users.add_user();
      info->set_user_id("u" + std::to_string(node - 20));
      info->set_user_name("name");
      info->set_role(room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(node);
    }
    main()->Deliver(room_pdu::SerializeEnvelope(
        room_pdu::USER_INFO_MSG, 0, 0, 0, room_pdu::SerializeBody(users)));
    SyncWorker();
    ASSERT_TRUE(room_->getUserManagerImp()->hasUser("u3"));
    for (const char* user : {"u2", "u3"}) {
      vexo::nyx::Microphone mic;
      mic.id = std::string(user) + "_mic";
      mic.status = vexo::nyx::ds_ready;
      ASSERT_EQ(0, devices()->AddRemoteMicrophone(user, mic));
    }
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

// Leaving closes a published or muted microphone, so that the others hear
// of its end and the device is free; a ready one is left alone.
struct LeaveCase {
  const char* name;
  bool publish, mute;
  std::vector<std::string> calls;  // each followed by the medium
};

class AudioLeaveTest : public AudioModuleTest,
                       public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(AudioLeaveTest, LeavingClosesAPublishedMicrophone) {
  const LeaveCase& c = GetParam();
  JoinWithSession();
  PlugMicrophone();
  if (c.publish)
    Publish();
  if (c.mute) {
    ASSERT_EQ(0, audio()->muteMicrophone());
  }
  const std::string media = MediaText();
  session_->Take();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  ASSERT_EQ(0, room_->leave(0));
  Lines expected;
  for (const std::string& call : c.calls)
    expected.push_back(call + media + (call == "muteMedia " ? " 0" : ""));
  Lines media_calls;  // the module's unbinding follows
  for (const std::string& call : session_->Take()) {
    if (call.rfind("setAudioSink", 0) != 0)
      media_calls.push_back(call);
  }
  EXPECT_EQ(expected, media_calls);
  EXPECT_EQ(c.publish ? 1u : 0u, log.Count("closeMicrophone when leave."));
  // The pools of frame buffers are emptied as the room goes.
  EXPECT_TRUE(log.Contains("rtcimp::clearwhenRoomleave: I420Buffer"));
}

INSTANTIATE_TEST_SUITE_P(
    States,
    AudioLeaveTest,
    ::testing::Values(LeaveCase{"ready", false, false, {}},
                      LeaveCase{"published", true, false, {"unpublishMedia "}},
                      LeaveCase{"muted", true, true,
                                {"muteMedia ", "unpublishMedia "}}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) {
      return std::string(info.param.name);
    });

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

TEST_F(AudioModuleTest, TheLevelMonitorIsOnOnlyOnceTheSessionAccepted) {
  EXPECT_EQ(1015, audio()->monitorAudioLevel());
  JoinWithSession();
  session_->Script("monitorAudioLevel", 1015);  // no connection yet
  EXPECT_EQ(1015, audio()->monitorAudioLevel());
  EXPECT_FALSE(audio()->ismonitorAudioLevel());
  session_->Script("monitorAudioLevel", 0);
  EXPECT_EQ(0, audio()->monitorAudioLevel());
  EXPECT_EQ(0, audio()->monitorAudioLevel());
  EXPECT_TRUE(audio()->ismonitorAudioLevel());
  EXPECT_EQ((Lines{"monitorAudioLevel 1", "monitorAudioLevel 1"}),
            session_->Take());
  EXPECT_EQ(0, audio()->unmonitorAudioLevel());
  EXPECT_EQ(0, audio()->unmonitorAudioLevel());
  EXPECT_FALSE(audio()->ismonitorAudioLevel());
  EXPECT_EQ(Lines{"monitorAudioLevel 0"}, session_->Take());
}

class RenderSink : public vexo::nyx::IAudioRender {
 public:
  void onAudioFormat(int rate, int channels) override {
    log.Add("format " + std::to_string(rate) + "/" + std::to_string(channels));
  }
  void onAudioData(int64_t, const char*, unsigned length) override {
    log.Add("data " + std::to_string(length));
  }
  testing::DeviceEventLog log;
};

TEST_F(AudioModuleTest, TheMixerListenerChoosesItsFormatAndReplacesTheOldTap) {
  RenderSink first;
  RenderSink second;
  // Before the join the adapter is installed, the start refused.
  EXPECT_EQ(1015, audio()->setMixerDataListener(&first));
  ASSERT_NE(nullptr, audio()->mixerDataAdapter());
  JoinWithSession();

  EXPECT_EQ(0, audio()->setMixerDataListener(&first, 48000, 6));
  EXPECT_EQ(131, audio()->mixerDataAdapter()->format().pltype);
  EXPECT_EQ((Lines{"stopMixerAudioFrameCallback userId2allUser",
                   "startMixerAudioFrameCallback userId2allUser 131"}),
            session_->Take());
  IAudioDataListener* tap = session_->tap();
  ASSERT_EQ(static_cast<IAudioDataListener*>(audio()->mixerDataAdapter()),
            tap);
  EXPECT_EQ(1008, audio()->setMixerDataListener(&second, 22050, 1));
  EXPECT_EQ(tap, audio()->mixerDataAdapter());
  EXPECT_TRUE(session_->Take().empty());

  EXPECT_EQ(0, audio()->setMixerDataListener(&second, 16000, 2));
  EXPECT_EQ((Lines{"stopMixerAudioFrameCallback userId2allUser",
                   "startMixerAudioFrameCallback userId2allUser 112"}),
            session_->Take());
  const std::vector<char> block(640 * 2);
  session_->tap()->onAudioData("", 1, block.data(), 1280);
  EXPECT_EQ(Lines{"format 16000/2"}, second.log.lines());
  EXPECT_TRUE(first.log.lines().empty());

  EXPECT_EQ(0, audio()->setMixerDataListener(nullptr));
  EXPECT_EQ(nullptr, audio()->mixerDataAdapter());
  EXPECT_EQ(Lines{"stopMixerAudioFrameCallback userId2allUser"},
            session_->Take());

  // Leaving stops the delivery before the adapter goes.
  EXPECT_EQ(0, audio()->setMixerDataListener(&first));
  session_->Take();
  audio()->UnInit();
  EXPECT_EQ(nullptr, audio()->mixerDataAdapter());
  EXPECT_EQ((Lines{"stopMixerAudioFrameCallback userId2allUser",
                   "setAudioSink null"}),
            session_->Take());
}

TEST_F(AudioModuleTest, AudioDataIsRoutedByWhoseAudioItIs) {
  JoinWithSession();
  PlugMicrophone();
  vexo::nyx::AudioCodecInst pcm;
  ASSERT_TRUE(ChoosePcmFormat(48000, 1, &pcm));
  EXPECT_EQ(1008, audio()->subscribeAudioData("u2", pcm));  // no adapter
  RenderSink sink;
  ASSERT_EQ(0, audio()->setMixerDataListener(&sink));
  session_->Take();

  vexo::nyx::AudioCodecInst wrongRate = pcm;
  wrongRate.rate = 256000;
  EXPECT_EQ(1008, audio()->subscribeAudioData("", pcm));
  EXPECT_EQ(1008, audio()->subscribeAudioData("u2", wrongRate));
  EXPECT_EQ(1011, audio()->subscribeAudioData("u2", pcm));  // no microphone
  vexo::nyx::Microphone mic;
  mic.id = "u2_mic";
  mic.name = "Mic";
  ASSERT_EQ(0, devices()->AddRemoteMicrophone("u2", mic));
  EXPECT_EQ(1015, audio()->subscribeAudioData("u2", pcm));  // not published
  EXPECT_TRUE(session_->Take().empty());
  session_->SetPublished("u2", "u2_mic");

  const std::string self = "u1 " + MicrophoneId() + " 1";
  struct Case {
    std::string userId, start, stop;
  } cases[] = {
      {vexo::NYX_userId_allUser,
       "startMixerAudioFrameCallback userId2allUser 131",
       "stopMixerAudioFrameCallback userId2allUser"},
      {vexo::NYX_userId_allUserWithoutMe,
       "startRemoteAudioFrameCallback   0 userId2withoutMe 131",
       "stopRemoteAudioFrameCallback   0 userId2withoutMe"},
      {"u1", "startLocalAudioFrameCallback " + self + " u1 131",
       "stopLocalAudioFrameCallback u1"},
      {"u2", "startRemoteAudioFrameCallback u2 u2_mic 1 u2 131",
       "stopRemoteAudioFrameCallback u2 u2_mic 1 u2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    EXPECT_EQ(0, audio()->subscribeAudioData(c.userId, pcm));
    EXPECT_EQ(0, audio()->unsubscribeAudioData(c.userId));
    EXPECT_EQ((Lines{c.start, c.stop}), session_->Take());
  }
  EXPECT_EQ(1008, audio()->unsubscribeAudioData(""));
  audio()->SetStreamSession(nullptr);
  EXPECT_EQ(1015, audio()->unsubscribeAudioData("u2"));
  EXPECT_EQ(1015, audio()->subscribeAudioData("u2", pcm));
}

TEST_F(AudioModuleTest, RemoteCommandsGoToTheOwnersNodeUnlessAlreadyDone) {
  EXPECT_EQ(1015, audio()->remotecmdOpenMicrophone("u2"));
  JoinWithSession();
  EXPECT_EQ(1011, audio()->remotecmdOpenMicrophone("u2"));  // unknown user
  EXPECT_EQ(1011, audio()->remotecmdCloseMicrophone("u2"));
  AnnounceOthers();
  const size_t before = main()->Sent().size();
  EXPECT_EQ(1021, audio()->remotecmdCloseMicrophone("u2"));  // not published
  ASSERT_EQ(0, audio()->remotecmdOpenMicrophone("u2"));
  session_->SetPublished("u2", "u2_mic");
  EXPECT_EQ(1021, audio()->remotecmdOpenMicrophone("u2"));
  ASSERT_EQ(0, audio()->remotecmdCloseMicrophone("u2"));

  const std::vector<std::string> sent = main()->Sent();
  ASSERT_EQ(before + 2, sent.size());
  for (size_t i = 0; i < 2; ++i) {
    room_pdu::Packet packet;
    ASSERT_TRUE(room_pdu::ParseEnvelope(sent[before + i].data(),
                                        sent[before + i].size(), &packet));
    EXPECT_EQ(room_pdu::AUDIO_INDICTION, packet.type());
    EXPECT_EQ(0, packet.priority());
    EXPECT_EQ(11, packet.src());
    EXPECT_EQ(22, packet.dst());
    room_pdu::ResourceIndiction command;
    ASSERT_TRUE(command.ParseFromString(packet.body()));
    EXPECT_EQ("u2_mic", command.resource_id());
    EXPECT_EQ(i == 0 ? room_pdu::pub : room_pdu::unpub, command.opt());
    EXPECT_EQ(22, command.owner_id());
    EXPECT_EQ(11, command.operator_id());
    EXPECT_FALSE(command.has_host_tocken());
  }
}

TEST_F(AudioModuleTest, SubscriptionsAreCheckedQueuedAndAnsweredOnce) {
  EXPECT_EQ(1015, audio()->subscribe("u2"));
  JoinWithSession();
  EXPECT_EQ(1011, audio()->subscribe("u2"));  // unknown
  AnnounceOthers();
  EXPECT_EQ(1011, audio()->subscribe("u1"));  // no remote microphone
  EXPECT_EQ(1011, audio()->subscribe("u2"));  // not published
  EXPECT_TRUE(session_->Take().empty());
  session_->SetPublished("u2", "u2_mic");
  session_->SetPublished("u3", "u3_mic");

  // Twice before the report: one answer.
  ASSERT_EQ(0, audio()->subscribe("u2"));
  ASSERT_EQ(0, audio()->subscribe("u2"));
  // Withdrawn before the report: no answer for the subscription.
  ASSERT_EQ(0, audio()->subscribe("u3"));
  ASSERT_EQ(0, audio()->unsubscribe("u3"));
  // A refused request is not waited for.
  session_->Script("subscribeMedia", 1021);
  EXPECT_EQ(1021, audio()->subscribe("u3"));
  EXPECT_EQ((Lines{"subscribeMedia u2 u2_mic 1", "subscribeMedia u2 u2_mic 1",
                   "subscribeMedia u3 u3_mic 1",
                   "unsubscribeMedia u3 u3_mic 1",
                   "subscribeMedia u3 u3_mic 1"}),
            session_->Take());

  std::thread([&] {
    session_->sink()->onSubscriptionAudio(0, "u2", "mic");
    session_->sink()->onSubscriptionAudio(0, "u2", "mic");
    session_->sink()->onSubscriptionAudio(0, "u3", "mic");
    session_->sink()->onUnSubscriptionAudio(0, "u3", "mic");
    session_->sink()->onUnSubscriptionAudio(0, "u3", "mic");
  }).join();
  // Automatic subscription is on: the status events come as well.
  ASSERT_TRUE(listener_.log.PumpUntil(6));
  EXPECT_EQ((Lines{"status 2 u2", "sub 0 u2", "status 2 u2", "status 2 u3",
                   "status 1 u3", "unsub 0 u3", "status 1 u3"}),
            listener_.log.AfterQuiet());
  EXPECT_EQ(vexo::nyx::ds_published,
            static_cast<int>(devices()->GetRemoteMicrophoneStatus("u2")));
  EXPECT_EQ(vexo::nyx::ds_ready,
            static_cast<int>(devices()->GetRemoteMicrophoneStatus("u3")));
  EXPECT_EQ(0, listener_.log.offMainThread());
}

TEST_F(AudioModuleTest, AFailedSubscriptionIsAnsweredAndAMutedSpeakerMutesNewAudio) {
  JoinWithSession();
  AnnounceOthers();
  session_->SetPublished("u2", "u2_mic");
  audio()->setAutoSubscribe(false);
  ASSERT_EQ(0, audio()->muteSpeaker());
  ASSERT_EQ(0, audio()->subscribe("u2"));
  session_->Take();
  session_->sink()->onSubscriptionAudio(1030, "u2", "mic");
  // Whatever the result, the stream is muted; a failure changes no record.
  EXPECT_EQ(Lines{"muteMedia u2 mic 1 1"}, session_->Take());
  EXPECT_EQ(vexo::nyx::ds_ready,
            static_cast<int>(devices()->GetRemoteMicrophoneStatus("u2")));
  // Never announced: the record is made under the full id.
  session_->sink()->onSubscriptionAudio(0, "u4", "m4");
  EXPECT_EQ("u4_m4", devices()->GetRemoteMicrophone("u4", 0).id);
  EXPECT_EQ(vexo::nyx::ds_published,
            static_cast<int>(devices()->GetRemoteMicrophoneStatus("u4")));
  ASSERT_TRUE(listener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"sub 1030 u2"}, listener_.log.AfterQuiet());
}

TEST_F(AudioModuleTest, QueriesAppendAndALeaverLosesOnlyHisAudio) {
  std::vector<std::string> users{"kept"};
  EXPECT_EQ(1015, audio()->getPubAudioUsers(users));
  EXPECT_EQ(0, audio()->getSubAudioUsers(users));
  EXPECT_EQ(Lines{"kept"}, users);
  JoinWithSession();
  AnnounceOthers();
  PlugMicrophone();
  const MediaId u2("u2", "u2_mic", MediaId::kAudio);
  const MediaId u3("u3", "u3_mic", MediaId::kAudio);
  session_->SetListed({u2, u3, u2}, {u3, u2});
  session_->SetPublished("u2", "u2_mic");
  session_->SetPublished("u1", MicrophoneId());
  EXPECT_EQ(0, audio()->getPubAudioUsers(users));
  EXPECT_EQ((Lines{"kept", "u2", "u3", "u2"}), users);
  EXPECT_EQ(0, audio()->getSubAudioUsers(users));
  EXPECT_EQ((Lines{"kept", "u2", "u3", "u2", "u3", "u2"}), users);
  EXPECT_TRUE(audio()->isAudioPublished("u2"));
  EXPECT_TRUE(audio()->isAudioPublished("u1"));
  EXPECT_FALSE(audio()->isAudioPublished("u3"));
  EXPECT_FALSE(audio()->isAudioPublished(""));
  EXPECT_TRUE(audio()->isAudioSubscribed("u3"));
  EXPECT_FALSE(audio()->isAudioSubscribed("u1"));

  session_->Take();
  audio()->CloseAllSubscriptionAudio("u3");
  EXPECT_EQ(Lines{"unsubscribeMedia u3 u3_mic 1"}, session_->Take());
  EXPECT_EQ(0, devices()->GetRemoteMicrophoneCount("u3"));
  EXPECT_EQ(1, devices()->GetRemoteMicrophoneCount("u2"));
  ASSERT_TRUE(listener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"status 0 u3"}, listener_.log.AfterQuiet());
}

// "host" (node 31) is the host, u2 (22) and u3 (23) attendees.
class AudioMessageTest : public AudioModuleTest {
 protected:
  void JoinWithHost() {
    JoinWithSession();
    room_pdu::UserInfoMsg users;
    for (int node : {21, 22, 23}) {
      room_pdu::UserInfo* info = users.add_user();
      info->set_user_id(node == 21 ? "host" : "u" + std::to_string(node - 20));
      info->set_user_name("name");
      info->set_role(node == 21 ? room_pdu::host : room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(node == 21 ? 31 : node);
    }
    Deliver(room_pdu::USER_INFO_MSG, SerializeBody(users), 0);
  }
  template <class M>
  static std::string SerializeBody(const M& message) {
    return room_pdu::SerializeBody(message);
  }
  void Deliver(room_pdu::RoomPduType type, const std::string& body, int src) {
    main()->Deliver(room_pdu::SerializeEnvelope(type, 0, src, 0, body));
    SyncWorker();
  }
  std::string Command(room_pdu::ResourceOpt opt,
                      const std::string& resourceId,
                      int owner,
                      int operatorId) {
    room_pdu::ResourceIndiction command;
    command.set_resource_id(resourceId);
    command.set_opt(opt);
    command.set_owner_id(owner);
    command.set_operator_id(operatorId);
    return SerializeBody(command);
  }
  void Levels(int input, std::vector<std::pair<std::string, int32_t>> levels) {
    AudioLevelReport report;
    report.first = input;
    report.levels = std::move(levels);
    session_->sink()->onAudioLevels(report);
  }
};

TEST_F(AudioMessageTest, MicrophoneCommandsAreHonouredOnlyFromTheServerOrTheHost) {
  JoinWithHost();
  PlugMicrophone();
  const std::string mic = MicrophoneId();
  struct Case {
    const char* who;
    int src, operatorId;
    bool honoured;
  } cases[] = {
      {"server", 0, 0, true},
      {"host", 31, 31, true},
      {"host in another's name", 31, 22, false},
      {"attendee", 22, 22, false},
      {"attendee naming the host", 22, 31, false},
      {"unknown node", 99, 99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    session_->Take();
    Deliver(room_pdu::AUDIO_INDICTION,
            Command(room_pdu::pub, mic, 11, c.operatorId), c.src);
    EXPECT_EQ(c.honoured ? Lines{"publishMedia " + MediaText()} : Lines{},
              session_->Take());
  }
  session_->Take();
  // Another resource or another owner is not this participant's.
  Deliver(room_pdu::AUDIO_INDICTION, Command(room_pdu::pub, "x", 11, 0), 0);
  Deliver(room_pdu::AUDIO_INDICTION, Command(room_pdu::pub, mic, 22, 0), 0);
  // Commands that change nothing here.
  for (room_pdu::ResourceOpt opt :
       {room_pdu::unsub, room_pdu::mute, room_pdu::unmute, room_pdu::forbid,
        room_pdu::unforbid})
    Deliver(room_pdu::AUDIO_INDICTION, Command(opt, mic, 11, 0), 0);
  EXPECT_TRUE(session_->Take().empty());

  session_->SetPublished("u1", mic);
  Deliver(room_pdu::AUDIO_INDICTION, Command(room_pdu::pub, mic, 11, 0), 0);
  EXPECT_TRUE(session_->Take().empty());  // published already
  Deliver(room_pdu::AUDIO_INDICTION, Command(room_pdu::unpub, mic, 11, 22), 22);
  EXPECT_TRUE(session_->Take().empty());
  Deliver(room_pdu::AUDIO_INDICTION, Command(room_pdu::unpub, mic, 11, 31), 31);
  EXPECT_EQ(Lines{"unpublishMedia " + MediaText()}, session_->Take());
  Deliver(room_pdu::AUDIO_INDICTION, Command(room_pdu::sub, "m2", 22, 0), 0);
  EXPECT_EQ(Lines{"subscribeMedia u2 m2 1"}, session_->Take());
}

TEST_F(AudioMessageTest, AnnouncementsAndWithdrawalsKeepTheRecords) {
  room_pdu::AddSpeakerMsg add;
  add.mutable_speaker()->set_name("n");
  add.mutable_speaker()->set_type(room_pdu::SessionType(2));
  JoinWithHost();

  struct Case {
    int announced;
    vexo::nyx::DeviceStatus recorded;
  } cases[] = {{1, vexo::nyx::ds_ready},     {2, vexo::nyx::ds_published},
               {5, vexo::nyx::ds_published}, {3, vexo::nyx::ds_muted},
               {4, vexo::nyx::ds_muted}};
  for (const Case& c : cases) {
    add.set_node_id(22);
    add.mutable_speaker()->set_id("m2");
    add.mutable_speaker()->set_status(room_pdu::ResourceStatus(c.announced));
    Deliver(room_pdu::ADD_SPEAKER_MSG, SerializeBody(add), 22);
    EXPECT_EQ(c.recorded,
              static_cast<int>(devices()->GetRemoteMicrophoneStatus("u2")));
  }
  EXPECT_EQ("u2_m2", devices()->GetRemoteMicrophone("u2", 0).id);
  EXPECT_EQ(UserManagerImp::kMicrophoneBit,
            room_->getUserManagerImp()->getUser("u2").status.value() &
                (UserManagerImp::kMicrophoneBit |
                 UserManagerImp::kMicrophoneOnBit));

  room_pdu::RemoveSpeakerMsg remove;
  remove.set_node_id(99);  // unknown: refused
  remove.set_resource_id("m2");
  Deliver(room_pdu::REMOVE_SPEAKER_MSG, SerializeBody(remove), 0);
  EXPECT_EQ(1, devices()->GetRemoteMicrophoneCount("u2"));
  remove.set_node_id(22);
  Deliver(room_pdu::REMOVE_SPEAKER_MSG, SerializeBody(remove), 22);
  EXPECT_EQ(0, devices()->GetRemoteMicrophoneCount("u2"));
  // A subscribed one is reported by its unsubscription instead.
  add.set_node_id(23);
  add.mutable_speaker()->set_id("m3");
  Deliver(room_pdu::ADD_SPEAKER_MSG, SerializeBody(add), 23);
  session_->SetListed({}, {MediaId("u3", "u3_m3", MediaId::kAudio)});
  remove.set_node_id(23);
  remove.set_resource_id("m3");
  Deliver(room_pdu::REMOVE_SPEAKER_MSG, SerializeBody(remove), 23);
  ASSERT_TRUE(listener_.log.PumpUntil(7));
  EXPECT_EQ((Lines{"status 1 u2", "status 2 u2", "status 2 u2", "status 3 u2",
                   "status 3 u2", "status 0 u2", "status 3 u3"}),
            listener_.log.AfterQuiet());
}

TEST_F(AudioMessageTest, TheOwnMicrophoneIsAnnouncedAndWithdrawn) {
  JoinWithHost();
  session_->Take();
  proxy_.PlugInMicrophone("Headset", "{headset}");
  proxy_.Flush();
  const vexo::nyx::Microphone resource = devices()->GetLocalMicrophoneResource();
  std::vector<std::string> sent;
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] {
    return !listener_.log.lines().empty();
  }));
  // Unplugged while published: closed, then withdrawn from the worker.
  ASSERT_EQ(0, devices()->SetLocalMicrophoneResourceStatus(
                   vexo::nyx::ds_published));
  session_->SetPublished("u1", resource.id);
  proxy_.PlugOutMicrophone("{headset}");
  proxy_.Flush();
  SyncWorker();
  EXPECT_EQ((Lines{"unpublishMedia u1 " + resource.id + " 1"}),
            session_->Take());
  EXPECT_EQ(Lines{"status 1 u1"}, listener_.log.AfterQuiet());
}

TEST_F(AudioMessageTest, TheFloorGoesToTheLoudestUnderItsRules) {
  JoinWithHost();
  ModuleCallLog::Take();
  struct Step {
    int input;
    std::vector<std::pair<std::string, int32_t>> levels;
    const char* speaker;
  } steps[] = {
      {0, {{"u2", 0}}, "u1"},             // the first report names one; tie
      {0, {{"u2", 2}}, "u1"},             // outbid by 2 only
      {0, {{"u2", 3}}, "u2"},             // outbid by 3
      {5, {{"u2", 9}}, "u2"},             // the speaker louder still
      {5, {{"u2", 4}, {"u3", 9}}, "u2"},  // the speaker above 3 holds
      {5, {{"u2", 3}, {"u3", 9}}, "u3"},  // exactly 3 does not hold
      {0, {{"u3", 2}, {"u2", 4}}, "u3"},  // at 2 against 4: not enough
      {0, {{"u3", 2}, {"u2", 5}}, "u2"},  // at 2 against 5: taken
      // u2 (last at 5) is not in the report: he is silent, not holding the
      // floor; u1 and u3 tie at 4 and the own participant comes first.
      {4, {{"u3", 4}}, "u1"},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    Levels(step.input, step.levels);
    EXPECT_EQ(step.speaker, audio()->activeSpeakerId());
    // The room's application data names the speaker too.
    SyncWorker();
    EXPECT_EQ(step.speaker, room_->getAppData("meeting_lecturer"));
  }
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

// The session's audio thread delivers while the application replaces and
// clears its mixer listener: no delivery reaches a released adapter.
TEST_F(AudioModuleTest, PcmKeepsFlowingWhileTheListenerIsReplaced) {
  JoinWithSession();
  RenderSink first;
  RenderSink second;
  ASSERT_EQ(0, audio()->setMixerDataListener(&first, 16000, 1));
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable deliveredMore;
  int delivered = 0;
  std::thread audioThread([&] {
    const std::vector<char> block(320);
    for (int64_t t = 1; !stop; t += 10000000) {
      if (session_->Deliver(t, block.data(), 320)) {
        std::lock_guard<std::mutex> lock(mutex);
        ++delivered;
        deliveredMore.notify_all();
      }
    }
  });
  for (int i = 0; i < 100; ++i) {
    // Each listener in turn, until it has heard something: the delivery
    // under way at the switch may still go to the one before, the one after
    // it starts once the switch is done.
    audio()->setMixerDataListener(i % 2 ? &first : &second, 16000, 1);
    std::unique_lock<std::mutex> lock(mutex);
    const int seen = delivered;
    const bool heard = deliveredMore.wait_for(
        lock, std::chrono::seconds(10), [&] { return delivered >= seen + 2; });
    lock.unlock();
    EXPECT_TRUE(heard) << i;
    if (!heard)
      break;
    if (i % 10 == 0)
      audio()->setMixerDataListener(nullptr);
  }
  stop = true;
  audioThread.join();
  EXPECT_FALSE(first.log.lines().empty());
  EXPECT_FALSE(second.log.lines().empty());
}

// --- listener relays
// -----------------------------------------------------------

TEST_F(AudioModuleTest, RelaysLogEveryEventAndPostOnlyTheListenersOwn) {
  JoinWithSession();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  const auto pointer = [](const void* p) {
    std::ostringstream text;
    text << p;
    return text.str();
  };
  struct Case {
    std::function<void(AudioImp*)> raise;
    const char* text;   // after "rtcimp::AudioImp::" and the listener
    const char* heard;  // by the listener; "" for none
  } cases[] = {
      {[](AudioImp* a) {
         a->CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_published, "u2");
       },
       "CallBack_onMicrophoneStatusNotify:%sstatus = published, fromId = u2",
       "status 2 u2"},
      {[](AudioImp* a) {
         a->CallBack_onMicrophoneStatusNotify(
             static_cast<vexo::nyx::DeviceStatus>(7), "u3");
       },
       "CallBack_onMicrophoneStatusNotify:%sstatus = err, fromId = u3",
       "status 7 u3"},
      {[](AudioImp* a) { a->CallBack_onOpenMicrophoneResult(1015); },
       "CallBack_onOpenMicrophoneResult:%sresult = 1015", "open 1015"},
      {[](AudioImp* a) { a->CallBack_onCloseMicrophoneResult(0); },
       "CallBack_onCloseMicrophoneResult:%sresult = 0", "close 0"},
      {[](AudioImp* a) {
         a->CallBack_onOpenRemoteMicrophoneResult(1021, "u3");
       },
       "CallBack_onOpenRemoteMicrophoneResult:%sresult = 1021fromId = u3", ""},
      {[](AudioImp* a) { a->CallBack_onCloseRemoteMicrophoneResult(0, "u2"); },
       "CallBack_onCloseRemoteMicrophoneResult:%sresult = 0fromId = u2", ""},
      {[](AudioImp* a) { a->CallBack_onSubscribeMicrophoneResult(0, "u2"); },
       "CallBack_onSubscribeMicrophoneResult:%sresult = 0", "sub 0 u2"},
      {[](AudioImp* a) {
         a->CallBack_onUnsubscribeMicrophoneResult(1011, "u2");
       },
       "CallBack_onUnsubscribeMicrophoneResult:%sresult = 1011",
       "unsub 1011 u2"},
  };
  // Once without a listener (only logged), once with one.
  for (vexo::nyx::IMAudio::IListener* listener :
       {static_cast<vexo::nyx::IMAudio::IListener*>(nullptr),
        static_cast<vexo::nyx::IMAudio::IListener*>(&listener_)}) {
    SCOPED_TRACE(listener ? "listener" : "no listener");
    audio()->setListener(listener);
    log.Clear();
    Lines heard;
    for (const Case& c : cases) {
      c.raise(audio());
      if (*c.heard && listener)
        heard.push_back(c.heard);
      // The module's address, then the text its record carries.
      std::string line = pointer(audio()) + ": rtcimp::AudioImp::" + c.text;
      line.replace(line.find("%s"), 2, "m_listener = " + pointer(listener));
      EXPECT_TRUE(log.Contains(line)) << line;
    }
    if (listener) {
      ASSERT_TRUE(listener_.log.PumpUntil(heard.size()));
    }
    EXPECT_EQ(heard, listener_.log.AfterQuiet());
    EXPECT_EQ(0, listener_.log.offMainThread());
    listener_.log.Clear();
  }
}

// --- the bodies the module sends, as protoc reads them
// -----------------------------------------------------------------------

// protoc's text form of |body| as room_pdu.|message|; |ok| false when it
// does not decode.
std::string Decoded(const std::string& message,
                    const std::string& body,
                    bool* ok) {
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return testing::ProtocDecode(
      std::string(fixtures ? fixtures : "tests/fixtures") +
          "/../../sdk/nyxbase/src/pdu",
      "room_cmd_2.1.0.proto", "room_pdu." + message, body, ok);
}

// The packets of |type| among the frames a main session sent.
std::vector<room_pdu::Packet> SentOfType(const std::vector<std::string>& sent,
                                         int type) {
  std::vector<room_pdu::Packet> out;
  for (const std::string& frame : sent) {
    room_pdu::Packet packet;
    if (room_pdu::ParseEnvelope(frame.data(), frame.size(), &packet) &&
        packet.type() == type)
      out.push_back(packet);
  }
  return out;
}

TEST_F(AudioModuleTest, TheJoinAnnouncesTheOwnMicrophoneOnlyWhenThereIsOne) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  // No microphone: nothing to announce.
  JoinWithSession();
  EXPECT_TRUE(SentOfType(main()->Sent(), room_pdu::ADD_SPEAKER_MSG).empty());
  room_->leave(0);
  SyncWorker();

  // A microphone on the machine: the join loads it and announces it.
  proxy_.AddMicrophone("Headset", "{headset}");
  JoinWithSession();
  const vexo::nyx::Microphone microphone =
      devices()->GetLocalMicrophoneResource();
  ASSERT_FALSE(microphone.id.empty());
  const std::vector<room_pdu::Packet> sent =
      SentOfType(main()->Sent(), room_pdu::ADD_SPEAKER_MSG);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(0, sent[0].priority());
  EXPECT_EQ(11, sent[0].src());
  EXPECT_EQ(0, sent[0].dst());
  bool ok = false;
  const std::string text = Decoded("AddSpeakerMsg", sent[0].body(), &ok);
  ASSERT_TRUE(ok) << text;
  EXPECT_EQ(
      "node_id: 11\n"
      "speaker {\n"
      "  id: \"" +
          microphone.id +
          "\"\n"
          "  name: \"" +
          microphone.name +
          "\"\n"
          "  status: init\n"
          "  type: Audio\n"
          "}\n",
      text);
}

TEST_F(AudioMessageTest, TheBodiesSentDecodeByTheirFieldTables) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinWithHost();
  AnnounceOthers();
  session_->TakePdus();
  // The first microphone plugged in is announced, the last one unplugged
  // withdrawn (from the worker), both through the session.
  proxy_.PlugInMicrophone("Headset", "{headset}");
  proxy_.Flush();
  const vexo::nyx::Microphone resource =
      devices()->GetLocalMicrophoneResource();
  ASSERT_FALSE(resource.id.empty());
  // The removal is announced for a published microphone.
  ASSERT_EQ(
      0, devices()->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_published));
  session_->SetPublished("u1", resource.id);
  proxy_.PlugOutMicrophone("{headset}");
  proxy_.Flush();
  SyncWorker();
  // A command to another participant, on the main channel.
  const size_t before = main()->Sent().size();
  ASSERT_EQ(0, audio()->remotecmdOpenMicrophone("u2"));
  const std::vector<std::string> all = main()->Sent();
  const std::vector<room_pdu::Packet> commands =
      SentOfType(std::vector<std::string>(all.begin() + before, all.end()),
                 room_pdu::AUDIO_INDICTION);
  ASSERT_EQ(1u, commands.size());

  using Pdu = testing::RecordingAudioSession::Pdu;
  const std::vector<Pdu> pdus = session_->TakePdus();
  ASSERT_EQ(2u, pdus.size());
  const Pdu command{commands[0].type(), commands[0].priority(),
                    commands[0].src(), commands[0].dst(), commands[0].body()};
  struct Case {
    const char* message;
    int type, dst;
    Pdu sent;
    std::string text;
  } cases[] = {
      {"AddSpeakerMsg", room_pdu::ADD_SPEAKER_MSG, 0, pdus[0],
       "node_id: 11\nspeaker {\n  id: \"" + resource.id + "\"\n  name: \"" +
           resource.name + "\"\n  status: init\n  type: Audio\n}\n"},
      {"RemoveSpeakerMsg", room_pdu::REMOVE_SPEAKER_MSG, 0, pdus[1],
       "node_id: 11\nresource_id: \"" + resource.id + "\"\n"},
      {"ResourceIndiction", room_pdu::AUDIO_INDICTION, 22, command,
       "resource_id: \"u2_mic\"\nopt: pub\nowner_id: 22\noperator_id: 11\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.type, c.sent.type);
    EXPECT_EQ(0, c.sent.priority);
    EXPECT_EQ(11, c.sent.src);
    EXPECT_EQ(c.dst, c.sent.dst);
    bool ok = false;
    const std::string text = Decoded(c.message, c.sent.body, &ok);
    ASSERT_TRUE(ok) << text;
    EXPECT_EQ(c.text, text);
  }
}

// The application feeds the microphone before it joins, over the engine's
// own devices: the fed microphone is chosen at once, and the join keeps it
// for the microphone it opens.
class FedMicrophoneBeforeJoinTest : public testing::RoomFixture {
 protected:
  ~FedMicrophoneBeforeJoinTest() override {
    if (vexo::nyx::FakeAudioCapturer::hasUsedCapturer()) {
      vexo::nyx::FakeAudioCapturer::Instance()->enable(false);
      vexo::nyx::FakeAudioCapturer::Destroy(nullptr);
    }
  }
  AudioDeviceImp* devices() { return room_->getAudioImp()->audioDeviceImp(); }
};

TEST_F(FedMicrophoneBeforeJoinTest, IsChosenAtOnceAndKeptByTheJoin) {
  vexo::nyx::FakeAudioCapturer* capturer =
      vexo::nyx::FakeAudioCapturer::Instance();
  ASSERT_EQ(0, capturer->enable(true));
  EXPECT_TRUE(capturer->isRunning());
  EXPECT_EQ("fake_audio_device", devices()->getRecordingMicrophone().name);
  EXPECT_FALSE(devices()->getFakeMicrophoneId().empty());

  ASSERT_EQ(0, Join());
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  ASSERT_TRUE(PumpUntilEvents(1));
  ASSERT_TRUE(room_->isWorking());
  EXPECT_TRUE(capturer->isRunning());
  EXPECT_EQ("fake_audio_device", devices()->getRecordingMicrophone().name);
  EXPECT_EQ(devices()->getFakeMicrophoneId(),
            devices()->getRecordingMicrophone().id);
}

}  // namespace
}  // namespace rtcimp
