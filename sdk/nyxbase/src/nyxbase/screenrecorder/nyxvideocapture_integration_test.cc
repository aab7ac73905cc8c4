// The recorder's capture on a real X server (Xvfb): a red root and a blue
// window, listed and captured by the ids the lists give (a window by its
// X11 id in decimal). Then the whole screen recorder on that server, with
// the program's virtual sound devices (NYX_VIRTUAL_AV: the microphone plays
// 1 kHz in syllables, the speaker's loopback a sine the test sets), read
// back with ffprobe, ffmpeg and sox.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/virtual_av.h"
#include "nyx_os/window_system.h"
#include "recbox/testing/ffprobe.h"
#include "src/nyxbase/screenrecorder/nyxscreenrecorder.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"
#include "src/nyxbase/screenrecorder/nyxvideocapture.h"
#include "webrtc/base/event.h"
#include "webrtc/base/thread.h"
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

extern char** environ;

namespace rtcimp {
namespace {

class CentreColour : public vexo::nyx::INYXVideoCapture::IListener {
 public:
  void onCapturedFrameData(int64_t, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, int32_t width, int32_t height,
                           int32_t yPitch, int32_t uPitch, int32_t vPitch,
                           int32_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    width_ = width;
    height_ = height;
    // A quarter in: the pointer sits in the middle of the screen.
    y_ = y[height / 4 * yPitch + width / 4];
    u_ = u[height / 8 * uPitch + width / 8];
    v_ = v[height / 8 * vPitch + width / 8];
    arrived_.Set();
  }
  // Waits, within a bound, for a picture whose luma is |y|. A window
  // redirected for copying shows only what is drawn after that, so
  // |repaint| draws again meanwhile, as a program does on exposure.
  template <class Repaint>
  bool WaitForLuma(int y, Repaint repaint) {
    for (int i = 0; i < 100; ++i) {
      arrived_.Wait(100);
      repaint();
      std::lock_guard<std::mutex> hold(lock_);
      if (width_ && abs(y_ - y) <= 4)
        return true;
    }
    return false;
  }
  void Get(int* w, int* h, int* y, int* u, int* v) {
    std::lock_guard<std::mutex> hold(lock_);
    *w = width_;
    *h = height_;
    *y = y_;
    *u = u_;
    *v = v_;
  }

