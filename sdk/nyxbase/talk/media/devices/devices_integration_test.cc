// The file capturer and the test pattern against outside programs: a
// capture file made of ffmpeg's raw frames plays back frame for frame, and
// the pattern's barcode, converted to PNG by ffmpeg, reads back in zbarimg
// as the elapsed time.

#include <glob.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/devices/devicemanager.h"
#include "talk/media/devices/filevideocapturer.h"
#include "talk/media/devices/testing/capture_file.h"
#include "talk/media/devices/win32devicemanager.h"
#include "talk/media/devices/yuvframescapturer.h"
#include "webrtc/base/event.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace cricket {
namespace {

// Runs |command| under a time bound; its standard output.
bool RunCommand(const std::string& command, std::string* output = nullptr) {
  // The command goes through the shell, and timeout ends it after 30 seconds with a non-zero
  // status, so a hung program shows up as a failure.
  FILE* pipe = popen(("timeout 30 " + command).c_str(), "r");
  if (!pipe)
    return false;
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, n);
  // The output was read to its end first, so the program is not cut off while still writing. It is
  // handed over even when the command failed.
  const int status = pclose(pipe);
  if (output)
    *output = text;
  return status == 0;
}

// A file that cannot be opened gives an empty string, so callers have to check the size.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
    bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

class ScopedFolder {
 public:
  ScopedFolder() {
    char templ[] = "/tmp/devicesitXXXXXX";
    path_ = mkdtemp(templ);
  }
  // Removes the folder with all its contents, so files written by outside programs need no
  // tracking.
  ~ScopedFolder() { RunCommand("rm -rf " + path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Copies frames until |wanted| is reached, then sets |done|. Later frames are dropped, so |frames|
// no longer changes once the waiting thread wakes and can be read without a lock.
class FrameCollector : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const CapturedFrame* frame) {
    if (static_cast<int>(frames.size()) >= wanted)
      return;
    // The bytes are copied because the vector must stay valid after the capturer reuses or frees
    // its buffer.
    const char* data = static_cast<const char*>(frame->data);
    frames.emplace_back(data, data + frame->data_size);
    if (static_cast<int>(frames.size()) == wanted)
      done.Set();
  }
  std::vector<std::string> frames;
  // Set this before connecting: at zero each frame is dropped and |done| is never set.
  int wanted = 0;
  rtc::Event done{false, false};
};

TEST(DevicesIntegrationTest, ACaptureFileOfFfmpegFramesPlaysInOrderForEver) {
  ScopedFolder folder;
  const std::string raw = folder.File("frames.yuv");
  ASSERT_TRUE(RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10 "
                  "-frames:v 3 -pix_fmt yuv420p -f rawvideo -y " + raw));
  const std::string bytes = ReadAll(raw);
  // I420 has a full luma plane and two quarter-size chroma planes: 64 * 48 * 3 / 2 = 4608 bytes,
  // so three frames are 13824.
  const size_t frame_size = 64 * 48 * 3 / 2;
  ASSERT_EQ(3 * frame_size, bytes.size());
  std::string file;
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) {
    test::CaptureRecord record;
    record.width = 64;
    record.height = 48;
    record.fourcc = FOURCC_I420;
    // The records are 2 ms apart, which keeps the playback short.
    record.time_stamp_ns = i * 2000000LL;
    expected.push_back(bytes.substr(i * frame_size, frame_size));
    record.data.assign(expected.back().begin(), expected.back().end());
    file += test::EncodeRecord(record);
  }
  const std::string capture = folder.File("capture.frames");
  ASSERT_TRUE(test::WriteFile(capture, file));

  // A machine without cameras.
  webrtc::test::ScopedVirtualCameras cameras;
  Win32DeviceManager manager;
  Device device;
  ASSERT_TRUE(manager.GetVideoCaptureDevice("video-file:" + capture, &device));
  rtc::scoped_refptr<VideoCapturer> capturer(
      manager.CreateVideoCapturer(device));
  ASSERT_TRUE(capturer);
  FrameCollector collector;
  // Seven is more than twice the three records, so the expected order 0, 1, 2, 0, 1, 2, 0 crosses
  // the end of the file twice.
  collector.wanted = 7;
  capturer->SignalFrameCaptured.connect(&collector, &FrameCollector::OnFrame);
  ASSERT_EQ(CS_RUNNING,
            capturer->Start(VideoFormat(64, 48, 100000, FOURCC_I420)));
  ASSERT_TRUE(collector.done.Wait(10000));
  capturer->Stop();
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(collector.frames[i] == expected[i % 3]) << "frame " << i;
}

