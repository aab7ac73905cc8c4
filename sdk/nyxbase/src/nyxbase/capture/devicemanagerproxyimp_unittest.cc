#include "src/nyxbase/capture/devicemanagerproxyimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/testing/fake_device_manager_proxy.h"
#include "src/nyxbase/capture/testing/recording_proxy_listener.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace rtcimp {
namespace {

using cricket::Device;
using testing::FakeFactoryScope;
using testing::RecordingProxyListener;
using ScriptedAudioFactory = testing::ScriptedAudioFactory;

// The id a listener of |user| gets for the device with |real_id|.
std::string Id(const std::string& user, const std::string& real_id) {
  // Built with the underscore, as the proxy does for notifications; Bare() gives the form that
  // lists use for an empty user.
  return GetFakeIdByRealDeviceId(user + "_", real_id);
}

std::string Bare(const std::string& real_id) {
  return GetFakeIdByRealDeviceId("", real_id);
}

// A camera whose formats the capability lookup finds ("cam-1").
nyx_os::VirtualCameraSystem::Device DeskCam() {
  nyx_os::VirtualCameraSystem::Device camera;
  // The proxy asks for formats by camera name, so tests that need them list a device with this
  // same name.
  camera.device.friendly_name = "Desk Cam";
  camera.device.device_path = "cam-1";
  camera.formats = {webrtc::test::CameraFormat(nyx_os::CameraSubtype::kYUY2,
                                               640, 480, 30)};
  return camera;
}

class DeviceManagerProxyTest : public testing::FactoryTestBase {
 protected:
  // The base class is set up before the proxy is fetched, and the fixture stops here if there is
  // none.
  void SetUp() override {
    FactoryTestBase::SetUp();
    // Microphones from the device manager, like speakers and cameras.
    fake_.adm()->devices = 0;
    proxy_ = GetDeviceManagerProxy();
    ASSERT_NE(nullptr, proxy_);
  }
  // Stands for the device manager reporting a change. The slot runs inside this call, so its
  // notifications have arrived when it returns.
  void Change() { fake_.devices()->SignalDevicesChange(); }
  ScriptedAudioFactory::State& audio() { return fake_.audio()->state(); }

