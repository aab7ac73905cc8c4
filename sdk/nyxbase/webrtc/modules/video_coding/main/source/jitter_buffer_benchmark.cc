// A 720p VP8 stream at 2 Mbit/s, encoded by ffmpeg with libvpx when the
// program starts, cut into packets by our packetizer and read back by our
// depacketizer: every packet goes into the jitter buffer, every frame is
// taken out complete and handed back. The reference is libvpx decoding the
// same frames in the same run; the buffer should cost at most 3 % of it.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/testing/access_unit_reader.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {
namespace {

// Measures what the jitter buffer costs per frame against a full libvpx decode of the same clip.
// TheStream builds the clip once, on first use, and keeps it both as whole frames and as parsed
// packets; the first benchmark feeds the packets, the second the frames. Both fetch it before
// their timed loop, so encoding and packetizing stay out of the figures. If the encoder or the
// reader fails, the stream comes back empty and each benchmark reports an error instead of a time.
struct Packet {
  std::vector<uint8_t> bytes;  // the payload as our packetizer wrote it
  WebRtcRTPHeader rtp;
  // An offset, not a pointer: push_back copies the packet and its bytes to a new address, where a
  // pointer from the parser would still refer to the old one.
  size_t payload_offset;
  size_t payload_length;
};

struct Stream {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<Packet> packets;
};

// The lambda runs once, so both benchmarks see identical frames; the object is never deleted and
// so outlives any user of the returned reference.
const Stream& TheStream() {
  static Stream* stream = [] {
    Stream* s = new Stream;
    char dir[] = "/tmp/jbbenchXXXXXX";
    if (!mkdtemp(dir))
      return s;
    const std::string path = std::string(dir) + "/clip.ivf";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc=size=1280x720:rate=30 -t 4 -c:v libvpx -deadline realtime "
        "-cpu-used 8 -b:v 2M -g 60 -f ivf '" + path + "'";
    if (system(command.c_str()) != 0)
      return s;
    testing::AccessUnitReader reader(kRtpVideoVp8);
    if (!reader.Open(path))
      return s;
    system(("rm -rf '" + std::string(dir) + "'").c_str());
    uint16_t seq = 1;
    uint32_t ts = 90000;
    std::unique_ptr<RtpDepacketizer> depacketizer(
        RtpDepacketizer::Create(kRtpVideoVp8));
    for (size_t i = 0; i < reader.units().size(); ++i) {
      const testing::AccessUnit& au = reader.units()[i];
      s->frames.push_back(au.data);
      RtpVideoTypeHeader header;
      header.VP8.InitRtpVideoHeaderVp8();
      header.VP8.pictureId = static_cast<int16_t>(i & 0x7FFF);
      std::unique_ptr<RtpPacketizer> packetizer(RtpPacketizer::Create(
          kRtpVideoVp8, 1200, &header, au.key ? kVideoFrameKey : kVideoFrameDelta));
      packetizer->SetPayloadData(au.data.data(), au.data.size(), nullptr);
      bool last = false;
      while (!last) {
        Packet p;
        p.bytes.resize(1200);
        size_t bytes = 0;
        if (!packetizer->NextPacket(p.bytes.data(), &bytes, &last))
          break;
        p.bytes.resize(bytes);
        ParsedPayload parsed;
        if (!depacketizer->Parse(&parsed, p.bytes.data(), bytes))
          continue;
        p.payload_offset = parsed.payload - p.bytes.data();
        p.payload_length = parsed.payload_length;
        p.rtp.header.sequenceNumber = seq++;
        p.rtp.header.timestamp = ts;
        p.rtp.header.markerBit = last;
        p.rtp.frameType = parsed.frame_type;
        p.rtp.type.Video = parsed.type;
        s->packets.push_back(p);
      }
      // One frame at 30 fps on the 90 kHz RTP video clock: 90000 / 30 = 3000.
      ts += 3000;
    }
    return s;
  }();
  return *stream;
}

void BM_JitterBufferInsertAssembleTake(benchmark::State& state) {
  const Stream& s = TheStream();
  if (s.packets.empty()) {
    state.SkipWithError("no stream: ffmpeg with libvpx is needed");
    return;
  }
  SimulatedClock clock(1000000000);
  // The buffer takes ownership of the event but only borrows the clock, which is declared first so
  // that it is destroyed last.
  VCMJitterBuffer jb(&clock, EventWrapper::Create());
  jb.Start();
  size_t taken = 0;
  for (auto _ : state) {
    // Each pass replays the same numbers and timestamps. Without the flush the second pass would
    // be older than the last decoded frame and its packets refused as old.
    jb.Flush();
    for (const Packet& p : s.packets) {
      VCMRtpPacket packet(p.bytes.data() + p.payload_offset, p.payload_length,
                          p.rtp);
      bool retransmitted = false;
      jb.InsertPacket(packet, &retransmitted);
      uint32_t ts = 0;
      // Packets are in order, so a frame can be complete only once its marker packet is in; the
      // zero wait keeps this single thread from blocking.
      if (p.rtp.header.markerBit && jb.WaitForCompleteFrame(0, &ts)) {
        VCMCodedFrame* frame = jb.TakeFrameForDecoding(ts);
        if (frame != nullptr) {
          ++taken;
          benchmark::DoNotOptimize(frame->Buffer());
          jb.ReturnFrame(frame);
        }
      }
    }
  }
  // Guards the figure: refused packets are cheap, so lost frames would make the buffer look
  // faster. With 120 frames and 10 iterations, taken must be 1200.
  if (taken != s.frames.size() * state.iterations())
    state.SkipWithError("frames lost in the buffer");
  state.SetItemsProcessed(state.iterations() * s.frames.size());
  // Rate plus invert gives measured time divided by frames: 0.012 s for 120 frames is 0.0001 s
  // each.
  state.counters["us_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations() * s.frames.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JitterBufferInsertAssembleTake)->Unit(benchmark::kMillisecond);

void BM_ReferenceVp8Decode(benchmark::State& state) {
  const Stream& s = TheStream();
  if (s.frames.empty()) {
    state.SkipWithError("no stream: ffmpeg with libvpx is needed");
    return;
  }
  for (auto _ : state) {
    // A fresh decoder per pass, so that no reference frames carry over when the clip starts again;
    // its setup and teardown are part of the measured time.
    vpx_codec_ctx_t decoder;
    if (vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), nullptr, 0) !=
        VPX_CODEC_OK) {
      state.SkipWithError("libvpx decoder");
      return;
    }
    for (const std::vector<uint8_t>& frame : s.frames) {
      vpx_codec_decode(&decoder, frame.data(),
                       static_cast<unsigned int>(frame.size()), nullptr, 0);
      vpx_codec_iter_t iter = nullptr;
      while (vpx_image_t* img = vpx_codec_get_frame(&decoder, &iter))
        benchmark::DoNotOptimize(img);
    }
    vpx_codec_destroy(&decoder);
  }
  state.SetItemsProcessed(state.iterations() * s.frames.size());
  state.counters["us_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations() * s.frames.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceVp8Decode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
