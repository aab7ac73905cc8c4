// The send side's threads at once: the capture thread delivering frames
// into the encoder pipeline, a network thread moving the bitrate, an RTCP
// thread asking for key frames and reporting losses, and an API thread
// reading the statistics and changing the encoder's state. Run under
// ThreadSanitizer to find races; here it checks that nothing is lost.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/video_engine/intra_frame_feedback_router.h"
#include "webrtc/video_engine/send_statistics_proxy.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/testing/recording_bitrate_controller.h"
#include "webrtc/video_engine/testing/recording_frame_sink.h"
#include "webrtc/video_engine/testing/scripted_pacer.h"
#include "webrtc/video_engine/vie_capturer.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

// The position in this array is the simulcast index. The statistics config, the RTP modules and
// the encoder's SSRC list are filled in the same order, so layer 0 is SSRC 10 and layer 1 is SSRC
// 20 throughout the test.
const uint32_t kSsrcs[] = {10, 20};
const uint8_t kPayloadType = 120;

// Sits between the capture input and the encoder so that the test can count deliveries. It does
// not own the encoder, which must outlive it; the declaration order in the test sees to that.
class ForwardingSink : public ViEFrameSink {
 public:
  explicit ForwardingSink(ViEEncoder* encoder) : encoder_(encoder) {}
  void DeliverFrame(VideoFrame frame) override {
    encoder_->DeliverFrame(frame);
    // Counted after the encoder call has returned, so a counted frame has already been handed
    // over.
    ++delivered;
  }
  int32_t SendData(uint8_t pt, const EncodedImage& image,
                   const RTPFragmentationHeader& frag,
                   const RtpVideoHeader* header) override {
    return encoder_->SendData(pt, image, frag, header);
  }
  std::atomic<int> delivered{0};

 private:
  ViEEncoder* const encoder_;
};

