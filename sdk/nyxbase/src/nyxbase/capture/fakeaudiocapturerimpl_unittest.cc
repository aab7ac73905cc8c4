/*
 * Exercises the application-fed microphone capturer without real audio: a scripted proxy stands
 * for microphone selection, and a recording device module keeps what is fed. Most tests enable the
 * capturer, select microphones through it or behind its back, and then check its running state,
 * its result codes and what reached the module. The scripted proxy notifies from its own thread,
 * so a test has to flush it before relying on a notification having arrived. The last test uses
 * the proxy made over the factory instead, which notifies on the selecting thread.
 */
#include "src/nyxbase/capture/fakeaudiocapturerimpl.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/testing/fake_device_manager_proxy.h"
#include "src/nyxbase/capture/testing/fed_audio_device_module.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakeDeviceManagerProxy;
using testing::FakeFactoryScope;
using testing::FedAudioDeviceModule;

// Written out here instead of taken from the class, so that a change of the name there shows up as
// failing tests.
constexpr char kFed[] = "fake_audio_device";

// The capturer over a scripted proxy (its notifications come from the
// proxy's own thread) and a factory whose audio device module keeps what is
// fed to it.
class FakeAudioCapturerTest : public testing::FactoryTestBase {
 protected:
  // The proxy is filled and installed before the capturer is made, and "Headset" is the microphone
  // that the tests expect back after disabling.
  void SetUp() override {
    FactoryTestBase::SetUp();
    fake_.set_audio_device_module(&adm_);
    proxy_.AddMicrophone("Headset", "{headset}");
    proxy_.AddMicrophone("USB Mic", "{usb}");
    proxy_.AddMicrophone(kFed, "fake_audio_device_unique_id");
    proxy_.set_recording_name("Headset");
    previous_ = SetDeviceManagerProxyForTesting(&proxy_);
    capturer_.reset(new FakeAudioCapturerImpl());
  }
  // The capturer is destroyed while proxy_ is still installed, so that its destructor unregisters
  // from the proxy it registered with. Only then is the earlier proxy put back.
  void TearDown() override {
    capturer_.reset();
    SetDeviceManagerProxyForTesting(previous_);
    FreePeerConnectFactory();
    FactoryTestBase::TearDown();
  }
  // Selected by another module, as the engine's audio module would.
  void SelectElsewhere(const std::string& name) {
    // Selects the entry as the proxy lists it, not one built by hand; a name that is not listed
    // selects nothing.
    std::vector<vexo::nyx::Microphone> mics;
    proxy_.getMicrophones("engine", mics);
    for (const vexo::nyx::Microphone& mic : mics) {
      if (mic.name == name)
        proxy_.setRecordingMicrophone(mic);
    }
    // Waits for the proxy's thread to deliver the news, so that callers can check isRunning() at
    // once.
    proxy_.Flush();
  }
  std::vector<uint8_t> Pcm(size_t bytes) { return std::vector<uint8_t>(bytes, 7); }

  FakeFactoryScope fake_;
  FedAudioDeviceModule adm_;
  FakeDeviceManagerProxy proxy_;
  DeviceManagerProxy* previous_ = nullptr;
  std::unique_ptr<FakeAudioCapturerImpl> capturer_;
};

TEST_F(FakeAudioCapturerTest, EnableSelectsTheFedMicrophoneAndDisableGoesBack) {
  rtc::LogCapture capture(rtc::LS_INFO);
  ASSERT_EQ(0, capturer_->enable(true));
  proxy_.Flush();
  EXPECT_TRUE(capturer_->isRunning());
  EXPECT_EQ(kFed, proxy_.recording_name());
  EXPECT_TRUE(capture.Contains(
      "rtcimp::FakeAudioCapturerImpl::init: preNoFakeMic=Headset, "
      "fakeMic=fake_audio_device"));
  EXPECT_TRUE(
      capture.Contains("rtcimp::FakeAudioCapturerImpl::enable: use fake "
                       "audio. enable=1,timespan="));

  // Again: nothing done, nothing logged.
  rtc::LogCapture again(rtc::LS_INFO);
  EXPECT_EQ(0, capturer_->enable(true));
  // Still the one selection made by the first enable: enabling twice must not select again, nor
  // note the fed microphone as the one to go back to.
  EXPECT_EQ(1, proxy_.selections());
  EXPECT_EQ(0u, again.Count("FakeAudioCapturerImpl"));

  ASSERT_EQ(0, capturer_->enable(false));
  proxy_.Flush();
  EXPECT_FALSE(capturer_->isRunning());
  EXPECT_EQ("Headset", proxy_.recording_name());
  // Disabling ends the registration too, so later selections no longer reach the capturer.
  EXPECT_EQ(0u, proxy_.microphone_listeners());
}

