// The room's microphones and speakers over a scripted device manager whose
// notifications come from its own thread: loading, choosing, hot plug,
// volumes and tests, and the remote participants' microphones.

#include "src/audio/audiodeviceimp.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "src/audio/audioimp.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/room/testing/room_fixture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::Microphone;
using vexo::nyx::Speaker;

// Turns each device event into one short line, such as "mic+ A" or "micvol 40", in a single log.
// Events of different kinds can then be compared as one ordered list, and the tests below match
// these exact spellings.
class RecordingAudioDeviceListener
    : public vexo::nyx::IAudioDevice::IListener {
 public:
  void onMicrophonePlugin(Microphone m) override { log.Add("mic+ " + m.name); }
  void onMicrophonePlugout(Microphone m) override { log.Add("mic- " + m.name); }
  void onSpeakerPlugin(Speaker s) override { log.Add("spk+ " + s.name); }
  void onSpeakerPlugout(Speaker s) override { log.Add("spk- " + s.name); }
  void onMicrophoneVolumeChanged(int v) override {
    log.Add("micvol " + std::to_string(v));
  }
  void onSpeakerVolumeChanged(int v) override {
    log.Add("spkvol " + std::to_string(v));
  }
  testing::DeviceEventLog log;
};

// Joins the scripted device layer and a room. Bases are built in the order listed and destroyed in
// reverse, so the DeviceProxyScope part is there before the RoomFixture part and goes after it.
class AudioDeviceTest : public testing::DeviceProxyScope,
                        public testing::RoomFixture {
 protected:
  // The own user is set before any device is read, because the tests expect the device ids to
  // begin with "u1_". Taking the call log at the end drops what the set-up recorded, so a test
  // sees just its own calls.
  AudioDeviceTest() {
    vexo::nyx::User self;
    self.userId = "u1";
    room_->getUserManagerImp()->SetSelf(self);
    devices()->setListener(&listener_);
    ModuleCallLog::Take();
  }
  AudioDeviceImp* devices() { return room_->getAudioImp()->audioDeviceImp(); }
  // Finds the id the module gave to a microphone, for tests that know only its name. The first
  // match wins, so names must differ within a test, and an unknown name gives an empty string.
  std::string IdOf(const std::string& name) {
    std::vector<Microphone> mics;
    devices()->getMicrophones(mics);
    for (const Microphone& m : mics) {
      if (m.name == name)
        return m.id;
    }
    return std::string();
  }

  RecordingAudioDeviceListener listener_;
};

// With no choice made in the layer, loading selects the first microphone and the first speaker,
// both in the module and in the layer.
TEST_F(AudioDeviceTest, LoadingChoosesTheFirstDevicesWhenTheLayerHasNone) {
  proxy_.AddMicrophone("Headset", "{headset}");
  proxy_.AddMicrophone("USB Mic", "{usb}");
  proxy_.AddSpeaker("Speakers", "{speakers}");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));

  std::vector<Microphone> mics(1);  // appended after what it held
  devices()->getMicrophones(mics);
  // One entry held beforehand plus the two microphones makes three, so the first real device is at
  // index 1.
  ASSERT_EQ(3u, mics.size());
  EXPECT_EQ("Headset", mics[1].name);
  // rfind with position 0 can match only at the start of the string, so a result of 0 means the id
  // begins with the prefix.
  EXPECT_EQ(0u, mics[1].id.rfind("u1_", 0));
  EXPECT_EQ("Headset", devices()->getRecordingMicrophone().name);
  EXPECT_EQ("Headset", proxy_.recording_name());
  EXPECT_EQ("Speakers", devices()->getPlayoutSpeaker().name);
  EXPECT_EQ("Speakers", proxy_.playout_name());

  const Microphone first = devices()->GetLocalMicrophoneResource();
  EXPECT_EQ(0u, first.id.rfind("u1_", 0));
  EXPECT_EQ("u1_fake_audio_device", first.name);
  EXPECT_EQ(vexo::nyx::ds_ready, first.status);
  // A second load gives the microphone resource a new id, so an id kept from before a load must
  // not be used after it.
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  EXPECT_NE(first.id, devices()->GetLocalMicrophoneResource().id);
}

