// Our video payload formats against outside peers on 127.0.0.1: ffmpeg
// (both directions), GStreamer's payloaders (into our depacketizers) and
// tshark's dissectors (over a pcap of our packets). The clips come from
// ffmpeg's encoders at test time.

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/rtp_rtcp/source/h264_sps_parser.h"
#include "webrtc/modules/rtp_rtcp/source/h265_sps_parser.h"
#include "webrtc/modules/rtp_rtcp/testing/access_unit_reader.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_video_stream.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/modules/rtp_rtcp/testing/video_frame_corpus.h"

namespace webrtc {
namespace {

using testing::AccessUnitReader;
using testing::Payload;
using testing::PeerProcess;
using testing::RtpStreamAssembler;
using testing::VideoFrameCorpus;

struct Format {
  const char* name;
  VideoFrameCorpus::Codec corpus;
  RtpVideoCodecTypes rtp;
  const char* rtpmap;        // SDP encoding name
  const char* ffmpeg_muxer;  // raw output format of the received stream
};

const Format kFormats[] = {
    {"H.264", VideoFrameCorpus::kH264, kRtpVideoH264, "H264", "h264"},
    {"H.265", VideoFrameCorpus::kH265, kRtpVideoH265, "H265", "hevc"},
    {"VP8", VideoFrameCorpus::kVp8, kRtpVideoVp8, "VP8", "ivf"},
};

std::string WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  if (f) {
    fputs(text.c_str(), f);
    fclose(f);
  }
  return path;
}

// The frames (VP8) or NAL units (H.264, H.265) of a clip file.
std::vector<Payload> Units(RtpVideoCodecTypes codec, const std::string& path) {
  AccessUnitReader reader(codec);
  if (!reader.Open(path))
    return {};
  if (codec != kRtpVideoVp8)
    return reader.AllNalUnits();
  std::vector<Payload> frames;
  for (const testing::AccessUnit& au : reader.units())
    frames.push_back(au.data);
  return frames;
}

std::vector<Payload> Received(RtpVideoCodecTypes codec,
                              const RtpStreamAssembler& assembler) {
  if (codec != kRtpVideoVp8)
    return testing::SplitAnnexB(assembler.stream());
  return assembler.frames();
}

// Receives until the sender has ended and nothing came for 2 s; at most
// 30 s without any packet.
void ReceiveAll(testing::UdpReceiver* receiver, PeerProcess* sender,
                RtpStreamAssembler* assembler, int* refused) {
  std::vector<uint8_t> datagram;
  int quiet = 0, idle = 0;
  while (quiet < 2 && idle < 30) {
    if (receiver->Receive(&datagram, 1000)) {
      idle = 0;
      if (!assembler->AddPacket(datagram.data(), datagram.size()))
        ++*refused;
    } else {
      ++idle;
      if (!sender->Running())
        ++quiet;
    }
  }
}

class VideoInteropTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(corpus_.dir().empty()); }
  std::string Path(const std::string& name) const {
    return corpus_.dir() + "/" + name;
  }
  VideoFrameCorpus corpus_;
};

// The corpus, our access-unit reader and both SPS parsers agree with
// ffprobe on the picture size, cropped sizes included.
TEST_F(VideoInteropTest, SpsParsersGiveTheSizesFfprobeReports) {
  const struct {
    VideoFrameCorpus::Codec codec;
    RtpVideoCodecTypes rtp;
    int width, height;
  } cases[] = {
      {VideoFrameCorpus::kH264, kRtpVideoH264, 320, 240},
      {VideoFrameCorpus::kH264, kRtpVideoH264, 200, 100},
      {VideoFrameCorpus::kH265, kRtpVideoH265, 320, 240},
      {VideoFrameCorpus::kH265, kRtpVideoH265, 200, 100},
  };
  for (const auto& c : cases) {
    const std::string clip =
        corpus_.Make(c.codec, c.width, c.height, 0.4);
    ASSERT_FALSE(clip.empty());
    SCOPED_TRACE(clip);
    const std::string expected =
        std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(expected, VideoFrameCorpus::ProbeSize(clip));
    AccessUnitReader reader(c.rtp);
    ASSERT_TRUE(reader.Open(clip));
    EXPECT_EQ(10u, reader.units().size());
    EXPECT_TRUE(reader.units()[0].key);
    const std::vector<uint8_t> sps = reader.FirstSpsBody();
    ASSERT_FALSE(sps.empty());
    int width = 0, height = 0;
    if (c.rtp == kRtpVideoH264) {
      H264SpsParser parser(sps.data(), sps.size());
      ASSERT_TRUE(parser.Parse());
      width = parser.width(), height = parser.height();
    } else {
      H265SpsParser parser(sps.data(), sps.size());
      ASSERT_TRUE(parser.Parse());
      width = parser.width(), height = parser.height();
    }
    EXPECT_EQ(expected, std::to_string(width) + "x" + std::to_string(height));
  }
}