TEST_F(FakeAudioCapturerTest, FollowsSelectionsElsewhereAndRestoresTheFirst) {
  ASSERT_EQ(0, capturer_->enable(true));
  proxy_.Flush();
  // Another microphone selected elsewhere: fed sound is dropped.
  SelectElsewhere("USB Mic");
  EXPECT_FALSE(capturer_->isRunning());
  const std::vector<uint8_t> pcm = Pcm(960);
  EXPECT_EQ(1015, capturer_->inputCapturedFrame(0, 48000, 1, pcm.data(),
                                                static_cast<uint32_t>(pcm.size())));
  // The refused block must not have reached the device module either; the result code alone would
  // not show that.
  EXPECT_EQ(0u, adm_.input_count());
  // The fed one selected elsewhere: running again.
  SelectElsewhere(kFed);
  EXPECT_TRUE(capturer_->isRunning());
  EXPECT_EQ(0, capturer_->inputCapturedFrame(0, 48000, 1, pcm.data(),
                                             static_cast<uint32_t>(pcm.size())));
  EXPECT_EQ(1u, adm_.input_count());
  // Disabling goes back to the microphone in use when it was first enabled.
  ASSERT_EQ(0, capturer_->enable(false));
  proxy_.Flush();
  // "Headset" and not "USB Mic": a selection made elsewhere changes the running state, but not the
  // microphone remembered for going back.
  EXPECT_EQ("Headset", proxy_.recording_name());
}

TEST_F(FakeAudioCapturerTest, RefusedSelectionLeavesItDisabledAndUnregistered) {
  proxy_.set_refuse_selection(true);
  EXPECT_EQ(1009, capturer_->enable(true));
  EXPECT_FALSE(capturer_->isRunning());
  // The attempt must leave no listener behind, or a later selection elsewhere could switch on a
  // capturer whose enable() had failed.
  EXPECT_EQ(0u, proxy_.microphone_listeners());
  EXPECT_EQ("Headset", proxy_.recording_name());
  // Can be tried again.
  proxy_.set_refuse_selection(false);
  EXPECT_EQ(0, capturer_->enable(true));
  EXPECT_TRUE(capturer_->isRunning());
}

TEST_F(FakeAudioCapturerTest, WithoutAProxyEnablingIsAWrongStatus) {
  // With no scripted proxy installed, one would be made over the factory; the failing factory
  // rules that out as well.
  SetDeviceManagerProxyForTesting(nullptr);
  fake_.fail = true;  // and no factory to make one over
  rtc::LogCapture capture(rtc::LS_ERROR);
  EXPECT_EQ(1015, capturer_->enable(true));
  EXPECT_FALSE(capturer_->isRunning());
  EXPECT_TRUE(capture.Contains("GetDeviceManagerProxy is null"));
}

TEST_F(FakeAudioCapturerTest, WithoutTheFedMicrophoneAnEmptyOneIsSelected) {
  FakeDeviceManagerProxy bare;
  bare.AddMicrophone("Headset", "{headset}");
  bare.set_recording_name("Headset");
  SetDeviceManagerProxyForTesting(&bare);
  // A capturer of its own, made while the bare proxy is installed. It is declared after that proxy
  // and so destroyed before it.
  FakeAudioCapturerImpl capturer;
  EXPECT_EQ(0, capturer.enable(true));
  // Selecting an empty microphone counts as a success here, so enable() returns 0 although no
  // entry of the fed name exists.
  EXPECT_EQ("", bare.recording_name());
  // The news of its own selection must not make the capturer forget that it
  // has a microphone to give back.
  bare.Flush();
  EXPECT_TRUE(capturer.isRunning());
  EXPECT_EQ(0, capturer.enable(false));
  EXPECT_EQ("Headset", bare.recording_name());
  bare.Flush();
  // The bare proxy is about to go out of scope, so it must not stay installed; TearDown expects
  // proxy_ there.
  SetDeviceManagerProxyForTesting(&proxy_);
}