// Loading an empty list still answers 0 and leaves the resource and the choice empty. The second
// load finds devices and a choice already made in the layer, and adopts that instead of the first
// device.
TEST_F(AudioDeviceTest, LoadingKeepsTheLayersChoiceAndAnEmptyListChangesNothing) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  EXPECT_TRUE(devices()->GetLocalMicrophoneResource().id.empty());
  EXPECT_TRUE(devices()->getRecordingMicrophone().id.empty());

  proxy_.AddMicrophone("Headset", "{headset}");
  proxy_.AddMicrophone("USB Mic", "{usb}");
  proxy_.set_recording_name("USB Mic");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  EXPECT_EQ(IdOf("USB Mic"), devices()->getRecordingMicrophone().id);
  // No selection reached the layer: the module took over its choice without setting it again.
  EXPECT_EQ(0, proxy_.selections());
}

// Before any join the application lists the microphones and speakers and
// chooses among them; the first of these calls reads the devices, once.
struct BeforeJoinCase {
  // Also becomes the test's name suffix through the generator below, so it must be unique and made
  // of letters, digits or underscores.
  const char* name;
  // The device call a case makes first, before anything else in its test has asked for the
  // devices.
  std::function<void(AudioDeviceImp*)> call;
};

// gtest prints a failing parameter through this function. It is found by argument-dependent
// lookup, so it has to stay in the namespace of BeforeJoinCase.
void PrintTo(const BeforeJoinCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds the parameter to the device fixture, so each case starts with its own room and device
// layer.
class AudioLookupBeforeJoinTest
    : public AudioDeviceTest,
      public ::testing::WithParamInterface<BeforeJoinCase> {};

// Runs every entry call against the same four devices and expects the same state afterwards,
// whichever call came first. It then chooses other devices and checks that no later call reads the
// list anew.
TEST_P(AudioLookupBeforeJoinTest, ReadsTheDevicesOnce) {
  proxy_.AddMicrophone("Headset", "{headset}");
  proxy_.AddMicrophone("USB Mic", "{usb}");
  proxy_.AddSpeaker("Speakers", "{speakers}");
  proxy_.AddSpeaker("Phones", "{phones}");
  // Nothing is registered yet, so the listener counted further down can only come from the call
  // under test.
  ASSERT_EQ(0u, proxy_.microphone_listeners());
  GetParam().call(devices());
  proxy_.Flush();  // the notices of the choices made by the reading
  // Exactly one: neither the call nor its follow-ups may register a second time, or each plug
  // would be handled twice.
  EXPECT_EQ(1u, proxy_.microphone_listeners());
  EXPECT_EQ(2, devices()->GetLocalMicrophoneCount());
  EXPECT_EQ("Headset", devices()->getRecordingMicrophone().name);
  EXPECT_EQ("Speakers", devices()->getPlayoutSpeaker().name);
  const std::string usb = IdOf("USB Mic");
  EXPECT_EQ(0u, usb.rfind("u1_", 0));
  const Microphone resource = devices()->GetLocalMicrophoneResource();
  EXPECT_EQ("u1_fake_audio_device", resource.name);

  ASSERT_EQ(0, devices()->setRecordingMicrophone(usb));
  EXPECT_EQ("USB Mic", proxy_.recording_name());
  std::vector<Speaker> speakers;
  ASSERT_EQ(0, devices()->getSpeakers(speakers));
  ASSERT_EQ(2u, speakers.size());
  ASSERT_EQ(0, devices()->setPlayoutSpeaker(speakers[1].id));
  EXPECT_EQ("Phones", proxy_.playout_name());
  // The notices of the two choices must have been delivered before the comparison, or a new
  // reading caused by them could go unseen.
  proxy_.Flush();
  // Not read again: the resource and the choices stay.
  EXPECT_EQ(resource.id, devices()->GetLocalMicrophoneResource().id);
  EXPECT_EQ("USB Mic", devices()->getRecordingMicrophone().name);
}

// One case for each entry call, including those that fail. The last argument takes the test name
// from the case, which makes a failure readable.
INSTANTIATE_TEST_SUITE_P(
    Lookups,
    AudioLookupBeforeJoinTest,
    ::testing::Values(
        BeforeJoinCase{"getMicrophones",
                       [](AudioDeviceImp* d) {
                         std::vector<Microphone> list;
                         EXPECT_EQ(0, d->getMicrophones(list));
                         EXPECT_EQ(2u, list.size());
                       }},
        BeforeJoinCase{"getSpeakers",
                       [](AudioDeviceImp* d) {
                         std::vector<Speaker> list;
                         EXPECT_EQ(0, d->getSpeakers(list));
                         EXPECT_EQ(2u, list.size());
                       }},
        BeforeJoinCase{"getRecordingMicrophone",
                       [](AudioDeviceImp* d) {
                         EXPECT_EQ("Headset", d->getRecordingMicrophone().name);
                       }},
        BeforeJoinCase{"getPlayoutSpeaker",
                       [](AudioDeviceImp* d) {
                         EXPECT_EQ("Speakers", d->getPlayoutSpeaker().name);
                       }},
        BeforeJoinCase{"getFakeMicrophoneId",
                       [](AudioDeviceImp* d) {
                         // Empty because none of the scripted microphones is the fed one, not
                         // because the devices were left unread.
                         EXPECT_TRUE(d->getFakeMicrophoneId().empty());
                       }},
        BeforeJoinCase{"setRecordingMicrophone",
                       [](AudioDeviceImp* d) {
                         // The id is unknown, so the choice fails with 1011, yet the devices must
                         // have been read by then: the checks after the call are the same for this
                         // case.
                         EXPECT_EQ(1011, d->setRecordingMicrophone("u1_none"));
                       }},
        BeforeJoinCase{"setPlayoutSpeaker", [](AudioDeviceImp* d) {
                         EXPECT_EQ(1011, d->setPlayoutSpeaker("u1_none"));
                       }}),
    [](const ::testing::TestParamInfo<BeforeJoinCase>& info) {
      return std::string(info.param.name);
    });

// Follows one microphone resource through its life: the first plug creates it, a second device
// changes nothing for the audio module, and the last unplug withdraws it.
TEST_F(AudioDeviceTest, HotPlugFromTheProxysThreadAnnouncesTheFirstAndWithdrawsTheLast) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  proxy_.PlugInMicrophone("A", "{a}");
  proxy_.Flush();
  EXPECT_EQ("A", proxy_.recording_name());
  const Microphone resource = devices()->GetLocalMicrophoneResource();
  ASSERT_FALSE(resource.id.empty());
  // The module is told the id of the resource, not that of the plugged device.
  EXPECT_EQ(Lines{"AudioImp::OnLocalMicrophoneAdded " + resource.id},
            TakeCalls("OnLocalMicrophone"));

  proxy_.PlugInMicrophone("B", "{b}");
  proxy_.Flush();
  EXPECT_EQ("A", proxy_.recording_name());
  // A second microphone only lengthens the list: the resource is already announced and A stays in
  // use.
  EXPECT_TRUE(TakeCalls("OnLocalMicrophone").empty());

  // Unplugging the microphone in use moves the choice to the one that remains. The check of the
  // calls at the end also proves that this step told the audio module nothing.
  proxy_.PlugOutMicrophone("{a}");
  proxy_.Flush();
  EXPECT_EQ("B", proxy_.recording_name());
  EXPECT_EQ("B", devices()->getRecordingMicrophone().name);

  // The withdrawal is announced for a published resource; the next test shows that one merely
  // ready is not announced.
  ASSERT_EQ(0, devices()->SetLocalMicrophoneResourceStatus(
                   vexo::nyx::ds_published));
  proxy_.PlugOutMicrophone("{b}");
  proxy_.Flush();
  EXPECT_TRUE(devices()->getRecordingMicrophone().id.empty());
  EXPECT_EQ(0, devices()->GetLocalMicrophoneCount());
  EXPECT_EQ(vexo::nyx::ds_none, devices()->GetLocalMicrophoneResource().status);
  // The trailing 0 is the status inside the resource handed over: it is already ds_none when the
  // audio module gets it.
  EXPECT_EQ(Lines{"AudioImp::OnLocalMicrophoneRemoved " + resource.id + " 0"},
            TakeCalls("OnLocalMicrophone"));

  // The events are delivered on the main thread, so the test has to pump it until all four have
  // come. Changes of the chosen device add no line of their own.
  ASSERT_TRUE(listener_.log.PumpUntil(4));
  EXPECT_EQ((Lines{"mic+ A", "mic+ B", "mic- A", "mic- B"}),
            listener_.log.AfterQuiet());
  EXPECT_EQ(0, listener_.log.offMainThread());
}

