/*
 * Checks the file capturer in two ways. Most tests call ReadFrame directly through a subclass that
 * exposes it, under a fake clock, so that answers, waits and delivered marks can be compared
 * exactly; the last test runs the real read thread against real time. Records are filled with a
 * single byte value, which lets a frame log tell from one byte which record was delivered.
 */
#include "talk/media/devices/filevideocapturer.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/devices/testing/capture_file.h"
#include "webrtc/base/event.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

using test::CaptureRecord;
using test::EncodeRecord;

// The read steps without the read thread.
class SteppedFileCapturer : public FileVideoCapturer {
 public:
  using FileVideoCapturer::frame_buffer_size;
  using FileVideoCapturer::ReadFrame;
  using VideoCapturer::SetCaptureFormat;
};

// Collects what the capturer signals, on whichever thread signals it. Only count is atomic: the
// vectors have no lock, so a test with a read thread must stop the capturer before it looks at
// them.
class FrameLog : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const CapturedFrame* frame) {
    // Values are copied out because the capturer reuses the frame and its buffer for the next
    // record.
    marks.push_back(static_cast<const uint8_t*>(frame->data)[0]);
    time_stamps.push_back(frame->time_stamp);
    elapsed.push_back(frame->elapsed_time);
    ++count;
    // Equality sets the event a single time, at the wanted frame; the default of -1 is never
    // reached because count rises from 0.
    if (count == wanted)
      reached.Set();
  }
  std::vector<int> marks;
  std::vector<int64_t> time_stamps;
  std::vector<int64_t> elapsed;
  std::atomic<int> count{0};
  int wanted = -1;
  rtc::Event reached{false, false};
};

// An I420 64x48 record whose bytes all are |mark|.
CaptureRecord I420Record(uint8_t mark, int64_t time_ms) {
  // The data is 64 * 48 * 3 / 2 = 4608 bytes, a full Y plane and two quarter-size chroma planes,
  // so the record passes the size check.
  CaptureRecord record;
  record.width = 64;
  record.height = 48;
  record.fourcc = FOURCC_I420;
  record.time_stamp_ns = time_ms * 1000000;
  record.data.assign(64 * 48 * 3 / 2, mark);
  return record;
}

class FileVideoCapturerTest : public testing::Test {
 protected:
  FileVideoCapturerTest() {
    // mkstemp writes the final name into this array, so it must be writable. It also creates the
    // file, of which only the path is needed.
    char templ[] = "/tmp/capfileXXXXXX";
    const int fd = mkstemp(templ);
    close(fd);
    path_ = templ;
  }
  ~FileVideoCapturerTest() override { unlink(path_.c_str()); }

  // The stamps 0, 40 and 100 ms are unevenly spaced, so a wait shows which pair it came from.
  // |tail| goes in as raw bytes after the good records, which lets a test add a broken one.
  void WriteThree(const std::string& tail = std::string()) {
    ASSERT_TRUE(test::WriteFile(
        path_, EncodeRecord(I420Record(1, 0)) + EncodeRecord(I420Record(2, 40)) +
                   EncodeRecord(I420Record(3, 100)) + tail));
  }

  // Steps the capturer |reads| times after the first read; the answers.
  std::vector<bool> Step(SteppedFileCapturer* capturer,
                         int reads,
                         std::vector<int>* waits = nullptr) {
    // Gives |reads| + 1 answers, index 0 being the read that delivers nothing. Stepping goes on
    // after a false answer, and a failed read leaves the previous wait in place.
    std::vector<bool> results;
    int wait = -1;
    results.push_back(capturer->ReadFrame(true, &wait));
    if (waits)
      waits->push_back(wait);
    for (int i = 0; i < reads; ++i) {
      results.push_back(capturer->ReadFrame(false, &wait));
      if (waits)
        waits->push_back(wait);
    }
    return results;
  }

  std::string path_;
  // Starts at 5000 ms and is not moved by these tests, so no time passes between a read and its
  // wait.
  rtc::ScopedFakeClock clock_{5000};
  FrameLog log_;
};

