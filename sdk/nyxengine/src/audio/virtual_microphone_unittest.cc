// The virtual microphone of NYX_VIRTUAL_AV stands for a talker: the voice
// activity detector of the sending side must keep hearing it as speech for
// the whole call, or the sender replaces it with comfort noise and the
// other side hears nothing of the tone.

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_av.h"
#include "webrtc/common_audio/vad/include/vad.h"

namespace rtcimp {
namespace {

using nyx_os::AudioDirection;
using nyx_os::AudioRole;
using nyx_os::VirtualAvDevices;

TEST(VirtualMicrophoneTest, StaysSpeechToTheSendersVoiceDetector) {
  constexpr int kRate = VirtualAvDevices::kMicrophoneRate;
  constexpr int kBlock = kRate / 100;
  for (int tone : {440, 1000}) {
    SCOPED_TRACE(tone);
    nyx_os::VirtualAvSettings settings;
    settings.tone_hz = tone;
    VirtualAvDevices devices(settings);
    nyx_os::AudioEndpointInfo mic;
    ASSERT_TRUE(devices.sound()->DefaultEndpoint(
        AudioDirection::kCapture, AudioRole::kCommunications, &mic));
    auto stream = devices.sound()->OpenStream(mic.id, AudioDirection::kCapture,
                                              {kRate, 1}, 200);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->Start());
    webrtc::Vad vad(webrtc::Vad::kVadNormal);
    std::vector<int16_t> block(kBlock);
    // Ten seconds; the detector's floor has long caught up with anything
    // steady after the first three.
    int counted = 0, active = 0;
    for (int ms = 10; ms <= 10000; ms += 10) {
      devices.Step(10);
      ASSERT_EQ(kBlock, stream->Read(block.data(), kBlock));
      const webrtc::Vad::Activity activity =
          vad.VoiceActivity(block.data(), block.size(), kRate);
      ASSERT_NE(webrtc::Vad::kError, activity);
      if (ms > 3000) {
        ++counted;
        active += activity == webrtc::Vad::kActive;
      }
    }
    // The syllables' share of the time, less a little for the ramps.
    EXPECT_GE(active * 100, counted * 75) << active << " of " << counted;
  }
}

}  // namespace
}  // namespace rtcimp
