// The send side run whole on real codecs: generated 640x480 frames at
// 30 fps through the capture input and the encoder pipeline, VP8 with three
// simulcast streams and H.264, into RTP modules behind a real pacer over a
// fake transport. Every stream's encoded output is read back by ffprobe;
// half-way the allocated bitrate drops from 1500 to 300 kbit/s.

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/video_outside_check.h"
#include "webrtc/video_engine/send_statistics_proxy.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/testing/recording_bitrate_controller.h"
#include "webrtc/video_engine/vie_capturer.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

const int kWidth = 640;
const int kHeight = 480;
// 600 frames at 30 fps are 20 s of fake time, and the bitrate drops at frame 300, after 10 s.
const int kFrames = 600;
const int kDropAtFrame = 300;
// One per stream, from the smallest to the largest. A run without simulcast uses the first alone.
const uint32_t kSsrcs[] = {11, 22, 33};

// Passes frames to the pipeline and lets the test wait for each delivery,
// so that no frame is replaced while the next one is captured.
class CountingSink : public ViEFrameSink {
 public:
  explicit CountingSink(ViEEncoder* encoder) : encoder_(encoder) {}
  void DeliverFrame(VideoFrame frame) override {
    encoder_->DeliverFrame(frame);
    // Counted after the encoder has returned, so WaitFor proves that the frame went through, and
    // the mutex is free during encoding.
    std::lock_guard<std::mutex> lock(mutex_);
    ++delivered_;
    changed_.notify_all();
  }
  int32_t SendData(uint8_t payload_type,
                   const EncodedImage& image,
                   const RTPFragmentationHeader& fragmentation,
                   const RtpVideoHeader* header) override {
    return encoder_->SendData(payload_type, image, fragmentation, header);
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The limit is in real time, not on the simulated clock. A stuck pipeline therefore gives
    // false and a failed expectation instead of a test that hangs.
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return delivered_ >= count; });
  }

 private:
  ViEEncoder* const encoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int delivered_ = 0;
};

// Writes each simulcast stream's images to its own file, told apart by
// their width (the streams differ in size).
class StreamFiles : public EncodedImageCallback {
 public:
  // One file and one writer for each width, at the same index. Heights follow from the 4:3 format:
  // 160 gives 120, 640 gives 480.
  StreamFiles(const std::vector<int>& widths, const std::string& fourcc,
              const std::string& suffix)
      : widths_(widths) {
    for (size_t i = 0; i < widths.size(); ++i) {
      files_.emplace_back(new testing::TempFile(suffix));
      writers_.emplace_back(new testing::EncodedFileWriter(
          files_.back()->path(), fourcc, widths[i], widths[i] * 3 / 4));
    }
  }
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo* info,
                         const RTPFragmentationHeader* fragmentation) override {
    // A stream switched off reports empty skip images: no picture to file.
    if (image._length == 0)
      return 0;
    size_t index = 0;
    // With a single stream the width is not looked up, because the encoder may shrink the picture
    // when the rate drops, and those images belong in the same file.
    if (widths_.size() > 1) {
      index = std::find(widths_.begin(), widths_.end(),
                        static_cast<int>(image._encodedWidth)) - widths_.begin();
      // find returns the end for an unknown width, which makes the index equal to the size. Such
      // an image is skipped without reporting an error to the encoder.
      if (index >= widths_.size())
        return 0;
    }
    return writers_[index]->OnEncodedImage(image, info, fragmentation);
  }
  // Run calls this last, so that the files are finished before ffprobe reads them.
  void Close() {
    for (auto& w : writers_)
      w->Close();
  }
  std::string path(size_t i) const { return files_[i]->path(); }
  const std::vector<testing::EncodedFileWriter::Image>& images(size_t i) const {
    return writers_[i]->images();
  }

 private:
  const std::vector<int> widths_;
  // Declared before writers_, so the writers are destroyed before the temporary files they write
  // to.
  std::vector<std::unique_ptr<testing::TempFile>> files_;
  std::vector<std::unique_ptr<testing::EncodedFileWriter>> writers_;
};

