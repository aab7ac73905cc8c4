// The virtual devices of NYX_VIRTUAL_AV, stepped by hand: the settings
// text, the camera's frames at the rate it was set to and only while it
// runs, the microphone's tone and the speaker's WAV file, read back by sox.

#include "nyx_os/virtual_av.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"

namespace nyx_os {
namespace {

TEST(VirtualAvSettingsTest, TextsAreReadOrRefusedWithAReason) {
  struct Case {
    const char* text;
    bool ok;
    int pattern, tone;
    const char* speaker;
    const char* reason;  // part of the error
  } cases[] = {
      {"pattern=7,tone=440,speaker=/tmp/a.wav", true, 7, 440, "/tmp/a.wav", ""},
      {"speaker=b.wav,pattern=12", true, 12, 0, "b.wav", ""},
      {"tone=1000", true, 0, 1000, "", ""},
      {"", true, 0, 0, "", ""},
      {"pattern=99,tone=20000", true, 99, 20000, "", ""},
      {"pattern=100", false, 0, 0, "", "pattern"},
      {"pattern=-1", false, 0, 0, "", "pattern"},
      {"pattern=", false, 0, 0, "", "pattern"},
      {"pattern=7x", false, 0, 0, "", "pattern"},
      {"pattern=1,pattern=2", false, 0, 0, "", "pattern"},
      {"tone=20001", false, 0, 0, "", "tone"},
      {"tone=4e2", false, 0, 0, "", "tone"},
      {"speaker=", false, 0, 0, "", "speaker"},
      {"colour=red", false, 0, 0, "", "unknown key"},
      {"pattern=7,", false, 0, 0, "", "key=value"},
      {"pattern", false, 0, 0, "", "key=value"},
      {"pattern=99999999999", false, 0, 0, "", "pattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VirtualAvSettings settings;
    settings.pattern = 55;
    std::string error;
    EXPECT_EQ(c.ok, ParseVirtualAvSettings(c.text, &settings, &error));
    if (c.ok) {
      EXPECT_EQ(c.pattern, settings.pattern);
      EXPECT_EQ(c.tone, settings.tone_hz);
      EXPECT_EQ(c.speaker, settings.speaker_path);
    } else {
      EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
      EXPECT_EQ(55, settings.pattern);  // untouched
    }
  }
}

// Frames as the camera's sink received them: count and first bytes.
class FrameSink : public CameraSampleSink {
 public:
  void OnSample(const uint8_t* data, size_t length) override {
    lengths.push_back(length);
    firsts.push_back(data[0]);
    seconds.push_back(data[1]);
  }
  std::vector<size_t> lengths;
  std::vector<uint8_t> firsts;
  std::vector<uint8_t> seconds;
};

// Writes the pattern number and the frame counter into the first bytes.
void NumberingPainter(int pattern, uint32_t frame, int, int, uint8_t* i420) {
  i420[0] = static_cast<uint8_t>(pattern);
  i420[1] = static_cast<uint8_t>(frame);
}

TEST(VirtualAvDevicesTest, TheCameraDeliversPaintedFramesAtItsRateWhileRunning) {
  VirtualAvSettings settings;
  settings.pattern = 7;
  VirtualAvDevices devices(settings);
  std::vector<CameraDevice> list;
  ASSERT_TRUE(devices.cameras()->EnumerateDevices(&list));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("Nyx Virtual Camera 7", list[0].friendly_name);
  std::unique_ptr<Camera> camera =
      devices.cameras()->Open(VirtualAvDevices::kCameraPath);
  ASSERT_TRUE(camera);
  CameraMediaType format;
  ASSERT_TRUE(camera->GetFormat(0, &format));
  EXPECT_EQ(CameraSubtype::kI420, format.subtype);
  EXPECT_EQ(640, format.width);

  // Not running: nothing is taken or counted.
  devices.Step(1000);
  EXPECT_EQ(0u, devices.frames_delivered());

  SetVirtualFramePainter(&NumberingPainter);
  FrameSink sink;
  ASSERT_TRUE(camera->Start(&sink));
  struct Step {
    int ms;
    size_t total;  // frames received so far
  } steps[] = {{33, 0}, {1, 1}, {966, 30}, {5, 30}, {29, 31}};
  for (const Step& step : steps) {
    devices.Step(step.ms);
    EXPECT_EQ(step.total, sink.lengths.size()) << step.ms;
  }
  EXPECT_EQ(31u, devices.frames_delivered());
  EXPECT_EQ(640u * 480 * 3 / 2, sink.lengths[0]);
  EXPECT_EQ(7, sink.firsts[30]);
  for (size_t i = 0; i < sink.seconds.size(); ++i)
    EXPECT_EQ(i, sink.seconds[i]);

  // Set to 15 a second, it delivers 15.
  ASSERT_TRUE(camera->Stop());
  format.avg_frame_time = 10000000 / 15;
  ASSERT_TRUE(camera->SetFormat(format));
  FrameSink slower;
  ASSERT_TRUE(camera->Start(&slower));
  devices.Step(1000);
  EXPECT_EQ(15u, slower.lengths.size());
  ASSERT_TRUE(camera->Stop());

  // Without a painter the frames are grey.
  SetVirtualFramePainter(nullptr);
  FrameSink grey;
  ASSERT_TRUE(camera->Start(&grey));
  devices.Step(100);
  ASSERT_FALSE(grey.firsts.empty());
  EXPECT_EQ(128, grey.firsts[0]);
  ASSERT_TRUE(camera->Stop());
}

// The strength of |hz| in |samples| at |rate| (Goertzel), over the whole
// signal's energy: near 1 for a pure tone of that pitch.
double ToneShare(const std::vector<int16_t>& samples, double hz, int rate) {
  const double w = 2 * M_PI * hz / rate;
  double s1 = 0, s2 = 0, energy = 0;
  for (int16_t x : samples) {
    const double s = x + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
    energy += static_cast<double>(x) * x;
  }
  const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  return energy > 0 ? 2 * power / (samples.size() * energy) : 0;
}

TEST(VirtualAvDevicesTest, TheMicrophonePlaysTheTone) {
  struct Case {
    int tone, other;
  } cases[] = {{440, 1000}, {1000, 440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    VirtualAvSettings settings;
    settings.tone_hz = c.tone;
    VirtualAvDevices devices(settings);
    AudioEndpointInfo mic;
    ASSERT_TRUE(devices.sound()->DefaultEndpoint(
        AudioDirection::kCapture, AudioRole::kCommunications, &mic));
    EXPECT_EQ(VirtualAvDevices::kMicrophoneId, mic.id);
    auto stream = devices.sound()->OpenStream(mic.id, AudioDirection::kCapture,
                                              {48000, 1}, 200);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->Start());
    devices.Step(100);
    std::vector<int16_t> samples(4800);
    ASSERT_EQ(4800, stream->Read(samples.data(), 4800));
    EXPECT_GT(ToneShare(samples, c.tone, 48000), 0.9);
    EXPECT_LT(ToneShare(samples, c.other, 48000), 0.01);
  }
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* out = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof(buffer), out))
      text.append(buffer, n);
    pclose(out);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

TEST(VirtualAvDevicesTest, TheSpeakerWritesAWavFileThatReadsAtEveryStep) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("soxi"), "soxi");
  std::string path = ::testing::TempDir() + "virtual_speaker_XXXXXX.wav";
  const int fd = mkstemps(&path[0], 4);
  ASSERT_GE(fd, 0);
  close(fd);
  VirtualAvSettings settings;
  settings.speaker_path = path;
  {
    VirtualAvDevices devices(settings);
    EXPECT_EQ("0", Output("soxi -s " + path));
    AudioEndpointInfo speaker;
    ASSERT_TRUE(devices.sound()->DefaultEndpoint(
        AudioDirection::kRender, AudioRole::kConsole, &speaker));
    auto stream = devices.sound()->OpenStream(
        speaker.id, AudioDirection::kRender, {48000, 2}, 100);
    ASSERT_TRUE(stream);
    // 50 ms of a ramp, played in 10 ms steps.
    std::vector<int16_t> block(2 * 2400);
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<int16_t>(i / 2 - 1200);
    ASSERT_EQ(2400, stream->Write(block.data(), 2400));
    ASSERT_TRUE(stream->Start());
    devices.Step(20);
    // Read while the writer goes on: the header already counts it.
    EXPECT_EQ("960", Output("soxi -s " + path));
    devices.Step(30);
    EXPECT_EQ("2400", Output("soxi -s " + path));
    EXPECT_EQ("48000", Output("soxi -r " + path));
    EXPECT_EQ("2", Output("soxi -c " + path));
    // sox reads the samples, not just the header.
    const std::string stat = Output("sox " + path + " -n stat");
    EXPECT_NE(std::string::npos, stat.find("Length (seconds):      0.050000"))
        << stat;
  }
  FILE* wav = fopen(path.c_str(), "rb");
  ASSERT_TRUE(wav);
  std::vector<uint8_t> bytes(44 + 4 * 2400 + 1);
  EXPECT_EQ(44u + 4 * 2400, fread(bytes.data(), 1, bytes.size(), wav));
  fclose(wav);
  for (size_t i = 0; i < 4800; i += 997) {
    const int16_t sample =
        static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
    EXPECT_EQ(static_cast<int16_t>(i / 2 - 1200), sample) << i;
  }
  unlink(path.c_str());
}