// The counterpart of the withdrawal above: a resource that is only ready keeps its status, and the
// audio module hears nothing, although the list is empty.
TEST_F(AudioDeviceTest, UnplugWhileNotPublishedTellsTheAudioModuleNothing) {
  proxy_.AddMicrophone("A", "{a}");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  proxy_.PlugOutMicrophone("{a}");
  proxy_.Flush();
  EXPECT_EQ(vexo::nyx::ds_ready, devices()->GetLocalMicrophoneResource().status);
  EXPECT_TRUE(TakeCalls("OnLocalMicrophone").empty());
}

// Goes through three states in turn: the fed microphone running, the fed microphone idle, and a
// real microphone in use. Only in the second does a plugged microphone take over.
TEST_F(AudioDeviceTest, APluggedMicrophoneTakesOverOnlyFromNoneOrAnIdleFedOne) {
  proxy_.AddMicrophone("fake_audio_device", "fake_audio_device_unique_id");
  proxy_.AddMicrophone("Headset", "{headset}");
  // Makes the fed microphone the layer's choice, which loading adopts; otherwise the first in the
  // list would be chosen by default.
  proxy_.set_recording_name("fake_audio_device");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  EXPECT_EQ(IdOf("fake_audio_device"), devices()->getFakeMicrophoneId());

  // The application feeds its sound: the fed microphone stays.
  vexo::nyx::FakeAudioCapturer* capturer =
      vexo::nyx::FakeAudioCapturer::Instance();
  ASSERT_EQ(0, capturer->enable(true));
  proxy_.Flush();
  // The rest of this phase proves something only while the capturer really runs, hence the hard
  // assertion.
  ASSERT_TRUE(capturer->isRunning());
  proxy_.PlugInMicrophone("USB Mic", "{usb}");
  proxy_.Flush();
  EXPECT_EQ("fake_audio_device", devices()->getRecordingMicrophone().name);
  capturer->enable(false);
  vexo::nyx::FakeAudioCapturer::Destroy(capturer);
  proxy_.Flush();

  // Idle: the next microphone takes over.
  proxy_.set_recording_name("fake_audio_device");
  // Puts the fed microphone back in use before the next plug, so the takeover starts from a known
  // choice.
  ASSERT_EQ(0, devices()->setRecordingMicrophone(IdOf("fake_audio_device")));
  proxy_.PlugInMicrophone("Webcam Mic", "{webcam}");
  proxy_.Flush();
  EXPECT_EQ("Webcam Mic", proxy_.recording_name());

  // A real microphone in use stays.
  proxy_.PlugInMicrophone("Dock Mic", "{dock}");
  proxy_.Flush();
  EXPECT_EQ("Webcam Mic", proxy_.recording_name());
}