TEST_F(FakeAudioCapturerTest, PcmIsCheckedThenHandedOnWhileEnabled) {
  const std::vector<uint8_t> pcm = Pcm(1920);
  const uint8_t* data = pcm.data();
  // Each case is fed twice, first disabled and then enabled. Bad arguments give 1008 in both
  // states, so they are checked before the state; good ones give 1015 while disabled. A length of
  // 0 is no error even with null data: enabled, it returns 0 and hands nothing on.
  const struct {
    const char* what;
    int32_t rate;
    int32_t channels;
    const uint8_t* data;
    uint32_t length;
    int disabled;
    int enabled;
    bool handed_on;
  } cases[] = {
      {"10 ms of 48 kHz stereo", 48000, 2, data, 1920, 1015, 0, true},
      {"odd rate", 22050, 1, data, 441, 1015, 0, true},
      {"nothing", 48000, 2, data, 0, 1015, 0, false},
      {"null without length", 48000, 2, nullptr, 0, 1015, 0, false},
      {"null with a length", 48000, 2, nullptr, 1920, 1008, 1008, false},
      {"rate 0", 0, 2, data, 1920, 1008, 1008, false},
      {"negative rate", -48000, 2, data, 1920, 1008, 1008, false},
      {"no channels", 48000, 0, data, 1920, 1008, 1008, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.disabled, capturer_->inputCapturedFrame(1, c.rate, c.channels,
                                                        c.data, c.length))
        << c.what;
  }
  // Covers the whole disabled round at once: none of the cases, good or bad, got through to the
  // module.
  EXPECT_EQ(0u, adm_.input_count());
  ASSERT_EQ(0, capturer_->enable(true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = adm_.input_count();
    EXPECT_EQ(c.enabled, capturer_->inputCapturedFrame(1, c.rate, c.channels,
                                                       c.data, c.length));
    // Compares the count as well as the result, because an empty block also returns 0 but must add
    // no input.
    ASSERT_EQ(before + (c.handed_on ? 1 : 0), adm_.input_count());
    if (c.handed_on) {
      const FedAudioDeviceModule::Input in = adm_.inputs().back();
      // In the module's record -1 marks PCM, while AAC frames carry the payload type of their
      // format.
      EXPECT_EQ(-1, in.payload_type);
      EXPECT_EQ(c.rate, in.sample_rate);
      EXPECT_EQ(c.channels, in.channels);
      EXPECT_EQ(std::vector<uint8_t>(data, data + c.length), in.data);
    }
  }
}

TEST_F(FakeAudioCapturerTest, AacFramesGetThePayloadTypeOfTheirFormat) {
  ASSERT_EQ(0, capturer_->enable(true));
  const std::vector<uint8_t> frame = Pcm(300);
  // Sample rate and channel count together choose the payload type: 44100 gives 124 for mono and
  // 125 for stereo. The last row repeats 48000/2 after two refusals, to show that a refused format
  // does not spoil the next good one.
  const struct {
    int32_t rate;
    int32_t channels;
    int result;
    int payload_type;  // 0: not handed on
  } cases[] = {
      {16000, 1, 0, 114}, {32000, 1, 0, 115}, {44100, 1, 0, 124},
      {48000, 1, 0, 116}, {16000, 2, 0, 121}, {32000, 2, 0, 122},
      {44100, 2, 0, 125}, {48000, 2, 0, 123},
      // No such AAC entry: refused, the last format kept.
      {22050, 1, 1008, 0}, {8000, 2, 1008, 0}, {48000, 2, 0, 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels));
    const size_t before = adm_.input_count();
    rtc::LogCapture capture(rtc::LS_ERROR);
    EXPECT_EQ(c.result,
              capturer_->inputAACFrame(0x1'0000'0005ull, c.rate, c.channels,
                                       frame.data(), 300, 1024 * c.channels));
    // A refused frame has to leave two traces: no new input at the module, and an error that names
    // the format. The log text runs the rate and "channels" together, and the expected string
    // follows it exactly.
    if (c.payload_type == 0) {
      EXPECT_EQ(before, adm_.input_count());
      EXPECT_TRUE(capture.Contains(
          "FakeAudioCapturerImpl::inputAACFrame not supported this AAC "
          "encoded frame. sampleRate = " +
          std::to_string(c.rate) + "channels = " + std::to_string(c.channels) +
          " this="));
      continue;
    }
    ASSERT_EQ(before + 1, adm_.input_count());
    const FedAudioDeviceModule::Input in = adm_.inputs().back();
    EXPECT_EQ(c.payload_type, in.payload_type);
    EXPECT_EQ(5u, in.timestamp);  // the low 32 bits
    EXPECT_EQ(c.rate, in.sample_rate);
    // The samples passed in cover every channel and are divided here: 1024 * 2 = 2048 for stereo
    // comes out as 1024.
    EXPECT_EQ(1024, in.samples_per_channel);
    EXPECT_EQ(c.channels, in.channels);
    EXPECT_EQ(frame, in.data);
  }
}