TEST_F(FileVideoCapturerTest, InitTakesTheFormatOfTheFirstHeader) {
  WriteThree();
  rtc::scoped_refptr<FileVideoCapturer> capturer(
      new rtc::RefCountedObject<FileVideoCapturer>());
  EXPECT_FALSE(capturer->Init(Device(path_, path_)));  // Not a file id.
  ASSERT_TRUE(capturer->Init(path_));
  EXPECT_EQ("video-file:" + path_, capturer->GetId());
  ASSERT_EQ(1u, capturer->GetSupportedFormats()->size());
  EXPECT_EQ(VideoFormat(64, 48, 100000, FOURCC_I420),
            capturer->GetSupportedFormats()->at(0));
  EXPECT_FALSE(capturer->enable_video_adapter());
  std::vector<uint32_t> fourccs;
  ASSERT_TRUE(capturer->GetPreferredFourccs(&fourccs));
  EXPECT_EQ(std::vector<uint32_t>{FOURCC_I420}, fourccs);
  EXPECT_FALSE(capturer->IsScreencast());
}

TEST_F(FileVideoCapturerTest, InitFailures) {
  rtc::LogCapture log;
  rtc::scoped_refptr<FileVideoCapturer> capturer(
      new rtc::RefCountedObject<FileVideoCapturer>());
  // Error 2 is ENOENT, the platform's code for a file that does not exist.
  EXPECT_FALSE(capturer->Init("/nonexistent/file"));
  EXPECT_TRUE(log.Contains("Unable to open the file /nonexistent/file err=2"));
  // An empty file and a header cut short have no first frame.
  ASSERT_TRUE(test::WriteFile(path_, ""));
  EXPECT_FALSE(capturer->Init(path_));
  // 39 bytes are one short of a whole header.
  ASSERT_TRUE(test::WriteFile(path_, EncodeRecord(I420Record(1, 0)).substr(0, 39)));
  EXPECT_FALSE(capturer->Init(path_));
  EXPECT_EQ(2u, log.Count("Failed to read the first frame header"));
  // Init closed the file when the header failed, so Start finds no open stream.
  EXPECT_EQ(CS_NO_DEVICE,
            capturer->Start(VideoFormat(64, 48, 100000, FOURCC_I420)));
  EXPECT_TRUE(log.Contains("File not opened yet"));
}

TEST_F(FileVideoCapturerTest, RepeatsDecideHowOftenTheFilePlays) {
  WriteThree();
  // With no repeat, read 3 delivers the third frame and meets the end, so it is the first false
  // answer. One repeat adds three frames and moves that to read 6.
  const struct {
    int32_t repeat;
    int reads;
    std::vector<int> marks;
    int failing_read;  // Index of the first false answer; -1 none.
  } kCases[] = {
      {FileVideoCapturer::kForever, 9, {1, 2, 3, 1, 2, 3, 1, 2, 3}, -1},
      {0, 4, {1, 2, 3}, 3},
      {1, 7, {1, 2, 3, 1, 2, 3}, 6},
  };
  for (const auto& c : kCases) {
    rtc::scoped_refptr<SteppedFileCapturer> capturer(
      new rtc::RefCountedObject<SteppedFileCapturer>());
    ASSERT_TRUE(capturer->Init(path_));
    capturer->set_repeat(c.repeat);
    FrameLog frames;
    capturer->SignalFrameCaptured.connect(&frames, &FrameLog::OnFrame);
    const std::vector<bool> results = Step(capturer.get(), c.reads);
    // The step after the end delivers the last frame once more, giving 1, 2, 3, 3 without a
    // repeat, so just the expected length is compared. The minimum keeps the range valid if too
    // few frames came.
    std::vector<int> marks(frames.marks.begin(),
                           frames.marks.begin() +
                               std::min(frames.marks.size(), c.marks.size()));
    EXPECT_EQ(c.marks, marks) << c.repeat;
    for (size_t i = 0; i < results.size(); ++i) {
      const bool expected =
          c.failing_read < 0 || static_cast<int>(i) < c.failing_read;
      EXPECT_EQ(expected, results[i]) << c.repeat << " read " << i;
    }
  }
}