// The wall-time thread and a second stepping thread meet the camera's
// start and stop and the counter's readers.
TEST(VirtualAvDevicesTest, StepsFromTwoThreadsMeetTheCamerasUse) {
  VirtualAvSettings settings;
  settings.tone_hz = 440;
  VirtualAvDevices devices(settings);
  SetVirtualFramePainter(&NumberingPainter);
  std::unique_ptr<Camera> camera =
      devices.cameras()->Open(VirtualAvDevices::kCameraPath);
  ASSERT_TRUE(camera);
  std::thread stepper([&devices] {
    for (int i = 0; i < 200; ++i)
      devices.Step(10);
  });
  devices.StartRealTime();
  uint32_t seen = 0;
  for (int i = 0; i < 20; ++i) {
    FrameSink sink;
    ASSERT_TRUE(camera->Start(&sink));
    ASSERT_TRUE(camera->Stop());
    const uint32_t now = devices.frames_delivered();
    EXPECT_GE(now, seen);
    seen = now;
  }
  stepper.join();
  // 2 s of steps at 30 frames a second, at most, however they fell.
  EXPECT_LE(devices.frames_delivered(), 60u + 30u);
  SetVirtualFramePainter(nullptr);
}

// A painter that keeps the camera's frame until the test lets it go: a
// frame as slow as a loaded machine makes painting it, or handing it to
// the host.
struct PainterGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
};
PainterGate* g_gate = nullptr;

