// GStreamer on 127.0.0.1 both ways: its H.264 and VP8 RTP senders into a
// call's video receive stream, which decodes and renders them; and a call's
// video send stream into GStreamer's jitter buffer, depayloader and
// decoder, whose raw output is counted in frames. Runs in real time: the
// peer does.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/call.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

const uint32_t kSsrc = 0x0A0B0C0D;
const int kFrames = 90;
// What a loopback run delivers at the least, both ways.
const int kMinFrames = kFrames - 2;
const int kWidth = 320;
const int kHeight = 240;

class NullTransport : public newapi::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

class UdpTransport : public newapi::Transport {
 public:
  explicit UdpTransport(int port) : rtp_(port) {}
  bool SendRtp(const uint8_t* p, size_t n) override { return rtp_.Send(p, n); }
  // The peer's pipeline has no RTCP input.
  bool SendRtcp(const uint8_t*, size_t) override { return true; }

 private:
  testing::UdpSender rtp_;
};

class CountingRenderer : public VideoRenderer {
 public:
  void RenderFrame(const VideoFrame& frame, int) override {
    if (frame.width() == kWidth && frame.height() == kHeight)
      ++frames;
  }
  std::atomic<int> frames{0};
};

// Counts the frames the decoder delivers, before the render queue, which
// drops a frame whose render time passed long ago.
class DecodedFrameCounter : public I420FrameCallback {
 public:
  void FrameCallback(VideoFrame* frame) override {
    if (frame->width() == kWidth && frame->height() == kHeight)
      ++frames;
  }
  std::atomic<int> frames{0};
};

struct Codec {
  const char* name;
  const char* payload_name;
  int payload_type;
};

const Codec kCodecs[] = {{"H.264", "H264", 101}, {"VP8", "VP8", 100}};

TEST(CallGStreamerIntegrationTest, GStreamerSendersIntoOurReceiveStream) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasGstElements(
                       {"vp8enc", "openh264enc", "rtpvp8pay", "rtph264pay"}),
                   "GStreamer's encoders or payloaders");
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    const bool vp8 = std::string(codec.payload_name) == "VP8";
    testing::UdpReceiver our_rtp(0);
    ASSERT_TRUE(our_rtp.ok());
    char dir[] = "/tmp/callgstXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::vector<std::string> args = {
        "gst-launch-1.0", "videotestsrc", "is-live=true",
        "num-buffers=" + std::to_string(kFrames), "!",
        "video/x-raw,width=320,height=240,framerate=30/1", "!"};
    if (vp8) {
      args.insert(args.end(), {"vp8enc", "deadline=1", "keyframe-max-dist=30",
                               "target-bitrate=400000", "!", "rtpvp8pay"});
    } else {
      args.insert(args.end(),
                  {"openh264enc", "bitrate=400000", "gop-size=30", "!",
                   "video/x-h264,profile=constrained-baseline", "!",
                   "rtph264pay", "config-interval=-1"});
    }
    args.insert(args.end(), {"pt=" + std::to_string(codec.payload_type),
                             "mtu=1200", "ssrc=" + std::to_string(kSsrc), "!",
                             "udpsink", "host=127.0.0.1",
                             "port=" + std::to_string(our_rtp.port())});

    NullTransport transport;
    Call::Config config;
    config.send_transport = &transport;
    std::unique_ptr<Call> call(Call::Create(config));
    std::unique_ptr<VideoDecoder> decoder(
        vp8 ? static_cast<VideoDecoder*>(VP8Decoder::Create())
            : static_cast<VideoDecoder*>(H264Decoder::Create()));
    CountingRenderer renderer;
    VideoReceiveStream::Config rconfig;
    VideoReceiveStream::Decoder d;
    d.decoder = decoder.get();
    d.payload_type = codec.payload_type;
    d.payload_name = codec.payload_name;
    rconfig.decoders.push_back(d);
    rconfig.rtp.remote_ssrc = kSsrc;
    rconfig.rtp.local_ssrc = kSsrc + 1;
    rconfig.renderer = &renderer;
    DecodedFrameCounter decoded;
    rconfig.pre_render_callback = &decoded;
    VideoReceiveStream* stream = call->CreateVideoReceiveStream(rconfig);
    stream->Start();

    testing::PeerProcess gst;
    ASSERT_TRUE(gst.Start(args, std::string(dir) + "/gst.log"));
    Clock* clock = Clock::GetRealTimeClock();
    const int64_t start_ms = clock->TimeInMilliseconds();
    int64_t last_datagram_ms = start_ms;
    int received = 0;
    int accepted = 0;
    while (clock->TimeInMilliseconds() - start_ms < 20000 &&
           clock->TimeInMilliseconds() - last_datagram_ms < 1500) {
      std::vector<uint8_t> datagram;
      if (our_rtp.Receive(&datagram, 10)) {
        last_datagram_ms = clock->TimeInMilliseconds();
        ++received;
        if (call->Receiver()->DeliverPacket(DeliveryMediaType::kVideo,
                                            datagram.data(),
                                            datagram.size()) ==
            PacketReceiver::kDeliveryOk) {
          ++accepted;
        }
      }
    }
    gst.Stop();
    const std::string log = gst.Log();
    stream->Stop();
    call->DestroyVideoReceiveStream(stream);
    testing::RunCommand(std::string("rm -rf ") + dir);
    printf(
        "%s from GStreamer: %d datagrams, %d accepted, %d frames decoded, "
        "%d rendered\n",
        codec.name, received, accepted, decoded.frames.load(),
        renderer.frames.load());
    EXPECT_GT(received, kFrames) << log;
    EXPECT_EQ(received, accepted);
    // On loopback nothing is lost: all but the odd frame dropped at the
    // start (the decoder delivers frames only once it has a key frame) are
    // decoded. The render queue then drops any frame whose render time
    // passed half a second ago, as it must in a call; on a loaded machine
    // that takes a few of them, so the count that shows what GStreamer's
    // stream gave is the decoder's, and rendering is shown to follow it.
    EXPECT_GE(decoded.frames.load(), kMinFrames) << log;
    EXPECT_LE(renderer.frames.load(), decoded.frames.load());
    EXPECT_GE(renderer.frames.load(), decoded.frames.load() / 2);
  }
}

