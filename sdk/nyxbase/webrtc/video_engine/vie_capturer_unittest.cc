#include "webrtc/video_engine/vie_capturer.h"

#include <stdio.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_render/video_render_defines.h"
#include "webrtc/system_wrappers/include/tick_util.h"
#include "webrtc/video_engine/send_statistics_proxy.h"
#include "webrtc/video_engine/testing/recording_frame_sink.h"

namespace webrtc {
namespace {

const char kDropWarning[] = "Same/old NTP timestamp for incoming frame. Dropping.";

class CountingRenderer : public VideoRenderCallback {
 public:
  int32_t RenderFrame(const uint32_t stream_id, const VideoFrame&) override {
    last_stream_id = stream_id;
    ++frames;
    return 0;
  }
  int frames = 0;
  uint32_t last_stream_id = 99;
};

class VideoCaptureInputTest : public ::testing::Test {
 protected:
  VideoCaptureInputTest()
      : stepper_(&clocks_),
        stats_(clocks_.clock(), SendStatisticsProxy::Config()),
        generator_(64, 48) {
    input_.reset(new internal::VideoCaptureInput(
        &stepper_, &sink_, &renderer_, &stats_, nullptr, clocks_.clock()));
  }

  // A frame with |ntp_ms| (0: none) and no render time.
  VideoFrame Frame(int64_t ntp_ms) {
    VideoFrame frame = generator_.NextFrame();
    frame.set_ntp_time_ms(ntp_ms);
    frame.set_render_time_ms(0);
    return frame;
  }