// Builds a two-layer send path on simulated clocks, starts three threads that disturb it, and
// feeds 300 frames from the test's own thread. The threads loop until done is set, so how often
// each one runs depends on the scheduler; the checks at the end therefore use bounds and one
// equality, not fixed counts.
TEST(SendPipelineThreadsTest, CaptureNetworkRtcpAndStatisticsTogether) {
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper stepper(&clocks);
  test::ScriptedPacer pacer(clocks.clock());
  BitrateDistributor allocator;
  test::RecordingBitrateController controller(clocks.clock());
  testing::FakeTransport transport;
  SendStatisticsProxy::Config config;
  config.ssrcs.assign(kSsrcs, kSsrcs + 2);
  SendStatisticsProxy stats(clocks.clock(), config);

  VideoCodecSettings codec;
  ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec));
  codec.plType = kPayloadType;
  codec.width = 160;
  codec.height = 120;
  codec.numberOfSimulcastStreams = 2;
  for (int i = 0; i < 2; ++i) {
    // Layer i doubles the base size: 80x60 for i = 0 and 160x120 for i = 1, so the top layer
    // matches the codec's full size.
    codec.simulcastStream[i].width = static_cast<unsigned short>(80 << i);
    codec.simulcastStream[i].height = static_cast<unsigned short>(60 << i);
    codec.simulcastStream[i].maxBitrate = 300;
    codec.simulcastStream[i].minBitrate = 30;
    codec.simulcastStream[i].numberOfTemporalLayers = 1;
  }
  std::vector<std::unique_ptr<ModuleRtpRtcpImpl>> rtp;
  std::vector<ModuleRtpRtcpImpl*> modules;
  for (int i = 0; i < 2; ++i) {
    ModuleRtpRtcpImpl::Configuration rtp_config;
    rtp_config.clock = clocks.clock();
    rtp_config.outgoing_transport = &transport;
    // The modules report frame counts into the same proxy that the api thread reads.
    rtp_config.send_frame_count_observer = &stats;
    rtp.emplace_back(ModuleRtpRtcpImpl::Create(rtp_config));
    rtp.back()->SetSSRC(kSsrcs[i]);
    ASSERT_EQ(0, rtp.back()->RegisterSendPayload(codec));
    ASSERT_EQ(0, rtp.back()->SetSendingStatus(true));
    rtp.back()->SetSendingMediaStatus(true);
    modules.push_back(rtp.back().get());
  }
  rtc::scoped_refptr<SimulcastPayloadRouter> router(
      new rtc::RefCountedObject<SimulcastPayloadRouter>());
  // The router keeps plain pointers. The rtp vector owns the modules and is declared earlier, so
  // it is destroyed after the router variable.
  router->SetSendingRtpModules(modules);
  router->set_active(true);

  testing::FakeVideoEncoder fake(kVideoCodecVP8);
  ViEEncoder encoder(0, 1, &stepper, &pacer, &allocator, &controller, false);
  ASSERT_TRUE(encoder.Init());
  ASSERT_EQ(0, encoder.RegisterExternalEncoder(&fake, kPayloadType, false));
  encoder.AttachSendPath(router, nullptr);
  ASSERT_EQ(0, encoder.SetEncoder(codec));
  ASSERT_TRUE(encoder.SetSsrcs({kSsrcs[0], kSsrcs[1]}));
  encoder.RegisterSendStatisticsProxy(&stats);
  IntraFrameFeedbackRouter feedback;
  feedback.UpdateSsrcs({kSsrcs[0], kSsrcs[1]}, &encoder);

  ForwardingSink sink(&encoder);
  // Held by pointer so that the test can destroy the input at a chosen moment, while the other
  // threads are still running.
  std::unique_ptr<internal::VideoCaptureInput> input(
      new internal::VideoCaptureInput(&stepper, &sink, nullptr, &stats,
                                      nullptr, clocks.clock()));
  std::atomic<bool> done(false);

  std::thread network([&] {
    uint32_t bitrate = 100000;
    while (!done) {
      allocator.OnNetworkChanged(bitrate, 0, 30);
      // Sweeps in steps of 50000 from 50000 to 700000: 650000 gives 700000, and 700000 % 700000 +
      // 50000 starts again at 50000.
      bitrate = bitrate % 700000 + 50000;
      // Tests the new bitrate, not the one just reported. In the sweep 150000, 300000, 450000 and
      // 600000 divide by 3 and set a queue of 2500 ms; the other steps set it back to 0.
      pacer.set_expected_queue_ms(bitrate % 3 == 0 ? 2500 : 0);
      std::this_thread::yield();
    }
  });
  std::thread rtcp([&] {
    RtcpKeyFrameListener* listener = feedback.GetRtcpIntraFrameObserver();
    uint8_t picture = 0;
    while (!done) {
      listener->OnKeyFrameRequest(kSsrcs[picture % 2]);
      // The slice loss names the current picture and the next call names the one after it, because
      // of the post-increment. The counter wraps from 255 to 0, which keeps the key frame requests
      // alternating between the two SSRCs.
      listener->OnSliceLoss(kSsrcs[0], picture++);
      listener->OnReferencePictureSelection(kSsrcs[1], picture);
      std::this_thread::yield();
    }
  });
  std::thread api([&] {
    int reads = 0;
    while (!done) {
      const VideoSendStreamStats s = stats.GetStats();
      ++reads;
      encoder.SetMinTransmitBitrate(reads % 200);
      encoder.PaddingBitrateNeeded(500000);
      // Pause and Restart run back to back in one pass, and done is read only at the top of the
      // loop, so the thread cannot leave the encoder paused when it ends.
      if (reads % 50 == 0) {
        encoder.Pause();
        encoder.Restart();
      }
      std::this_thread::yield();
    }
  });

  test::FrameGenerator generator(160, 120);
  for (int k = 0; k < 300; ++k) {
    VideoFrame frame = generator.NextFrame();
    frame.set_ntp_time_ms(0);
    frame.set_render_time_ms(0);
    input->IncomingCapturedFrame(frame);
    // 300 steps of 33 ms make 9900 ms of simulated time, which is longer than the proxy's 5000 ms
    // resolution timeout.
    clocks.AdvanceTimeMilliseconds(33);
    if (k % 10 == 0)
      stepper.AdvanceTimeMilliseconds(1);
  }
  input.reset();  // joins the capture thread after its last delivery
  // Set only after the input is gone, so the three threads keep running through the last delivery.
  // They must be joined before the locals they capture by reference go out of scope.
  done = true;
  network.join();
  rtcp.join();
  api.join();
  // Runs once no other thread of the test can call the encoder.
  encoder.DetachSendPath();

  // Not every captured frame has to be delivered; the test asks for at least one and for no frame
  // delivered twice over the total of 300.
  EXPECT_GT(sink.delivered.load(), 0);
  EXPECT_LE(sink.delivered.load(), 300);
  // Every image the encoder made reached the statistics once.
  EXPECT_EQ(fake.encode_count, stats.SentFrames());
}

}  // namespace
}  // namespace webrtc
