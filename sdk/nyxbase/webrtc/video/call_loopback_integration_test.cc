// Video between two calls, one per side, on simulated time: the sender's
// call sends 640x480 at 30 fps through a bottleneck link (capacity, delay,
// loss) into the receiver's call, whose RTCP (NACK, PLI, REMB) goes back
// over a second link. Every datagram is written to a pcap that tshark
// reads back. A renderer sink reads each frame's number from its luma
// blocks and measures PSNR against the frame that was sent.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/bottleneck_link.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_render/incoming_video_stream.h"
#include "webrtc/video/call.h"
#include "webrtc/video/testing/frame_number_sink.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"
#include "webrtc/video_engine/vie_receiver.h"

namespace webrtc {
namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kSenderPort = 43000;    // RTP; RTCP one above
const int kReceiverPort = 44000;
const uint32_t kSsrcs[] = {0x1000, 0x2000, 0x3000};
const uint32_t kReceiverSsrc = 0x9000;
const int kPayloadType = 100;
const int kAbsSendTimeId = 3;

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// One direction of the path: into the pcap as sent, then through the
// bottleneck; |burst_loss| drops that share of packets on top while set.
class LinkTransport : public newapi::Transport {
 public:
  LinkTransport(rtc::testing::PcapWriter* pcap, Clock* clock, int from_port,
                int to_port, uint32_t capacity_bps, double loss)
      : pcap_(pcap),
        clock_(clock),
        from_(from_port),
        to_(to_port),
        link_(capacity_bps, LinkConfig(loss, from_port)) {}

  bool SendRtp(const uint8_t* packet, size_t length) override {
    return Send(packet, length, true);
  }
  bool SendRtcp(const uint8_t* packet, size_t length) override {
    return Send(packet, length, false);
  }
  void DeliverTo(Call* call) {
    for (auto& delivery : link_.Deliver(clock_->TimeInMicroseconds())) {
      call->Receiver()->DeliverPacket(DeliveryMediaType::kVideo,
                                      delivery.bytes.data(),
                                      delivery.bytes.size());
    }
  }
  testing::BottleneckLink* link() { return &link_; }
  double burst_loss = 0.0;
  int drop_first_rtp = 0;
  uint64_t rtp_sent = 0;

 private:
  static testing::BottleneckLink::Config LinkConfig(double loss, uint32_t seed) {
    testing::BottleneckLink::Config config;
    config.propagation_delay_ms = 20;
    config.max_queue_delay_ms = 1000;
    config.loss_rate = loss;
    config.seed = seed;
    return config;
  }
  bool Send(const uint8_t* packet, size_t length, bool rtp) {
    // RTCP one port above RTP, as tshark is told below.
    const int rtcp_offset = rtp ? 0 : 1;
    pcap_->WriteUdp(rtc::SocketAddress("127.0.0.1", from_ + rtcp_offset),
                    rtc::SocketAddress("127.0.0.1", to_ + rtcp_offset), packet,
                    length,
                    clock_->TimeInMicroseconds());
    if (rtp)
      ++rtp_sent;
    if (rtp && rtp_sent <= static_cast<uint64_t>(drop_first_rtp))
      return true;
    // The burst spares RTCP so that the receiver's requests get through.
    if (rtp && burst_loss > 0 && (rtp_sent % 100) < burst_loss * 100)
      return true;
    link_.Send(std::vector<uint8_t>(packet, packet + length),
               clock_->TimeInMicroseconds());
    return true;
  }