  FakeFactoryScope fake_;
  DeviceManagerProxy* proxy_ = nullptr;
  RecordingProxyListener listener_;
};

// Each case sets a starting list, changes it and compares the calls in order. An id that stays
// keeps its device known whatever the name does; a device without an id is known by its name, so
// renaming it looks like a swap.
TEST_F(DeviceManagerProxyTest, HotPlugReportsTheDifferenceToTheLastList) {
  const struct {
    const char* what;
    std::vector<Device> before;
    std::vector<Device> after;
    std::vector<std::string> calls;
  } cases[] = {
      {"nothing changed", {Device("A", "a")}, {Device("A", "a")}, {}},
      {"one plugged in",
       {Device("A", "a")},
       {Device("A", "a"), Device("B", "b")},
       {"OnMicrophonePlugin " + Id("u1", "b")}},
      {"one unplugged",
       {Device("A", "a"), Device("B", "b")},
       {Device("B", "b")},
       {"OnMicrophonePlugout " + Id("u1", "a")}},
      {"one swapped for another: in before out",
       {Device("A", "a"), Device("B", "b")},
       {Device("C", "c"), Device("B", "b")},
       {"OnMicrophonePlugin " + Id("u1", "c"),
        "OnMicrophonePlugout " + Id("u1", "a")}},
      {"renamed under the same id", {Device("A", "a")}, {Device("A2", "a")}, {}},
      {"renamed without an id: a new device",
       {Device("Old name", "")},
       {Device("New name", "")},
       {"OnMicrophonePlugin " + Id("u1", "New name"),
        "OnMicrophonePlugout " + Id("u1", "Old name")}},
      {"two in, in list order",
       {},
       {Device("X", "x"), Device("Y", "y")},
       {"OnMicrophonePlugin " + Id("u1", "x"),
        "OnMicrophonePlugin " + Id("u1", "y")}},
  };
  proxy_->addMicrophoneListener(&listener_, "u1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.devices()->microphones = c.before;
    // This first change makes |before| the cached list. It may report differences left over from
    // the previous case, which is why the listener is cleared only afterwards.
    Change();
    listener_.clear();
    fake_.devices()->microphones = c.after;
    Change();
    EXPECT_EQ(c.calls, listener_.calls());
  }
  // The renamed device's new name is in the list now.
  fake_.devices()->microphones = {Device("A", "a")};
  // A rename is not reported, yet the pass still replaces the cache.
  Change();
  fake_.devices()->microphones = {Device("A2", "a")};
  Change();
  std::vector<vexo::nyx::Microphone> mics;
  ASSERT_TRUE(proxy_->getMicrophones("", mics));
  ASSERT_EQ(1u, mics.size());
  EXPECT_EQ("A2", mics[0].name);
}

// One listener object is registered for all three kinds, so its record also shows the order of the
// passes: cameras, microphones, speakers, first for arrivals and then for removals.
TEST_F(DeviceManagerProxyTest, EachKindGoesToItsListenersWithItsStatus) {
  webrtc::test::ScopedVirtualCameras cameras;
  cameras->AddDevice(DeskCam());

  proxy_->addCameraListener(&listener_, "u1");
  proxy_->addMicrophoneListener(&listener_, "u1");
  proxy_->addSpeakerListener(&listener_, "u1");
  // Name and id match the virtual camera added above, which lets the plug-in event carry formats.
  fake_.devices()->cameras = {Device("Desk Cam", "cam-1")};
  fake_.devices()->microphones = {Device("Mic", "mic-1")};
  fake_.devices()->speakers = {Device("Spk", "spk-1")};
  Change();
  fake_.devices()->cameras.clear();
  fake_.devices()->microphones.clear();
  fake_.devices()->speakers.clear();
  Change();

  const std::vector<RecordingProxyListener::Event> events = listener_.events();
  // Two changes with three kinds each. The count is asserted first because the loop below indexes
  // |expected| by event.
  ASSERT_EQ(6u, events.size());
  const struct {
    const char* call;
    std::string id;
    vexo::nyx::DeviceStatus status;
    bool capabilities;
  } expected[] = {
      {"OnCameraPlugin", Id("u1", "cam-1"), vexo::nyx::ds_ready, true},
      {"OnMicrophonePlugin", Id("u1", "mic-1"), vexo::nyx::ds_ready, false},
      {"OnSpeakerPlugin", Id("u1", "spk-1"), vexo::nyx::ds_ready, false},
      // Gone from the list: no formats, and no longer ready.
      {"OnCameraPlugout", Id("u1", "cam-1"), vexo::nyx::ds_none, false},
      {"OnMicrophonePlugout", Id("u1", "mic-1"), vexo::nyx::ds_ready, false},
      {"OnSpeakerPlugout", Id("u1", "spk-1"), vexo::nyx::ds_ready, false},
  };
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].call, events[i].call);
    EXPECT_EQ(expected[i].id, events[i].id);
    EXPECT_EQ(expected[i].status, events[i].status);
    // Only whether there are formats is compared. The removed camera has none, because the cache
    // was replaced before the listener was told.
    EXPECT_EQ(expected[i].capabilities, events[i].capabilities > 0);
  }
}

