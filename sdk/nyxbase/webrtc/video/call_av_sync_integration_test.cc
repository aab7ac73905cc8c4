// Lip sync through the call: engine A sends a tone to engine B over the
// in-memory link while a sending call sends video to a receiving call, whose
// packets arrive 200 ms later than the audio's. The receiving call has B's
// voice engine, an audio receive stream naming B's channel and a video
// receive stream in the same sync group; the call pairs them, and audio
// and video must come to play within 30 ms of each other.

#include <math.h>
#include <stdlib.h>

#include <deque>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/video/call.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/testing/engine_loopback.h"

namespace webrtc {
namespace {

const int64_t kAudioDelayMs = 20;
const int64_t kVideoExtraDelayMs = 200;

// Every datagram waits its delay on the simulated clock, then goes to the
// other call.
class DelayedLink : public newapi::Transport {
 public:
  DelayedLink(Clock* clock, int64_t delay_ms)
      : clock_(clock), delay_ms_(delay_ms) {}
  bool SendRtp(const uint8_t* p, size_t n) override { return Queue(p, n); }
  bool SendRtcp(const uint8_t* p, size_t n) override { return Queue(p, n); }
  void DeliverDue(Call* to) {
    while (!queue_.empty() &&
           queue_.front().first <= clock_->TimeInMilliseconds()) {
      to->Receiver()->DeliverPacket(DeliveryMediaType::kVideo,
                                    queue_.front().second.data(),
                                    queue_.front().second.size());
      queue_.pop_front();
    }
  }

 private:
  bool Queue(const uint8_t* p, size_t n) {
    queue_.emplace_back(clock_->TimeInMilliseconds() + delay_ms_,
                        std::vector<uint8_t>(p, p + n));
    return true;
  }
  Clock* const clock_;
  const int64_t delay_ms_;
  std::deque<std::pair<int64_t, std::vector<uint8_t>>> queue_;
};

TEST(CallAvSyncIntegrationTest, AudioAndLateVideoConvergeWithin30Ms) {
  testing::ModuleLoopback::LinkConfig link;
  link.delay_ms = kAudioDelayMs;
  testing::EngineLoopback loop(link, link);
  ASSERT_TRUE(loop.ok());
  ASSERT_TRUE(loop.StartCall(0));
  Clock* clock = loop.clocks().clock();
  testing::ManualProcessStepper video_process(&loop.clocks());

  DelayedLink forward(clock, kAudioDelayMs + kVideoExtraDelayMs);
  DelayedLink backward(clock, kAudioDelayMs);
  Call::Config send_config;
  send_config.send_transport = &forward;
  std::unique_ptr<Call> sender(
      Call::Create(send_config, clock, &video_process, &video_process));
  Call::Config receive_config;
  receive_config.send_transport = &backward;
  receive_config.voice_engine = loop.b().engine;
  std::unique_ptr<Call> receiver(
      Call::Create(receive_config, clock, &video_process, &video_process));

  std::unique_ptr<VideoEncoder> encoder(VP8Encoder::Create());
  std::unique_ptr<VideoDecoder> decoder(VP8Decoder::Create());
  VideoSendStream::Config config;
  config.encoder_settings.payload_name = "VP8";
  config.encoder_settings.payload_type = 100;
  config.encoder_settings.encoder = encoder.get();
  config.rtp.ssrcs = {0x5000};
  VideoEncoderConfig encoder_config;
  VideoStream stream;
  stream.width = 160;
  stream.height = 120;
  stream.max_framerate = 30;
  stream.min_bitrate_bps = 50000;
  stream.target_bitrate_bps = 200000;
  stream.max_bitrate_bps = 200000;
  stream.max_qp = 56;
  encoder_config.streams.push_back(stream);
  internal::VideoSendStream* send = static_cast<internal::VideoSendStream*>(
      sender->CreateVideoSendStream(config, encoder_config));

  AudioReceiveStream::Config audio_config;
  audio_config.rtp.remote_ssrc = 0xA0A0;
  audio_config.voe_channel_id = loop.b().channel;
  audio_config.sync_group = "av";
  AudioReceiveStream* audio = receiver->CreateAudioReceiveStream(audio_config);

  VideoReceiveStream::Config rconfig;
  VideoReceiveStream::Decoder d;
  d.decoder = decoder.get();
  d.payload_type = 100;
  d.payload_name = "VP8";
  rconfig.decoders.push_back(d);
  rconfig.rtp.remote_ssrc = 0x5000;
  rconfig.rtp.local_ssrc = 0x6000;
  rconfig.sync_group = "av";
  internal::VideoReceiveStream* video =
      static_cast<internal::VideoReceiveStream*>(
          receiver->CreateVideoReceiveStream(rconfig));
  ASSERT_EQ(loop.b().channel, video->sync_audio_channel_id());
  send->Start();
  video->StartStepped();
  VideoCodingModule* vcm = video->vie_channel()->vcm();

  VoEVideoSync* engine_sync = VoEVideoSync::GetInterface(loop.b().engine);
  ASSERT_NE(nullptr, engine_sync);
  test::FrameGenerator generator(160, 120);
  std::vector<int16_t> pcm(160);
  double phase = 0;
  std::vector<int> offsets;  // audio minus video end-to-end delay, ms
  const int kTicks = 5000;   // 50 s of 10 ms
  for (int t = 0; t < kTicks; ++t) {
    for (int16_t& s : pcm) {
      s = static_cast<int16_t>(8000 * sin(phase));
      phase += 2 * M_PI * 440 / 16000;
    }
    ASSERT_TRUE(loop.Tick(pcm));
    if (t % 3 == 0) {
      VideoFrame frame = generator.NextFrame();
      frame.set_render_time_ms(clock->TimeInMilliseconds());
      send->vie_encoder()->DeliverFrame(frame);
    }
    forward.DeliverDue(receiver.get());
    backward.DeliverDue(sender.get());
    video_process.RunPass();
    while (vcm->Decode(0) == VCM_OK) {
    }
    if (t % 100 == 99) {
      int jitter_ms = 0, playout_ms = 0;
      if (engine_sync->GetDelayEstimate(loop.b().channel, &jitter_ms,
                                        &playout_ms) == 0) {
        int audio_total = static_cast<int>(kAudioDelayMs) + jitter_ms +
                          playout_ms;
        int video_total = static_cast<int>(kAudioDelayMs + kVideoExtraDelayMs) +
                          vcm->Delay();
        offsets.push_back(audio_total - video_total);
      }
    }
  }
  engine_sync->Release();

  printf("audio minus video delay each second (ms):");
  for (int o : offsets)
    printf(" %d", o);
  printf("\n");
  ASSERT_GE(offsets.size(), 30u);
  // At first audio plays about 200 ms early; by the end it waits for the
  // video, within 30 ms, over the last five seconds.
  EXPECT_LT(offsets.front(), -100);
  for (size_t i = offsets.size() - 5; i < offsets.size(); ++i)
    EXPECT_LE(abs(offsets[i]), 30) << "second " << i;

  video->Stop();
  receiver->DestroyVideoReceiveStream(video);
  receiver->DestroyAudioReceiveStream(audio);
  sender->DestroyVideoSendStream(send);
}

}  // namespace
}  // namespace webrtc