// Our packets into ffmpeg's RTP demuxer: with -c copy it writes back the
// source bitstream, NAL unit by NAL unit (frame by frame for VP8).
TEST_F(VideoInteropTest, FfmpegReassemblesOurPacketsIntoTheSource) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string clip = corpus_.Make(f.corpus, 320, 240, 1.0);
    ASSERT_FALSE(clip.empty());
    AccessUnitReader reader(f.rtp);
    ASSERT_TRUE(reader.Open(clip));
    const size_t frames = reader.units().size();
    // One frame more flushes ffmpeg's parser; it stops after |frames|.
    std::vector<testing::AccessUnit> units = reader.units();
    units.push_back(units.back());
    const std::vector<Payload> packets = testing::PacketizeClip(f.rtp, units);

    const int port = testing::FreeUdpPort();
    const std::string sdp = WriteFile(
        Path(std::string("in_") + f.ffmpeg_muxer + ".sdp"),
        "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=interop\r\n"
        "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video " + std::to_string(port) +
            " RTP/AVP 96\r\na=rtpmap:96 " + f.rtpmap + "/90000\r\n" +
            (f.rtp == kRtpVideoH264
                 ? "a=fmtp:96 packetization-mode=1\r\n"
                 : ""));
    const std::string out = Path(std::string("out.") + f.ffmpeg_muxer);
    PeerProcess ffmpeg;
    ASSERT_TRUE(ffmpeg.Start(
        {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "warning", "-y",
         "-protocol_whitelist", "file,udp,rtp", "-reorder_queue_size", "0",
         "-i", sdp, "-c", "copy", "-frames:v", std::to_string(frames), "-f",
         f.ffmpeg_muxer, out},
        Path("ffmpeg_in.log")));
    for (int i = 0; i < 500 && !testing::UdpPortBound(port); ++i)
      usleep(10000);
    ASSERT_TRUE(testing::UdpPortBound(port)) << ffmpeg.Log();

    testing::UdpSender sender(port);
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_TRUE(sender.Send(packets[i].data(), packets[i].size()));
      if (i % 4 == 3)
        usleep(2000);  // ffmpeg's socket buffer is small
    }
    ASSERT_EQ(0, ffmpeg.Wait(20000)) << ffmpeg.Log();
    const std::vector<Payload> source = Units(f.rtp, clip);
    const std::vector<Payload> back = Units(f.rtp, out);
    EXPECT_EQ(source.size(), back.size());
    EXPECT_TRUE(source == back) << ffmpeg.Log();
  }
}

// ffmpeg's RTP muxer into our depacketizers: the reassembled stream equals
// the source.
TEST_F(VideoInteropTest, OurDepacketizersReassembleFfmpegPackets) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string clip = corpus_.Make(f.corpus, 320, 240, 1.0);
    ASSERT_FALSE(clip.empty());
    testing::UdpReceiver receiver;
    ASSERT_TRUE(receiver.ok());
    PeerProcess ffmpeg;
    ASSERT_TRUE(ffmpeg.Start(
        {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re",
         "-i", clip, "-c", "copy", "-payload_type", "96", "-f", "rtp",
         "rtp://127.0.0.1:" + std::to_string(receiver.port()) +
             "?pkt_size=1200"},
        Path("ffmpeg_out.log")));
    RtpStreamAssembler assembler(f.rtp);
    int refused = 0;
    ReceiveAll(&receiver, &ffmpeg, &assembler, &refused);
    EXPECT_EQ(0, ffmpeg.Wait(5000)) << ffmpeg.Log();
    EXPECT_EQ(0, refused);
    EXPECT_EQ(0, assembler.gaps());
    EXPECT_GT(assembler.payloads().key_payloads(), 0);
    if (f.rtp != kRtpVideoVp8) {
      // A key frame's SPS gave the picture size.
      EXPECT_EQ(320, assembler.payloads().width());
      EXPECT_EQ(240, assembler.payloads().height());
    }
    EXPECT_TRUE(Units(f.rtp, clip) == Received(f.rtp, assembler));
  }
}

