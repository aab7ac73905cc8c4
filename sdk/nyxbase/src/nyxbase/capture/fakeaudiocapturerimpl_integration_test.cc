// The application-fed microphone over the SDK's extended audio device:
// a sox tone fed 10 ms at a time, at the pace of the device's clock, comes
// out of the device's 10 ms frames sample for sample; AAC frames that
// ffmpeg wrote as ADTS reach the audio transport byte for byte with their
// payload type.

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/capture/fakeaudiocapturerimpl.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"
#include "webrtc/modules/audio_device/testing/recording_audio_device_generic.h"
#include "webrtc/modules/audio_device/testing/recording_audio_transport.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace rtcimp {
namespace {

using webrtc::testing::RecordingAudioTransport;
using webrtc::testing::RunCommand;
using webrtc::testing::TempFile;

// The machine's one microphone.
class DeskMicrophone : public webrtc::testing::RecordingAudioDeviceGeneric {
 public:
  int16_t RecordingDevices() override { return 1; }
  // The name is the same for every index asked for, and it must match the recording name given in
  // SetUp, because the first test expects "Desk Mic" to be selected again after disabling.
  int32_t RecordingDeviceName(uint16_t, char* name, char* guid) override {
    snprintf(name, webrtc::kAdmMaxDeviceNameSize, "Desk Mic");
    snprintf(guid, webrtc::kAdmMaxGuidSize, "{desk-mic}");
    return 0;
  }
};

// The capture thread runs on its own; the test waits for what it makes.
bool WaitUntil(const std::function<bool()>& condition) {
  // Polls once a millisecond of real time for up to 5000 ms. The deadline cannot use the fixture's
  // simulated clock, which stands still unless a test advances it. False lets the caller's ASSERT
  // fail instead of hanging.
  const int64_t end = webrtc::TickTime::MillisecondTimestamp() + 5000;
  while (!condition()) {
    if (webrtc::TickTime::MillisecondTimestamp() > end)
      return false;
    webrtc::SleepMs(1);
  }
  return true;
}

// The device module runs on the simulated clock, so the next 10 ms block becomes due when a test
// advances clock_, while the capture thread that makes it is real. That is why the tests advance
// first and then wait. What the device produces is kept by transport_.
class FedAudioThroughTheDeviceTest : public testing::FactoryTestBase {
 protected:
  FedAudioThroughTheDeviceTest()
      : clock_(1000000),
        adm_(webrtc::AudioDeviceModuleImplExt::CreateForTesting(
            0, new DeskMicrophone(), &clock_)) {}

  // The order matters: the module is initialised and put into the fake factory, and "Desk Mic" is
  // named as the microphone in use, before enable() looks for the one to give back later.
  void SetUp() override {
    FactoryTestBase::SetUp();
    // The fixture's own reference, given back by the Release in TearDown, so adm_ stays valid
    // until the capturer and the factory are gone.
    adm_->AddRef();
    adm_->RegisterAudioCallback(&transport_);
    ASSERT_EQ(0, adm_->Init());
    fake_.set_audio_device_module(adm_);
    fake_.audio()->set_audio_device_module(adm_);
    fake_.audio()->state().recording = "Desk Mic";
    capturer_.reset(new FakeAudioCapturerImpl());
    ASSERT_EQ(0, capturer_->enable(true));
    // What the voice engine does once it sends.
    ASSERT_EQ(0, adm_->InitRecording());
    ASSERT_EQ(0, adm_->StartRecording());
    // The first block comes without the clock being moved. Waiting for it shows that the capture
    // thread runs, and keeps it out of the blocks that the tests compare.
    ASSERT_TRUE(WaitUntil([this] { return transport_.RecordedCount() >= 1; }));
  }
  // The capturer goes before the factory, so that it can still unregister from the proxy made over
  // that factory. The fixture's reference to the module goes after both.
  void TearDown() override {
    adm_->StopRecording();
    capturer_.reset();
    FreePeerConnectFactory();
    adm_->Release();
    FactoryTestBase::TearDown();
  }