// Follows one camera through listeners with different users, through the lists and through the
// format lookup, to show that the prefix changes while the device found stays the same.
TEST_F(DeviceManagerProxyTest, IdsFollowTheUserOfEachListener) {
  webrtc::test::ScopedVirtualCameras cameras;
  cameras->AddDevice(DeskCam());
  fake_.devices()->cameras = {Device("Desk Cam", "cam-1")};

  // Before any list, nothing is known.
  EXPECT_TRUE(proxy_->getCameraCapabilities(Bare("cam-1")).empty());

  RecordingProxyListener bare;
  // The map is keyed by the listener, so registering it twice leaves one entry, and the change
  // below calls it once, with the second user.
  proxy_->addCameraListener(&listener_, "first");
  proxy_->addCameraListener(&listener_, "u1");  // replaces the user
  proxy_->addCameraListener(&bare, "");
  Change();
  EXPECT_EQ(std::vector<std::string>{"OnCameraPlugin " + Id("u1", "cam-1")},
            listener_.calls());
  // An empty user gets an underscore in notifications, bare ids in lists.
  EXPECT_EQ(std::vector<std::string>{"OnCameraPlugin _" + Bare("cam-1")},
            bare.calls());

  std::vector<vexo::nyx::Camera> list;
  ASSERT_TRUE(proxy_->getCameras("u1", list));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(Id("u1", "cam-1"), list[0].id);
  EXPECT_FALSE(list[0].deviceOptions.getCapabilities().empty());
  ASSERT_TRUE(proxy_->getCameras("", list));
  EXPECT_EQ(Bare("cam-1"), list[0].id);
  // Prefixed and bare ids of one camera find the same formats.
  const auto prefixed = proxy_->getCameraCapabilities(Id("u1", "cam-1"));
  // The lookup maps both ids back to the real one before it searches the cache, so the prefix
  // makes no difference.
  ASSERT_EQ(1u, prefixed.size());
  EXPECT_EQ(640, prefixed[0].width);
  EXPECT_EQ(1u, proxy_->getCameraCapabilities(Bare("cam-1")).size());
  EXPECT_TRUE(proxy_->getCameraCapabilities("unknown").empty());

  // Removed: not called again.
  proxy_->removeCameraListener(&listener_);
  // Unplugging the camera would give each registered listener one more event: the removed one
  // stays at 1, the other goes to 2.
  fake_.devices()->cameras.clear();
  Change();
  EXPECT_EQ(1u, listener_.size());
  EXPECT_EQ(2u, bare.size());
}

// The factory knows the current devices by name only, so the proxy needs a fetched list to turn a
// name into an id.
TEST_F(DeviceManagerProxyTest, CurrentDevicesAreFoundByNameInTheLastList) {
  fake_.devices()->microphones = {Device("mic 0", "m0"), Device("mic 1", "m1")};
  fake_.devices()->speakers = {Device("speaker 0", "s0")};
  vexo::nyx::Microphone mic;
  vexo::nyx::Speaker speaker;
  // Nothing fetched yet.
  EXPECT_FALSE(proxy_->getRecordingMicrophone("u1", mic));
  EXPECT_FALSE(proxy_->getPlayoutSpeaker("u1", speaker));

  std::vector<vexo::nyx::Microphone> mics;
  std::vector<vexo::nyx::Speaker> speakers;
  // These two calls matter for the caches they fill; before them the lookups above had no record
  // to match.
  proxy_->getMicrophones("u1", mics);
  proxy_->getSpeakers("", speakers);
  ASSERT_TRUE(proxy_->getRecordingMicrophone("u1", mic));
  EXPECT_EQ("mic 0", mic.name);
  // For a user with a name, the current device and the list agree on the id.
  EXPECT_EQ(mics[0].id, mic.id);
  ASSERT_TRUE(proxy_->getPlayoutSpeaker("", speaker));
  // For an empty user they differ: the current device has the underscore, the list the bare id.
  EXPECT_EQ("_" + Bare("s0"), speaker.id);

  // A change pass without listeners refreshes the lists all the same.
  fake_.devices()->microphones = {Device("mic 9", "m9")};
  Change();
  // Only the factory's current name changes here. The matching record is already cached from the
  // change above, so no getter is needed.
  audio().recording = "mic 9";
  ASSERT_TRUE(proxy_->getRecordingMicrophone("u1", mic));
  EXPECT_EQ(Id("u1", "m9"), mic.id);
}