// A change of microphone carries the set volume over to the new one, and the application must not
// hear that as a volume change.
TEST_F(AudioDeviceTest, SwitchingKeepsTheVolumeWithoutAVolumeEvent) {
  proxy_.AddMicrophone("A", "{a}");
  proxy_.AddMicrophone("B", "{b}");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  ASSERT_EQ(0, devices()->setRecordingVolume(40));
  // Waits for the event of the volume just set, so that the final check can tell it from one
  // caused by the switch.
  ASSERT_TRUE(listener_.log.PumpUntil(1));
  const int selections = proxy_.selections();

  // A is already in use after loading, so choosing it succeeds without a selection in the layer.
  EXPECT_EQ(0, devices()->setRecordingMicrophone(IdOf("A")));
  EXPECT_EQ(selections, proxy_.selections());
  EXPECT_EQ(0, devices()->setRecordingMicrophone(IdOf("B")));
  EXPECT_EQ("B", proxy_.recording_name());
  EXPECT_EQ(40u, devices()->getRecordingVolume());
  proxy_.Flush();
  // Still the single line from setting the volume: the switch to B added none.
  EXPECT_EQ(Lines{"micvol 40"}, listener_.log.AfterQuiet());

  EXPECT_EQ(1011, devices()->setRecordingMicrophone("u1_nothing"));
  proxy_.set_refuse_selection(true);
  // The layer refuses the selection: the call fails with 1001 and the former microphone stays the
  // recorded choice.
  EXPECT_EQ(1001, devices()->setRecordingMicrophone(IdOf("A")));
  EXPECT_EQ("B", devices()->getRecordingMicrophone().name);
}

