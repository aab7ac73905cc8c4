// 720p VP8 and H.264 through the coding module (encoding through the
// sender, decoding through the receiver from RTP payloads) against the
// codec wrappers called directly with the same frames and settings.

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;
// At 3000 ticks a frame, one pass over the frames spans 90000 ticks of the RTP clock.
const int kFrameCount = 30;
const size_t kMaxPayload = 1200;
const uint8_t kPayloadType = 100;

// Built on first use and kept for the life of the process. Callers fetch frames outside the timed
// sections, so generating them doesn't count towards the figures.
const std::vector<VideoFrame>& Frames() {
  static std::vector<VideoFrame>* frames = [] {
    auto* v = new std::vector<VideoFrame>();
    test::FrameGenerator generator(kWidth, kHeight);
    for (int i = 0; i < kFrameCount; ++i)
      v->push_back(generator.NextFrame());
    return v;
  }();
  return *frames;
}

// Shared by the module and the bare codec, so that both are asked for the same work.
VideoCodecSettings Settings(VideoCodecType type) {
  VideoCodecSettings s;
  VideoCodingModule::DefaultCodecSettings(type, &s);
  s.plType = kPayloadType;
  s.width = kWidth;
  s.height = kHeight;
  s.startBitrate = 1500;
  s.maxBitrate = 1500;
  s.maxFramerate = 30;
  return s;
}

VideoEncoder* CreateEncoder(VideoCodecType type) {
  if (type == kVideoCodecVP8)
    return VP8Encoder::Create();
  return H264Encoder::Create();
}

VideoDecoder* CreateDecoder(VideoCodecType type) {
  if (type == kVideoCodecVP8)
    return VP8Decoder::Create();
  return H264Decoder::Create();
}

// Implements both output interfaces, the codec's own and the module's, so the bytes from either
// path are counted in the same way.
class CountingImages : public EncodedImageCallback,
                       public VCMEncodedPayloadSink {
 public:
  int32_t OnEncodedImage(const EncodedImage& image, const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    bytes += image._length;
    return 0;
  }
  int32_t SendData(uint8_t, const EncodedImage& image,
                   const RTPFragmentationHeader&,
                   const RtpVideoHeader*) override {
    bytes += image._length;
    return 0;
  }
  size_t bytes = 0;
};

// Serves as the bare decoder's callback and as the module's render callback, counting one per
// frame delivered on either path.
class CountingFrames : public DecodedImageCallback, public VCMRenderCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame&) override {
    ++frames;
    return 0;
  }
  int32_t OnFrameToRender(VideoFrame&) override {
    ++frames;
    return 0;
  }
  int32_t OnReferenceFrame(const uint64_t) override { return 0; }
  void OnReceiveCodecChanged(const VideoCodecSettings&) override {}
  int64_t frames = 0;
};

// One encoded stream of the frames, kept as images and as RTP payloads.
struct EncodedStream : public VCMEncodedPayloadSink {
  struct Image {
    std::vector<uint8_t> data;
    EncodedFrameType type;
    uint32_t timestamp;
  };
  struct Packet {
    WebRtcRTPHeader rtp;
    std::vector<uint8_t> payload;
  };

  // Encodes the whole clip during construction with this object as the sink. The module is
  // destroyed before the constructor returns, so nothing calls back into the stream afterwards.
  explicit EncodedStream(VideoCodecType codec) : codec(codec) {
    SimulatedClock clock(1000000000);
    VideoCodingModule* vcm = VideoCodingModule::Create(&clock, nullptr, nullptr);
    VideoCodecSettings s = Settings(codec);
    vcm->SetSendCodec(&s, 1, kMaxPayload);
    vcm->EnableFrameDropper(false);
    vcm->SetPayloadSink(this);
    for (int i = 0; i < kFrameCount; ++i) {
      // A copy, because the timestamp is set on it and the shared frames must stay as they are.
      VideoFrame frame = Frames()[i];
      frame.set_timestamp(3000u * i);
      vcm->AddFrame(frame);
      clock.AdvanceTimeMilliseconds(33);
    }
    VideoCodingModule::Destroy(vcm);
  }

