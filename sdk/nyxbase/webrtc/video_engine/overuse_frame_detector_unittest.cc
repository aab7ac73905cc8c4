#include "webrtc/video_engine/overuse_frame_detector.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kFrameIntervalMs = 33;
const int64_t kStartMs = 1000000;

class RecordingObserver : public CpuOveruseObserver,
                          public CpuOveruseMetricsObserver {
 public:
  void OveruseDetected() override { overuse_times.push_back(now()); }
  void NormalUsage() override { normal_times.push_back(now()); }
  void OnOveruseMetrics(const CpuOveruseMetrics& m) override {
    metrics = m;
    ++publications;
  }

  std::function<int64_t()> now;
  std::vector<int64_t> overuse_times;
  std::vector<int64_t> normal_times;
  CpuOveruseMetrics metrics;
  int publications = 0;
};

class OveruseFrameDetectorTest : public ::testing::Test {
 protected:
  OveruseFrameDetectorTest() : clock_(kStartMs * 1000) {
    observer_.now = [this] { return clock_.TimeInMilliseconds(); };
  }

  void Create(const CpuOveruseOptions& options) {
    options_ = options;
    detector_.reset(
        new OveruseFrameDetector(&clock_, options, &observer_, &observer_));
  }

  // One frame: captured now, encoded or sent |processing_ms| later, the
  // next frame |interval_ms| after this one.
  void Frame(int processing_ms, int interval_ms = kFrameIntervalMs,
             int width = kWidth, int height = kHeight) {
    const int64_t capture_ms = clock_.TimeInMilliseconds();
    detector_->FrameCaptured(width, height, capture_ms);
    if (options_.enable_extended_processing_usage) {
      clock_.AdvanceTimeMilliseconds(processing_ms);
      detector_->FrameSent(capture_ms);
      clock_.AdvanceTimeMilliseconds(interval_ms - processing_ms);
    } else {
      detector_->FrameEncoded(processing_ms);
      clock_.AdvanceTimeMilliseconds(interval_ms);
    }
  }

  // Frames until the next process time, then a process run. (The first
  // frame's size differs from the none before it, which starts the count
  // of runs over, so the first run is one made after frames.)
  void FramesThenProcess(int processing_ms) {
    do {
      Frame(processing_ms);
    } while (detector_->NextProcessDelayMs() > 0);
    detector_->Process();
  }

  SimulatedClock clock_;
  RecordingObserver observer_;
  CpuOveruseOptions options_;
  std::unique_ptr<OveruseFrameDetector> detector_;
};

TEST_F(OveruseFrameDetectorTest, PublishesTheInitialUsageUntil120Samples) {
  Create(CpuOveruseOptions());
  EXPECT_EQ(70, observer_.metrics.encode_usage_percent);
  EXPECT_EQ(-1, CpuOveruseMetrics().encode_usage_percent);
  EXPECT_EQ(5, observer_.metrics.avg_encode_time_ms);
  EXPECT_EQ(25, observer_.metrics.capture_jitter_ms);  // sqrt(625)
  // The first frame sent starts the samples; frames 1..119 add samples
  // 1..119.
  for (int i = 0; i < 120; ++i) {
    Frame(30);
    ASSERT_EQ(70, observer_.metrics.encode_usage_percent) << i;
  }
  // Sample 120: 30 ms of processing per 33 ms frame, still weighed with
  // the starting values (28 ms over 40 ms): 100 * (30 - 2 * 0.995^120) /
  // (33 + 7 * 0.998^120) = 75.
  Frame(30);
  EXPECT_EQ(75, observer_.metrics.encode_usage_percent);
}

TEST_F(OveruseFrameDetectorTest, OveruseOnTheSecondOfTwoHighRunsFromTheFourth) {
  Create(CpuOveruseOptions());
  for (int run = 1; run <= 4; ++run) {
    FramesThenProcess(32);
    EXPECT_TRUE(observer_.overuse_times.empty()) << "run " << run;
  }
  EXPECT_GE(observer_.metrics.encode_usage_percent, 85);
  FramesThenProcess(32);
  EXPECT_EQ(1u, observer_.overuse_times.size());
  // The count starts over: one more high run is not enough.
  FramesThenProcess(32);
  EXPECT_EQ(1u, observer_.overuse_times.size());
  FramesThenProcess(32);
  EXPECT_EQ(2u, observer_.overuse_times.size());
  EXPECT_TRUE(observer_.normal_times.empty());
}

TEST_F(OveruseFrameDetectorTest, QuickRampUpAfter10Seconds) {
  Create(CpuOveruseOptions());
  for (int run = 0; run < 8; ++run)
    FramesThenProcess(5);
  // Low usage from the fourth run on: normal usage at once, then in quick
  // ramp-up every 10000 ms (every other run).
  ASSERT_GE(observer_.normal_times.size(), 2u);
  // Runs come every 5000 ms, a frame's length late at most.
  for (size_t i = 1; i < observer_.normal_times.size(); ++i) {
    const int64_t wait =
        observer_.normal_times[i] - observer_.normal_times[i - 1];
    EXPECT_GE(wait, 10000);
    EXPECT_LT(wait, 10000 + 2 * kFrameIntervalMs);
  }
  EXPECT_TRUE(observer_.overuse_times.empty());
}