  rtc::testing::PcapWriter* const pcap_;
  Clock* const clock_;
  const int from_;
  const int to_;
  testing::BottleneckLink link_;
};

// The codec as it is, with the last rate the pipeline gave it noted.
class RateNotingEncoder : public VideoEncoder {
 public:
  explicit RateNotingEncoder(VideoEncoder* encoder) : encoder_(encoder) {}
  int32_t InitEncode(const VideoCodecSettings* settings, int32_t cores,
                     size_t max_payload) override {
    return encoder_->InitEncode(settings, cores, max_payload);
  }
  int32_t RegisterEncodedImageCallback(EncodedImageCallback* cb) override {
    return encoder_->RegisterEncodedImageCallback(cb);
  }
  int32_t Release() override { return encoder_->Release(); }
  int32_t Encode(const VideoFrame& frame, const CodecFrameInfo* info,
                 const std::vector<EncodedFrameType>* types) override {
    return encoder_->Encode(frame, info, types);
  }
  int32_t SetChannelConditions(uint32_t loss, int64_t rtt) override {
    return encoder_->SetChannelConditions(loss, rtt);
  }
  int32_t SetRates(uint32_t kbps, uint32_t fps) override {
    last_kbps = kbps;
    return encoder_->SetRates(kbps, fps);
  }
  void NotifyFrameDropped() override { encoder_->NotifyFrameDropped(); }
  uint32_t last_kbps = 0;

 private:
  std::unique_ptr<VideoEncoder> encoder_;
};

// Counts the encoded frames of the layer the receiver watches.
class EncodedCounter : public EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const EncodedFrame& frame) override {
    if (frame.encoded_width_ == static_cast<uint32_t>(kWidth) &&
        frame.frame_type_ != kEmptyFrame && frame.length_ > 0)
      ++frames;
  }
  int frames = 0;
};

struct Scenario {
  const char* name;
  std::string payload_name;
  int streams;
  uint32_t capacity_bps;
  double loss;
  int frames;
  int burst_from_frame = -1;
  int burst_to_frame = -1;
  double burst_loss = 0.0;
  bool nack = true;
  int throttle_at_frame = -1;
  uint32_t throttle_bps = 0;
  int max_bitrate_bps = 500000;
  int drop_first_rtp = 0;
};

struct Result {
  int frames_sent = 0;
  int frames_encoded = 0;
  int64_t max_pacer_queue_ms = 0;
  int target_before_throttle_bps = 0;
  int target_after_throttle_bps = 0;
  int recv_estimate_before_bps = 0;
  int recv_estimate_after_bps = 0;
  int key_frames_after_burst = 0;
  std::string pcap_path;
};

// Whether tshark is there to read the pcap; the rest of a test runs
// without it.
bool TsharkForStep() {
  return nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("tshark"),
                                      "tshark");
}

// Every draw of the process generator gives |id|, so that identifiers the
// codecs pick at random are the same in every run. VP8's first picture id
// is one: below 128 it goes out in one byte instead of two, and a byte less
// in a frame's first packets moves every later packet on the bottleneck a
// little; after the throttle the rate controllers then settle elsewhere
// (with the loss of the throttle still the last they heard, the sender's
// estimate keeps falling while the retransmissions of that loss take most
// of what little it sends).
class FixedRandomGenerator : public rtc::RandomGenerator {
 public:
  explicit FixedRandomGenerator(uint32_t id) : id_(id) {
    previous_ = rtc::SetRandomGeneratorForTesting(this);
  }
  ~FixedRandomGenerator() override {
    rtc::SetRandomGeneratorForTesting(previous_);
  }
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    uint8_t* bytes = static_cast<uint8_t*>(buf);
    for (size_t i = 0; i < len; ++i)
      bytes[i] = static_cast<uint8_t>(id_ >> (8 * (i % 4)));
    return true;
  }

 private:
  const uint32_t id_;
  rtc::RandomGenerator* previous_;
};

class CallLoopbackTest : public ::testing::Test {
 public:
  // The simulated clock and the runtime's tick start at the same value, so
  // that render times from one compare with release times of the other.
  CallLoopbackTest()
      : clocks_(10000000, 10000000), stepper_(&clocks_), ids_(0x5A5A5A5A) {}

  void SetUp() override {
    char dir[] = "/tmp/callloopXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    if (!getenv("KEEP_PCAP"))
      testing::RunCommand("rm -rf " + dir_);
  }