struct RunResult {
  // Stays -1 if the target never came down to the new rate, which the tests catch by asking for at
  // least 0.
  int64_t target_followed_ms = -1;  // after the drop
  int frames_before = 0;            // images of the last 2 s before the drop
  int frames_after = 0;             // images of 2..4 s after the drop
  int64_t max_queue_ms = 0;
  VideoSendStreamStats stats;
};

class SendPipelineTest : public ::testing::Test {
 protected:
  // Builds the whole send side, feeds it kFrames frames, lowers the rate at kDropAtFrame and
  // returns the measurements. A value of 0 for streams means no simulcast; one RTP module is still
  // needed then, hence the repeated max(streams, 1). The files are closed on return and can be
  // probed.
  RunResult Run(VideoCodecType type, int streams, StreamFiles* files) {
    RunResult result;
    testing::SimulatedClockPair clocks;
    testing::ManualProcessStepper stepper(&clocks);
    PacedPacketRouter packet_router;
    // Starts at 1500 kbit/s, matching the 1500000 bit/s given to the allocator below.
    PacedSender pacer(clocks.clock(), &packet_router, 1500, 1500, 0);
    BitrateDistributor allocator;
    test::RecordingBitrateController controller(clocks.clock());
    testing::FakeTransport transport;
    SendStatisticsProxy::Config config;
    config.ssrcs.assign(kSsrcs, kSsrcs + std::max(streams, 1));
    SendStatisticsProxy stats(clocks.clock(), config);

    VideoCodecSettings codec;
    EXPECT_EQ(0, VideoCodingModule::DefaultCodecSettings(type, &codec));
    codec.width = kWidth;
    codec.height = kHeight;
    codec.maxFramerate = 30;
    codec.startBitrate = 1500;
    codec.minBitrate = 30;
    codec.maxBitrate = 2500;
    codec.numberOfSimulcastStreams = static_cast<unsigned char>(streams);
    const unsigned int maxima[] = {150, 500, 1200};
    for (int i = 0; i < streams; ++i) {
      SimulcastStream& s = codec.simulcastStream[i];
      // Each stream has twice the width and height of the one before, and the last has the full
      // size: for three streams 640 >> 2 = 160, then 320 and 640.
      s.width = static_cast<unsigned short>(kWidth >> (streams - 1 - i));
      s.height = static_cast<unsigned short>(kHeight >> (streams - 1 - i));
      s.numberOfTemporalLayers = 1;
      s.maxBitrate = maxima[i];
      // Three quarters of the maximum in whole kbit/s: 112, 375 and 900.
      s.targetBitrate = maxima[i] * 3 / 4;
      s.minBitrate = 30;
      s.qpMax = 56;
    }

    std::vector<std::unique_ptr<ModuleRtpRtcpImpl>> rtp;
    // Plain pointers for the payload router, in stream order. The modules themselves are owned by
    // rtp.
    std::vector<ModuleRtpRtcpImpl*> modules;
    for (int i = 0; i < std::max(streams, 1); ++i) {
      ModuleRtpRtcpImpl::Configuration rtp_config;
      rtp_config.clock = clocks.clock();
      rtp_config.outgoing_transport = &transport;
      rtp_config.paced_sender = &pacer;
      rtp_config.send_frame_count_observer = &stats;
      rtp_config.send_bitrate_observer = &stats;
      rtp.emplace_back(ModuleRtpRtcpImpl::Create(rtp_config));
      rtp.back()->SetSSRC(kSsrcs[i]);
      EXPECT_EQ(0, rtp.back()->RegisterSendPayload(codec));
      EXPECT_EQ(0, rtp.back()->SetSendingStatus(true));
      rtp.back()->SetSendingMediaStatus(true);
      // The module is entered in three places: here for packets released by the pacer, in the
      // stepper for its timed work, and in modules for the payload router.
      packet_router.AddRtpModule(rtp.back().get());
      stepper.RegisterModule(rtp.back().get());
      modules.push_back(rtp.back().get());
    }
    stepper.RegisterModule(&pacer);
    rtc::scoped_refptr<SimulcastPayloadRouter> router(
        new rtc::RefCountedObject<SimulcastPayloadRouter>());
    router->SetSendingRtpModules(modules);
    router->set_active(true);

    ViEEncoder encoder(0, 2, &stepper, &pacer, &allocator, &controller, false);
    EXPECT_TRUE(encoder.Init());
    encoder.AttachSendPath(router, nullptr);
    EXPECT_EQ(0, encoder.SetEncoder(codec));
    EXPECT_TRUE(encoder.SetSsrcs(config.ssrcs));
    encoder.RegisterSendStatisticsProxy(&stats);
    encoder.RegisterPostEncodeImageCallback(files);
    // Sets the starting rate before the first frame, once the encoder has its codec, SSRCs and
    // callbacks.
    allocator.OnNetworkChanged(1500000, 0, 20);

    CountingSink sink(&encoder);
    std::unique_ptr<internal::VideoCaptureInput> input(
        new internal::VideoCaptureInput(&stepper, &sink, nullptr, &stats,
                                        nullptr, clocks.clock()));
    test::FrameGenerator generator(kWidth, kHeight);
    size_t images_seen = 0;
    int64_t drop_ms = 0;
    // Adds up the images written so far over the streams, so one frame encoded in three sizes
    // counts as three.
    const auto images_now = [&] {
      size_t n = 0;
      for (int i = 0; i < std::max(streams, 1); ++i)
        n += files->images(i).size();
      return n;
    };
    for (int k = 0; k < kFrames; ++k) {
      if (k == kDropAtFrame) {
        drop_ms = clocks.TimeInMilliseconds();
        // The drop is made by hand in both places: the allocator takes bit/s, the pacer kbit/s.
        // Lowering just one would let the encoder and the pacer work at different rates.
        allocator.OnNetworkChanged(300000, 0, 20);
        pacer.UpdateBitrate(300, 300, 0);
      }
      VideoFrame frame = generator.NextFrame();
      frame.set_ntp_time_ms(0);
      frame.set_render_time_ms(0);
      input->IncomingCapturedFrame(frame);
      // Waits until this frame has passed through the encoder before time moves on, so the images
      // counted below include what it produced in that call.
      EXPECT_TRUE(sink.WaitFor(k + 1)) << k;
      // The difference of two rounded times gives steps of 33, 33 and 34 ms, so rounding errors do
      // not add up and 600 frames take exactly 20000 ms.
      stepper.AdvanceTimeMilliseconds((k + 1) * 1000 / 30 - k * 1000 / 30);

      const size_t images = images_now();
      const int fresh = static_cast<int>(images - images_seen);
      images_seen = images;
      // Frames 240 to 299, the last 2 s at the old rate. The later window covers frames 360 to 419
      // and leaves out the first 2 s after the drop, while the encoder adapts.
      if (k >= kDropAtFrame - 60 && k < kDropAtFrame)
        result.frames_before += fresh;
      if (k >= kDropAtFrame + 60 && k < kDropAtFrame + 120)
        result.frames_after += fresh;
      result.max_queue_ms = std::max(result.max_queue_ms, pacer.ExpectedQueueTimeMs());
      // Keeps the first moment at which the target is low enough. It is looked at once per frame,
      // after time has moved, so the smallest possible result is 33 ms.
      if (k >= kDropAtFrame && result.target_followed_ms < 0 &&
          stats.GetStats().target_media_bitrate_bps <= 300000) {
        result.target_followed_ms = clocks.TimeInMilliseconds() - drop_ms;
      }
    }
    // The input is destroyed first so that no more frames arrive. Then the callback to files is
    // removed, before the files are closed.
    input.reset();
    encoder.RegisterPostEncodeImageCallback(nullptr);
    encoder.DetachSendPath();
    // The stepper holds plain pointers and outlives the modules, so they must be taken out before
    // rtp destroys them.
    for (auto& m : rtp)
      stepper.DeRegisterModule(m.get());
    stepper.DeRegisterModule(&pacer);
    result.stats = stats.GetStats();
    files->Close();
    return result;
  }
};

