#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/audio_system.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"
#include "webrtc/modules/audio_device/testing/recording_audio_transport.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

bool WaitUntil(const std::function<bool()>& condition) {
  const int64_t end = TickTime::MillisecondTimestamp() + 10000;
  while (!condition()) {
    if (TickTime::MillisecondTimestamp() > end)
      return false;
    SleepMs(2);
  }
  return true;
}

// The module over the Core Audio device on the real sound system (ALSA),
// with a user configuration whose PCMs are files over ALSA's null device:
// no sound card is needed.
class CoreAudioAlsaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "alsa_home_" + std::to_string(getpid());
    ASSERT_EQ(0, system(("mkdir -p " + dir_).c_str()));
    // Two seconds of a 48 kHz stereo ramp for the capture side.
    std::vector<int16_t> ramp(2 * 48000 * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
      ramp[i] = static_cast<int16_t>(i % 30000);
    std::ofstream(dir_ + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2);
    std::ofstream(dir_ + "/.asoundrc")
        << "pcm.nyxout {\n  type file\n  slave.pcm \"null\"\n  file \"" << dir_
        << "/out.raw\"\n  format \"raw\"\n"
           "  hint { show on description \"Nyx test speaker\" }\n}\n"
        << "pcm.nyxin {\n  type file\n  slave.pcm \"null\"\n  file "
           "\"/dev/null\"\n"
           "  infile \""
        << dir_
        << "/in.raw\"\n  format \"raw\"\n"
           "  hint { show on description \"Nyx test microphone\" }\n}\n";
    setenv("HOME", dir_.c_str(), 1);
    adm_ = AudioDeviceModuleImpl::Create(0, layer_);
    ASSERT_TRUE(adm_);
    adm_->AddRef();
    ASSERT_EQ(0, adm_->Init());
  }
  void TearDown() override {
    if (adm_) {
      adm_->StopPlayout();
      adm_->StopRecording();
      adm_->Terminate();
      adm_->Release();
    }
    // The output file grows with every frame played: never leave it.
    if (!dir_.empty())
      system(("rm -rf " + dir_).c_str());
  }

  int Find(bool render, const std::string& guid_wanted) {
    const int count =
        render ? adm_->PlayoutDevices() : adm_->RecordingDevices();
    for (int i = 0; i < count; ++i) {
      char name[kAdmMaxDeviceNameSize];
      char guid[kAdmMaxGuidSize];
      const int r = render ? adm_->PlayoutDeviceName(i, name, guid)
                           : adm_->RecordingDeviceName(i, name, guid);
      if (r == 0 && guid_wanted == guid)
        return i;
    }
    return -1;
  }

  std::string dir_;
  AudioDeviceModule::AudioLayer layer_ = AudioDeviceModule::kWindowsCoreAudio;
  AudioDeviceModule* adm_ = nullptr;
};

// The same PCMs reached through the wave layer, whose devices are the sound
// system's endpoints.
class WaveAudioAlsaTest : public CoreAudioAlsaTest {
 protected:
  WaveAudioAlsaTest() { layer_ = AudioDeviceModule::kWindowsWaveAudio; }
};

// Answers playout with a continuous 1 kHz tone at half of full scale.
class ToneTransport : public testing::RecordingAudioTransport {
 public:
  int32_t OnPlayoutDataNeeded(uint32_t n_samples,
                              uint8_t,
                              uint8_t n_channels,
                              uint32_t samples_per_sec,
                              void* audio_samples,
                              uint32_t& n_samples_out,
                              int64_t*,
                              int64_t*) override {
    int16_t* out = static_cast<int16_t*>(audio_samples);
    for (uint32_t f = 0; f < n_samples; ++f) {
      const int16_t v = static_cast<int16_t>(lround(
          16384 * sin(2 * M_PI * 1000.0 * (frames_ + f) / samples_per_sec)));
      for (int c = 0; c < n_channels; ++c)
        out[f * n_channels + c] = v;
    }
    frames_ += n_samples;
    n_samples_out = n_samples;
    return 0;
  }
  std::atomic<int64_t> frames_{0};
};

void ExpectToneInFile(const std::string& file);

