// Two video channels back to back with everything on the wire that a call
// carries: VP8 in RED with ULPFEC, NACK answered over RTX, REMB from the
// receive-side estimate, and PLI for a key frame the receiver never got.
// Every datagram goes into a pcap that tshark reads back.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/video_engine/remb_reporter.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_channel.h"

namespace webrtc {
namespace {

// Plays a whole call on simulated time in one thread, then has tshark judge the bytes. Generated
// frames go through the encoder and RouterSink into the sending channel, whose packets pass the
// forward Link to the receiving channel; its RTCP returns over the backward Link and may reach the
// encoder through KeyFrameRequests. Each Link records a datagram before deciding its fate, so the
// pcap shows what was sent, not what arrived. The pcap writer's scope ends before tshark runs, and
// each check counts the lines of one filtered pass. These ports exist only in the pcap; no socket
// is opened.
const int kSenderPort = 41000;    // RTP; RTCP one above
const int kReceiverPort = 42000;  // RTP; RTCP one above
// The REMB check at the end looks for this value as the text "0x11110000", so change both
// together.
const uint32_t kMediaSsrc = 0x11110000;
const uint32_t kRtxSsrc = 0x22220000;
const uint8_t kVp8Pt = 100;
const uint8_t kRtxPt = 98;
const uint8_t kRedPt = 116;
const uint8_t kUlpfecPt = 117;

// Returns standard output only. The exit status is ignored, and a pipe that can't be opened gives
// an empty string, which CountLines turns into 0.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// One direction: datagrams go into the pcap as sent, then RTP is lost at
// random or, during a burst, entirely.
class Link : public Transport {
 public:
  // Seeding with the port gives each direction its own random sequence, the same on every run.
  Link(rtc::testing::PcapWriter* pcap, Clock* clock, int from_port,
       int to_port, double loss)
      : pcap_(pcap), clock_(clock), from_(from_port), to_(to_port),
        loss_(loss), rng_(from_port) {}
  int SendPacket(int, const void* data, size_t len) override {
    Write(data, len, 0);
    // During a burst no random number is drawn, so the burst doesn't use up the sequence. A loss
    // of 0.0 drops nothing, as uniform_ yields values from 0 up to but not including 1.
    const bool lost = burst || uniform_(rng_) < loss_;
    if (!lost) {
      const uint8_t* bytes = static_cast<const uint8_t*>(data);
      rtp_.emplace_back(bytes, bytes + len);
    }
    // A lost packet is still reported as sent; the sender learns of the loss only through RTCP.
    return static_cast<int>(len);
  }
  // RTCP is never dropped, not even in a burst, so feedback and reports get through.
  int SendRTCPPacket(int, const void* data, size_t len) override {
    Write(data, len, 1);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    rtcp_.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  // Empties RTP before RTCP, whatever order they were sent in, and also takes packets that are
  // queued while it runs.
  void DeliverTo(ViEChannel* channel) {
    while (!rtp_.empty()) {
      std::vector<uint8_t> p = std::move(rtp_.front());
      rtp_.pop_front();
      channel->ReceivedRTPPacket(p.data(), p.size(), -1);
    }
    while (!rtcp_.empty()) {
      std::vector<uint8_t> p = std::move(rtcp_.front());
      rtcp_.pop_front();
      channel->ReceivedRTCPPacket(p.data(), p.size());
    }
  }
  bool burst = false;

 private:
  // The offset moves both ports: RTCP on the backward link is recorded as 42001 to 41001.
  // Timestamps come from the simulated clock.
  void Write(const void* data, size_t len, int port_offset) {
    pcap_->WriteUdp(rtc::SocketAddress("127.0.0.1", from_ + port_offset),
                    rtc::SocketAddress("127.0.0.1", to_ + port_offset), data,
                    len, clock_->TimeInMicroseconds());
  }
  rtc::testing::PcapWriter* const pcap_;
  Clock* const clock_;
  const int from_;
  const int to_;
  const double loss_;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
  std::deque<std::vector<uint8_t>> rtp_;
  std::deque<std::vector<uint8_t>> rtcp_;
};

// RTCP key-frame requests reaching the sender go to its encoder.
class KeyFrameRequests : public RtcpKeyFrameListener {
 public:
  void OnKeyFrameRequest(uint32_t) override {
    ++requests;
    if (encoder)
      encoder->RequestIntraFrame(0);
  }
  void OnSliceLoss(uint32_t, uint8_t) override {}
  void OnReferencePictureSelection(uint32_t, uint64_t) override {}
  void OnLocalSsrcChanged(uint32_t, uint32_t) override {}
  // Not owned. It stays null until the test has created the encoder, because the sending channel
  // needs this listener earlier.
  VideoCodingModule* encoder = nullptr;
  int requests = 0;
};

class RouterSink : public VCMEncodedPayloadSink {
 public:
  explicit RouterSink(SimulcastPayloadRouter* router) : router_(router) {}
  int32_t SendData(uint8_t payload_type, const EncodedImage& image,
                   const RTPFragmentationHeader& fragmentation,
                   const RtpVideoHeader* header) override {
    // An image without fragments is passed on with a null fragmentation pointer. A refusal by the
    // router goes back to the encoder as -1.
    return router_->RoutePayload(
               ToPacketFrameType(image._frameType), payload_type,
               image._timeStamp, image.capture_time_ms_, image._buffer,
               image._length,
               fragmentation.fragmentationVectorSize ? &fragmentation : nullptr,
               header)
               ? 0
               : -1;
  }

