#include "talk/app/webrtc/peerconnectionfactory.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/virtual_audio_system.h"
#include "talk/app/webrtc/mediastreamproxy.h"
#include "talk/app/webrtc/peerconnectionproxy.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"

namespace webrtc {
namespace {

// The stub device manager, counting how often a microphone is looked up:
// every change of audio devices looks its microphone up.
class CountingDeviceManager : public cricket::StubDeviceManager {
 public:
  explicit CountingDeviceManager(std::atomic<int>* lookups)
      : lookups_(lookups) {
    SetAudioInputDevices({"mic", "mic two"});
    SetAudioOutputDevices({"spk", "speaker two"});
  }
  bool GetAudioInputDevice(const std::string& name,
                           cricket::Device* out) override {
    ++*lookups_;
    return StubDeviceManager::GetAudioInputDevice(name, out);
  }

 private:
  std::atomic<int>* const lookups_;
};

// One virtual microphone and speaker stand in for the sound hardware the
// platform's audio device module opens.
class PeerConnectionFactoryTest : public ::testing::Test {
 protected:
  PeerConnectionFactoryTest() {
    previous_system_ = nyx_os::SetAudioSystem(&audio_system_);
    nyx_os::VirtualAudioSystem::Endpoint speaker;
    speaker.direction = nyx_os::AudioDirection::kRender;
    speaker.id = speaker.name = "spk";
    speaker.formats = {{48000, 2}};
    audio_system_.AddEndpoint(speaker);
    nyx_os::VirtualAudioSystem::Endpoint mic;
    mic.direction = nyx_os::AudioDirection::kCapture;
    mic.id = mic.name = "mic";
    mic.formats = {{48000, 1}};
    mic.source = nyx_os::VirtualAudioSystem::Constant(1000);
    audio_system_.AddEndpoint(mic);
  }
  ~PeerConnectionFactoryTest() override {
    nyx_os::SetAudioSystem(previous_system_);
  }

  void SetUp() override {
    ASSERT_TRUE(signaling_.Start());
    ASSERT_TRUE(worker_.Start());
  }
  void TearDown() override {
    factory_ = nullptr;
    signaling_.Stop();
    worker_.Stop();
  }

  void Create(cricket::DeviceManagerInterface* device_manager) {
    factory_ = CreatePeerConnectionFactory(&worker_, &signaling_, nullptr,
                                           nullptr, nullptr, device_manager);
    ASSERT_TRUE(factory_);
  }

  PeerConnectionFactory* target() {
    return static_cast<PeerConnectionFactory*>(
        static_cast<PeerConnectionFactoryProxy*>(factory_.get())->target());
  }