TEST_F(CoreAudioAlsaTest, PlaysAToneIntoTheFilePcm) {
  const int index = Find(true, "nyxout");
  if (index < 0)
    GTEST_SKIP() << "ALSA does not list the test PCM";
  ToneTransport tone;
  adm_->RegisterAudioCallback(&tone);
  ASSERT_EQ(0, adm_->SetPlayoutDevice(static_cast<uint16_t>(index)));
  ASSERT_EQ(0, adm_->InitPlayout());
  uint32_t rate = 0;
  adm_->PlayoutSampleRate(&rate);
  ASSERT_EQ(48000u, rate);
  ASSERT_EQ(0, adm_->StartPlayout());
  ASSERT_TRUE(WaitUntil([&] { return tone.frames_ >= 60000; }));
  ASSERT_EQ(0, adm_->StopPlayout());
  adm_->RegisterAudioCallback(nullptr);

  ExpectToneInFile(dir_ + "/out.raw");
}

// Level and frequency of one second of |file| (48 kHz stereo) after the
// start-up silence: a 1 kHz sine at half of full scale.
void ExpectToneInFile(const std::string& file) {
  const std::string command = "sox -t raw -r 48000 -e signed -b 16 -c 2 " +
                              file + " -n remix 1 trim 0.1 1 stat 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string report;
  char line[256];
  while (fgets(line, sizeof(line), pipe))
    report += line;
  pclose(pipe);
  double rms = 0;
  double frequency = 0;
  const size_t r = report.find("RMS     amplitude:");
  const size_t f = report.find("Rough   frequency:");
  ASSERT_NE(std::string::npos, r) << report;
  ASSERT_NE(std::string::npos, f) << report;
  rms = atof(report.c_str() + r + strlen("RMS     amplitude:"));
  frequency = atof(report.c_str() + f + strlen("Rough   frequency:"));
  // A sine of half of full scale: RMS 0.5 / sqrt(2).
  EXPECT_NEAR(0.3536, rms, 0.01) << report;
  EXPECT_NEAR(1000, frequency, 20) << report;
}

// A host without a sound card: ALSA knows only its null PCM, which is
// always ready and keeps nothing. The module the SDK makes for its calls
// plays out on it as on a card: about 100 blocks a second, and a raw
// playout file as long as the time played.
TEST(CoreAudioNullHostTest, PlayoutOnTheNullPcmKeepsRealTime) {
  const std::string dir =
      ::testing::TempDir() + "alsa_null_" + std::to_string(getpid());
  ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
  std::ofstream(dir + "/asound.conf")
      << "pcm.null {\n  type null\n  hint { show on description \"Discard "
         "all samples\" }\n}\n";
  setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
  AudioDeviceModule* adm = AudioDeviceModuleImplExt::Create(0);
  ASSERT_TRUE(adm);
  adm->AddRef();
  ASSERT_EQ(0, adm->Init());
  AudioDeviceModule::AudioLayer layer;
  ASSERT_EQ(0, adm->ActiveAudioLayer(&layer));
  EXPECT_EQ(AudioDeviceModule::kWindowsCoreAudio, layer);
  ASSERT_EQ(1, adm->PlayoutDevices());
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  ASSERT_EQ(0, adm->PlayoutDeviceName(0, name, guid));
  EXPECT_STREQ("null", guid);

  ToneTransport tone;
  adm->RegisterAudioCallback(&tone);
  const std::string raw = dir + "/playout.raw";
  ASSERT_EQ(0, adm->StartRawOutputFileRecording(raw.c_str()));
  ASSERT_EQ(0, adm->SetPlayoutDevice(uint16_t{0}));
  ASSERT_EQ(0, adm->InitPlayout());
  uint32_t rate = 0;
  adm->PlayoutSampleRate(&rate);
  ASSERT_EQ(48000u, rate);
  const int64_t start = TickTime::MillisecondTimestamp();
  ASSERT_EQ(0, adm->StartPlayout());
  // A second and a half of playout; unpaced it takes a few milliseconds.
  // The bound only keeps a broken build from hanging.
  ASSERT_TRUE(WaitUntil([&] { return tone.frames_ >= 72000; }));
  const int64_t elapsed_ms = TickTime::MillisecondTimestamp() - start;
  const int64_t frames = tone.frames_;
  ASSERT_EQ(0, adm->StopPlayout());
  adm->StopRawOutputFileRecording();
  adm->RegisterAudioCallback(nullptr);
  adm->Terminate();
  adm->Release();
  unsetenv("ALSA_CONFIG_PATH");

  // About 100 requests a second: never ahead of the clock by more than the
  // first block, and on a loaded machine somewhat behind it.
  const double requests_per_second = frames / 480 * 1000.0 / elapsed_ms;
  EXPECT_LE(requests_per_second, 103) << elapsed_ms << " ms";
  EXPECT_GE(requests_per_second, 80) << elapsed_ms << " ms";
  // The raw playout file holds what was played, 48 kHz stereo, as long as
  // the time it took, and the tone in it.
  std::ifstream file(raw, std::ios::binary | std::ios::ate);
  const int64_t bytes = static_cast<int64_t>(file.tellg());
  EXPECT_EQ(frames * 4, bytes);
  EXPECT_NEAR(elapsed_ms / 1000.0, bytes / 4 / 48000.0, 0.2 * elapsed_ms / 1000.0);
  ExpectToneInFile(raw);
  system(("rm -rf " + dir).c_str());
}