 private:
  std::mutex lock_;
  int width_ = 0, height_ = 0, y_ = 0, u_ = 0, v_ = 0;
  rtc::Event arrived_{false, false};
};

class VideoCaptureXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    display_ = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(display_);
    windows_ = nyx_os::CreateX11WindowSystem(server_.name().c_str());
    graphics_ = nyx_os::CreateX11DesktopGraphics(server_.name().c_str());
    nyx_os::SetWindowSystem(windows_.get());
    nyx_os::SetDesktopGraphics(graphics_.get());
  }
  void TearDown() override {
    if (owner_ > 0) {
      kill(owner_, SIGKILL);
      waitpid(owner_, nullptr, 0);
    }
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
    graphics_.reset();
    windows_.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  // The lists leave this process's own windows out: the window is made
  // to belong to a child that only waits.
  void GiveToAnotherProcess(Window win) {
    const char* argv[] = {"sleep", "60", nullptr};
    ASSERT_EQ(0, posix_spawnp(&owner_, "sleep", nullptr, nullptr,
                              const_cast<char**>(argv), environ));
    unsigned long pid = static_cast<unsigned long>(owner_);
    XChangeProperty(display_, win, XInternAtom(display_, "_NET_WM_PID", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  }

  nyx_os::XvfbServer server_;
  pid_t owner_ = 0;
  Display* display_ = nullptr;
  std::unique_ptr<nyx_os::WindowSystem> windows_;
  std::unique_ptr<nyx_os::DesktopGraphics> graphics_;
};

TEST_F(VideoCaptureXvfbTest, CapturesTheRootAndAWindowByTheListedIds) {
  Window root = DefaultRootWindow(display_);
  GC gc = XCreateGC(display_, root, 0, nullptr);
  XSetForeground(display_, gc, 0xff0000);
  XFillRectangle(display_, root, gc, 0, 0, 1280, 720);
  XFreeGC(display_, gc);
  XSetWindowAttributes a;
  a.background_pixel = 0x0000ff;
  Window win = XCreateWindow(display_, root, 800, 400, 320, 240, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel, &a);
  XStoreName(display_, win, "recorded window");
  GiveToAnotherProcess(win);
  XMapRaised(display_, win);
  XSync(display_, False);

  std::vector<vexo::nyx::ScreenWindow> list;
  ASSERT_EQ(0, vexo::nyx::INYXVideoCapture::getScreenWnds(list));
  const vexo::nyx::ScreenWindow* screen = nullptr;
  const vexo::nyx::ScreenWindow* window = nullptr;
  for (const vexo::nyx::ScreenWindow& entry : list) {
    if (entry.name == "Desktop_primary")
      screen = &entry;
    if (entry.type == 2 && entry.id == std::to_string(win))
      window = &entry;
  }
  ASSERT_TRUE(screen);
  ASSERT_TRUE(window) << "window " << win << " not listed";
  EXPECT_EQ("recorded window", window->name);

  struct Case {
    const vexo::nyx::ScreenWindow* source;
    bool red;
  } cases[] = {{screen, true}, {window, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source->id);
    vexo::nyx::INYXVideoCapture* capture =
        vexo::nyx::INYXVideoCapture::create();
    CentreColour colour;
    capture->setListener(&colour);
    capture->setFrameRate(30);
    capture->setVideoSize(640, 360);
    capture->setDevice(*c.source);
    ASSERT_EQ(0, capture->start());
    EXPECT_TRUE(colour.WaitForLuma(c.red ? 81 : 41, [&] {
      XClearWindow(display_, win);
      XSync(display_, False);
    }));
    EXPECT_EQ(0, capture->stop());
    vexo::nyx::INYXVideoCapture::destroy(capture);
    int w, h, y, u, v;
    colour.Get(&w, &h, &y, &u, &v);
    EXPECT_EQ(640, w);
    EXPECT_EQ(360, h);
    if (c.red) {  // BT.601 red: Y 81, V 240
      EXPECT_NEAR(81, y, 4);
      EXPECT_NEAR(240, v, 4);
    } else {      // blue: Y 41, U 240
      EXPECT_NEAR(41, y, 4);
      EXPECT_NEAR(240, u, 4);
    }
  }
}

// What sox's stat says of a 16 kHz mono PCM file after |effect| (a band
// filter, or nothing), by the stat's line name ("RMS     amplitude:").
double SoxStat(const std::string& pcm,
               const std::string& effect,
               const std::string& line) {
  const std::string report = recbox_testing::Capture(
      "sox -t raw -r 16000 -e signed -b 16 -c 1 '" + pcm + "' -n " + effect +
      " stat 2>&1");
  const size_t at = report.find(line);
  return at == std::string::npos ? -1 : atof(report.c_str() + at + line.size());
}

// A kind of recorded sound and what the file's audio then holds.
struct SoundCase {
  int32_t kind;
  bool speaker;
  bool microphone;
};

class ScreenRecordingXvfbTest
    : public VideoCaptureXvfbTest,
      public ::testing::WithParamInterface<SoundCase> {};

// 5 s of the red root at 1280x720 and 15 frames a second, with one kind of
// sound: the speaker's 600 Hz where the speakers are recorded, the
// microphone's 1 kHz where it is, silence for no sound. One recording a
// process, as the client makes one.
TEST_P(ScreenRecordingXvfbTest, RecordsTheScreenAndItsSoundIntoAnMp4) {
  const SoundCase& c = GetParam();
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("sox"), "sox");
  constexpr double kSpeakerHz = 600;
  constexpr int kSeconds = 5;
  constexpr int kFps = 15;
  nyx_os::VirtualAvDevices* devices = nyx_os::EnvironmentVirtualAv();
  ASSERT_TRUE(devices) << "NYX_VIRTUAL_AV names the virtual devices";
  static_cast<nyx_os::VirtualAudioSystem*>(devices->sound())
      ->Modify(nyx_os::VirtualAvDevices::kSpeakerId,
               [&](nyx_os::VirtualAudioSystem::Endpoint* speaker) {
                 speaker->loopback_source = nyx_os::VirtualAudioSystem::Sine(
                     kSpeakerHz, 8000, nyx_os::VirtualAvDevices::kSpeakerRate);
               });
  // As xsetroot -solid red does: the root's own background.
  Window root = DefaultRootWindow(display_);
  XSetWindowBackground(display_, root, 0xff0000);
  XClearWindow(display_, root);
  XSync(display_, False);

  std::vector<vexo::nyx::ScreenWindow> list;
  ASSERT_EQ(0, vexo::nyx::INYXScreenRecorder::getScreenWindows(list));
  ASSERT_FALSE(list.empty());
  ASSERT_EQ("Desktop_primary", list[0].name);
  vexo::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());

  const std::string path = dir.file("kind" + std::to_string(c.kind) + ".mp4");
  vexo::nyx::INYXScreenRecorder* recorder =
      vexo::nyx::INYXScreenRecorder::create();
  ASSERT_TRUE(recorder);
  EXPECT_EQ(0, recorder->setRecorderFile(path.c_str()));
  EXPECT_EQ(0, recorder->setVideoSize(1280, 720));
  EXPECT_EQ(0, recorder->setFrameRate(kFps));
  EXPECT_EQ(0, recorder->setRecordedAudio(c.kind));
  EXPECT_EQ(0, recorder->setRecordedScreen(list[0]));
  EXPECT_EQ(0, recorder->startScreenRecord());
  // The recording's own length: the only wait of the run.
  rtc::Thread::SleepMs(kSeconds * 1000);
  EXPECT_EQ(0, recorder->stopScreenRecord());
  vexo::nyx::INYXScreenRecorder::destroy(recorder);


  auto streams = recbox_testing::ProbeStreams(path);
  EXPECT_EQ("h264", streams["video"]["codec_name"]);
  EXPECT_EQ("1280", streams["video"]["width"]);
  EXPECT_EQ("720", streams["video"]["height"]);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  EXPECT_EQ("16000", streams["audio"]["sample_rate"]);
  EXPECT_EQ("1", streams["audio"]["channels"]);
  // The screen is taken and encoded at 1280x720 in real time: a
  // sanitizer's slowdown takes frames the capture could not keep pace with
  // (the encoder's queue drops the oldest), never adds any.
  const int frames = recbox_testing::DecodedVideoFrames(path);
  EXPECT_LE(frames, kSeconds * kFps + 10);
  EXPECT_GE(frames, kSeconds * kFps - 10 * rtc::testing::kSanitizerSlowdown);
  // Decoded in the file's own time base: the frames come at the
  // capture's pace, a few ms either way, which the null muxer's time
  // base of the guessed frame rate would fold onto one tick now and then.
  EXPECT_EQ("", recbox_testing::Capture("ffmpeg -nostdin -v error -i '" +
                                        path +
                                        "' -enc_time_base -1 -f null - 2>&1"));
  const std::vector<std::string> flags =
      recbox_testing::VideoPacketFlags(path);
  const std::vector<double> times = recbox_testing::PacketTimes(path, "v");
  ASSERT_EQ(flags.size(), times.size());
  std::vector<double> keys;
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i].compare(0, 1, "K") == 0)
      keys.push_back(times[i]);
  }
  ASSERT_FALSE(keys.empty());
  // A key frame every 3 s; the first one comes a little late, after the
  // encoder's set-up. The encoder times its key frames by its own clock
  // when it takes a frame, the file by the frame's capture time: a key
  // frame that waited in the encoder's queue (6 frames at most) longer
  // than the one before it lies that much nearer to it in the file.
  constexpr double kQueueSpan = 6.0 / kFps;
  for (size_t i = 1; i < keys.size(); ++i)
    EXPECT_GE(keys[i] - keys[i - 1], 3.0 - kQueueSpan - 0.1) << keys[i];

  // A frame from the middle of the run: the red root.
  const std::string rgb = recbox_testing::Capture(
      "ffmpeg -nostdin -v error -ss 2.5 -i '" + path +
      "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  ASSERT_EQ(static_cast<size_t>(1280 * 720 * 3), rgb.size());
  const size_t at = (720 / 4 * 1280 + 1280 / 4) * 3;
  EXPECT_GT(static_cast<uint8_t>(rgb[at]), 200);
  EXPECT_LT(static_cast<uint8_t>(rgb[at + 1]), 50);
  EXPECT_LT(static_cast<uint8_t>(rgb[at + 2]), 50);

  const std::string pcm = path + ".pcm";
  recbox_testing::Capture("ffmpeg -nostdin -v error -y -i '" + path +
                          "' -f s16le -ac 1 -ar 16000 '" + pcm + "' 2>&1");
  const double all = SoxStat(pcm, "", "RMS     amplitude:");
  const double speaker = SoxStat(pcm, "sinc 500-700", "RMS     amplitude:");
  const double microphone =
      SoxStat(pcm, "sinc 900-1100", "RMS     amplitude:");
  ASSERT_GE(all, 0) << "sox read no PCM";
  printf("kind %d: rms %.4f, %.0f Hz band %.4f, 1 kHz band %.4f, keys",
         c.kind, all, kSpeakerHz, speaker, microphone);
  for (double key : keys)
    printf(" %.2f", key);
  printf("\n");
  if (!c.speaker && !c.microphone) {
    EXPECT_LT(SoxStat(pcm, "", "Maximum amplitude:"), 0.01);
  }
  // A band left out holds no more than the coding's spill of the other.
  if (c.speaker) {
    EXPECT_GT(speaker, 0.02);
  } else {
    EXPECT_LT(speaker, 0.005);
  }
  if (c.microphone) {
    EXPECT_GT(microphone, 0.02);
  } else {
    EXPECT_LT(microphone, std::max(0.005, speaker / 10));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds,
    ScreenRecordingXvfbTest,
    ::testing::Values(
        SoundCase{vexo::nyx::INYXScreenRecorder::kAudioNone, false, false},
        SoundCase{vexo::nyx::INYXScreenRecorder::kAudioSpeakerAndMicrophone,
                  true, true},
        SoundCase{vexo::nyx::INYXScreenRecorder::kAudioSpeaker, true,
                  false}));

}  // namespace
}  // namespace rtcimp