void HeldPainter(int, uint32_t, int, int, uint8_t*) {
  std::unique_lock<std::mutex> lock(g_gate->mutex);
  g_gate->entered = true;
  g_gate->changed.notify_all();
  g_gate->changed.wait(lock, [] { return g_gate->open; });
}

// On wall time the sound card does not wait for the camera: while a frame
// is held, the microphone records and the speaker plays, as the hardware
// would.
TEST(VirtualAvDevicesTest, TheSoundCardKeepsWallTimeWhileACameraFrameIsHeld) {
  VirtualAvSettings settings;
  settings.tone_hz = 440;
  VirtualAvDevices devices(settings);
  PainterGate gate;
  g_gate = &gate;
  SetVirtualFramePainter(&HeldPainter);
  std::unique_ptr<Camera> camera =
      devices.cameras()->Open(VirtualAvDevices::kCameraPath);
  ASSERT_TRUE(camera);
  FrameSink sink;
  ASSERT_TRUE(camera->Start(&sink));
  auto microphone =
      devices.sound()->OpenStream(VirtualAvDevices::kMicrophoneId,
                                  AudioDirection::kCapture, {48000, 1}, 200);
  auto speaker = devices.sound()->OpenStream(
      VirtualAvDevices::kSpeakerId, AudioDirection::kRender, {48000, 2}, 200);
  ASSERT_TRUE(microphone && speaker);
  std::vector<int16_t> block(2 * 4800, 1);
  ASSERT_EQ(4800, speaker->Write(block.data(), 4800));
  ASSERT_TRUE(microphone->Start());
  ASSERT_TRUE(speaker->Start());

  devices.StartRealTime();
  bool held;
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    held = gate.changed.wait_for(lock, std::chrono::seconds(10),
                                 [&gate] { return gate.entered; });
  }
  // The first frame is being painted and stays so until the gate opens.
  // The sound card's progress from here is only waited for: the bound is
  // for a failure.
  const int64_t recorded = microphone->Position();
  const int64_t played = speaker->Position();
  const auto bound =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (
      held &&
      (microphone->Position() == recorded || speaker->Position() == played) &&
      std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int64_t recordedWhileHeld = microphone->Position() - recorded;
  const int64_t playedWhileHeld = speaker->Position() - played;
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = true;
    gate.changed.notify_all();
  }
  ASSERT_TRUE(held) << "the camera never painted a frame";
  EXPECT_GT(recordedWhileHeld, 0);
  EXPECT_GT(playedWhileHeld, 0);
  ASSERT_TRUE(camera->Stop());
  SetVirtualFramePainter(nullptr);
}

// In a process of its own, as the setting is read once per process.
void ExpectInstalled(const char* setting, const char* camera) {
  setenv("NYX_VIRTUAL_AV", setting, 1);
  std::vector<CameraDevice> cameras;
  CurrentCameraSystem()->EnumerateDevices(&cameras);
  AudioEndpointInfo mic, speaker;
  const bool sound =
      CurrentAudioSystem()->DefaultEndpoint(AudioDirection::kCapture,
                                            AudioRole::kConsole, &mic) &&
      CurrentAudioSystem()->DefaultEndpoint(AudioDirection::kRender,
                                            AudioRole::kConsole, &speaker);
  const bool virtual_av = cameras.size() == 1 &&
                          cameras[0].friendly_name == camera && sound &&
                          mic.id == VirtualAvDevices::kMicrophoneId &&
                          speaker.id == VirtualAvDevices::kSpeakerId;
  fprintf(stderr, "devices %s\n", virtual_av ? "virtual" : "real");
  _exit(0);
}

TEST(VirtualAvDevicesTest, TheSettingInstallsTheDevicesAtFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExpectInstalled("pattern=5,tone=1000", "Nyx Virtual Camera 5"),
              ::testing::ExitedWithCode(0), "devices virtual");
  EXPECT_EXIT(ExpectInstalled("", "Nyx Virtual Camera 0"),
              ::testing::ExitedWithCode(0), "devices virtual");
  EXPECT_EXIT(ExpectInstalled("pattern=5,colour=red", "Nyx Virtual Camera 5"),
              ::testing::ExitedWithCode(0),
              "NYX_VIRTUAL_AV: unknown key \"colour\"; the real devices are "
              "used\n(.|\n)*devices real");
}

}  // namespace
}  // namespace nyx_os