TEST_F(SendPipelineTest, Vp8ThreeSimulcastStreams) {
  // The widths are in the order of kSsrcs and of the codec's streams, so index i means the same
  // stream in the files, the images and the statistics.
  StreamFiles files({160, 320, 640}, "VP80", ".ivf");
  const RunResult r = Run(kVideoCodecVP8, 3, &files);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int width = 160 << i;
    const std::vector<std::string> probed = testing::ProbeFrames(files.path(i));
    ASSERT_FALSE(files.images(i).empty());
    // ffprobe must find as many frames as were written, which shows that the file can be read to
    // its end.
    ASSERT_EQ(files.images(i).size(), probed.size());
    for (const std::string& line : probed) {
      // The first character of the line is skipped, and the rest must be the size, such as
      // ",160,120" for the smallest stream.
      EXPECT_EQ("," + std::to_string(width) + "," + std::to_string(width * 3 / 4),
                line.substr(1));
    }
    // Key and delta frames counted by the RTP modules must add up to the images written, so no
    // image was lost between the encoder and RTP.
    const FrameCounts& counts = r.stats.substreams.at(kSsrcs[i]).frame_counts;
    EXPECT_EQ(static_cast<int>(files.images(i).size()),
              counts.key_frames + counts.delta_frames);
  }
  // 300 kbit/s covers the two lower streams only: the 640x480 stream stops.
  const auto& top = files.images(2);
  int top_after_drop = 0;
  // Timestamps run at 90 kHz, so 90 x 12000 is 12 s after the stream's first image, or 2 s after
  // the drop. The unsigned difference stays right if the timestamp wraps.
  for (const auto& image : top)
    top_after_drop +=
        static_cast<uint32_t>(image.timestamp - top[0].timestamp) > 90u * 12000;
  EXPECT_EQ(0, top_after_drop);
  EXPECT_GE(r.target_followed_ms, 0);
  EXPECT_LE(r.target_followed_ms, 2000);
  EXPECT_LT(r.max_queue_ms, 2000 + 100);
  printf("VP8: target followed after %lld ms, frames %d -> %d per 2 s, "
         "largest pacer queue %lld ms\n",
         static_cast<long long>(r.target_followed_ms), r.frames_before,
         r.frames_after, static_cast<long long>(r.max_queue_ms));
}