  nyx_os::VirtualAudioSystem audio_system_;
  nyx_os::AudioSystem* previous_system_ = nullptr;
  rtc::Thread signaling_;
  rtc::Thread worker_;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
};

TEST_F(PeerConnectionFactoryTest, FallsBackToStubDevicesAndPlatformAudio) {
  Create(nullptr);
  EXPECT_NE(nullptr, dynamic_cast<cricket::StubDeviceManager*>(
                         factory_->device_manager()));
  // Made on the worker thread while the engine was created.
  EXPECT_NE(nullptr, factory_->audio_device_module());
  cricket::ChannelManager* channel_manager = target()->channel_manager();
  ASSERT_NE(nullptr, channel_manager);
  EXPECT_TRUE(channel_manager->initialized());
  EXPECT_EQ(&worker_, channel_manager->worker_thread());
  EXPECT_EQ(factory_->device_manager(), channel_manager->device_manager());
  // Video RTX is on: offers may carry it.
  std::vector<cricket::VideoCodec> codecs;
  channel_manager->GetSupportedVideoCodecs(&codecs);
  bool has_rtx = false;
  for (const cricket::VideoCodec& codec : codecs)
    has_rtx = has_rtx || codec.name == "rtx";
  EXPECT_TRUE(has_rtx);
}

TEST_F(PeerConnectionFactoryTest, TakesTheCallersModuleWithAReference) {
  // A module the test holds; the factory keeps its own reference until it
  // is gone.
  AudioDeviceModule* adm = nullptr;
  worker_.Invoke<void>([&adm]() {
    adm = AudioDeviceModuleImplExt::Create(0);
    adm->AddRef();
  });
  ASSERT_NE(nullptr, adm);
  factory_ = CreatePeerConnectionFactory(&worker_, &signaling_, adm, nullptr,
                                         nullptr, nullptr);
  ASSERT_TRUE(factory_);
  EXPECT_EQ(adm, factory_->audio_device_module());
  factory_ = nullptr;
  // Only the test's reference is left.
  worker_.Invoke<void>([adm]() {
    EXPECT_EQ(2, adm->AddRef());
    adm->Release();
    adm->Release();
  });
}

TEST_F(PeerConnectionFactoryTest, VolumesAboveTheRangeAreRefused) {
  Create(nullptr);
  struct Case {
    unsigned int level;
    bool accepted;
  } cases[] = {{0, true}, {255, true}, {256, false}, {0xffffffffu, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(c.accepted, factory_->SetInputVolume(c.level));
    EXPECT_EQ(c.accepted, factory_->SetOutputVolume(c.level));
  }
  // The last accepted level is what the engine reports.
  ASSERT_TRUE(factory_->SetOutputVolume(200));
  unsigned int level = 0;
  ASSERT_TRUE(factory_->GetOutputVolume(&level));
  EXPECT_EQ(200u, level);
  EXPECT_FALSE(factory_->SetOutputVolume(256));
  ASSERT_TRUE(factory_->GetOutputVolume(&level));
  EXPECT_EQ(200u, level);
}

TEST_F(PeerConnectionFactoryTest, SettingTheCurrentAudioDevicesChangesNothing) {
  std::atomic<int> lookups{0};
  Create(new CountingDeviceManager(&lookups));
  ASSERT_TRUE(factory_->SetCurrentAudioDevices("mic", "spk"));
  std::string in;
  std::string out;
  ASSERT_TRUE(factory_->GetCurrentAudioDevices(&in, &out));
  EXPECT_EQ("mic", in);
  EXPECT_EQ("spk", out);

  const int before = lookups.load();
  EXPECT_TRUE(factory_->SetCurrentAudioDevices("mic", "spk"));
  EXPECT_EQ(before, lookups.load());

  // A microphone the device manager does not know is refused and the
  // current devices stay.
  EXPECT_FALSE(factory_->SetCurrentAudioDevices("no such mic", "spk"));
  ASSERT_TRUE(factory_->GetCurrentAudioDevices(&in, &out));
  EXPECT_EQ("mic", in);
  EXPECT_EQ("spk", out);
}

// The objects the factory hands out are proxies bound to the signalling
// thread, whatever thread asks for them.
TEST_F(PeerConnectionFactoryTest, HandsOutProxiesOnTheSignalingThread) {
  Create(nullptr);
  rtc::scoped_refptr<MediaStreamInterface> stream;
  rtc::scoped_refptr<AudioTrackInterface> track;
  std::thread caller([&]() {
    stream = factory_->CreateLocalMediaStream("stream");
    rtc::scoped_refptr<AudioSourceInterface> source =
        factory_->CreateAudioSource(nullptr);
    track = factory_->CreateAudioTrack("audio", source.get());
  });
  caller.join();
  ASSERT_TRUE(stream);
  ASSERT_TRUE(track);
  auto* stream_proxy = static_cast<MediaStreamProxy*>(stream.get());
  EXPECT_EQ(&signaling_, stream_proxy->owner_thread());
  EXPECT_EQ("stream", stream->label());
  EXPECT_TRUE(stream->AddTrack(track.get()));
  EXPECT_EQ("audio", stream->FindAudioTrack("audio")->GetId());
  // A capturer-less source cannot be made.
  EXPECT_FALSE(factory_->CreateVideoSource(nullptr, nullptr));
}

}  // namespace
}  // namespace webrtc