// Makes ReadFrame() callable from the test, which can then produce frames one by one without
// starting the capturer.
class SteppedYuvCapturer : public YuvFramesCapturer {
 public:
  using YuvFramesCapturer::ReadFrame;
};

// The barcode of a frame made |elapsed_ms| after the clock's start, as
// zbarimg reads it from ffmpeg's PNG of the frame.
std::string ReadBarcode(int elapsed_ms, const ScopedFolder& folder) {
  // Time stands still except where the test advances it, so the barcode's value is exact.
  rtc::ScopedFakeClock clock(0);
  rtc::scoped_refptr<SteppedYuvCapturer> capturer(
      new rtc::RefCountedObject<SteppedYuvCapturer>());
  capturer->Init();
  FrameCollector collector;
  collector.wanted = 2;
  capturer->SignalFrameCaptured.connect(&collector, &FrameCollector::OnFrame);
  capturer->ReadFrame(true);
  clock.AdvanceMs(elapsed_ms);
  capturer->ReadFrame(false);
  // Whether or not the first call delivers a frame, the second one collected is made after the
  // clock was advanced.
  capturer->ReadFrame(false);
  // Frames have to arrive within the ReadFrame() calls, since nothing waits for them here.
  if (collector.frames.size() != 2)
    return "no frame";
  const std::string yuv = folder.File("pattern.yuv");
  const std::string png = folder.File("pattern.png");
  if (!test::WriteFile(yuv, collector.frames[1]))
    return "not written";
  if (!RunCommand("ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 640x480 -i " +
           yuv + " -frames:v 1 -y " + png))
    return "ffmpeg failed";
  std::string text;
  if (!RunCommand("zbarimg --raw -q " + png, &text))
    return "zbarimg found nothing";
  // zbarimg ends its text with a line break, which would spoil the comparison.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

TEST(DevicesIntegrationTest, ThePatternsBarcodeReadsBackAsTheElapsedTime) {
  ScopedFolder folder;
  // 1.5 s: 1500000 microseconds and the check digit 2.
  EXPECT_EQ("15000002", ReadBarcode(1500, folder));
  // With all digits zero the sum is 0, so the check digit is 0 too.
  EXPECT_EQ("00000000", ReadBarcode(0, folder));
  // 0.25 s: 0250000, sum 3*0 + 2 + 3*5 = 17, check 3.
  EXPECT_EQ("02500003", ReadBarcode(250, folder));
}

// A real camera, when the machine has one: listed, opened by name and
// delivering a frame on the thread that started it.
TEST(DevicesIntegrationTest, ARealCameraDeliversWhenThereIsOne) {
  glob_t nodes;
  // glob() returns non-zero when nothing matches, and then the test is skipped instead of failing.
  const bool any = glob("/dev/video*", 0, nullptr, &nodes) == 0;
  globfree(&nodes);
  if (!any)
    GTEST_SKIP() << "no /dev/video* node";
  Win32DeviceManager manager;
  std::vector<Device> devices;
  ASSERT_TRUE(manager.GetVideoCaptureDevices(&devices));
  // A node may exist without being able to capture, so an empty list is a second reason to skip.
  if (devices.empty())
    GTEST_SKIP() << "no capture node among /dev/video*";
  rtc::Thread start_thread;
  start_thread.Start();
  FrameCollector collector;
  collector.wanted = 1;
  rtc::scoped_refptr<VideoCapturer> capturer;
  // Creating and starting both happen on |start_thread|, because a capturer belongs to the thread
  // that starts it. This thread stays free to wait for the frame.
  const bool started = start_thread.Invoke<bool>([&] {
    capturer = manager.CreateVideoCapturer(devices[0]);
    if (!capturer || capturer->GetSupportedFormats()->empty())
      return false;
    capturer->SignalFrameCaptured.connect(&collector,
                                          &FrameCollector::OnFrame);
    return capturer->StartCapturing(capturer->GetSupportedFormats()->at(0));
  });
  ASSERT_TRUE(started) << devices[0].name;
  EXPECT_TRUE(collector.done.Wait(5000)) << devices[0].name;
  // Stopped and released on the thread that started it, and before |collector| goes out of scope.
  start_thread.Invoke<void>([&] {
    capturer->Stop();
    capturer = nullptr;
  });
}

}  // namespace
}  // namespace cricket
