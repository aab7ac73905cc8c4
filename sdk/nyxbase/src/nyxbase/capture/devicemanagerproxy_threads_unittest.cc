// The proxy and the application-fed microphone under several threads: the
// device manager's thread reporting changes, modules selecting devices and
// changing volumes, listeners calling the proxy back from inside their
// notifications, an application feeding sound while it is switched on and
// off. Meant for the ThreadSanitizer build; the plain build checks that it
// neither deadlocks nor calls a removed listener.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/devicemanagerproxyimp.h"
#include "src/nyxbase/capture/fakeaudiocapturerimpl.h"
#include "src/nyxbase/capture/testing/fed_audio_device_module.h"
#include "src/nyxbase/capture/testing/recording_proxy_listener.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"

namespace rtcimp {
namespace {

using testing::FakeFactoryScope;
using testing::FedAudioDeviceModule;
using testing::RecordingProxyListener;

constexpr int kRounds = 200;

class ProxyThreadsTest : public testing::FactoryTestBase {
 protected:
  void SetUp() override {
    FactoryTestBase::SetUp();
    fake_.set_audio_device_module(&adm_);
    fake_.audio()->state().recording = "mic 0";
    proxy_ = GetDeviceManagerProxy();
    ASSERT_NE(nullptr, proxy_);
  }
  // The device manager's thread: the microphone count changes and is
  // reported |kRounds| times.
  std::thread DeviceThread() {
    return std::thread([this] {
      for (int i = 0; i < kRounds; ++i) {
        adm_.recording_devices = static_cast<int16_t>(2 + i % 3);
        fake_.devices()->SignalDevicesChange();
      }
    });
  }

  FakeFactoryScope fake_;
  FedAudioDeviceModule adm_;
  DeviceManagerProxy* proxy_ = nullptr;
};

TEST_F(ProxyThreadsTest, ListenersReenterTheProxyWhileOthersComeAndGo) {
  RecordingProxyListener reentrant;
  std::atomic<int> nested{0};
  reentrant.set_action([&](const RecordingProxyListener::Event& e) {
    std::vector<vexo::nyx::Microphone> mics;
    proxy_->getMicrophones("u1", mics);
    vexo::nyx::Microphone mic;
    proxy_->getRecordingMicrophone("u1", mic);
    proxy_->getRecordLevel();
    if (e.call == "OnRecordingMicrophoneChanged") {
      // A notification inside a notification, on this thread.
      proxy_->setRecordingVolume(50, true);
      ++nested;
    }
    if (e.call == "OnMicrophonePlugout") {
      proxy_->removeMicrophoneListener(&reentrant);
      proxy_->addMicrophoneListener(&reentrant, "u1");
    }
  });
  proxy_->addMicrophoneListener(&reentrant, "u1");

  // Registered and removed again and again; never called once removed.
  RecordingProxyListener transient;
  std::atomic<bool> removed{true};
  std::atomic<int> late_calls{0};
  transient.set_action([&](const RecordingProxyListener::Event&) {
    if (removed)
      ++late_calls;
  });

  std::thread devices = DeviceThread();
  std::thread selector([this] {
    for (int i = 0; i < kRounds; ++i) {
      std::vector<vexo::nyx::Microphone> mics;
      proxy_->getMicrophones("engine", mics);
      if (!mics.empty())
        proxy_->setRecordingMicrophone(mics[i % mics.size()]);
      proxy_->setPlayoutVolume(static_cast<unsigned int>(i % 101));
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    removed = false;
    proxy_->addMicrophoneListener(&transient, "u2");
    proxy_->removeMicrophoneListener(&transient);
    removed = true;
  }
  devices.join();
  selector.join();
  proxy_->removeMicrophoneListener(&reentrant);

  EXPECT_EQ(0, late_calls.load());
  EXPECT_GT(reentrant.size(), 0u);
  EXPECT_GT(nested.load(), 0);
}

TEST_F(ProxyThreadsTest, FedSoundWhileTheMicrophoneIsSwitched) {
  FakeAudioCapturerImpl capturer;
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    const std::vector<uint8_t> pcm(960, 1);
    const std::vector<uint8_t> aac(200, 2);
    while (!done) {
      capturer.inputCapturedFrame(0, 48000, 1, pcm.data(),
                                  static_cast<uint32_t>(pcm.size()));
      capturer.inputAACFrame(0, 48000, 2, aac.data(),
                             static_cast<uint32_t>(aac.size()), 2048);
      capturer.isRunning();
    }
  });
  std::thread devices = DeviceThread();
  // Another module selecting microphones, which turns the capturer on and
  // off through its notification.
  std::thread engine([this] {
    for (int i = 0; i < kRounds; ++i) {
      std::vector<vexo::nyx::Microphone> mics;
      proxy_->getMicrophones("engine", mics);
      if (!mics.empty())
        proxy_->setRecordingMicrophone(mics[(i * 7) % mics.size()]);
    }
  });
  for (int i = 0; i < kRounds; ++i)
    capturer.enable(i % 2 == 0);
  engine.join();
  devices.join();
  done = true;
  feeder.join();
  capturer.enable(false);
  EXPECT_FALSE(capturer.isRunning());
}

}  // namespace
}  // namespace rtcimp
