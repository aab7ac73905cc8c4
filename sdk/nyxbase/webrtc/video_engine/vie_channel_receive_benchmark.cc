// The receiving video channel's path (RTP parse, receive statistics,
// depacketisation, jitter buffer, decode) against the VP8 decoder alone on
// the same frames: a 720p stream at 2 Mbit/s, encoded with libvpx when the
// program starts.

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <vector>

#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/video_engine/testing/encoded_rtp_stream.h"
#include "webrtc/video_engine/vie_channel.h"

namespace webrtc {
namespace {

const int kFrames = 60;

struct Stream {
  testing::EncodedRtpStream::Options options;
  // Datagrams per frame, and the frame's image.
  std::vector<std::vector<std::vector<uint8_t>>> packets;
  std::vector<testing::EncodedRtpStream::Image> images;
};

const Stream& TheStream() {
  static Stream* stream = [] {
    Stream* s = new Stream;
    s->options.width = 1280;
    s->options.height = 720;
    s->options.bitrate_kbps = 2000;
    s->options.frames = kFrames;
    std::vector<int> frame_of;
    const auto packets =
        testing::EncodedRtpStream::Encode(s->options, &frame_of, &s->images);
    s->packets.resize(s->images.size());
    for (size_t k = 0; k < packets.size(); ++k) {
      if (frame_of[k] < static_cast<int>(s->packets.size()))
        s->packets[frame_of[k]].push_back(packets[k]);
    }
    return s;
  }();
  return *stream;
}

class NullTransport : public Transport {
 public:
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
};

class CountingFrames : public I420FrameCallback, public DecodedImageCallback {
 public:
  void FrameCallback(VideoFrame*) override { ++frames; }
  int32_t OnDecodedFrame(VideoFrame&) override {
    ++frames;
    return 0;
  }
  int frames = 0;
};

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v >> 16));
  Put16(p + 2, static_cast<uint16_t>(v));
}

void BM_Vp8ChannelReceive(benchmark::State& state) {
  const Stream& stream = TheStream();
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper process(&clocks);
  PacedPacketRouter packet_router;
  NullTransport transport;
  ViEChannel channel(2, 0, 1, &transport, &process, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &packet_router, false, true,
                     clocks.clock());
  channel.Init();
  channel.SetReceiveCodec(testing::EncodedRtpStream::Codec(stream.options));
  CountingFrames channel_frames;
  channel.RegisterPreRenderCallback(&channel_frames);
  channel.vie_receiver()->StartReceive();

  std::unique_ptr<VideoDecoder> decoder(VP8Decoder::Create());
  const VideoCodecSettings codec =
      testing::EncodedRtpStream::Codec(stream.options);
  decoder->InitDecode(&codec, 1);
  CountingFrames direct_frames;
  decoder->RegisterDecodedImageCallback(&direct_frames);
  CodecFrameInfo info;
  memset(&info, 0, sizeof(info));
  info.codecType = kVideoCodecVP8;

  const size_t n = stream.images.size();
  uint16_t seq = 0;
  double channel_ms = 0, direct_ms = 0;
  size_t bytes = 0;
  uint32_t i = 0;
  std::vector<uint8_t> datagram;
  for (auto _ : state) {
    // The stream again and again, its numbers moving on.
    const uint32_t ts = 3000u * i;
    // Renumbering stands in for the network; it is not timed.
    std::vector<std::vector<uint8_t>> frame = stream.packets[i % n];
    for (auto& p : frame) {
      Put16(&p[2], seq++);
      Put32(&p[4], ts);
      bytes += p.size();
    }
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& p : frame)
      channel.ReceivedRTPPacket(p.data(), p.size(), -1);
    channel.vcm()->Decode(0);
    auto t1 = std::chrono::steady_clock::now();
    const auto& img = stream.images[i % n];
    EncodedImage image(const_cast<uint8_t*>(img.data.data()), img.data.size(),
                       img.data.size());
    image._frameType = img.type;
    image._timeStamp = ts;
    image._completeFrame = true;
    image._encodedWidth = stream.options.width;
    image._encodedHeight = stream.options.height;
    decoder->Decode(image, false, nullptr, &info, 0);
    auto t2 = std::chrono::steady_clock::now();
    channel_ms += Ms(t1 - t0);
    direct_ms += Ms(t2 - t1);
    clocks.AdvanceTimeMilliseconds(33);
    ++i;
  }
  state.counters["channel_fps"] = channel_frames.frames / (channel_ms / 1000.0);
  state.counters["direct_fps"] = direct_frames.frames / (direct_ms / 1000.0);
  state.counters["ratio"] = (channel_frames.frames / channel_ms) /
                            (direct_frames.frames / direct_ms);
  state.counters["channel_frames"] = channel_frames.frames;
  state.counters["direct_frames"] = direct_frames.frames;
  state.counters["kbit_per_frame"] = bytes * 8.0 / 1000.0 / i;
  decoder->Release();
}

BENCHMARK(BM_Vp8ChannelReceive)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* f =
      reporter.Find("BM_Vp8ChannelReceive");
  if (f) {
    auto get = [f](const char* key) {
      auto it = f->counters.find(key);
      return it == f->counters.end() ? 0.0 : it->second;
    };
    printf("VP8 720p receive: channel %.1f frames/s, decoder alone %.1f "
           "frames/s, ratio %.3f, %.1f kbit per frame\n",
           get("channel_fps"), get("direct_fps"), get("ratio"),
           get("kbit_per_frame"));
  }
  return 0;
}
