// GStreamer sends VP8 and H.264 over RTP to 127.0.0.1, plain, wrapped in
// RED with ULPFEC, or with rtprtxsend answering our NACKs, and a receiving
// video channel decodes it: frames come out in order, and with a tenth of
// the datagrams dropped on our side the FEC receiver rebuilds media packets
// or RTX packets are restored. Runs in real time: the peer does.

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video_engine/vie_channel.h"

namespace webrtc {
namespace {

// Runs a gst-launch-1.0 pipeline as a child process, takes its RTP from a loopback UDP socket and
// feeds it to a ViEChannel on the test thread, which also decodes. RunCase turns each Case into
// both the pipeline's arguments and the channel's receive settings, so payload types and SSRCs
// have to agree on the two sides. Losses are made between socket and channel. Decoded frames end
// up in Rendered, and the channel's counters are read once the stream has gone quiet.
const uint32_t kSsrc = 0x0A0B0C0D;
const int kFrames = 90;

class NullTransport : public Transport {
 public:
  // Reporting the full length tells the channel that the packet went out, though it is discarded.
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
};

// The receiving channel's RTCP (NACK) to GStreamer's session.
class RtcpToPeer : public Transport {
 public:
  explicit RtcpToPeer(int port) : rtcp_(port) {}
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    return rtcp_.Send(static_cast<const uint8_t*>(data), len)
               ? static_cast<int>(len)
               : -1;
  }