TEST_F(OveruseFrameDetectorTest, RampUpDelayDoublesUpTo240Seconds) {
  // Encode times counted directly, so usage follows the encoder closely:
  // an encoder that overloads until told to back off, then relaxes until
  // told it may go up again.
  CpuOveruseOptions options;
  options.enable_extended_processing_usage = false;
  Create(options);
  int encode_ms = 100;
  size_t seen_overuses = 0, seen_normals = 0;
  while (observer_.normal_times.size() < 6 &&
         clock_.TimeInMilliseconds() < kStartMs + 3600 * 1000) {
    if (detector_->NextProcessDelayMs() <= 0) {
      detector_->Process();
      if (observer_.overuse_times.size() > seen_overuses) {
        seen_overuses = observer_.overuse_times.size();
        encode_ms = 1;
      }
      if (observer_.normal_times.size() > seen_normals) {
        seen_normals = observer_.normal_times.size();
        encode_ms = 100;
      }
    }
    Frame(encode_ms);
  }
  ASSERT_EQ(6u, observer_.normal_times.size());
  // The first ramp-up has no delay to wait for; every later overuse comes
  // within 40 s of the ramp-up before it and doubles the wait.
  const int64_t expected_waits[] = {80000, 160000, 240000, 240000, 240000};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const int64_t wait = observer_.normal_times[i + 1] - observer_.normal_times[i];
    EXPECT_GE(wait, expected_waits[i]);
    EXPECT_LT(wait, expected_waits[i] + 5000);
    EXPECT_LT(observer_.overuse_times[i + 1] - observer_.normal_times[i], 40000);
  }
}

TEST_F(OveruseFrameDetectorTest, SizeChangeOrPauseStartsOver) {
  struct Case {
    const char* name;
    int width, height;
    int gap_ms;
    bool resets;
  };
  const Case cases[] = {
      {"same size", kWidth, kHeight, kFrameIntervalMs, false},
      {"640x480 to 1280x720", 1280, 720, kFrameIntervalMs, true},
      {"pause of 1500 ms", kWidth, kHeight, 1500, false},
      {"pause of 1501 ms", kWidth, kHeight, 1501, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Create(CpuOveruseOptions());
    for (int run = 0; run < 4; ++run)
      FramesThenProcess(15);
    ASSERT_EQ(4, detector_->num_process_times());
    ASSERT_NE(70, observer_.metrics.encode_usage_percent);
    clock_.AdvanceTimeMilliseconds(c.gap_ms - kFrameIntervalMs);
    Frame(15, kFrameIntervalMs, c.width, c.height);
    EXPECT_EQ(c.resets, observer_.metrics.encode_usage_percent == 70);
    EXPECT_EQ(c.resets ? 0 : 4, detector_->num_process_times());
  }
}

TEST_F(OveruseFrameDetectorTest, ProcessingQueueHoldsAtMost91Frames) {
  test::TraceCapture trace;
  Create(CpuOveruseOptions());
  const int64_t first_capture = clock_.TimeInMilliseconds();
  for (int i = 0; i < 91; ++i) {
    detector_->FrameCaptured(kWidth, kHeight, clock_.TimeInMilliseconds());
    clock_.AdvanceTimeMilliseconds(10);
  }
  EXPECT_EQ(91u, detector_->FramesInProcessingQueue());
  EXPECT_FALSE(trace.Contains("Max size reached, removed oldest frame."));
  detector_->FrameCaptured(kWidth, kHeight, clock_.TimeInMilliseconds());
  EXPECT_EQ(91u, detector_->FramesInProcessingQueue());
  EXPECT_EQ(1, trace.Count("Max size reached, removed oldest frame."));
  // The oldest is gone; sending the next one removes it and what is older.
  detector_->FrameSent(first_capture);
  EXPECT_EQ(91u, detector_->FramesInProcessingQueue());
  detector_->FrameSent(first_capture + 20);
  EXPECT_EQ(89u, detector_->FramesInProcessingQueue());
}

TEST_F(OveruseFrameDetectorTest, CaptureQueueDelayPerSecond) {
  Create(CpuOveruseOptions());
  // Frames wait 20 ms each for the capture thread; the last delay of a
  // 5000 ms period, 20 ms, is 4 ms per second, blended half and half with
  // the starting 0.
  for (int i = 0; i < 10; ++i) {
    detector_->FrameCaptured(kWidth, kHeight, clock_.TimeInMilliseconds());
    clock_.AdvanceTimeMilliseconds(20);
    detector_->FrameProcessingStarted();
    clock_.AdvanceTimeMilliseconds(13);
  }
  clock_.AdvanceTimeMilliseconds(5000 - 330);
  detector_->Process();
  EXPECT_EQ(2, observer_.metrics.capture_queue_delay_ms_per_s);
}

}  // namespace
}  // namespace webrtc