  // Declared before adm_, because the constructor passes its address on and members are
  // initialised in the order of their declaration.
  webrtc::SimulatedClock clock_;
  webrtc::AudioDeviceModule* adm_;
  RecordingAudioTransport transport_;
  testing::FakeFactoryScope fake_;
  std::unique_ptr<FakeAudioCapturerImpl> capturer_;
};

TEST_F(FedAudioThroughTheDeviceTest, ASoxToneComesOutUnchanged) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("sox"), "sox");
  EXPECT_EQ("fake_audio_device", fake_.audio()->Snapshot().recording);
  const struct {
    int rate;
    int channels;
  } formats[] = {{48000, 2}, {44100, 1}, {16000, 1}};
  for (const auto& f : formats) {
    SCOPED_TRACE(std::to_string(f.rate) + "/" + std::to_string(f.channels));
    TempFile raw(".raw");
    int status = 0;
    RunCommand("sox -n -r " + std::to_string(f.rate) + " -c " +
                   std::to_string(f.channels) +
                   " -b 16 -e signed-integer -t raw '" + raw.path() +
                   "' synth 0.3 sine 440 sine 1250 gain -6 2>&1",
               &status);
    ASSERT_EQ(0, status);
    const std::vector<uint8_t> tone = webrtc::testing::ReadFile(raw.path());
    // Bytes in 10 ms of 16-bit samples: 48000/2 gives 480 * 2 * 2 = 1920, 44100/1 gives 882 and
    // 16000/1 gives 320.
    const size_t block = static_cast<size_t>(f.rate / 100 * f.channels * 2);
    // The tone must divide into whole blocks, or the last call would read past its end. At
    // 44100/1, 0.3 s is 13230 samples, which is 30 blocks of 441.
    ASSERT_EQ(0u, tone.size() % block);
    ASSERT_GT(tone.size(), 0u);

    // Each 10 ms given just before the device's clock makes it due.
    const size_t first = transport_.RecordedCount();
    for (size_t at = 0; at < tone.size(); at += block) {
      // Counted before feeding, so that the wait below ends on a block made after this one was
      // handed over. Feeding the next block earlier would lose the one-to-one pairing that the
      // comparison needs.
      const size_t before = transport_.RecordedCount();
      ASSERT_EQ(0, capturer_->inputCapturedFrame(
                       0, f.rate, f.channels, tone.data() + at,
                       static_cast<uint32_t>(block)));
      clock_.AdvanceTimeMilliseconds(10);
      ASSERT_TRUE(
          WaitUntil([&] { return transport_.RecordedCount() > before; }));
    }
    const std::vector<RecordingAudioTransport::RecordedBlock> blocks =
        transport_.Recorded();
    // Joins the blocks recorded since this format began. A silent, repeated or missing block
    // between them would shift the bytes and fail the comparison with the tone.
    std::vector<uint8_t> out;
    for (size_t i = first; i < blocks.size(); ++i) {
      EXPECT_EQ(static_cast<uint32_t>(f.rate), blocks[i].sample_rate);
      EXPECT_EQ(f.channels, blocks[i].channels);
      // The count is per channel, so 48000/2 gives 480 here although the block holds 960 samples.
      EXPECT_EQ(static_cast<uint32_t>(f.rate / 100), blocks[i].n_samples);
      const uint8_t* p =
          reinterpret_cast<const uint8_t*>(blocks[i].samples.data());
      out.insert(out.end(), p, p + blocks[i].samples.size() * 2);
    }
    EXPECT_TRUE(out == tone) << "blocks differ from the tone";
  }

  // Disabled: the microphone is back, fed sound is refused.
  ASSERT_EQ(0, capturer_->enable(false));
  EXPECT_EQ("Desk Mic", fake_.audio()->Snapshot().recording);
  const std::vector<uint8_t> pcm(960, 1);
  // 960 bytes are a well-formed 10 ms of 48 kHz mono, so 1015 comes from the disabled state and
  // not from the arguments.
  EXPECT_EQ(1015, capturer_->inputCapturedFrame(0, 48000, 1, pcm.data(), 960));
}

TEST_F(FedAudioThroughTheDeviceTest, FfmpegAdtsFramesArriveWhole) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffmpeg"), "ffmpeg");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  TempFile aac(".aac");
  int status = 0;
  RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
             "sine=frequency=1000:sample_rate=44100 -t 0.5 -ac 2 -c:a aac "
             "-f adts '" + aac.path() + "' 2>&1",
             &status);
  ASSERT_EQ(0, status);
  const std::vector<std::vector<uint8_t>> frames =
      webrtc::testing::SplitAdts(webrtc::testing::ReadFile(aac.path()));
  // ffprobe prints one line per packet, so counting newlines checks SplitAdts against an
  // independent count of the frames.
  const std::string packets = RunCommand(
      "ffprobe -v error -show_entries packet=size -of csv=p=0 '" +
      aac.path() + "'");
  // Half a second at 44100 Hz is 22050 samples, or about 21 frames of 1024, so ten or fewer would
  // mean that the file was cut short or badly split.
  ASSERT_GT(frames.size(), 10u);
  EXPECT_EQ(frames.size(),
            static_cast<size_t>(std::count(packets.begin(), packets.end(), '\n')));

  // The silent block of the start is done; the next is due at once.
  clock_.AdvanceTimeMilliseconds(10);
  for (size_t i = 0; i < frames.size(); ++i) {
    // Timestamps advance by 1024 samples a frame. The last argument counts both channels, 2 * 1024
    // = 2048, and comes out below as 1024 per channel.
    ASSERT_EQ(0, capturer_->inputAACFrame(i * 1024, 44100, 2, frames[i].data(),
                                          static_cast<uint32_t>(frames[i].size()),
                                          2048));
    // One at a time: the device keeps only the newest frames when its
    // thread falls behind.
    ASSERT_TRUE(
        WaitUntil([&] { return transport_.Encoded().size() > i; }));
  }
  const std::vector<RecordingAudioTransport::EncodedFrame> got =
      transport_.Encoded();
  // The loop above waits for at least one more frame each time; the exact count here also rules
  // out duplicates.
  ASSERT_EQ(frames.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i], got[i].payload);
    EXPECT_EQ(125, got[i].payload_type);
    EXPECT_EQ(44100, got[i].sample_rate);
    EXPECT_EQ(2, got[i].channels);
    EXPECT_EQ(1024, got[i].samples_per_channel);
  }
}

}  // namespace
}  // namespace rtcimp