// A plugged speaker joins the list without taking over, and unplugging the one in use falls back
// to the speaker that is left.
TEST_F(AudioDeviceTest, SpeakersFollowPlugsAndFallBack) {
  proxy_.AddSpeaker("S1", "{s1}");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  proxy_.PlugInSpeaker("S2", "{s2}");
  proxy_.Flush();
  EXPECT_EQ("S1", proxy_.playout_name());
  std::vector<Speaker> speakers;
  devices()->getSpeakers(speakers);
  ASSERT_EQ(2u, speakers.size());
  EXPECT_EQ(0, devices()->setPlayoutSpeaker(speakers[1].id));
  EXPECT_EQ("S2", proxy_.playout_name());
  EXPECT_EQ(1011, devices()->setPlayoutSpeaker("u1_none"));
  proxy_.PlugOutSpeaker("{s2}");
  proxy_.Flush();
  EXPECT_EQ("S1", proxy_.playout_name());
  EXPECT_EQ("S1", devices()->getPlayoutSpeaker().name);
  ASSERT_TRUE(listener_.log.PumpUntil(2));
  EXPECT_EQ((Lines{"spk+ S2", "spk- S2"}), listener_.log.AfterQuiet());
}

TEST_F(AudioDeviceTest, ArgumentsAndTheDeviceLayersAnswers) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  // The rows run in order and share state: "voice again" gets 1015 because the row before it is
  // still playing, and "stop voice" ends that. The -1 becomes the largest unsigned value, so it
  // fails the same upper limit as 101.
  struct Case {
    const char* what;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"recording 100", [&] { return devices()->setRecordingVolume(100); }, 0},
      {"recording 101", [&] { return devices()->setRecordingVolume(101); }, 1008},
      {"recording -1",
       [&] { return devices()->setRecordingVolume(static_cast<unsigned>(-1)); },
       1008},
      {"playout 100", [&] { return devices()->setPlayoutVolume(100); }, 0},
      {"playout 101", [&] { return devices()->setPlayoutVolume(101); }, 1008},
      {"voice without file", [&] { return devices()->playVoice("", false, 0); },
       1008},
      {"voice", [&] { return devices()->playVoice("a.wav", true, 7); }, 0},
      {"voice again", [&] { return devices()->playVoice("b.wav", false, 0); },
       1015},
      {"stop voice", [&] { return devices()->stopVoice(); }, 0},
      {"record test", [&] { return devices()->recordPlayStart(); }, 0},
      {"record test stop", [&] { return devices()->recordPlayStop(); }, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.call()) << c.what;
  // The refused values 101 and -1 have left the accepted 100 in place.
  EXPECT_EQ(100u, devices()->getRecordingVolume());
  EXPECT_EQ(100u, devices()->getPlayoutVolume());
  EXPECT_FALSE(devices()->isPlayingVoice());
  proxy_.set_levels(12, 34);
  EXPECT_EQ(12, devices()->getRecordLevel());
  EXPECT_EQ(34, devices()->getPlayoutLevel());
}