  Result Run(const Scenario& s, test::FrameNumberSink* sink) {
    Result result;
    result.pcap_path = dir_ + "/" + s.name + ".pcap";
    Clock* clock = clocks_.clock();
    rtc::testing::PcapWriter pcap(result.pcap_path);
    EXPECT_TRUE(pcap.ok());
    LinkTransport forward(&pcap, clock, kSenderPort, kReceiverPort,
                          s.capacity_bps, s.loss);
    LinkTransport backward(&pcap, clock, kReceiverPort, kSenderPort, 10000000,
                           0.0);
    forward.drop_first_rtp = s.drop_first_rtp;

    Call::Config send_config;
    send_config.send_transport = &forward;
    send_config.bitrate_config.min_bitrate_bps = 50000;
    send_config.bitrate_config.start_bitrate_bps = s.max_bitrate_bps;
    send_config.bitrate_config.max_bitrate_bps = s.max_bitrate_bps;
    std::unique_ptr<Call> sender(
        Call::Create(send_config, clock, &stepper_, &stepper_));
    Call::Config receive_config;
    receive_config.send_transport = &backward;
    std::unique_ptr<Call> receiver(
        Call::Create(receive_config, clock, &stepper_, &stepper_));

    std::unique_ptr<RateNotingEncoder> encoder;
    std::unique_ptr<VideoDecoder> decoder;
    if (s.payload_name == "H264") {
      encoder.reset(new RateNotingEncoder(H264Encoder::Create()));
      decoder.reset(H264Decoder::Create());
    } else if (s.payload_name == "H265") {
      encoder.reset(new RateNotingEncoder(H265Encoder::Create()));
      decoder.reset(H265Decoder::Create());
    } else {
      encoder.reset(new RateNotingEncoder(VP8Encoder::Create()));
      decoder.reset(VP8Decoder::Create());
    }

    VideoSendStream::Config config;
    config.encoder_settings.payload_name = s.payload_name;
    config.encoder_settings.payload_type = kPayloadType;
    config.encoder_settings.encoder = encoder.get();
    config.rtp.ssrcs.assign(kSsrcs, kSsrcs + s.streams);
    config.rtp.nack.rtp_history_ms = s.nack ? 1000 : 0;
    config.rtp.c_name = "loopback";
    EncodedCounter encoded;
    config.post_encode_callback = &encoded;
    config.rtp.max_packet_size = 1200;
    config.rtp.extensions.push_back(
        RtpExtension(RtpExtension::kAbsSendTime, kAbsSendTimeId));
    VideoEncoderConfig encoder_config;
    for (int i = 0; i < s.streams; ++i) {
      // Layers of a quarter, half and the whole size; the top layer gets
      // what the others leave.
      int scale = 1 << (s.streams - 1 - i);
      VideoStream stream;
      stream.width = kWidth / scale;
      stream.height = kHeight / scale;
      stream.max_framerate = 30;
      stream.min_bitrate_bps = 30000;
      stream.target_bitrate_bps = s.max_bitrate_bps / (2 * scale);
      stream.max_bitrate_bps = s.max_bitrate_bps / scale;
      stream.max_qp = 56;
      encoder_config.streams.push_back(stream);
    }
    internal::VideoSendStream* send_stream =
        static_cast<internal::VideoSendStream*>(
            sender->CreateVideoSendStream(config, encoder_config));

    // The receiver takes the top layer.
    const uint32_t watched_ssrc = kSsrcs[s.streams - 1];
    VideoReceiveStream::Config rconfig;
    VideoReceiveStream::Decoder rdecoder;
    rdecoder.decoder = decoder.get();
    rdecoder.payload_type = kPayloadType;
    rdecoder.payload_name = s.payload_name;
    rconfig.decoders.push_back(rdecoder);
    rconfig.rtp.remote_ssrc = watched_ssrc;
    rconfig.rtp.local_ssrc = kReceiverSsrc;
    rconfig.rtp.remb = true;
    // The receiving call sends no media, so no report block ever answers
    // it: reference-time reports give it a measured RTT for the room its
    // target delay leaves a retransmission (without them it keeps the
    // round trip it assumes until one is measured).
    rconfig.rtp.rtcp_xr.receiver_reference_time_report = true;
    rconfig.rtp.nack.rtp_history_ms = s.nack ? 1000 : 0;
    rconfig.rtp.extensions.push_back(
        RtpExtension(RtpExtension::kAbsSendTime, kAbsSendTimeId));
    rconfig.renderer = sink;
    rconfig.pre_render_callback = sink;
    internal::VideoReceiveStream* receive_stream =
        static_cast<internal::VideoReceiveStream*>(
            receiver->CreateVideoReceiveStream(rconfig));

    // Started without their threads: decoding and rendering are stepped
    // here on simulated time.
    send_stream->Start();
    receive_stream->StartStepped();
    VideoCodingModule* vcm = receive_stream->vie_channel()->vcm();
    test::FrameGenerator generator(kWidth, kHeight);
    sink->SetGenerator(&generator, clock);

    for (int f = 0; f < s.frames; ++f) {
      forward.burst_loss =
          (f >= s.burst_from_frame && f < s.burst_to_frame) ? s.burst_loss
                                                            : 0.0;
      if (f == s.throttle_at_frame) {
        result.target_before_throttle_bps = encoder->last_kbps * 1000;
        result.recv_estimate_before_bps =
            receiver->GetStats().recv_bandwidth_bps;
        forward.link()->ScheduleCapacity(clock->TimeInMilliseconds(),
                                         s.throttle_bps);
      }
      if (f == s.burst_to_frame)
        sink->MarkRecoveryStart();
      VideoFrame frame = generator.NextFrame();
      frame.set_render_time_ms(clock->TimeInMilliseconds());
      send_stream->vie_encoder()->DeliverFrame(frame);
      ++result.frames_sent;
      for (int ms = 0; ms < 33; ++ms) {
        forward.DeliverTo(receiver.get());
        backward.DeliverTo(sender.get());
        stepper_.AdvanceTimeMilliseconds(1);
        while (vcm->Decode(0) == VCM_OK) {
        }
        receive_stream->incoming_video_stream()->IncomingVideoStreamProcess();
      }
      result.max_pacer_queue_ms = std::max(result.max_pacer_queue_ms,
                                           sender->GetStats().pacer_delay_ms);
    }
    // Let the last frames through.
    for (int ms = 0; ms < 500; ++ms) {
      forward.DeliverTo(receiver.get());
      backward.DeliverTo(sender.get());
      stepper_.AdvanceTimeMilliseconds(1);
      while (vcm->Decode(0) == VCM_OK) {
      }
      receive_stream->incoming_video_stream()->IncomingVideoStreamProcess();
    }
    result.target_after_throttle_bps = encoder->last_kbps * 1000;
    result.recv_estimate_after_bps = receiver->GetStats().recv_bandwidth_bps;

    result.frames_encoded = encoded.frames;
    receive_stream->Stop();
    receiver->DestroyVideoReceiveStream(receive_stream);
    sender->DestroyVideoSendStream(send_stream);
    return result;
  }

