// CPU per frame of 720p VP8 through two calls (send stream, RTP, pacer,
// the receiving call's routing, jitter buffer, decoder, render queue)
// against the VP8 encoder and decoder called directly on the same frames.
// Both encode with the cores the call detects, and both count the CPU of
// the whole process: the encoder's own threads would otherwise go uncounted.
// The call side also counts the lines logged at info level per RTP packet
// sent ("log_lines_per_packet"; NYX_SHOW_LOG_LINES=1 prints them): a media
// path that logs per packet shows as 1 or more.

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <deque>
#include <string>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/base/logging.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_render/incoming_video_stream.h"
#include "webrtc/system_wrappers/include/cpu_info.h"
#include "webrtc/video/call.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;
// Pictures are made once and reused in a cycle, so the generator's own cost stays out of the timed
// loops. Frame 30 shows picture 0 again.
const int kDistinctFrames = 30;
const int kBitrateBps = 2500000;

std::vector<VideoFrame> Frames() {
  test::FrameGenerator generator(kWidth, kHeight);
  std::vector<VideoFrame> frames;
  for (int i = 0; i < kDistinctFrames; ++i)
    frames.push_back(generator.NextFrame());
  return frames;
}

// Datagrams held until the loop hands them to the other call.
class Queue : public newapi::Transport {
 public:
  // Copies the bytes, so the caller's buffer need not outlive the call. Only RTP is counted, as
  // rtp_packets is the divisor of log_lines_per_packet; RTCP goes into the same queue uncounted.
  bool SendRtp(const uint8_t* p, size_t n) override {
    ++rtp_packets;
    packets_.emplace_back(p, p + n);
    return true;
  }
  bool SendRtcp(const uint8_t* p, size_t n) override {
    packets_.emplace_back(p, p + n);
    return true;
  }
  // Hands over packets in the order they were sent, with no loss or delay of its own. Each one is
  // popped only after DeliverPacket returns, since the call reads straight from the queue's
  // buffer.
  void DeliverTo(Call* call) {
    while (!packets_.empty()) {
      call->Receiver()->DeliverPacket(DeliveryMediaType::kVideo,
                                      packets_.front().data(),
                                      packets_.front().size());
      packets_.pop_front();
    }
  }

 private:
  std::deque<std::vector<uint8_t>> packets_;

 public:
  int64_t rtp_packets = 0;
};

// Lines logged at the level a user's log file keeps by default. A media
// path that logs per packet costs every participant a line each packet.
class LogLineCounter : public rtc::LogSink {
 public:
  // Counting lasts exactly as long as the object: the sink is registered here and removed in the
  // destructor, so no message can reach a destroyed counter.
  LogLineCounter() { rtc::LogMessage::AddLogToStream(this, rtc::LS_INFO); }
  ~LogLineCounter() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    ++lines;
    if (getenv("NYX_SHOW_LOG_LINES"))
      fputs(message.c_str(), stderr);
  }
  // Atomic because codec or library threads may log while the benchmark thread runs.
  std::atomic<int64_t> lines{0};
};

class CountingRenderer : public VideoRenderer {
 public:
  void RenderFrame(const VideoFrame&, int) override { ++frames; }
  int frames = 0;
};