  // Appends one entry to |images| and one to |packets| per call, so the same index means the same
  // frame in both. Decode relies on this to give the two decoders equal input.
  int32_t SendData(uint8_t, const EncodedImage& image,
                   const RTPFragmentationHeader& fragmentation,
                   const RtpVideoHeader* header) override {
    images.push_back({std::vector<uint8_t>(image._buffer,
                                           image._buffer + image._length),
                      image._frameType, image._timeStamp});
    const RtpVideoCodecTypes rtp_type =
        codec == kVideoCodecVP8 ? kRtpVideoVp8 : kRtpVideoH264;
    std::unique_ptr<RtpPacketizer> packetizer(RtpPacketizer::Create(
        rtp_type, kMaxPayload, &header->codecHeader,
        ToPacketFrameType(image._frameType)));
    std::unique_ptr<RtpDepacketizer> depacketizer(
        RtpDepacketizer::Create(rtp_type));
    packetizer->SetPayloadData(
        image._buffer, image._length,
        fragmentation.fragmentationVectorSize ? &fragmentation : nullptr);
    uint8_t buffer[kMaxPayload];
    size_t length = 0;
    bool last = false;
    std::vector<Packet> frame_packets;
    while (packetizer->NextPacket(buffer, &length, &last)) {
      ParsedPayload parsed;
      depacketizer->Parse(&parsed, buffer, length);
      Packet p;
      // No sequence number is stored; Decode hands out running ones as it replays the packets.
      p.rtp.header.payloadType = kPayloadType;
      p.rtp.header.timestamp = image._timeStamp;
      p.rtp.header.markerBit = last;
      p.rtp.frameType = parsed.frame_type;
      p.rtp.codec = codec;
      p.rtp.type.Video = parsed.type;
      p.payload.assign(parsed.payload, parsed.payload + parsed.payload_length);
      frame_packets.push_back(p);
      if (last)
        break;
    }
    packets.push_back(frame_packets);
    return 0;
  }

  const VideoCodecType codec;
  std::vector<Image> images;
  std::vector<std::vector<Packet>> packets;
};

// The first call encodes both streams, whichever codec is asked for. Decode makes that call ahead
// of its timing loop, so the cost stays out of the results.
const EncodedStream& Stream(VideoCodecType codec) {
  static EncodedStream* vp8 = new EncodedStream(kVideoCodecVP8);
  static EncodedStream* h264 = new EncodedStream(kVideoCodecH264);
  return codec == kVideoCodecVP8 ? *vp8 : *h264;
}

// A floating-point count keeps the fraction of a millisecond that an integer duration would cut
// off.
double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Each iteration gives the same frame to the module's sender and to the
// codec alone, one after the other, so that both see the same load of a
// shared machine; the figures are the time each spent.
void Encode(benchmark::State& state, VideoCodecType codec) {
  SimulatedClock clock(1000000000);
  VideoCodingModule* vcm = VideoCodingModule::Create(&clock, nullptr, nullptr);
  VideoCodecSettings s = Settings(codec);
  vcm->SetSendCodec(&s, 1, kMaxPayload);
  vcm->EnableFrameDropper(false);
  CountingImages module_sink;
  vcm->SetPayloadSink(&module_sink);

  std::unique_ptr<VideoEncoder> encoder(CreateEncoder(codec));
  // The settings alone would leave the codec at 1500 while the module's codec runs slightly
  // higher, so the rate is set again: 1500 x 1024 is 1536000, which rounds to 1536.
  encoder->InitEncode(&s, 1, kMaxPayload);
  // What the sender gives the codec after initialisation: 1500 x 1024 bit/s.
  encoder->SetRates((1500 * 1024 + 500) / 1000, 30);
  CountingImages direct_sink;
  encoder->RegisterEncodedImageCallback(&direct_sink);
  // One entry for the one stream, asking for a delta frame throughout, so no key frame is forced
  // on the bare codec.
  std::vector<EncodedFrameType> types(1, kDeltaFrame);

  double module_ms = 0, direct_ms = 0;
  uint32_t i = 0;
  for (auto _ : state) {
    VideoFrame frame = Frames()[i % kFrameCount];
    // The pictures repeat after 30 frames but the timestamp keeps rising, as in a continuous
    // capture. The increment also leaves |i| as the number of frames encoded when the loop ends.
    frame.set_timestamp(3000u * i++);
    auto t0 = std::chrono::steady_clock::now();
    vcm->AddFrame(frame);
    auto t1 = std::chrono::steady_clock::now();
    encoder->Encode(frame, nullptr, &types);
    auto t2 = std::chrono::steady_clock::now();
    module_ms += Ms(t1 - t0);
    direct_ms += Ms(t2 - t1);
    // Simulated time moves one frame interval per iteration, so the module's rate control sees
    // about 30 frames a second however fast the machine is.
    clock.AdvanceTimeMilliseconds(33);
  }
  state.counters["module_fps"] = i / (module_ms / 1000.0);
  state.counters["direct_fps"] = i / (direct_ms / 1000.0);
  // Below 1 means the module is slower: 9.8 ms for the codec alone against 10 ms through the
  // module gives 0.98.
  state.counters["ratio"] = direct_ms / module_ms;
  // Average size per frame, which shows whether the two paths really produced comparable output.
  state.counters["module_kbit"] = module_sink.bytes * 8.0 / 1000.0 / i;
  state.counters["direct_kbit"] = direct_sink.bytes * 8.0 / 1000.0 / i;
  encoder->Release();
  VideoCodingModule::Destroy(vcm);
}