 private:
  SimulcastPayloadRouter* const router_;
};

// tshark prints one line per matching packet, so this is a packet count. Text after the last
// newline isn't counted.
int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text)
    n += c == '\n';
  return n;
}

TEST(ViEChannelPcapIntegrationTest, TsharkSeesNackPliRembRedAndRtx) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("tshark"), "tshark");
  char dir[] = "/tmp/viepcapXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string pcap_path = std::string(dir) + "/call.pcap";

  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper process(&clocks);
  Clock* clock = clocks.clock();
  PacedPacketRouter packet_router;
  int written = 0;
  {
    rtc::testing::PcapWriter pcap(pcap_path);
    ASSERT_TRUE(pcap.ok());
    Link forward(&pcap, clock, kSenderPort, kReceiverPort, 0.03);
    Link backward(&pcap, clock, kReceiverPort, kSenderPort, 0.0);
    RembReporter remb;
    // The last argument is the lowest rate the estimator reports, which the final REMB check
    // relies on. New estimates go to remb, which sends them through the receiver's RTCP module.
    RemoteBitrateEstimatorSingleStream estimator(&remb, clock, 30000);
    process.RegisterModule(&estimator);

    KeyFrameRequests key_frame_requests;
    ViEChannel sender(1, 0, 1, &forward, &process, &key_frame_requests,
                      nullptr, nullptr, nullptr, nullptr, &packet_router, true,
                      true, clock);
    ViEChannel receiver(2, 0, 1, &backward, &process, nullptr, nullptr,
                        &estimator, nullptr, nullptr, &packet_router, false,
                        true, clock);
    ASSERT_EQ(0, sender.Init());
    ASSERT_EQ(0, receiver.Init());

    VideoCodecSettings codec;
    ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec));
    codec.plType = kVp8Pt;
    codec.width = 320;
    codec.height = 240;
    // In kbit/s; SetSendConditions below gets the same rate as 400000 bit/s.
    codec.startBitrate = codec.maxBitrate = 400;
    codec.minBitrate = 100;
    codec.numberOfSimulcastStreams = 0;
    // RED and ULPFEC are registered like codecs, so they reuse the VP8 settings with their own
    // name, payload type and codec type.
    VideoCodecSettings red = codec;
    snprintf(red.plName, sizeof(red.plName), "red");
    red.plType = kRedPt;
    red.codecType = kVideoCodecRED;
    VideoCodecSettings ulpfec = codec;
    snprintf(ulpfec.plName, sizeof(ulpfec.plName), "ulpfec");
    ulpfec.plType = kUlpfecPt;
    ulpfec.codecType = kVideoCodecULPFEC;

    ASSERT_EQ(0, sender.SetSendCodec(codec));
    ASSERT_EQ(0, sender.SetSSRC(kMediaSsrc, kViEStreamTypeNormal, 0));
    ASSERT_EQ(0, sender.SetSSRC(kRtxSsrc, kViEStreamTypeRtx, 0));
    ASSERT_EQ(0, sender.SetRtxSendPayloadType(kRtxPt, kVp8Pt));
    ASSERT_EQ(0, sender.SetNackAndFecStatus(true, kRedPt, kUlpfecPt));
    // What media optimisation would ask for: a fifth of FEC.
    FecParameters fec = {50, false, 1, kFecMaskRandom};
    uint32_t video_bps = 0, nack_bps = 0, fec_bps = 0;
    // 50 on a scale of 255 is about 0.2. The same parameters are passed twice, for delta and key
    // frames; the three rates are outputs the test doesn't use.
    sender.ProtectionRequest(&fec, &fec, &video_bps, &nack_bps, &fec_bps);
    ASSERT_EQ(0, sender.StartSend());

    ASSERT_EQ(0, receiver.SetSSRC(0x33330000, kViEStreamTypeNormal, 0));
    ASSERT_EQ(0, receiver.SetReceiveCodec(codec));
    ASSERT_EQ(0, receiver.SetReceiveCodec(red));
    ASSERT_EQ(0, receiver.SetReceiveCodec(ulpfec));
    receiver.SetRtxReceivePayloadType(kRtxPt, kVp8Pt);
    receiver.SetRtxReceiveSsrc(kViEStreamTypeRtx, kRtxSsrc);
    ASSERT_EQ(0, receiver.SetNackAndFecStatus(true, kRedPt, kUlpfecPt));
    // Makes the request a PLI, the message that the tshark filter for payload-specific format 1
    // counts.
    receiver.SetKeyFrameRequestMethod(kKeyFrameRequestPliRtcp);
    receiver.EnableRemb(true);
    remb.AddReceiveChannel(receiver.rtp_rtcp());
    receiver.vie_receiver()->StartReceive();
    // The sender has to receive as well: NACK, PLI and REMB come back to it as RTCP.
    sender.vie_receiver()->StartReceive();

    VideoCodingModule* encoder = VideoCodingModule::Create(clock, nullptr, nullptr);
    key_frame_requests.encoder = encoder;
    RouterSink sink(sender.send_payload_router().get());
    ASSERT_EQ(0, encoder->SetSendCodec(&codec, 1, 1100));
    encoder->SetPayloadSink(&sink);
    // With the dropper off, rate control doesn't skip generated frames.
    encoder->EnableFrameDropper(false);
    encoder->SetSendConditions(400000, 0, 20);
    test::FrameGenerator generator(codec.width, codec.height);
    // 300 frames of 33 ms make 9.9 s of simulated time; the opening burst covers the first 165 ms.
    for (int i = 0; i < 300; ++i) {
      // The first frames, the key frame among them, never arrive: the
      // receiver starts mid-stream and asks for a key frame by PLI.
      forward.burst = i < 5;
      VideoFrame frame = generator.NextFrame();
      frame.set_render_time_ms(clock->TimeInMilliseconds());
      encoder->AddFrame(frame);
      // Delivery comes before the clock step, so what the modules send while time advances arrives
      // in the next millisecond. Feedback the receiver sends while taking RTP can reach the sender
      // within the same step.
      for (int ms = 0; ms < 33; ++ms) {
        forward.DeliverTo(&receiver);
        backward.DeliverTo(&sender);
        process.AdvanceTimeMilliseconds(1);
        while (receiver.vcm()->Decode(0) == VCM_OK) {
        }
      }
    }
    EXPECT_GT(key_frame_requests.requests, 0);
    VideoCodingModule::Destroy(encoder);
    remb.RemoveReceiveChannel(receiver.rtp_rtcp());
    // process outlives this block and estimator doesn't, so it must be deregistered here.
    process.DeRegisterModule(&estimator);
    written = pcap.packets();
  }

  // The ports tell tshark nothing about their contents, so the -d rules name the protocols.
  // udp.port matches source or destination, so the one rule for kSenderPort covers RTP in both
  // directions.
  const std::string decode =
      "timeout 60 tshark -r " + pcap_path + " -d udp.port==" +
      std::to_string(kSenderPort) + ",rtp -d udp.port==" +
      std::to_string(kSenderPort + 1) + ",rtcp -d udp.port==" +
      std::to_string(kReceiverPort + 1) + ",rtcp";
  // Transport feedback format 1 is the generic NACK. A packet that lists several sequence numbers
  // still prints one line, so this counts NACK packets, not missing ones.
  const int nacks = CountLines(RunCommand(
      decode + " -Y 'rtcp.rtpfb.fmt == 1' -T fields -e rtcp.rtpfb.nack_pid 2>/dev/null"));
  const int plis = CountLines(RunCommand(decode + " -Y 'rtcp.psfb.fmt == 1' 2>/dev/null"));
  const std::string remb = RunCommand(
      decode + " -Y 'rtcp.psfb.fmt == 15' -T fields -e rtcp.psfb.remb.fci.br_exp "
               "-e rtcp.psfb.remb.fci.br_mantissa -e rtcp.psfb.remb.fci.ssrc "
               "2>/dev/null");
  // The last REMB's rate: mantissa << exponent.
  const std::string last_remb =
      remb.empty() ? "" : remb.substr(remb.rfind('\n', remb.size() - 2) + 1);
  // last_remb is found by searching back from before the final newline: in "a\nb\n" the search
  // from index 2 finds index 1, leaving "b\n". With a single line nothing is found, and npos + 1
  // wraps to 0, the whole text. These zeros remain if nothing can be parsed.
  int remb_exp = 0;
  long remb_mantissa = 0;
  sscanf(last_remb.c_str(), "%d %ld", &remb_exp, &remb_mantissa);
  // For example, exponent 2 and mantissa 100000 give 400000 bps.
  const long remb_bps = remb_mantissa << remb_exp;
  const int red_packets = CountLines(RunCommand(
      decode + " -Y 'rtp.p_type == " + std::to_string(kRedPt) + "' 2>/dev/null"));
  // Payload type and SSRC must both match, which shows that resends use their own stream.
  const int rtx_packets = CountLines(RunCommand(
      decode + " -Y 'rtp.p_type == " + std::to_string(kRtxPt) +
      " && rtp.ssrc == " + std::to_string(kRtxSsrc) + "' 2>/dev/null"));
  const int malformed =
      CountLines(RunCommand(decode + " -Y '_ws.malformed' 2>/dev/null"));
  system((std::string("rm -rf ") + dir).c_str());

  printf("pcap: %d datagrams; NACK %d, PLI %d, REMB %d, RED %d, RTX %d, "
         "malformed %d; last REMB %ld bps\n",
         written, nacks, plis, CountLines(remb), red_packets, rtx_packets,
         malformed, remb_bps);
  EXPECT_GT(nacks, 0);
  EXPECT_GT(plis, 0);
  // Fatal, unlike the checks around it, because the next two read the REMB text.
  ASSERT_GT(CountLines(remb), 0);
  // Each REMB names the one stream it estimates, with a rate above the
  // estimator's floor.
  EXPECT_NE(std::string::npos, remb.find("0x11110000")) << remb.substr(0, 500);
  EXPECT_GE(remb_bps, 30000) << remb.substr(0, 500);
  EXPECT_GT(red_packets, 0);
  EXPECT_GT(rtx_packets, 0);
  EXPECT_EQ(0, malformed);
}

}  // namespace
}  // namespace webrtc