TEST(CallGStreamerIntegrationTest, OurSendStreamIntoGStreamerDecoders) {
  NYX_REQUIRE_TOOL(
      nyx_os::test_tools::HasGstElements({"rtpjitterbuffer", "rtpvp8depay",
                                       "vp8dec", "rtph264depay", "avdec_h264"}),
      "GStreamer's depayloaders or decoders");
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    const bool vp8 = std::string(codec.payload_name) == "VP8";
    char dir[] = "/tmp/callgstXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string out = std::string(dir) + "/out.yuv";
    // Held until udpsrc has bound it, so that no parallel test gets it.
    rtc::PortReservation reservation;
    const int port = reservation.port();
    ASSERT_GT(port, 0);
    std::vector<std::string> args = {
        "gst-launch-1.0", "-e", "udpsrc", "port=" + std::to_string(port),
        "caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=" +
            std::string(codec.payload_name) +
            ",payload=" + std::to_string(codec.payload_type),
        "!", "rtpjitterbuffer", "latency=200", "!"};
    if (vp8)
      args.insert(args.end(), {"rtpvp8depay", "!", "vp8dec"});
    else
      args.insert(args.end(), {"rtph264depay", "!", "h264parse", "!",
                               "avdec_h264"});
    args.insert(args.end(), {"!", "videoconvert", "!",
                             "video/x-raw,format=I420", "!", "filesink",
                             "buffer-mode=unbuffered", "location=" + out});
    testing::PeerProcess gst;
    ASSERT_TRUE(gst.Start(args, std::string(dir) + "/gst.log"));
    Clock* clock = Clock::GetRealTimeClock();
    // Waits on a socket that never gets a datagram: the peer's pace.
    testing::UdpReceiver idle(0);
    int64_t wait_start = clock->TimeInMilliseconds();
    while (testing::UdpPortBindings(port) < 2 &&
           clock->TimeInMilliseconds() - wait_start < 5000) {
      std::vector<uint8_t> none;
      idle.Receive(&none, 10);
    }
    reservation.Release();

    UdpTransport transport(port);
    Call::Config config;
    config.send_transport = &transport;
    config.bitrate_config.min_bitrate_bps = 300000;
    config.bitrate_config.start_bitrate_bps = 500000;
    config.bitrate_config.max_bitrate_bps = 1000000;
    std::unique_ptr<Call> call(Call::Create(config));
    std::unique_ptr<VideoEncoder> encoder(
        vp8 ? static_cast<VideoEncoder*>(VP8Encoder::Create())
            : static_cast<VideoEncoder*>(H264Encoder::Create()));
    VideoSendStream::Config sconfig;
    sconfig.encoder_settings.payload_name = codec.payload_name;
    sconfig.encoder_settings.payload_type = codec.payload_type;
    sconfig.encoder_settings.encoder = encoder.get();
    sconfig.rtp.ssrcs = {kSsrc};
    sconfig.rtp.max_packet_size = 1200;
    VideoEncoderConfig encoder_config;
    VideoStream stream;
    stream.width = kWidth;
    stream.height = kHeight;
    stream.max_framerate = 30;
    stream.min_bitrate_bps = 100000;
    stream.target_bitrate_bps = 500000;
    stream.max_bitrate_bps = 800000;
    stream.max_qp = 56;
    encoder_config.streams.push_back(stream);
    internal::VideoSendStream* send = static_cast<internal::VideoSendStream*>(
        call->CreateVideoSendStream(sconfig, encoder_config));
    send->Start();

    test::FrameGenerator generator(kWidth, kHeight);
    const int64_t start_ms = clock->TimeInMilliseconds();
    for (int i = 0; i < kFrames; ++i) {
      // At the peer's pace: one frame each 33 ms of real time.
      while (clock->TimeInMilliseconds() < start_ms + i * 33) {
        std::vector<uint8_t> none;
        idle.Receive(&none, 5);
      }
      VideoFrame frame = generator.NextFrame();
      frame.set_render_time_ms(clock->TimeInMilliseconds());
      send->vie_encoder()->DeliverFrame(frame);
    }
    // Let the pacer and the jitter buffer drain.
    const size_t frame_bytes = kWidth * kHeight * 3 / 2;
    wait_start = clock->TimeInMilliseconds();
    struct stat st;
    while (clock->TimeInMilliseconds() - wait_start < 3000) {
      std::vector<uint8_t> none;
      idle.Receive(&none, 50);
      if (stat(out.c_str(), &st) == 0 &&
          static_cast<size_t>(st.st_size) >= frame_bytes * kFrames)
        break;
    }
    send->Stop();
    call->DestroyVideoSendStream(send);
    gst.Stop();
    size_t decoded = stat(out.c_str(), &st) == 0
                         ? static_cast<size_t>(st.st_size) / frame_bytes
                         : 0;
    const std::string log = gst.Log();
    testing::RunCommand(std::string("rm -rf ") + dir);
    printf("%s to GStreamer: %zu frames decoded of %d sent\n", codec.name,
           decoded, kFrames);
    EXPECT_GE(decoded, static_cast<size_t>(kMinFrames)) << log;
  }
}

}  // namespace
}  // namespace webrtc