// Covers a module built while there is no device manager: commands fail with a code, and getters
// answer zero or false.
TEST(AudioDeviceWithoutManagerTest, SettersFailAndGettersAnswerNothing) {
  // The former manager is kept and put back at the end. The inner block destroys the module before
  // that, so it never meets the restored manager.
  DeviceManagerProxy* previous = SetDeviceManagerProxyForTesting(nullptr);
  {
    AudioDeviceImp devices;
    EXPECT_EQ(1001, devices.setRecordingVolume(50));
    // The range is checked before the manager is looked for, so 101 gives 1008 where 50 gives
    // 1001.
    EXPECT_EQ(1008, devices.setRecordingVolume(101));
    EXPECT_EQ(1001, devices.setPlayoutVolume(50));
    EXPECT_EQ(1001, devices.recordPlayStart());
    EXPECT_EQ(1001, devices.recordPlayStop());
    EXPECT_EQ(1001, devices.playVoice("a.wav", false, 0));
    EXPECT_EQ(1001, devices.stopVoice());
    // 1011 and not 1001: the id is looked up first, and without a manager the list is empty.
    EXPECT_EQ(1011, devices.setRecordingMicrophone("u1_x"));
    EXPECT_EQ(1011, devices.SetLocalMicrophoneResourceStatus(2));
    EXPECT_FALSE(devices.isPlayingVoice());
    EXPECT_EQ(0u, devices.getRecordingVolume());
    EXPECT_EQ(0u, devices.getPlayoutVolume());
    EXPECT_EQ(0, devices.getRecordLevel());
  }
  SetDeviceManagerProxyForTesting(previous);
}

// Covers the records kept for other participants: how ids are completed, how several microphones
// give one status, and what the calls do for users or devices not yet known.
TEST_F(AudioDeviceTest, RemoteMicrophonesGetFullIdsAndOneStatusPerUser) {
  Microphone mic;
  mic.id = "mic1";
  mic.name = "one";
  mic.status = vexo::nyx::ds_ready;
  ASSERT_EQ(0, devices()->AddRemoteMicrophone("u2", mic));
  // The call rewrites the id in its argument: "mic1" of u2 becomes "u2_mic1", and the short form
  // can still be had from the compatibility manager.
  EXPECT_EQ("u2_mic1", mic.id);
  EXPECT_EQ("mic1", room_->getDeviceIdCompatibilityManager()->toCompatibleId(
                        "u2", "u2_mic1"));
  mic.name = "renamed";
  mic.status = vexo::nyx::ds_muted;
  ASSERT_EQ(0, devices()->AddRemoteMicrophone("u2", mic));
  // The argument now carries the full id, so the second add updates the entry instead of making
  // another.
  EXPECT_EQ(1, devices()->GetRemoteMicrophoneCount("u2"));
  EXPECT_EQ("renamed", devices()->GetRemoteMicrophone("u2", 0).name);
  // An index past the end, or an unknown user, gives an empty microphone and not a failure.
  EXPECT_TRUE(devices()->GetRemoteMicrophone("u2", 1).id.empty());
  EXPECT_TRUE(devices()->GetRemoteMicrophone("u9", 0).id.empty());

  // One status stands for all of a user's microphones. In these rows 2 wins over 3, 3 wins over 1,
  // and no microphone gives 0.
  struct Case {
    std::vector<int> statuses;
    int expected;
  } cases[] = {{{1, 3}, 3}, {{1, 1}, 1}, {{2, 3}, 2}, {{2}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    // Entries outlive a row. Without this, the row with the single 2 would still hold the second
    // microphone of the row before.
    devices()->RemoveRemoteMicrophones("u3");
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      Microphone m;
      m.id = "u3_m" + std::to_string(i);
      m.status = static_cast<vexo::nyx::DeviceStatus>(c.statuses[i]);
      devices()->AddRemoteMicrophone("u3", m);
    }
    EXPECT_EQ(c.expected, devices()->GetRemoteMicrophoneStatus("u3"))
        << c.statuses.size() << " microphones";
  }
  EXPECT_EQ(0, devices()->GetRemoteMicrophoneStatus("nobody"));
  EXPECT_EQ(0, devices()->GetMicrophoneStatus("nobody"));

  // A participant first heard of through its publication is recorded.
  EXPECT_EQ(0, devices()->UpdateRemoteMicrophoneStatus("u4", "u4_m", 2, true));
  EXPECT_EQ(2, devices()->GetMicrophoneStatus("u4"));
  // A publication carries no name, so the id serves as one.
  EXPECT_EQ("u4_m", devices()->GetRemoteMicrophone("u4", 0).name);
  // Without adding: 1011, and an empty entry stays.
  EXPECT_EQ(1011, devices()->UpdateRemoteMicrophoneStatus("u5", "u5_m", 2,
                                                         false));
  EXPECT_EQ(0, devices()->GetRemoteMicrophoneStatus("u5"));
  EXPECT_EQ(0, devices()->UpdateRemoteMicrophoneStatus("u5", "u5_m", 2, true));
  // The failed call before left no microphone behind that would now be counted as a second one.
  EXPECT_EQ(1, devices()->GetMicrophoneCount("u5"));
  EXPECT_EQ(0, devices()->UpdateRemoteMicrophoneStatus("u2", "u2_mic1", 1,
                                                      false));
  EXPECT_EQ(1, devices()->GetMicrophoneStatus("u2"));

  EXPECT_EQ(0, devices()->RemoveRemoteMicrophone("u2", "u2_mic1"));
  EXPECT_EQ(0, devices()->GetRemoteMicrophoneCount("u2"));
  // Removing a microphone that is already gone still answers 0.
  EXPECT_EQ(0, devices()->RemoveRemoteMicrophone("u2", "u2_mic1"));
}