 private:
  testing::UdpSender rtcp_;
};

class Rendered : public I420FrameCallback {
 public:
  void FrameCallback(VideoFrame* frame) override {
    // The unsigned difference survives timestamp wrap: 0x00000100 after 0xFFFFFF00 gives 0x200 and
    // passes, while 1000 after 4000 gives 0xFFFFF448 and counts as backwards. An equal timestamp
    // gives 0 and passes.
    if (!timestamps.empty() && frame->timestamp() - timestamps.back() >= 0x80000000u)
      in_order = false;
    timestamps.push_back(frame->timestamp());
  }
  std::vector<uint32_t> timestamps;
  bool in_order = true;
};

VideoCodecSettings Codec(VideoCodecType type, uint8_t pt, const char* name) {
  VideoCodecSettings codec;
  VideoCodingModule::DefaultCodecSettings(type, &codec);
  codec.plType = pt;
  snprintf(codec.plName, sizeof(codec.plName), "%s", name);
  // Set again after the defaults, so that RED and ULPFEC entries carry their own type whatever the
  // defaults call filled in.
  codec.codecType = type;
  return codec;
}

struct Case {
  const char* name;
  VideoCodecType codec;
  bool red_ulpfec;
  int drop_every;  // 0: none
  bool rtx;        // rtprtxsend answers our NACKs
};

const uint32_t kRtxSsrc = 0x0E0E0E0E;
const int kRtxPt = 97;

void RunCase(const Case& c) {
  const bool vp8 = c.codec == kVideoCodecVP8;
  const std::string encoder = vp8 ? "vp8enc" : "openh264enc";
  NYX_REQUIRE_TOOL(
      nyx_os::test_tools::HasGstElements({encoder, "rtpulpfecenc", "rtprtxsend"}),
      "GStreamer's " + encoder + ", rtpulpfecenc or rtprtxsend");
  // Port 0 lets the system choose. The socket is bound before the pipeline starts, so the first
  // datagrams, with the opening key frame, can queue here.
  testing::UdpReceiver our_rtp(0);
  ASSERT_TRUE(our_rtp.ok());
  char dir[] = "/tmp/viegstXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string log = std::string(dir) + "/gst.log";

  std::vector<std::string> args = {
      "gst-launch-1.0", "videotestsrc", "is-live=true",
      "num-buffers=" + std::to_string(kFrames), "!",
      "video/x-raw,width=320,height=240,framerate=30/1", "!"};
  if (vp8) {
    // A key frame at least every 30 frames, one second here, lets decoding resume after a loss
    // that nothing repaired.
    args.insert(args.end(), {"vp8enc", "deadline=1", "keyframe-max-dist=30",
                             "target-bitrate=400000", "!", "rtpvp8pay",
                             "pt=100", "mtu=1200",
                             "ssrc=" + std::to_string(kSsrc)});
  } else {
    args.insert(args.end(), {"openh264enc", "bitrate=400000", "gop-size=30",
                             "!", "video/x-h264,profile=constrained-baseline",
                             "!", "rtph264pay", "pt=101", "mtu=1200",
                             "config-interval=-1",
                             "ssrc=" + std::to_string(kSsrc)});
  }
  // Order matters: FEC packets are made from the media packets first, then RED wraps both kinds,
  // so everything on the wire has payload type 116.
  if (c.red_ulpfec) {
    args.insert(args.end(), {"!", "rtpulpfecenc", "pt=117", "percentage=50",
                             "!", "rtpredenc", "pt=116"});
  }
  int their_rtcp = 0;
  if (c.rtx) {
    {
      // Only finds a free port for the pipeline's udpsrc; the socket closes with this block,
      // because GStreamer must bind the same port itself.
      testing::UdpReceiver probe(0);
      their_rtcp = probe.port();
    }
    // The session hands our NACKs to rtprtxsend upstream.
    args.insert(args.begin() + 1, {"rtpsession", "name=s"});
    // Both maps must match what the channel is told below: payload type 100 is resent as 97, and
    // kSsrc as kRtxSsrc. Since the map names only 100, rtx works with the VP8 cases. "s." refers
    // to the session named above.
    args.insert(args.end(),
                {"!", "rtprtxsend",
                 "payload-type-map=application/x-rtp-pt-map,100=(uint)" +
                     std::to_string(kRtxPt),
                 "ssrc-map=application/x-rtp-ssrc-map," +
                     std::to_string(kSsrc) + "=(uint)" +
                     std::to_string(kRtxSsrc),
                 "!", "s.send_rtp_sink", "s.send_rtp_src"});
  }
  args.insert(args.end(), {"!", "udpsink", "host=127.0.0.1",
                           "port=" + std::to_string(our_rtp.port())});
  // No "!" comes before udpsrc, so this starts a second branch that carries RTCP into the same
  // session.
  if (c.rtx) {
    args.insert(args.end(), {"udpsrc", "port=" + std::to_string(their_rtcp),
                             "!", "s.recv_rtcp_sink"});
  }

  std::unique_ptr<ProcessThread> process = ProcessThread::Create();
  PacedPacketRouter packet_router;
  NullTransport null_transport;
  std::unique_ptr<RtcpToPeer> rtcp_out(c.rtx ? new RtcpToPeer(their_rtcp) : nullptr);
  Transport* transport = c.rtx ? static_cast<Transport*>(rtcp_out.get())
                               : &null_transport;
  // Declared after the transport, router and process thread it is given, so it is destroyed before
  // them.
  ViEChannel channel(3, 0, 2, transport, process.get(), nullptr, nullptr,
                     nullptr, nullptr, nullptr, &packet_router, false, true);
  ASSERT_EQ(0, channel.Init());
  ASSERT_EQ(0, channel.SetReceiveCodec(
                   vp8 ? Codec(kVideoCodecVP8, 100, "VP8")
                       : Codec(kVideoCodecH264, 101, "H264")));
  if (c.red_ulpfec) {
    ASSERT_EQ(0, channel.SetReceiveCodec(Codec(kVideoCodecRED, 116, "red")));
    ASSERT_EQ(0,
              channel.SetReceiveCodec(Codec(kVideoCodecULPFEC, 117, "ulpfec")));
  }
  // NACK is turned on only here; in the ULPFEC case nothing is asked for again, and recovery rests
  // on FEC alone.
  if (c.rtx) {
    channel.SetRtxReceivePayloadType(kRtxPt, 100);
    channel.SetRtxReceiveSsrc(kViEStreamTypeRtx, kRtxSsrc);
    ASSERT_EQ(0, channel.SetNACKStatus(true));
  }
  Rendered rendered;
  channel.RegisterPreRenderCallback(&rendered);
  // Decoding runs on this thread so that the test needs no waits of its own.
  channel.vie_receiver()->StartReceive();
  process->Start();

  testing::PeerProcess gst;
  ASSERT_TRUE(gst.Start(args, log));
  Clock* clock = Clock::GetRealTimeClock();
  const int64_t start_ms = clock->TimeInMilliseconds();
  int64_t last_datagram_ms = start_ms;
  int received = 0;
  int dropped = 0;
  // Ends after 1.5 s without a datagram, counted from start_ms until the first one arrives, or
  // after 20 s in all. The silence is the usual end, as the source stops after kFrames.
  while (clock->TimeInMilliseconds() - start_ms < 20000 &&
         clock->TimeInMilliseconds() - last_datagram_ms < 1500) {
    std::vector<uint8_t> datagram;
    if (our_rtp.Receive(&datagram, 10)) {
      last_datagram_ms = clock->TimeInMilliseconds();
      ++received;
      // Counting starts at 1, so with drop_every 10 the 10th, 20th and 30th datagrams go and the
      // first gets through. FEC and RTX packets share the socket and the count, so a resend can be
      // dropped too.
      if (c.drop_every && received % c.drop_every == 0) {
        ++dropped;
      } else {
        channel.ReceivedRTPPacket(datagram.data(), datagram.size(), -1);
      }
    }
    // Takes every frame that is ready without waiting, then goes back to the socket.
    while (channel.vcm()->Decode(0) == VCM_OK) {
    }
  }
  gst.Stop();
  process->Stop();
  const FecPacketCounter fec = channel.vie_receiver()->GetFecPacketCounter();
  StreamDataCounters rtp_counters, rtx_counters;
  channel.GetReceiveStreamDataCounters(&rtp_counters, &rtx_counters);
  const std::string gst_log = gst.Log();
  system((std::string("rm -rf ") + dir).c_str());
  printf("%s: %d datagrams, %d dropped, %zu frames rendered; RED %u, FEC %u, "
         "recovered %u; RTX %u\n",
         c.name, received, dropped, rendered.timestamps.size(),
         fec.num_packets, fec.num_fec_packets, fec.num_recovered_packets,
         rtx_counters.transmitted.packets);
  EXPECT_GT(received, kFrames) << gst_log;
  EXPECT_TRUE(rendered.in_order);
  // 90 * 3 / 4 is 67 in integer arithmetic, which leaves room for frames lost beyond repair.
  EXPECT_GE(static_cast<int>(rendered.timestamps.size()), kFrames * 3 / 4)
      << gst_log;
  if (c.rtx) {
    EXPECT_GT(rtx_counters.transmitted.packets, 0u) << gst_log;
  }
  if (c.red_ulpfec) {
    // FEC packets arrive whether or not anything is lost, but a recovery needs a gap, hence the
    // separate check under drop_every.
    EXPECT_GT(fec.num_fec_packets, 0u);
    if (c.drop_every) {
      EXPECT_GT(fec.num_recovered_packets, 0u);
    }
  }
}

TEST(ViEChannelGStreamerIntegrationTest, DecodesGStreamerStreams) {
  const Case cases[] = {
      {"VP8", kVideoCodecVP8, false, 0, false},
      {"H.264", kVideoCodecH264, false, 0, false},
      {"VP8 in RED with ULPFEC, 10 % dropped", kVideoCodecVP8, true, 10, false},
      {"VP8 with RTX, 10 % dropped", kVideoCodecVP8, false, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT returns from RunCase only, so the remaining cases still run.
    RunCase(c);
  }
}

}  // namespace
}  // namespace webrtc