// Each iteration feeds one frame to the sender and then steps 33 ms of simulated time, in which
// packets cross both ways and the receiver decodes and renders. Nothing waits for real time, so
// the measured time is work done.
void BM_TwoCallLoopback720p(benchmark::State& state) {
  const std::vector<VideoFrame> frames = Frames();
  testing::SimulatedClockPair clocks(10000000, 10000000);
  testing::ManualProcessStepper stepper(&clocks);
  Queue forward, backward;
  Call::Config send_config;
  send_config.send_transport = &forward;
  // Equal minimum, start and maximum pin the rate at 2.5 Mbit/s, so bandwidth estimation cannot
  // change the encoder's load and the result compares with the direct benchmark, which sets the
  // same rate.
  send_config.bitrate_config.min_bitrate_bps = kBitrateBps;
  send_config.bitrate_config.start_bitrate_bps = kBitrateBps;
  send_config.bitrate_config.max_bitrate_bps = kBitrateBps;
  std::unique_ptr<Call> sender(
      Call::Create(send_config, clocks.clock(), &stepper, &stepper));
  Call::Config receive_config;
  receive_config.send_transport = &backward;
  std::unique_ptr<Call> receiver(
      Call::Create(receive_config, clocks.clock(), &stepper, &stepper));
  std::unique_ptr<VideoEncoder> encoder(VP8Encoder::Create());
  std::unique_ptr<VideoDecoder> decoder(VP8Decoder::Create());

  VideoSendStream::Config config;
  config.encoder_settings.payload_name = "VP8";
  config.encoder_settings.payload_type = 100;
  config.encoder_settings.encoder = encoder.get();
  config.rtp.ssrcs = {0x1000};
  config.rtp.nack.rtp_history_ms = 1000;
  VideoEncoderConfig encoder_config;
  VideoStream stream;
  stream.width = kWidth;
  stream.height = kHeight;
  stream.max_framerate = 30;
  stream.min_bitrate_bps = kBitrateBps;
  stream.target_bitrate_bps = kBitrateBps;
  stream.max_bitrate_bps = kBitrateBps;
  stream.max_qp = 56;
  encoder_config.streams.push_back(stream);
  internal::VideoSendStream* send = static_cast<internal::VideoSendStream*>(
      sender->CreateVideoSendStream(config, encoder_config));

  CountingRenderer renderer;
  VideoReceiveStream::Config rconfig;
  VideoReceiveStream::Decoder d;
  d.decoder = decoder.get();
  // Payload type and remote SSRC must equal those in the send config (100 and 0x1000), or the
  // receiving call cannot match the packets to this stream.
  d.payload_type = 100;
  d.payload_name = "VP8";
  rconfig.decoders.push_back(d);
  rconfig.rtp.remote_ssrc = 0x1000;
  rconfig.rtp.local_ssrc = 0x2000;
  rconfig.rtp.nack.rtp_history_ms = 1000;
  rconfig.renderer = &renderer;
  internal::VideoReceiveStream* receive =
      static_cast<internal::VideoReceiveStream*>(
          receiver->CreateVideoReceiveStream(rconfig));
  send->Start();
  receive->StartStepped();
  VideoCodingModule* vcm = receive->vie_channel()->vcm();

  // Created after both streams have started, so lines logged during setup do not count against the
  // packets.
  LogLineCounter log_lines;
  int64_t k = 0;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    VideoFrame frame = frames[k++ % kDistinctFrames];
    // One frame at 30 fps on the 90 kHz RTP video clock: 90000 / 30 = 3000 ticks.
    frame.set_timestamp(timestamp += 3000);
    frame.set_render_time_ms(clocks.TimeInMilliseconds());
    send->vie_encoder()->DeliverFrame(frame);
    // Eleven steps of 3 ms make 33 ms, about one frame interval. Packets released while time
    // advances are delivered at the start of the next step; those from the last step wait for the
    // next frame's first.
    for (int ms = 0; ms < 33; ms += 3) {
      forward.DeliverTo(receiver.get());
      backward.DeliverTo(sender.get());
      stepper.AdvanceTimeMilliseconds(3);
      // Decodes without waiting until no further frame is ready, so one step can take several
      // frames that became complete together.
      while (vcm->Decode(0) == VCM_OK) {
      }
      receive->incoming_video_stream()->IncomingVideoStreamProcess();
    }
  }
  // For 300 iterations at least 270 frames must be rendered. The slack covers frames still in the
  // pacer, jitter buffer or render queue, as nothing drains them after the loop.
  if (renderer.frames < state.iterations() * 90 / 100)
    state.SkipWithError("frames were lost in the loopback");
  state.SetItemsProcessed(renderer.frames);
  state.counters["log_lines_per_packet"] =
      forward.rtp_packets > 0
          ? static_cast<double>(log_lines.lines) / forward.rtp_packets
          : 0;
  // The streams hold raw pointers to the codecs, the renderer and the transports, so they are
  // destroyed here, before those locals go out of scope.
  receive->Stop();
  receiver->DestroyVideoReceiveStream(receive);
  sender->DestroyVideoSendStream(send);
}

// Decodes each image inside the encoder's callback, so no packets or buffers lie between the
// codecs. A failed decode still returns 0 to the encoder and shows only as a lower frame count.
class Decoding : public EncodedImageCallback {
 public:
  explicit Decoding(VideoDecoder* decoder) : decoder_(decoder) {}
  int32_t OnEncodedImage(const EncodedImage& image, const CodecFrameInfo* info,
                         const RTPFragmentationHeader*) override {
    if (decoder_->Decode(image, false, nullptr, info, 0) == 0)
      ++frames;
    return 0;
  }
  int frames = 0;

 private:
  VideoDecoder* const decoder_;
};

// Discards the pictures; the frame count comes from Decoding, which goes by the result of Decode.
class CountingDecoded : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame&) override { return 0; }
};

void BM_Vp8EncodeDecodeDirect720p(benchmark::State& state) {
  const std::vector<VideoFrame> frames = Frames();
  testing::SimulatedClockPair clocks;
  std::unique_ptr<VideoEncoder> encoder(VP8Encoder::Create());
  std::unique_ptr<VideoDecoder> decoder(VP8Decoder::Create());
  VideoCodecSettings codec;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec);
  codec.width = kWidth;
  codec.height = kHeight;
  // Codec settings take kbit/s where the call config takes bit/s: 2500000 / 1000 = 2500.
  codec.startBitrate = codec.maxBitrate = codec.minBitrate = kBitrateBps / 1000;
  codec.maxFramerate = 30;
  codec.numberOfSimulcastStreams = 0;
  encoder->InitEncode(&codec, CpuInfo::DetectNumberOfCores(), 1200);
  decoder->InitDecode(&codec, 1);
  CountingDecoded decoded;
  decoder->RegisterDecodedImageCallback(&decoded);
  Decoding decoding(decoder.get());
  encoder->RegisterEncodedImageCallback(&decoding);
  encoder->SetRates(kBitrateBps / 1000, 30);
  int64_t k = 0;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    VideoFrame frame = frames[k++ % kDistinctFrames];
    frame.set_timestamp(timestamp += 3000);
    if (encoder->Encode(frame, nullptr, nullptr) != 0)
      state.SkipWithError("encode failed");
  }
  // Releases the codecs while the callback objects they point to still exist; declared later,
  // those are destroyed before the codecs.
  encoder->Release();
  decoder->Release();
  state.SetItemsProcessed(decoding.frames);
}

// 300 iterations are ten passes over the 30 pictures. Keep the count equal in both registrations,
// so that one-time costs such as the first key frame weigh the same.
BENCHMARK(BM_TwoCallLoopback720p)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Vp8EncodeDecodeDirect720p)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace webrtc

// Expands to main(), so it has to stand outside the namespaces.
BENCHMARK_MAIN();