// For the own user id the general getters must answer from the local list and the resource, not
// from the remote records.
TEST_F(AudioDeviceTest, OwnCountsAndStatusComeFromTheLocalDevices) {
  proxy_.AddMicrophone("A", "{a}");
  proxy_.AddMicrophone("B", "{b}");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  EXPECT_EQ(2, devices()->GetMicrophoneCount("u1"));
  EXPECT_EQ(1, devices()->GetMicrophoneStatus("u1"));
  ASSERT_EQ(0, devices()->SetLocalMicrophoneResourceStatus(3));
  EXPECT_EQ(3, devices()->GetMicrophoneStatus("u1"));
}

// After UnInit both lists, the choice and the registration are gone, while the microphone resource
// keeps its id. An id alone therefore does not prove that a device is there.
TEST_F(AudioDeviceTest, UnbindingForgetsTheListsAndTheRegistration) {
  proxy_.AddMicrophone("A", "{a}");
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  Microphone mic;
  mic.id = "m";
  devices()->AddRemoteMicrophone("u2", mic);
  const Microphone resource = devices()->GetLocalMicrophoneResource();
  devices()->UnInit();
  EXPECT_EQ(0u, proxy_.microphone_listeners());
  EXPECT_EQ(0, devices()->GetLocalMicrophoneCount());
  EXPECT_EQ(0, devices()->GetRemoteMicrophoneCount("u2"));
  EXPECT_TRUE(devices()->getRecordingMicrophone().id.empty());
  EXPECT_EQ(resource.id, devices()->GetLocalMicrophoneResource().id);
  EXPECT_EQ(1001, devices()->setRecordingVolume(10));
  proxy_.PlugInMicrophone("B", "{b}");
  proxy_.Flush();
  // The plug came after the registration was withdrawn, so it must not reach the application's
  // listener.
  EXPECT_TRUE(listener_.log.AfterQuiet().empty());
}

// Devices come and go on the proxy's thread while the application reads
// the lists and changes the listener, and the room unbinds at the end.
TEST_F(AudioDeviceTest, HotPlugDuringDeviceReads) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  std::atomic<bool> stop{false};
  // Calls the getters without pause from a second thread, right through the unbinding, so that a
  // data race or a deadlock has a chance to show.
  std::thread reader([&] {
    while (!stop) {
      std::vector<Microphone> mics;
      devices()->getMicrophones(mics);
      devices()->getRecordingMicrophone();
      devices()->getMicrophone(mics.empty() ? "" : mics.back().id);
      devices()->GetLocalMicrophoneCount();
      devices()->GetLocalMicrophoneResource();
      // Swaps the listener for null and back as the list grows, so events are delivered while it
      // changes.
      devices()->setListener(mics.size() % 2 ? nullptr : &listener_);
      std::vector<Speaker> speakers;
      devices()->getSpeakers(speakers);
    }
  });
  for (int i = 0; i < 30; ++i) {
    const std::string id = "{m" + std::to_string(i) + "}";
    proxy_.PlugInMicrophone("M" + std::to_string(i), id);
    proxy_.PlugInSpeaker("S" + std::to_string(i), id);
    // Every third device leaves again. Of 30 indexes, 10 leave a remainder of 2, so 20 microphones
    // stay, which is the count checked below.
    if (i % 3 == 2) {
      proxy_.PlugOutMicrophone(id);
      proxy_.PlugOutSpeaker(id);
    }
  }
  devices()->setRecordingVolume(30);
  proxy_.Flush();
  EXPECT_EQ(20, devices()->GetLocalMicrophoneCount());
  // Not flushed on purpose: some of these plugs may still be on their way when the module is
  // unbound.
  for (int i = 0; i < 5; ++i)
    proxy_.PlugInMicrophone("late", "{late" + std::to_string(i) + "}");
  devices()->UnInit();
  stop = true;
  reader.join();
  proxy_.Flush();
  EXPECT_EQ(0u, proxy_.microphone_listeners());
}