TEST_F(SendPipelineTest, H264SingleStream) {
  // With one width StreamFiles accepts images of any size, so smaller pictures after the drop end
  // up in this file too.
  StreamFiles files({640}, "", ".h264");
  const RunResult r = Run(kVideoCodecH264, 0, &files);

  const std::vector<std::string> probed = testing::ProbeFrames(files.path(0));
  ASSERT_FALSE(files.images(0).empty());
  ASSERT_EQ(files.images(0).size(), probed.size());
  int full_size = 0, smaller = 0;
  for (const std::string& line : probed) {
    // Every size other than 640x480 counts as smaller. The count is used below as one of two
    // accepted ways to react to the lower rate.
    if (line.substr(1) == ",640,480")
      ++full_size;
    else
      ++smaller;
  }
  EXPECT_GT(full_size, 0);
  // A single stream sends on the first SSRC, and its frame counts must match the images written.
  const FrameCounts& counts = r.stats.substreams.at(kSsrcs[0]).frame_counts;
  EXPECT_EQ(static_cast<int>(files.images(0).size()),
            counts.key_frames + counts.delta_frames);
  EXPECT_GE(r.target_followed_ms, 0);
  EXPECT_LE(r.target_followed_ms, 2000);
  // Fewer frames or smaller ones once the rate has dropped.
  EXPECT_TRUE(r.frames_after < r.frames_before || smaller > 0)
      << r.frames_before << " -> " << r.frames_after;
  EXPECT_LT(r.max_queue_ms, 2000 + 100);
  printf("H.264: target followed after %lld ms, frames %d -> %d per 2 s, "
         "%d smaller frames, largest pacer queue %lld ms\n",
         static_cast<long long>(r.target_followed_ms), r.frames_before,
         r.frames_after, smaller, static_cast<long long>(r.max_queue_ms));
}

}  // namespace
}  // namespace webrtc