  std::string Tshark(const std::string& pcap, const std::string& filter,
                     const std::string& fields = "") {
    std::string command =
        "timeout 60 tshark -r " + pcap + " -d udp.port==" +
        std::to_string(kSenderPort) + ",rtp -d udp.port==" +
        std::to_string(kSenderPort + 1) + ",rtcp -d udp.port==" +
        std::to_string(kReceiverPort + 1) + ",rtcp -Y '" + filter + "'";
    if (!fields.empty())
      command += " -T fields " + fields;
    return testing::RunCommand(command + " 2>/dev/null");
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  FixedRandomGenerator ids_;
  std::string dir_;
};

void ExpectFlowingVideo(const test::FrameNumberSink& sink, const Result& r,
                        const char* name, int min_percent = 95) {
  SCOPED_TRACE(name);
  printf("%s: %d frames captured, %d encoded, %d rendered, PSNR %.1f dB "
         "(min %.1f), longest gap %lld ms, render delay %lld..%lld ms "
         "(median %lld)\n",
         name, r.frames_sent, r.frames_encoded, sink.rendered(),
         sink.average_psnr(), sink.min_psnr(),
         static_cast<long long>(sink.max_gap_ms()),
         static_cast<long long>(sink.min_render_delay_ms()),
         static_cast<long long>(sink.max_render_delay_ms()),
         static_cast<long long>(sink.median_render_delay_ms()));
  // At least 95 % of the frames that went out, in order, whole size. (Rate
  // control may skip frames at the encoder; those never exist on the wire.)
  EXPECT_GT(r.frames_encoded, r.frames_sent / 2);
  EXPECT_GE(sink.rendered(), r.frames_encoded * min_percent / 100);
  EXPECT_EQ(0, sink.out_of_order());
  EXPECT_EQ(0, sink.wrong_size());
  EXPECT_LE(sink.max_gap_ms(), 500);
  // Decoded frames are due the receiver's target delay later; a frame that
  // waited for a retransmission may come due at once.
  EXPECT_GE(sink.median_render_delay_ms(), 0);
  EXPECT_LE(sink.median_render_delay_ms(), 300);
  EXPECT_LE(sink.max_render_delay_ms(), 500);
}

TEST_F(CallLoopbackTest, H264WithLossRepairedByNack) {
  Scenario s;
  s.name = "h264";
  s.payload_name = "H264";
  s.streams = 1;
  s.capacity_bps = 5000000;
  s.loss = 0.03;
  s.frames = 300;
  test::FrameNumberSink sink(kWidth, kHeight);
  Result r = Run(s, &sink);
  ExpectFlowingVideo(sink, r, "H.264, 3 % loss");
  EXPECT_GE(sink.average_psnr(), 30.0);
  EXPECT_LT(r.max_pacer_queue_ms, 2000);
  if (TsharkForStep()) {
    int nacks = CountLines(Tshark(r.pcap_path, "rtcp.rtpfb.fmt == 1"));
    printf("NACK packets in the pcap: %d\n", nacks);
    EXPECT_GT(nacks, 0);
  }
}

// The first packets carry the parameter sets; without them the first key
// frame and everything after it give no picture. The receiver must ask for
// a key frame at once instead of waiting for the sender to send one of its
// own accord.
void CheckLostParameterSetsAreRecoveredByPli(CallLoopbackTest* test,
                                             const char* name,
                                             const char* payload_name,
                                             int dropped_packets) {
  Scenario s;
  s.name = name;
  s.payload_name = payload_name;
  s.streams = 1;
  s.capacity_bps = 5000000;
  s.loss = 0.0;
  s.frames = 90;
  s.drop_first_rtp = dropped_packets;
  test::FrameNumberSink sink(kWidth, kHeight);
  Result r = test->Run(s, &sink);
  if (TsharkForStep()) {
    std::string plis = test->Tshark(r.pcap_path, "rtcp.psfb.fmt == 1",
                                    "-e frame.time_relative");
    printf("%s: %d encoded, %d rendered, first PLI at %s", name,
           r.frames_encoded, sink.rendered(),
           plis.empty() ? "(none)\n"
                        : plis.substr(0, plis.find('\n') + 1).c_str());
    ASSERT_FALSE(plis.empty());
    EXPECT_LT(atof(plis.c_str()), 0.6);
  }
  // Video from the key frame the PLI brought to the end.
  EXPECT_GE(sink.rendered(), r.frames_encoded * 3 / 4);
  EXPECT_GE(sink.last_number(), s.frames - 5);
  EXPECT_EQ(0, sink.out_of_order());
}

TEST_F(CallLoopbackTest, H264LostParameterSetsAreRecoveredByPli) {
  CheckLostParameterSetsAreRecoveredByPli(this, "h264sets", "H264", 1);
}

// VPS, SPS and PPS go out as a packet each.
TEST_F(CallLoopbackTest, H265LostParameterSetsAreRecoveredByPli) {
  CheckLostParameterSetsAreRecoveredByPli(this, "h265sets", "H265", 3);
}

TEST_F(CallLoopbackTest, Vp8ThreeSimulcastStreamsWithLoss) {
  Scenario s;
  s.name = "vp8";
  s.payload_name = "VP8";
  s.streams = 3;
  s.capacity_bps = 5000000;
  s.loss = 0.03;
  s.frames = 300;
  s.max_bitrate_bps = 1000000;
  test::FrameNumberSink sink(kWidth, kHeight);
  Result r = Run(s, &sink);
  // The top layer's first key frame loses its first packet, so frames 0-1
  // wait for the key frame a PLI asks for. Of the rest, only frames repaired
  // before the target delay made room for a retransmission (the first three
  // retransmitted ones) or repaired twice (a retransmission lost as well)
  // come due behind their successor and are skipped.
  ExpectFlowingVideo(sink, r, "VP8 x3, 3 % loss");
  EXPECT_GE(sink.average_psnr(), 30.0);
  // All three layers are on the wire.
  if (TsharkForStep()) {
    for (uint32_t ssrc : kSsrcs) {
      EXPECT_GT(CountLines(Tshark(r.pcap_path,
                                  "rtp.ssrc == " + std::to_string(ssrc))),
                10)
          << ssrc;
    }
    EXPECT_GT(CountLines(Tshark(r.pcap_path, "rtcp.rtpfb.fmt == 1")), 0);
  }
}

TEST_F(CallLoopbackTest, BurstLossWithoutNackRecoversThroughPli) {
  Scenario s;
  s.name = "burst";
  s.payload_name = "VP8";
  s.streams = 1;
  s.capacity_bps = 5000000;
  s.loss = 0.0;
  s.frames = 240;
  s.nack = false;
  s.burst_from_frame = 90;
  s.burst_to_frame = 120;
  s.burst_loss = 0.2;
  test::FrameNumberSink sink(kWidth, kHeight);
  Result r = Run(s, &sink);
  if (TsharkForStep()) {
    int plis = CountLines(Tshark(r.pcap_path, "rtcp.psfb.fmt == 1"));
    printf("burst: PLI %d, %d frames rendered after the burst, last %d\n",
           plis, sink.rendered_since_recovery(), sink.last_number());
    EXPECT_GT(plis, 0);
  }
  // After the burst the key frame the PLI asked for brings video back: it
  // runs to the end (the last second at least, frames 180 to 239).
  EXPECT_GE(sink.rendered_since_recovery(), 60);
  EXPECT_GE(sink.last_number(), s.frames - 5);
  EXPECT_EQ(0, sink.out_of_order());
}

TEST_F(CallLoopbackTest, ThrottledLinkLowersRembAndEncoderTarget) {
  Scenario s;
  s.name = "throttle";
  s.payload_name = "VP8";
  s.streams = 1;
  s.capacity_bps = 3000000;
  s.loss = 0.0;
  s.frames = 600;
  s.max_bitrate_bps = 1500000;
  s.throttle_at_frame = 240;
  s.throttle_bps = 300000;
  test::FrameNumberSink sink(kWidth, kHeight);
  Result r = Run(s, &sink);
  printf("throttle: receive estimate %d -> %d bps, encoder target %d -> %d "
         "bps, pacer queue at most %lld ms\n",
         r.recv_estimate_before_bps, r.recv_estimate_after_bps,
         r.target_before_throttle_bps, r.target_after_throttle_bps,
         static_cast<long long>(r.max_pacer_queue_ms));
  EXPECT_LT(r.recv_estimate_after_bps, r.recv_estimate_before_bps);
  EXPECT_LT(r.recv_estimate_after_bps, 450000);
  EXPECT_LT(r.target_after_throttle_bps, r.target_before_throttle_bps);
  EXPECT_LT(r.target_after_throttle_bps, 450000);
  // The encoder follows the estimate, not a fraction of it: a receiver that
  // took retransmissions for a restart reported invented loss, which drove
  // the sender to its minimum and the encoder under 20 kbit/s.
  EXPECT_GE(r.target_after_throttle_bps, r.recv_estimate_after_bps / 2);
  EXPECT_LT(r.max_pacer_queue_ms, 2000);
}

}  // namespace
}  // namespace webrtc