TEST_F(AudioDeviceTest, EventsWithoutAListenerAreLoggedButNotKeptForALaterOne) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  devices()->setListener(nullptr);
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_INFO);
  proxy_.PlugInMicrophone("A", "{a}");
  proxy_.Flush();
  const std::string id = IdOf("A");
  // The pointer and "Device:" run together with no separator, so a change in how the log line is
  // put together breaks this match.
  EXPECT_TRUE(capture.Contains(
      "rtcimp::AudioDeviceImp::CallBack_onMicrophonePlugin:m_listener = 0"
      "Device: [A , " + id + "]"));
  devices()->setListener(&listener_);
  // The plug happened while no listener was set, and setting one later must not bring the event
  // back.
  EXPECT_TRUE(listener_.log.AfterQuiet().empty());
  ASSERT_EQ(0, devices()->setPlayoutVolume(55));
  proxy_.Flush();
  ASSERT_TRUE(listener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"spkvol 55"}, listener_.log.AfterQuiet());
  EXPECT_TRUE(capture.Contains(
      "rtcimp::AudioDeviceImp::CallBack_onSpeakerVolumeChanged:m_listener = "
      "0x"));
}

// The room goes while the proxy's thread still delivers: the events stop
// before any of the room is taken down.
TEST_F(AudioDeviceTest, ReleasingTheRoomWhileEventsArrive) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  // Queues forty plugs without a flush, so that the release below can overlap with their delivery.
  for (int i = 0; i < 20; ++i) {
    proxy_.PlugInMicrophone("M", "{m" + std::to_string(i) + "}");
    proxy_.PlugInSpeaker("S", "{s" + std::to_string(i) + "}");
  }
  // The fixture lets go of the room before the registry does, so that it holds no reference during
  // the release.
  room_ = nullptr;
  RoomManager::release();
  proxy_.Flush();
  EXPECT_EQ(0u, proxy_.microphone_listeners());
}

// A device event under way when the room is released, by the registry or
// by the room itself, is waited for before any of the room is unbound or
// destroyed; none comes after.
TEST_F(AudioDeviceTest, ReleasingTheRoomWaitsForTheEventUnderWayFirst) {
  const struct {
    const char* name;
    bool byRegistry;
  } kCases[] = {{"registry", true}, {"room", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The first pass has released the room, so the second needs a new one.
    if (!room_)
      FreshRoom("r1");
    ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
    const Lines lines =
        LinesWhenTheReleaseWaits([&] { proxy_.PlugInMicrophone("M", "{m}"); },
                                 [&] {
                                   if (!c.byRegistry)
                                     room_->release();
                                   room_ = nullptr;
                                   RoomManager::release();
                                 });
    // Neither the destructor nor any unbinding may show up among the lines collected while the
    // release waits for the event.
    EXPECT_FALSE(AnyContains(lines, "room destructor: begin"));
    EXPECT_FALSE(AnyUnbinding(lines));
    proxy_.Flush();
    EXPECT_EQ(0u, proxy_.microphone_listeners());
  }
}

// Two stops at once (the registry's and the room's own): the one that
// finds the manager already taken must still wait for the event under way.
TEST_F(AudioDeviceTest, ASecondStopWaitsForTheEventTheFirstWaitsFor) {
  ASSERT_EQ(0, devices()->LoadAudioDevice("u1"));
  EXPECT_FALSE(ASecondStopReturnedDuringTheEvent(
      [&] { proxy_.PlugInMicrophone("M", "{m}"); }, [&] { devices()->StopDeviceEvents(); }));
  proxy_.Flush();
  EXPECT_EQ(0u, proxy_.microphone_listeners());
}

}  // namespace
}  // namespace rtcimp