  int64_t NtpOffset() {
    return clocks_.clock()->CurrentNtpInMilliseconds() -
           TickTime::MillisecondTimestamp();
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  SendStatisticsProxy stats_;
  test::FrameGenerator generator_;
  test::RecordingFrameSink sink_;
  CountingRenderer renderer_;
  std::unique_ptr<internal::VideoCaptureInput> input_;
};

TEST_F(VideoCaptureInputTest, StampsFramesWithNtpRenderAndRtpTime) {
  const int64_t offset = NtpOffset();
  const int64_t ntp = clocks_.clock()->CurrentNtpInMilliseconds();
  input_->IncomingCapturedFrame(Frame(ntp));
  ASSERT_TRUE(sink_.WaitForFrames(1));
  clocks_.AdvanceTimeMilliseconds(40);
  // Without NTP time the tick time becomes the render time.
  input_->IncomingCapturedFrame(Frame(0));
  ASSERT_TRUE(sink_.WaitForFrames(2));

  const std::vector<VideoFrame> frames = sink_.frames();
  EXPECT_EQ(ntp, frames[0].ntp_time_ms());
  EXPECT_EQ(ntp - offset, frames[0].render_time_ms());
  EXPECT_EQ(static_cast<uint32_t>(ntp * 90), frames[0].timestamp());
  EXPECT_EQ(TickTime::MillisecondTimestamp(), frames[1].render_time_ms());
  EXPECT_EQ(frames[1].render_time_ms() + offset, frames[1].ntp_time_ms());
  EXPECT_EQ(static_cast<uint32_t>(frames[1].ntp_time_ms() * 90),
            frames[1].timestamp());
  // The local renderer and the statistics saw both.
  EXPECT_EQ(2, renderer_.frames);
  EXPECT_EQ(0u, renderer_.last_stream_id);
}

TEST_F(VideoCaptureInputTest, DropsFramesNotNewerThanTheLast) {
  rtc::LogCapture log(rtc::LS_WARNING);
  struct Case {
    const char* name;
    int64_t ntp_ms;  // relative to the first frame; -1: no NTP time
    bool delivered;
  };
  const int64_t base = clocks_.clock()->CurrentNtpInMilliseconds();
  input_->IncomingCapturedFrame(Frame(base));
  ASSERT_TRUE(sink_.WaitForFrames(1));
  const Case cases[] = {
      {"same NTP time", 0, false},
      {"older NTP time", -10, false},
      {"newer NTP time", 33, true},
  };
  size_t expected_frames = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t warnings = log.Count(kDropWarning);
    input_->IncomingCapturedFrame(Frame(base + c.ntp_ms));
    if (c.delivered) {
      ASSERT_TRUE(sink_.WaitForFrames(++expected_frames));
      EXPECT_EQ(warnings, log.Count(kDropWarning));
    } else {
      EXPECT_EQ(warnings + 1, log.Count(kDropWarning));
    }
  }
  // Two frames without times in one millisecond: the second is dropped.
  clocks_.AdvanceTimeMilliseconds(1000);
  const size_t warnings = log.Count(kDropWarning);
  input_->IncomingCapturedFrame(Frame(0));
  input_->IncomingCapturedFrame(Frame(0));
  EXPECT_EQ(warnings + 1, log.Count(kDropWarning));
  ASSERT_TRUE(sink_.WaitForFrames(expected_frames + 1));
  EXPECT_EQ(expected_frames + 1, sink_.frames().size());
}

TEST_F(VideoCaptureInputTest, OnlyTheNewestWaitingFrameIsDelivered) {
  sink_.Hold();
  const int64_t base = clocks_.clock()->CurrentNtpInMilliseconds();
  input_->IncomingCapturedFrame(Frame(base));
  ASSERT_TRUE(sink_.WaitForFrames(1));
  // The capture thread is busy with the first frame.
  for (int i = 1; i <= 3; ++i)
    input_->IncomingCapturedFrame(Frame(base + 33 * i));
  sink_.Release();
  ASSERT_TRUE(sink_.WaitForFrames(2));
  // Let a third delivery happen if there were one; none should.
  input_->IncomingCapturedFrame(Frame(base + 1000));
  ASSERT_TRUE(sink_.WaitForFrames(3));
  const std::vector<VideoFrame> frames = sink_.frames();
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ(base + 99, frames[1].ntp_time_ms());
  EXPECT_EQ(base + 1000, frames[2].ntp_time_ms());
}

TEST_F(VideoCaptureInputTest, FeedsTheOveruseDetectorRegisteredWithTheProcessThread) {
  const int64_t base = clocks_.clock()->CurrentNtpInMilliseconds();
  input_->IncomingCapturedFrame(Frame(base));
  ASSERT_TRUE(sink_.WaitForFrames(1));
  // The processing queue empties when the delivered frame was sent, which
  // the capture thread reports just after the sink returned.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (input_->overuse_detector()->FramesInProcessingQueue() != 0 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::yield();
  EXPECT_EQ(0u, input_->overuse_detector()->FramesInProcessingQueue());
  // The detector publishes into the send statistics from the process
  // thread.
  stepper_.AdvanceTimeMilliseconds(5000);
  EXPECT_GE(stepper_.ProcessCount(input_->overuse_detector()), 1);
  EXPECT_EQ(70, stats_.GetStats().encode_usage_percent);
}

TEST_F(VideoCaptureInputTest, LogsRatesOverTheTimeThatPassed) {
  rtc::LogCapture log(rtc::LS_VERBOSE);
  // 30 fps for seven seconds: the first line comes after more than 3000 ms
  // of the runtime clock, the second 3000 ms later over 30 fps of frames.
  for (int k = 0; k < 210; ++k) {
    input_->IncomingCapturedFrame(Frame(0));
    ASSERT_TRUE(sink_.WaitForFrames(k + 1));
    clocks_.AdvanceTimeMilliseconds((k + 1) * 1000 / 30 - k * 1000 / 30);
  }
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines()) {
    if (line.find("webrtc::internal::VideoCaptureInput::CaptureProcess: fps in: ") !=
        std::string::npos) {
      lines.push_back(line);
    }
  }
  ASSERT_GE(lines.size(), 2u);
  int in = -1, out = -1, elapsed = -1;
  ASSERT_EQ(3, sscanf(lines[1].c_str() + lines[1].find("fps in: "),
                      "fps in: %d out: %d for last %d ms  last:", &in, &out,
                      &elapsed));
  EXPECT_GT(elapsed, 3000);
  EXPECT_LT(elapsed, 3040);
  EXPECT_EQ(30, in);
  EXPECT_EQ(30, out);
}

TEST_F(VideoCaptureInputTest, EncodedFramesGoStraightToTheSink) {
  EncodedImage image;
  RTPFragmentationHeader fragmentation;
  sink_.set_send_data_result(-1);
  EXPECT_EQ(-1, input_->IncomingEncodedFrame(96, image, fragmentation, nullptr));
  EXPECT_EQ(std::vector<uint8_t>{96}, sink_.encoded_payload_types());

  internal::VideoCaptureInput no_sink(nullptr, nullptr, nullptr, nullptr,
                                      nullptr, clocks_.clock());
  EXPECT_EQ(0, no_sink.IncomingEncodedFrame(96, image, fragmentation, nullptr));
}

TEST_F(VideoCaptureInputTest, DestructionEndsTheThreadWithoutDeliveringMore) {
  // Held inside the first delivery, a second frame waits; destruction
  // starts from another thread and the held delivery is let go only then.
  sink_.Hold();
  const int64_t base = clocks_.clock()->CurrentNtpInMilliseconds();
  input_->IncomingCapturedFrame(Frame(base));
  ASSERT_TRUE(sink_.WaitForFrames(1));
  input_->IncomingCapturedFrame(Frame(base + 33));
  internal::VideoCaptureInput* input = input_.get();
  std::thread destroyer([this] { input_.reset(); });
  while (!input->stop_requested())
    std::this_thread::yield();
  // A frame handed in now is not kept for delivery either.
  input->IncomingCapturedFrame(Frame(base + 66));
  sink_.Release();
  destroyer.join();
  EXPECT_EQ(1u, sink_.frames().size());
}

}  // namespace
}  // namespace webrtc