TEST_F(FileVideoCapturerTest, PacesByFileTimesOrByTheFormatInterval) {
  WriteThree();
  rtc::scoped_refptr<SteppedFileCapturer> capturer(
      new rtc::RefCountedObject<SteppedFileCapturer>());
  ASSERT_TRUE(capturer->Init(path_));
  capturer->set_repeat(FileVideoCapturer::kForever);
  capturer->SignalFrameCaptured.connect(&log_, &FrameLog::OnFrame);

  // The smallest interval: the file's own times, 40 then 60 ms apart.
  const VideoFormat by_file(64, 48, 100000, FOURCC_I420);
  // Set directly because Start, which normally does it, would launch the read thread.
  capturer->SetCaptureFormat(&by_file);
  std::vector<int> waits;
  Step(capturer.get(), 2, &waits);
  EXPECT_EQ((std::vector<int>{0, 40, 60}), waits);
  // Delivered frames carry the clock's time, not the file's.
  ASSERT_EQ(2u, log_.time_stamps.size());
  EXPECT_EQ(5000 * 1000000LL, log_.time_stamps[0]);

  // A rate asked for paces at that rate.
  rtc::scoped_refptr<SteppedFileCapturer> paced(
      new rtc::RefCountedObject<SteppedFileCapturer>());
  ASSERT_TRUE(paced->Init(path_));
  // 50000000 ns is 50 ms, well above the 100000 ns limit below which the file's times are used.
  const VideoFormat at_20fps(64, 48, 50000000, FOURCC_I420);
  paced->SetCaptureFormat(&at_20fps);
  waits.clear();
  Step(paced.get(), 2, &waits);
  EXPECT_EQ((std::vector<int>{0, 50, 50}), waits);

  rtc::scoped_refptr<SteppedFileCapturer> ignoring(
      new rtc::RefCountedObject<SteppedFileCapturer>());
  ASSERT_TRUE(ignoring->Init(path_));
  ignoring->set_ignore_framerate(true);
  ignoring->SetCaptureFormat(&at_20fps);
  waits.clear();
  Step(ignoring.get(), 2, &waits);
  EXPECT_EQ((std::vector<int>{0, 0, 0}), waits);
}

TEST_F(FileVideoCapturerTest, BadRecordsEndPlayback) {
  // 100 bytes cannot be an I420 frame of 64x48, which takes 4608.
  CaptureRecord wrong_size = I420Record(9, 10);
  wrong_size.data.resize(100);
  CaptureRecord oversize = I420Record(9, 10);
  // MJPG is compressed, so its size does not follow from the dimensions; the declared 4294967280
  // bytes exceed the 64 MiB limit.
  oversize.fourcc = FOURCC_MJPG;
  oversize.data.resize(16);
  oversize.size_override = 0xFFFFFFF0u;
  CaptureRecord cut = I420Record(9, 10);
  // The header promises 4608 bytes but 1000 follow, so the comparison with the file size fails.
  const std::string cut_bytes = EncodeRecord(cut).substr(0, 40 + 1000);
  CaptureRecord huge_dims = I420Record(9, 10);
  huge_dims.width = 0x80000000u;
  CaptureRecord min_height = I420Record(9, 10);
  min_height.height = 0x80000000u;
  // A well-formed 4096x4096 header (24 MB) over a few bytes of data.
  CaptureRecord beyond_the_file = I420Record(9, 10);
  beyond_the_file.width = 4096;
  beyond_the_file.height = 4096;
  beyond_the_file.data.resize(16);
  // 25165824 bytes fit both the dimensions and the 64 MiB limit, so this record gets as far as the
  // comparison with the file size.
  beyond_the_file.size_override = 4096 * 4096 * 3 / 2;
  const struct {
    const char* name;
    std::string tail;
    const char* line;
  } kCases[] = {
      {"wrong data size", EncodeRecord(wrong_size),
       "Failed to read the frame header"},
      {"oversize record", EncodeRecord(oversize),
       "Failed to read the frame header"},
      {"impossible width", EncodeRecord(huge_dims),
       "Failed to read the frame header"},
      {"height of -2^31", EncodeRecord(min_height),
       "Failed to read the frame header"},
      {"data cut short", cut_bytes, "Failed to read frame data"},
      {"data beyond the file", EncodeRecord(beyond_the_file),
       "Failed to read frame data"},
  };
  for (const auto& c : kCases) {
    WriteThree(c.tail);
    rtc::scoped_refptr<SteppedFileCapturer> capturer(
      new rtc::RefCountedObject<SteppedFileCapturer>());
    ASSERT_TRUE(capturer->Init(path_)) << c.name;
    // Repeating for ever shows that a bad record is not taken for the end of the file, which would
    // rewind and answer true.
    capturer->set_repeat(FileVideoCapturer::kForever);
    rtc::LogCapture log;
    const std::vector<bool> results = Step(capturer.get(), 3);
    // The fourth call still delivers the third good frame before it meets the bad record.
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), results) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
    // The buffer never outgrows the records the file really holds.
    EXPECT_EQ(I420Record(9, 10).data.size(), capturer->frame_buffer_size())
        << c.name;
  }

  // A header cut short at the end is the end of the file.
  WriteThree(EncodeRecord(I420Record(4, 0)).substr(0, 20));
  rtc::scoped_refptr<SteppedFileCapturer> capturer(
      new rtc::RefCountedObject<SteppedFileCapturer>());
  ASSERT_TRUE(capturer->Init(path_));
  capturer->SignalFrameCaptured.connect(&log_, &FrameLog::OnFrame);
  rtc::LogCapture log;
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), Step(capturer.get(), 3));
  // Playback ends here without an error line, unlike the bad records above.
  EXPECT_FALSE(log.Contains("Failed to read"));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), log_.marks);
}