// GStreamer's payloaders, aggregation on, into our depacketizers.
TEST_F(VideoInteropTest, OurDepacketizersReassembleGStreamerPackets) {
  const struct {
    const Format& format;
    const char* pipeline;  // between filesrc and udpsink
  } cases[] = {
      {kFormats[0], "h264parse ! rtph264pay aggregate-mode=max-stap mtu=1200"},
      {kFormats[1], "h265parse ! rtph265pay aggregate-mode=max mtu=1200"},
      {kFormats[2], "ivfparse ! rtpvp8pay mtu=1200 picture-id-mode=15-bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.name);
    const std::string clip = corpus_.Make(c.format.corpus, 320, 240, 1.0);
    ASSERT_FALSE(clip.empty());
    testing::UdpReceiver receiver;
    ASSERT_TRUE(receiver.ok());
    const std::string pipeline =
        "gst-launch-1.0 -q filesrc location=" + clip + " ! " + c.pipeline +
        " pt=96 ! udpsink host=127.0.0.1 port=" +
        std::to_string(receiver.port()) + " sync=false";
    PeerProcess gst;
    ASSERT_TRUE(gst.Start({"sh", "-c", pipeline}, Path("gst.log")));
    RtpStreamAssembler assembler(c.format.rtp);
    int refused = 0;
    ReceiveAll(&receiver, &gst, &assembler, &refused);
    EXPECT_EQ(0, gst.Wait(5000)) << gst.Log();
    EXPECT_EQ(0, refused);
    EXPECT_EQ(0, assembler.gaps());
    if (c.format.rtp != kRtpVideoVp8) {
      // The parameter sets came aggregated.
      EXPECT_GT(assembler.payloads().aggregates(), 0);
    }
    EXPECT_TRUE(Units(c.format.rtp, clip) == Received(c.format.rtp, assembler))
        << gst.Log();
  }
}

// tshark's H.264, H.265 and VP8 dissectors find nothing malformed in our
// packets.
TEST_F(VideoInteropTest, TsharkDissectsOurPacketsWithoutMalformedItems) {
  const struct {
    const Format& format;
    const char* dissector;
    const char* field;  // one field every packet of ours carries
  } cases[] = {
      {kFormats[0], "h264", "h264.nal_unit_hdr"},
      {kFormats[1], "h265", "h265.nal_unit_type"},
      {kFormats[2], "vp8", "vp8.pld.s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.name);
    // tshark 4.0 reads the H.265 FU header's type with 5 bits instead of 6:
    // a fragmented unit of type 32 or above (x265's settings SEI) comes out
    // as a slice and trips its slice-header dissection. That clip is left
    // without the SEI; ffmpeg checks those fragments above.
    const std::string clip =
        corpus_.Make(c.format.corpus, 320, 240, 0.4, 25, false);
    ASSERT_FALSE(clip.empty());
    AccessUnitReader reader(c.format.rtp);
    ASSERT_TRUE(reader.Open(clip));
    const std::vector<Payload> packets =
        testing::PacketizeClip(c.format.rtp, reader.units());
    const std::string pcap = Path(std::string(c.dissector) + ".pcap");
    {
      rtc::testing::PcapWriter writer(pcap);
      ASSERT_TRUE(writer.ok());
      int64_t t = 1000000;
      for (const Payload& p : packets) {
        ASSERT_TRUE(writer.WriteUdp(rtc::SocketAddress("127.0.0.1", 40000),
                                    rtc::SocketAddress("127.0.0.1", 40002),
                                    p.data(), p.size(), t));
        t += 1000;
      }
    }
    const std::string tshark = "tshark -r " + pcap +
                               " -d udp.port==40002,rtp -d rtp.pt==96," +
                               c.dissector + " -T fields -e rtp.seq -e " +
                               c.field + " -e _ws.malformed 2>/dev/null";
    const std::string out = VideoFrameCorpus::Output(tshark);
    // One line per packet, each with the codec's field and no malformed
    // item.
    size_t lines = 0, with_field = 0;
    bool malformed = false;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      ++lines;
      std::vector<std::string> cols;
      std::istringstream fields(line);
      std::string col;
      while (std::getline(fields, col, '\t'))
        cols.push_back(col);
      if (cols.size() >= 2 && !cols[1].empty())
        ++with_field;
      if (cols.size() >= 3 && !cols[2].empty())
        malformed = true;
    }
    EXPECT_EQ(packets.size(), lines) << out.substr(0, 2000);
    EXPECT_EQ(packets.size(), with_field) << out.substr(0, 2000);
    EXPECT_FALSE(malformed) << out.substr(0, 2000);
  }
}

}  // namespace
}  // namespace webrtc