// The module decodes from RTP payloads through its receiver; the codec
// alone from the encoded images.
void Decode(benchmark::State& state, VideoCodecType codec) {
  const EncodedStream& stream = Stream(codec);
  SimulatedClock clock(1000000000);
  VideoCodingModule* vcm = VideoCodingModule::Create(&clock, nullptr, nullptr);
  VideoCodecSettings s = Settings(codec);
  vcm->AddReceiveCodec(&s, 1, false);
  CountingFrames module_frames;
  vcm->SetRenderCallback(&module_frames);

  std::unique_ptr<VideoDecoder> decoder(CreateDecoder(codec));
  decoder->InitDecode(&s, 1);
  CountingFrames direct_frames;
  decoder->RegisterDecodedImageCallback(&direct_frames);
  CodecFrameInfo info;
  memset(&info, 0, sizeof(info));
  info.codecType = codec;

  const size_t n = stream.packets.size();
  // Runs on across frames and passes, wrapping at 65536, so that replaying the stream never looks
  // like packet loss.
  uint16_t seq = 0;
  double module_ms = 0, direct_ms = 0;
  uint32_t i = 0;
  for (auto _ : state) {
    // The stream again and again, its numbers moving on.
    const uint32_t shift = (i / n) * 3000u * kFrameCount;
    auto t0 = std::chrono::steady_clock::now();
    for (const EncodedStream::Packet& p : stream.packets[i % n]) {
      // The stored header is shared between passes, so the new number and timestamp go into a
      // copy.
      WebRtcRTPHeader rtp = p.rtp;
      rtp.header.sequenceNumber = seq++;
      // With 30 frames in the stream, i = 65 is frame 5 of the third pass: 15000 plus a shift of 2
      // x 90000 is 195000, the same as 3000 x 65.
      rtp.header.timestamp += shift;
      vcm->OnRtpPayload(p.payload.data(), p.payload.size(), rtp);
    }
    vcm->Decode(0);
    auto t1 = std::chrono::steady_clock::now();
    const EncodedStream::Image& img = stream.images[i % n];
    // The constructor takes a non-const pointer, hence the cast. The bytes belong to the shared
    // stream, which later passes decode again.
    EncodedImage image(const_cast<uint8_t*>(img.data.data()), img.data.size(),
                       img.data.size());
    image._frameType = img.type;
    // The same shift as for the packets, so both decoders see the same timestamps.
    image._timeStamp = img.timestamp + shift;
    image._completeFrame = true;
    image._encodedWidth = kWidth;
    image._encodedHeight = kHeight;
    decoder->Decode(image, false, nullptr, &info, 0);
    auto t2 = std::chrono::steady_clock::now();
    module_ms += Ms(t1 - t0);
    direct_ms += Ms(t2 - t1);
    clock.AdvanceTimeMilliseconds(33);
    ++i;
  }
  // Counts frames that really came out, not iterations, so a frame that was never rendered doesn't
  // raise the rate.
  state.counters["module_fps"] = module_frames.frames / (module_ms / 1000.0);
  state.counters["direct_fps"] = direct_frames.frames / (direct_ms / 1000.0);
  // Frames per millisecond of the module over those of the codec; as with encoding, below 1 means
  // the module is slower.
  state.counters["ratio"] =
      (module_frames.frames / module_ms) / (direct_frames.frames / direct_ms);
  state.counters["module_frames"] = static_cast<double>(module_frames.frames);
  state.counters["direct_frames"] = static_cast<double>(direct_frames.frames);
  decoder->Release();
  VideoCodingModule::Destroy(vcm);
}

// These function names become the benchmark names that main looks up, so a rename has to be made
// in both places.
void BM_Vp8Encode(benchmark::State& s) { Encode(s, kVideoCodecVP8); }
void BM_H264Encode(benchmark::State& s) { Encode(s, kVideoCodecH264); }
void BM_Vp8Decode(benchmark::State& s) { Decode(s, kVideoCodecVP8); }
void BM_H264Decode(benchmark::State& s) { Decode(s, kVideoCodecH264); }

// The counts are fixed whole passes over the 30 frames, five for encoding and ten for decoding, so
// each run covers the same pictures.
BENCHMARK(BM_Vp8Encode)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_H264Encode)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_Vp8Decode)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_H264Decode)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace webrtc

// Runs the benchmarks through a reporter that keeps the figures, then prints one summary line for
// each benchmark it can find.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name :
       {"BM_Vp8Encode", "BM_H264Encode", "BM_Vp8Decode", "BM_H264Decode"}) {
    const rtc::MedianReporter::Figures* f = reporter.Find(name);
    // Null when the reporter has no figures under that name, for instance when a command-line
    // filter left the benchmark out.
    if (!f)
      continue;
    // A missing counter prints as 0.0 instead of ending the summary.
    auto get = [f](const char* key) {
      auto it = f->counters.find(key);
      return it == f->counters.end() ? 0.0 : it->second;
    };
    printf("%s: module %.1f frames/s, codec alone %.1f frames/s, ratio %.3f\n",
           name, get("module_fps"), get("direct_fps"), get("ratio"));
  }
  return 0;
}