// Uses no fixture, as the read thread and the event waits need a clock that moves.
TEST(FileVideoCapturerThreadTest, PlaysOnItsReadThreadUntilStopped) {
  char templ[] = "/tmp/capfileXXXXXX";
  close(mkstemp(templ));
  const std::string path = templ;
  ASSERT_TRUE(test::WriteFile(path, EncodeRecord(I420Record(1, 0)) +
                                        EncodeRecord(I420Record(2, 1)) +
                                        EncodeRecord(I420Record(3, 2))));
  rtc::scoped_refptr<FileVideoCapturer> capturer(
      new rtc::RefCountedObject<FileVideoCapturer>());
  ASSERT_TRUE(capturer->Init(path));
  capturer->set_repeat(FileVideoCapturer::kForever);
  capturer->set_ignore_framerate(true);
  FrameLog frames;
  // Seven frames are two whole plays and the start of a third, so the rewind is seen twice.
  frames.wanted = 7;
  capturer->SignalFrameCaptured.connect(&frames, &FrameLog::OnFrame);
  rtc::LogCapture log;
  const VideoFormat format(64, 48, 100000, FOURCC_I420);
  ASSERT_EQ(CS_RUNNING, capturer->Start(format));
  EXPECT_TRUE(log.Contains("File video capturer 'video-file:" + path +
                           "' started"));
  EXPECT_EQ(CS_FAILED, capturer->Start(format));
  EXPECT_TRUE(log.Contains("The file video capturer is already running"));
  ASSERT_TRUE(frames.reached.Wait(10000));
  EXPECT_TRUE(capturer->IsRunning());
  capturer->Stop();
  EXPECT_FALSE(capturer->IsRunning());
  EXPECT_EQ(nullptr, capturer->GetCaptureFormat());
  EXPECT_TRUE(log.Contains("' stopped"));
  // Read after Stop has joined the thread. More than seven frames may have arrived by then, so the
  // first seven are compared.
  const std::vector<int> first(frames.marks.begin(), frames.marks.begin() + 7);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 2, 3, 1}), first);

  // Played once, the thread ends by itself.
  capturer->set_repeat(0);
  FrameLog once;
  once.wanted = 3;
  // Otherwise the first log would go on collecting frames from the second run.
  capturer->SignalFrameCaptured.disconnect_all();
  capturer->SignalFrameCaptured.connect(&once, &FrameLog::OnFrame);
  ASSERT_EQ(CS_RUNNING, capturer->Start(format));
  ASSERT_TRUE(once.reached.Wait(10000));
  // The third frame is signalled before the same call finds the end of the file, so the thread may
  // still be finishing. The event is not set again, which makes each wait a 5 ms pause, 5 seconds
  // at most.
  for (int i = 0; i < 1000 && capturer->IsRunning(); ++i)
    once.reached.Wait(5);
  EXPECT_FALSE(capturer->IsRunning());
  capturer->Stop();
  unlink(path.c_str());
}

}  // namespace
}  // namespace cricket