TEST_F(FakeAudioCapturerTest, AacFramesWithoutContentOrWhileDisabledAreDropped) {
  const std::vector<uint8_t> frame = Pcm(300);
  // Unlike PCM, which is refused with 1015, an AAC frame given while disabled is dropped with
  // result 0.
  EXPECT_EQ(0, capturer_->inputAACFrame(0, 48000, 2, frame.data(), 300, 2048));
  ASSERT_EQ(0, capturer_->enable(true));
  // No channels, null data and no length each count as a frame without content: result 0, nothing
  // handed on. The negative sample count further down is an argument error instead.
  EXPECT_EQ(0, capturer_->inputAACFrame(0, 48000, 0, frame.data(), 300, 2048));
  EXPECT_EQ(0, capturer_->inputAACFrame(0, 48000, 2, nullptr, 300, 2048));
  EXPECT_EQ(0, capturer_->inputAACFrame(0, 48000, 2, frame.data(), 0, 2048));
  EXPECT_EQ(1008, capturer_->inputAACFrame(0, 48000, 2, frame.data(), 300, -2));
  EXPECT_EQ(0u, adm_.input_count());
}

TEST_F(FakeAudioCapturerTest, TheProcessWideCapturerUnregistersWhenDestroyed) {
  // The fixture's own capturer_ was constructed directly and does not count as the process-wide
  // one, which exists from the first call of Instance().
  EXPECT_FALSE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  vexo::nyx::FakeAudioCapturer* capturer =
      vexo::nyx::FakeAudioCapturer::Instance();
  EXPECT_EQ(capturer, vexo::nyx::FakeAudioCapturer::Instance());
  EXPECT_TRUE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  ASSERT_EQ(0, capturer->enable(true));
  EXPECT_EQ(1u, proxy_.microphone_listeners());
  // Destroyed while still enabled: the proxy must not keep it.
  vexo::nyx::FakeAudioCapturer::Destroy(capturer);
  EXPECT_FALSE(vexo::nyx::FakeAudioCapturer::hasUsedCapturer());
  EXPECT_EQ(0u, proxy_.microphone_listeners());
  // If the destroyed capturer were still registered, this selection would notify a dead object.
  SelectElsewhere("USB Mic");
  vexo::nyx::FakeAudioCapturer::Destroy(nullptr);  // none: nothing
}

// The same through the proxy over the factory, which notifies on the
// selecting thread and finds the microphone in use only in a fetched list.
TEST_F(FakeAudioCapturerTest, OverTheFactorysProxySwitchesTheAudioDevice) {
  // Removes the scripted proxy, so that the capturer gets the one made over the fake factory.
  SetDeviceManagerProxyForTesting(nullptr);
  fake_.audio()->state().recording = "mic 1";
  ASSERT_EQ(0, capturer_->enable(true));
  EXPECT_TRUE(capturer_->isRunning());
  ASSERT_EQ(0, capturer_->enable(false));
  // Exactly one switch each way reaches the audio device, and the second goes back to the
  // microphone that was in use before.
  EXPECT_EQ((std::vector<std::string>{"select fake_audio_device|speaker 0",
                                      "select mic 1|speaker 0"}),
            fake_.audio()->Snapshot().calls);
  // Selected by another module through the proxy: running, without enable.
  ASSERT_EQ(0, capturer_->enable(true));
  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  std::vector<vexo::nyx::Microphone> mics;
  proxy->getMicrophones("engine", mics);
  ASSERT_EQ(3u, mics.size());
  // Entry 0 is an ordinary microphone and entry 2 the fed one, as the running state after each
  // selection shows.
  ASSERT_TRUE(proxy->setRecordingMicrophone(mics[0]));
  EXPECT_FALSE(capturer_->isRunning());
  ASSERT_TRUE(proxy->setRecordingMicrophone(mics[2]));
  EXPECT_TRUE(capturer_->isRunning());
  // A released factory takes its proxy along; the next enable registers
  // with the new one.
  ASSERT_EQ(0, capturer_->enable(false));
  ASSERT_EQ(0, capturer_->enable(true));
  // The factory and its proxy go while the capturer is still enabled, so its destructor has to
  // cope with a proxy that no longer exists. The last check expects nothing of the factory to be
  // left alive.
  FreePeerConnectFactory();
  capturer_.reset();
  EXPECT_EQ(0, fake_.live());
}

}  // namespace
}  // namespace rtcimp