// Goes through the three outcomes of a selection: already in use, accepted and refused.
TEST_F(DeviceManagerProxyTest, SelectionsGoByNameAndOnlyAcceptedOnesAreTold) {
  fake_.devices()->microphones = {Device("mic 0", "m0"), Device("mic 1", "m1")};
  fake_.devices()->speakers = {Device("speaker 0", "s0"),
                               Device("speaker 1", "s1")};
  std::vector<vexo::nyx::Microphone> mics;
  std::vector<vexo::nyx::Speaker> speakers;
  // Listed with bare ids, so the u1 ids expected below show that they are rewritten for each
  // listener.
  proxy_->getMicrophones("", mics);
  proxy_->getSpeakers("", speakers);
  proxy_->addMicrophoneListener(&listener_, "u1");
  proxy_->addSpeakerListener(&listener_, "u1");

  // The devices in use: nothing asked of the factory, nobody told.
  EXPECT_TRUE(proxy_->setRecordingMicrophone(mics[0]));
  EXPECT_TRUE(proxy_->setPlayoutSpeaker(speakers[0]));
  EXPECT_TRUE(audio().calls.empty());
  EXPECT_EQ(0u, listener_.size());

  EXPECT_TRUE(proxy_->setRecordingMicrophone(mics[1]));
  EXPECT_TRUE(proxy_->setPlayoutSpeaker(speakers[1]));
  // Both names are sent each time and the one not being changed is kept: the speaker selection
  // repeats "mic 1" from the call before it.
  EXPECT_EQ((std::vector<std::string>{"select mic 1|speaker 0",
                                      "select mic 1|speaker 1"}),
            audio().calls);
  EXPECT_EQ((std::vector<std::string>{
                "OnRecordingMicrophoneChanged " + Id("u1", "m1"),
                "OnPlayoutSpeakerChanged " + Id("u1", "s1")}),
            listener_.calls());

  // Refused: false, and nobody told.
  audio().refuse_selection = true;
  listener_.clear();
  EXPECT_FALSE(proxy_->setRecordingMicrophone(mics[0]));
  EXPECT_FALSE(proxy_->setPlayoutSpeaker(speakers[0]));
  EXPECT_EQ(0u, listener_.size());
  // The refused call left the earlier selection in place.
  EXPECT_EQ("mic 1", audio().recording);
}

// A listener that hands the work to its own thread and waits for it, as the
// engine's modules do: the proxy holds no lock that thread needs.
TEST_F(DeviceManagerProxyTest, ListenersMayWaitForAnotherThreadUsingTheProxy) {
  // Filled by the helper thread without a lock; the join makes each write finish before the test
  // reads it.
  std::vector<std::string> seen;
  listener_.set_action([&](const RecordingProxyListener::Event&) {
    // While this thread runs, the notifying thread holds delivery_lock_ and waits in join(), so
    // every call made here must do without that lock.
    std::thread([&] {
      std::vector<vexo::nyx::Microphone> mics;
      proxy_->getMicrophones("u1", mics);
      vexo::nyx::Microphone mic;
      proxy_->getRecordingMicrophone("u1", mic);
      // Adding takes only lock_. A remove at this point would wait for delivery_lock_ and never
      // return.
      proxy_->addMicrophoneListener(&listener_, "u1");
      // Passing true would start a delivery on this thread and block on the same lock.
      proxy_->setRecordingVolume(30, false);
      for (const vexo::nyx::Microphone& m : mics)
        seen.push_back(m.name);
    }).join();
  });
  proxy_->addMicrophoneListener(&listener_, "u1");
  fake_.devices()->microphones = {Device("mic 0", "m0")};
  Change();
  std::vector<vexo::nyx::Microphone> mics;
  proxy_->getMicrophones("", mics);
  // "mic 1" is in no list; a selection needs only the name, and the factory accepts it.
  ASSERT_TRUE(proxy_->setRecordingMicrophone(
      [] { vexo::nyx::Microphone m; m.name = "mic 1"; return m; }()));
  // Two events, the plug-in and the selection, each listing the one microphone there is.
  EXPECT_EQ((std::vector<std::string>{"mic 0", "mic 0"}), seen);
  EXPECT_EQ(2u, listener_.size());
}

