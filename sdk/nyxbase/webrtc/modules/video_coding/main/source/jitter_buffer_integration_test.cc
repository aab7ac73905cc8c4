// GStreamer encodes a test pattern (OpenH264, libvpx) and sends it to
// 127.0.0.1; the packets go through
// our depacketizers into the jitter buffer with losses (brought back later
// as retransmissions would be) and reordering; the frames taken out, as
// Annex B or IVF, decode with ffmpeg without errors and in the sent count.

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/modules/rtp_rtcp/testing/video_frame_corpus.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {
namespace {

using testing::PeerProcess;
using testing::VideoFrameCorpus;

// Checks the jitter buffer end to end against independent encoders and decoders. The test first
// collects a whole GStreamer stream over loopback UDP and only then swaps, withholds and resends
// packets, so the disturbance is the same for a given stream. Insert depacketizes one datagram,
// hands it to the buffer and calls TakeFrames, which appends finished frames to frames_; these are
// written to a file that ffmpeg decodes and ffprobe counts. The codec cases share one buffer,
// flushed between them.
void PutLe(std::string* out, uint32_t v, int bytes) {
  // Least significant byte first: 640 (0x280) in two bytes becomes 0x80, 0x02.
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<char>(v >> (8 * i)));
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

class JitterBufferInteropTest : public ::testing::Test {
 protected:
  JitterBufferInteropTest()
      : clock_(1000000000), jb_(&clock_, EventWrapper::Create()) {
    jb_.Start();
    jb_.ConfigureNack(kNack, -1, -1);
    jb_.SetNackLimits(250, 450, 0);
  }

  // The parsed payload points into |datagram|, which therefore has to live until InsertPacket
  // returns. A failed ASSERT leaves only this helper, not the test.
  void Insert(std::vector<uint8_t> datagram, RtpVideoCodecTypes codec) {
    RTPHeader header;
    ASSERT_TRUE(parser_->Parse(datagram.data(), datagram.size(), &header));
    std::unique_ptr<RtpDepacketizer> depacketizer(RtpDepacketizer::Create(codec));
    ParsedPayload parsed;
    const size_t payload_length =
        datagram.size() - header.headerLength - header.paddingLength;
    ASSERT_TRUE(depacketizer->Parse(&parsed, datagram.data() + header.headerLength,
                                    payload_length));
    WebRtcRTPHeader rtp;
    rtp.header = header;
    // A packet without payload still goes in, because its sequence number would otherwise look
    // like a loss.
    rtp.frameType = parsed.payload_length == 0 ? kEmptyFrame : parsed.frame_type;
    rtp.type.Video = parsed.type;
    VCMRtpPacket packet(parsed.payload, parsed.payload_length, rtp);
    clock_.AdvanceTimeMilliseconds(2);
    bool retransmitted = false;
    const VCMInsertResult result = jb_.InsertPacket(packet, &retransmitted);
    // A flush would throw away frames; every loss here is repaired, so none may occur.
    EXPECT_NE(kFlushIndicator, result);
    TakeFrames();
  }

  // Loops because one resent packet can release several frames: those behind an incomplete frame
  // wait for it. The bytes are copied out before ReturnFrame, after which the frame is no longer
  // the caller's.
  void TakeFrames() {
    uint32_t ts = 0;
    while (jb_.WaitForCompleteFrame(0, &ts)) {
      VCMCodedFrame* frame = jb_.TakeFrameForDecoding(ts);
      ASSERT_NE(nullptr, frame);
      frames_.emplace_back(frame->Buffer(), frame->Buffer() + frame->Length());
      jb_.ReturnFrame(frame);
    }
  }

  SimulatedClock clock_;
  VCMJitterBuffer jb_;
  std::unique_ptr<RtpHeaderParser> parser_{RtpHeaderParser::Create()};
  std::vector<std::vector<uint8_t>> frames_;
  VideoFrameCorpus corpus_;
};

TEST_F(JitterBufferInteropTest, GStreamerStreamThroughLossAndReordering) {
  const struct {
    const char* name;
    RtpVideoCodecTypes rtp;
    const char* pipeline;
    const char* out;
  } cases[] = {
      {"H.264", kRtpVideoH264,
       "openh264enc gop-size=10 bitrate=2000000 ! h264parse ! "
       "rtph264pay aggregate-mode=zero-latency "
       "config-interval=-1 mtu=1000",
       "out.264"},
      {"VP8", kRtpVideoVp8,
       "vp8enc deadline=1 keyframe-max-dist=10 target-bitrate=2000000 ! "
       "rtpvp8pay mtu=1000 picture-id-mode=15-bit",
       "out.ivf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frames_.clear();
    // Forgets the previous case's decoded state, against which the new stream's unrelated numbers
    // and timestamps could be judged old.
    jb_.Flush();
    const size_t sent_frames = 50;

    // Opened before the sender starts: the pipeline needs its port, and UDP does not keep
    // datagrams sent to a closed one.
    testing::UdpReceiver receiver;
    ASSERT_TRUE(receiver.ok());
    PeerProcess gst;
    ASSERT_TRUE(gst.Start(
        {"sh", "-c",
         "gst-launch-1.0 -q videotestsrc num-buffers=" +
             std::to_string(sent_frames) +
             " ! video/x-raw,width=640,height=360,framerate=25/1 ! " +
             c.pipeline +
             " pt=96 ! udpsink host=127.0.0.1 port=" +
             std::to_string(receiver.port()) + " sync=false"},
        corpus_.dir() + "/gst.log"));
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> datagram;
    int quiet = 0, idle = 0;
    // Ends after two empty receives with the sender gone, so late datagrams are still picked up;
    // 30 empty ones in a row give up on a sender that hangs.
    while (quiet < 2 && idle < 30) {
      if (receiver.Receive(&datagram, 1000)) {
        idle = 0;
        packets.push_back(datagram);
      } else {
        ++idle;
        if (!gst.Running())
          ++quiet;
      }
    }
    EXPECT_EQ(0, gst.Wait(5000)) << gst.Log();
    // Enough packets for the pattern below to act: with 41, swaps start at 5, 18 and 31, and 7 and
    // 27 are lost.
    ASSERT_GT(packets.size(), 40u);

    // Neighbours swapped every 13 packets; every 20th lost and sent again
    // 8 packets later.
    for (size_t i = 5; i + 1 < packets.size(); i += 13)
      std::swap(packets[i], packets[i + 1]);
    std::vector<std::pair<size_t, std::vector<uint8_t>>> resend;
    for (size_t i = 0; i < packets.size(); ++i) {
      if (i % 20 == 7) {
        // Packet 7 comes back right after packet 15, packet 27 after 35.
        resend.emplace_back(i + 8, packets[i]);
      } else {
        Insert(packets[i], c.rtp);
      }
      for (auto it = resend.begin(); it != resend.end();) {
        if (it->first == i) {
          Insert(it->second, c.rtp);
          it = resend.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Losses in the last packets fall due past the end: of 50 packets, 47 would be due at 55.
    for (auto& r : resend)
      Insert(r.second, c.rtp);
    EXPECT_EQ(sent_frames, frames_.size());

    // Written out as a file ffmpeg reads, then decoded.
    std::string file;
    if (c.rtp == kRtpVideoVp8) {
      file = "DKIF";
      PutLe(&file, 0, 2);
      PutLe(&file, 32, 2);
      file += "VP80";
      PutLe(&file, 640, 2);
      PutLe(&file, 360, 2);
      PutLe(&file, 25, 4);
      PutLe(&file, 1, 4);
      PutLe(&file, static_cast<uint32_t>(frames_.size()), 4);
      PutLe(&file, 0, 4);
    }
    for (size_t i = 0; i < frames_.size(); ++i) {
      if (c.rtp == kRtpVideoVp8) {
        PutLe(&file, static_cast<uint32_t>(frames_[i].size()), 4);
        // The 8-byte timestamp as two halves; the frame index counts in units of 1/25 s.
        PutLe(&file, static_cast<uint32_t>(i), 4);
        PutLe(&file, 0, 4);
      }
      file.append(frames_[i].begin(), frames_[i].end());
    }
    const std::string path = corpus_.dir() + "/" + c.out;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    const std::string errors =
        Output("ffmpeg -nostdin -hide_banner -v error -i '" + path +
            "' -f null - 2>&1");
    EXPECT_EQ("", errors);
    // A missing frame need not make ffmpeg print an error, so the decoded frames are counted as
    // well.
    const std::string count =
        Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=nb_read_frames -of csv=p=0 '" + path + "'");
    EXPECT_EQ(std::to_string(sent_frames), count.substr(0, count.find('\n')));
  }
}

}  // namespace
}  // namespace webrtc