TEST_F(WaveAudioAlsaTest, PlaysAToneIntoTheFilePcm) {
  AudioDeviceModule::AudioLayer layer;
  ASSERT_EQ(0, adm_->ActiveAudioLayer(&layer));
  ASSERT_EQ(AudioDeviceModule::kWindowsWaveAudio, layer);
  const int index = Find(true, "nyxout");
  if (index < 0)
    GTEST_SKIP() << "ALSA does not list the test PCM";
  ToneTransport tone;
  adm_->RegisterAudioCallback(&tone);
  ASSERT_EQ(0, adm_->SetPlayoutDevice(static_cast<uint16_t>(index)));
  ASSERT_EQ(0, adm_->InitPlayout());
  ASSERT_EQ(0, adm_->StartPlayout());
  ASSERT_TRUE(WaitUntil([&] { return tone.frames_ >= 60000; }));
  ASSERT_EQ(0, adm_->StopPlayout());
  adm_->RegisterAudioCallback(nullptr);
  ExpectToneInFile(dir_ + "/out.raw");
}

TEST_F(WaveAudioAlsaTest, RecordsTheInputFileInOrder) {
  const int index = Find(false, "nyxin");
  if (index < 0)
    GTEST_SKIP() << "ALSA does not list the test PCM";
  testing::RecordingAudioTransport transport;
  adm_->RegisterAudioCallback(&transport);
  ASSERT_EQ(0, adm_->SetRecordingDevice(static_cast<uint16_t>(index)));
  ASSERT_EQ(0, adm_->InitRecording());
  ASSERT_EQ(0, adm_->StartRecording());
  ASSERT_TRUE(WaitUntil([&] { return transport.RecordedCount() >= 50; }));
  ASSERT_EQ(0, adm_->StopRecording());
  adm_->RegisterAudioCallback(nullptr);
  // Mono 10 ms blocks at 48 kHz; the file's samples follow one another
  // (the input file is read as mono frames here).
  const auto blocks = transport.Recorded();
  for (size_t b = 0; b < 50; ++b) {
    ASSERT_EQ(480u, blocks[b].n_samples) << b;
    ASSERT_EQ(1, blocks[b].channels) << b;
    for (size_t s = 0; s < 480; s += 159) {
      ASSERT_EQ(static_cast<int16_t>((480 * b + s) % 30000),
                blocks[b].samples[s])
          << "block " << b << " sample " << s;
    }
  }
}

TEST_F(CoreAudioAlsaTest, CaptureDeliversOneBlockPer480FramesRead) {
  const int index = Find(false, "nyxin");
  if (index < 0)
    GTEST_SKIP() << "ALSA does not list the test PCM";
  testing::RecordingAudioTransport transport;
  adm_->RegisterAudioCallback(&transport);
  ASSERT_EQ(0, adm_->SetRecordingDevice(static_cast<uint16_t>(index)));
  ASSERT_EQ(0, adm_->InitRecording());
  ASSERT_EQ(0, adm_->StartRecording());
  ASSERT_TRUE(WaitUntil([&] { return transport.RecordedCount() >= 50; }));
  ASSERT_EQ(0, adm_->StopRecording());
  adm_->RegisterAudioCallback(nullptr);
  // Every delivery is one 10 ms block of the negotiated format, read from
  // the file plugin's input file.
  const auto blocks = transport.Recorded();
  for (size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_EQ(480u, blocks[b].n_samples) << b;
    ASSERT_EQ(2, blocks[b].channels) << b;
    ASSERT_EQ(48000u, blocks[b].sample_rate) << b;
    ASSERT_EQ(960u, blocks[b].samples.size()) << b;
  }
  // The blocks carry the input file in order, with nothing lost or
  // repeated: block b holds samples 960 b to 960 b + 959 of the ramp.
  for (size_t b = 0; b < blocks.size() && b < 200; ++b) {
    for (size_t s = 0; s < 960; s += 239) {
      ASSERT_EQ(static_cast<int16_t>((960 * b + s) % 30000),
                blocks[b].samples[s])
          << "block " << b << " sample " << s;
    }
  }
}

}  // namespace
}  // namespace webrtc