// Values on both sides of the rounding edge: 1 becomes 2.55 and so 3, while 99 becomes 252.45 and
// stays 252. Back again, level 1 is 0.39 and reads 0, level 2 is 0.78 and reads 1.
TEST_F(DeviceManagerProxyTest, VolumesScaleBetween100And255) {
  const struct {
    unsigned int volume;
    unsigned int level;
  } to_device[] = {{0, 0}, {1, 3}, {50, 128}, {99, 252}, {100, 255}, {101, 258}};
  for (const auto& c : to_device)
    EXPECT_EQ(c.level, DeviceManagerProxyImp::VolumeToDevice(c.volume)) << c.volume;
  const struct {
    unsigned int level;
    unsigned int volume;
  } from_device[] = {{0, 0}, {1, 0}, {2, 1}, {128, 50}, {254, 100}, {255, 100}};
  for (const auto& c : from_device)
    EXPECT_EQ(c.volume, DeviceManagerProxyImp::VolumeFromDevice(c.level)) << c.level;

  // Every volume reads back as it was set.
  for (unsigned int v = 0; v <= 100; ++v) {
    // Rounding moves a level by at most about half a step, or 0.2 of a volume, so reading back
    // lands on the same number: 1 goes to 3, and 3 / 2.55 = 1.18 gives 1.
    ASSERT_TRUE(proxy_->setPlayoutVolume(v));
    ASSERT_TRUE(proxy_->setRecordingVolume(v, false));
    EXPECT_EQ(v, proxy_->getPlayoutVolume());
    EXPECT_EQ(v, proxy_->getRecordingVolume());
  }
  // Left by the last round of the loop, volume 100.
  EXPECT_EQ(255u, audio().output_volume);
}

TEST_F(DeviceManagerProxyTest, VolumeChangesAreToldWhenAcceptedAndAsked) {
  proxy_->addMicrophoneListener(&listener_, "u1");
  proxy_->addSpeakerListener(&listener_, "u1");
  ASSERT_TRUE(proxy_->setPlayoutVolume(100));
  ASSERT_TRUE(proxy_->setRecordingVolume(40, true));
  // Reaches the device as 104.55 rounded to 105, but leaves no event, since |notify| is false.
  ASSERT_TRUE(proxy_->setRecordingVolume(41, false));
  // Scaled without a limit and refused by the device.
  EXPECT_FALSE(proxy_->setPlayoutVolume(101));
  // "output 258" is in the record although the call failed: the proxy passes the value on and the
  // refusal comes from the device.
  EXPECT_EQ((std::vector<std::string>{"output 255", "input 102", "input 105",
                                      "output 258"}),
            audio().calls);
  const std::vector<RecordingProxyListener::Event> events = listener_.events();
  // The two events carry 100 and 40, the volumes as set, not the levels 255 and 102.
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ("OnSpeakerVolumeChanged", events[0].call);
  EXPECT_EQ(100u, events[0].volume);
  EXPECT_EQ("OnMicrophoneVolumeChanged", events[1].call);
  EXPECT_EQ(40u, events[1].volume);

  // A volume the device cannot tell reads as 0.
  audio().fail_volume_reads = true;
  EXPECT_EQ(0u, proxy_->getPlayoutVolume());
  EXPECT_EQ(0u, proxy_->getRecordingVolume());
}

// These calls pass straight through, so the test looks at the state they leave in the scripted
// audio.
TEST_F(DeviceManagerProxyTest, VoiceOperationsAndLevelsAreTheFactorys) {
  audio().input_level = 7;
  audio().output_level = 9;
  EXPECT_EQ(7, proxy_->getRecordLevel());
  EXPECT_EQ(9, proxy_->getPlayoutLevel());
  EXPECT_TRUE(proxy_->recordPlayStart());
  EXPECT_TRUE(audio().mic_test);
  EXPECT_TRUE(proxy_->recordPlayStop());
  EXPECT_FALSE(audio().mic_test);
  EXPECT_TRUE(proxy_->playVoice("ring.wav", true, 3));
  EXPECT_TRUE(proxy_->isPlayingVoice());
  EXPECT_EQ("ring.wav", audio().test_sound_file);
  // The bool arrives as the number 1, and the third argument unchanged.
  EXPECT_EQ(1, audio().test_sound_loop);
  EXPECT_EQ(3, audio().test_sound_format);
  EXPECT_TRUE(proxy_->stopVoice());
  EXPECT_FALSE(proxy_->isPlayingVoice());
}

TEST_F(DeviceManagerProxyTest, FakeMicrophoneGetsANewIdEachTime) {
  vexo::nyx::Microphone a;
  vexo::nyx::Microphone b;
  ASSERT_TRUE(proxy_->getFakeMicrophone("u1", a));
  ASSERT_TRUE(proxy_->getFakeMicrophone("u1", b));
  EXPECT_EQ("u1_fake_audio_device", a.name);
  EXPECT_EQ(a.name, b.name);
  EXPECT_NE(a.id, b.id);
  // "u1_" is 3 characters and the GUID 32. Only the id differs between calls; the name is the same
  // for a user.
  EXPECT_EQ(3u + 32u, a.id.size());
  EXPECT_EQ("u1_", a.id.substr(0, 3));
  EXPECT_EQ(vexo::nyx::ds_ready, a.status);
}

TEST_F(DeviceManagerProxyTest, ScreensAndWindowsCarryTheUser) {
  fake_.devices()->desktops = {
      rtc::DesktopDescription(rtc::DesktopId(1, 0), "main")};
  std::vector<vexo::nyx::ScreenWindow> screens;
  ASSERT_TRUE(proxy_->getScreenWindows("u1", screens));
  ASSERT_EQ(1u, screens.size());
  // The screen's real id is "0" here, and it maps back from the prefixed id as a device's does.
  EXPECT_EQ(Id("u1", "0"), screens[0].id);
  EXPECT_EQ("0", GetRealDeviceIdByFakeId(screens[0].id));
}

// The stand-in that tests of the proxy's users take tells a listener what
// the real proxy tells it, only from its own thread.
TEST_F(DeviceManagerProxyTest, TheFakeProxyTellsListenersWhatTheRealOneTells) {
  auto events = [](const RecordingProxyListener& listener) {
    std::vector<std::string> out;
    // Call, id and volume are compared as one string; status and formats are left out.
    for (const RecordingProxyListener::Event& e : listener.events())
      out.push_back(e.call + " " + e.id + " " + std::to_string(e.volume));
    return out;
  };

  fake_.devices()->microphones = {Device("A", "a")};
  Change();
  proxy_->addMicrophoneListener(&listener_, "u1");
  proxy_->addSpeakerListener(&listener_, "u1");
  fake_.devices()->microphones = {Device("A", "a"), Device("B", "b")};
  Change();
  std::vector<vexo::nyx::Microphone> mics;
  // Listed for a different user on purpose: the listener must still be told the id for "u1".
  proxy_->getMicrophones("other", mics);
  ASSERT_TRUE(proxy_->setRecordingMicrophone(mics[1]));
  ASSERT_TRUE(proxy_->setRecordingVolume(40, true));
  ASSERT_TRUE(proxy_->setPlayoutVolume(100));
  fake_.devices()->microphones = {Device("A", "a")};
  Change();

  testing::FakeDeviceManagerProxy stand_in;
  RecordingProxyListener listener;
  std::atomic<int> elsewhere{0};
  listener.set_action([&](const RecordingProxyListener::Event&) {
    if (!stand_in.OnNotifierThread())
      ++elsewhere;
  });
  stand_in.AddMicrophone("A", "a");
  stand_in.addMicrophoneListener(&listener, "u1");
  stand_in.addSpeakerListener(&listener, "u1");
  stand_in.PlugInMicrophone("B", "b");
  stand_in.getMicrophones("other", mics);
  ASSERT_TRUE(stand_in.setRecordingMicrophone(mics[1]));
  ASSERT_TRUE(stand_in.setRecordingVolume(40, true));
  ASSERT_TRUE(stand_in.setPlayoutVolume(100));
  stand_in.PlugOutMicrophone("b");
  // The events arrive on another thread, so the record is compared only after this call.
  stand_in.Flush();

  // Plug-in, selection, microphone volume, speaker volume and plug-out. The count also keeps two
  // empty records from passing as equal.
  EXPECT_EQ(5u, listener.size());
  EXPECT_EQ(events(listener_), events(listener));
  EXPECT_EQ(0, elsewhere.load());
  // The selected name stays after its microphone has been unplugged.
  EXPECT_EQ("B", stand_in.recording_name());
  EXPECT_EQ(40u, stand_in.getRecordingVolume());
}

}  // namespace
}  // namespace rtcimp
