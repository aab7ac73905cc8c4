// Frames through the module's sender, RTP packetisation, a lossy and
// reordering network, and the module's receiver, inside one process on a
// simulated clock: real VP8 and H.264 codecs, NACK repair, key-frame
// requests after unrecoverable loss, and RTP timestamps across the wrap.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/modules/video_coding/testing/packet_stream_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::PacketStreamBuilder;
using testing::StreamPacket;

const uint8_t kPayloadType = 100;
// Used both as the packetizer's limit and as the size of the buffer it writes into, so the two
// can't drift apart.
const size_t kMaxPayload = 1200;
const int kWidth = 640;
const int kHeight = 480;

// The send side's RTP: each encoded image cut into payloads, each payload
// read back as the receiving RTP module would describe it. Every packet is
// kept for retransmission.
class Packetizer : public VCMEncodedPayloadSink {
 public:
  // The offset is merely stored for the test loop, which adds it to the capture timestamps;
  // SendData uses the image's timestamp as it stands.
  Packetizer(VideoCodecType codec, uint32_t timestamp_offset)
      : codec_(codec), offset_(timestamp_offset) {}

  // Called once per encoded image, so all packets cut in one call share a frame number and frames_
  // counts images, not packets.
  int32_t SendData(uint8_t payload_type, const EncodedImage& image,
                   const RTPFragmentationHeader& fragmentation,
                   const RtpVideoHeader* header) override {
    // Anything but VP8 is packed as H.264, which fits the two codecs the tests are instantiated
    // with.
    const RtpVideoCodecTypes rtp_type =
        codec_ == kVideoCodecVP8 ? kRtpVideoVp8 : kRtpVideoH264;
    const FrameType frame_type = ToPacketFrameType(image._frameType);
    std::unique_ptr<RtpPacketizer> packetizer(RtpPacketizer::Create(
        rtp_type, kMaxPayload, &header->codecHeader, frame_type));
    std::unique_ptr<RtpDepacketizer> depacketizer(
        RtpDepacketizer::Create(rtp_type));
    // An empty fragmentation header is passed on as null rather than as a list of no fragments.
    packetizer->SetPayloadData(image._buffer, image._length,
                               fragmentation.fragmentationVectorSize
                                   ? &fragmentation
                                   : nullptr);
    uint8_t buffer[kMaxPayload];
    size_t length = 0;
    bool last = false;
    while (packetizer->NextPacket(buffer, &length, &last)) {
      ParsedPayload parsed;
      EXPECT_TRUE(depacketizer->Parse(&parsed, buffer, length));
      StreamPacket p;
      p.frame = frames_;
      p.rtp.header.payloadType = payload_type;
      p.rtp.header.sequenceNumber = seq_++;
      p.rtp.header.timestamp = image._timeStamp;
      p.rtp.header.markerBit = last;
      p.rtp.frameType = parsed.frame_type;
      p.rtp.codec = codec_;
      p.rtp.type.Video = parsed.type;
      // The bytes are copied because |buffer| is filled anew by the next round of the loop.
      p.payload.assign(parsed.payload, parsed.payload + parsed.payload_length);
      history_[p.rtp.header.sequenceNumber] = p;
      outgoing.push_back(p);
      if (last)
        break;
    }
    ++frames_;
    return 0;
  }

  // Returns false and leaves |p| alone when the number was never sent or has been forgotten.
  bool Resend(uint16_t seq, StreamPacket* p) const {
    auto it = history_.find(seq);
    if (it == history_.end())
      return false;
    *p = it->second;
    return true;
  }
  // Makes a loss permanent: later NACKs for this number find nothing to resend.
  void Forget(uint16_t seq) { history_.erase(seq); }

  std::vector<StreamPacket> outgoing;
  uint32_t offset() const { return offset_; }
  // Frames the encoder produced (its own rate control may skip some).
  int frames() const { return frames_; }

 private:
  const VideoCodecType codec_;
  const uint32_t offset_;
  // Numbers 65000 to 65535 cover 536 packets, so the 537th carries 0.
  uint16_t seq_ = 65000;  // the sequence numbers wrap too
  int frames_ = 0;
  std::map<uint16_t, StreamPacket> history_;
};

// The receiving module's callbacks. It keeps the rendered frames for checking at the end and
// closes the feedback loop by passing key-frame requests straight to the sending module.
class Receiver : public VCMRenderCallback,
                 public VCMFrameRequestCallback,
                 public VCMNackRequestCallback {
 public:
  explicit Receiver(VideoCodingModule* sender) : sender_(sender) {}
  int32_t OnFrameToRender(VideoFrame& frame) override {
    // The frame belongs to the caller, so its pixels are copied for the comparison made after the
    // loop.
    VideoFrame copy;
    copy.CopyFrame(frame);
    frames.push_back(copy);
    return 0;
  }
  int32_t OnReferenceFrame(const uint64_t) override { return 0; }
  void OnReceiveCodecChanged(const VideoCodecSettings&) override {}
  int32_t RequestKeyFrame() override {
    ++key_requests;
    return sender_->RequestIntraFrame(0);
  }
  int32_t OnSliRequest(const uint64_t) override { return 0; }
  // The numbers are just queued here. step() answers them later, so packets aren't fed into the
  // receiving module from inside its own callback.
  int32_t RequestRetransmission(const uint16_t* seqs, uint16_t n) override {
    nacked.insert(nacked.end(), seqs, seqs + n);
    return 0;
  }

  std::vector<VideoFrame> frames;
  std::vector<uint16_t> nacked;
  int key_requests = 0;

 private:
  VideoCodingModule* const sender_;
};

struct LoopResult {
  int sent = 0;  // frames that went on the wire
  std::vector<int> rendered_numbers;
  // Starts above the values expected from lossy coding so that the first measured frame replaces
  // it; with no frame measured it stays at 100.
  double min_psnr = 100;
  double avg_psnr = 0;
  int key_requests = 0;
  int key_requests_after_burst = 0;
  int rendered_after_burst = 0;
};

// |burst_from| .. |burst_to|: frames whose packets are lost for good.
LoopResult RunLoop(VideoCodecType codec, int frames, double loss,
                   int burst_from = -1, int burst_to = -1) {
  SimulatedClock clock(1000000000);
  VideoCodingModule* send = VideoCodingModule::Create(&clock, nullptr, nullptr);
  VideoCodingModule* receive =
      VideoCodingModule::Create(&clock, nullptr, nullptr);
  // Just below the wrap: it comes within the first second.
  Packetizer packetizer(codec, 0xFFFFFFFFu - 3000u * 20u);
  Receiver receiver(send);

  VideoCodecSettings settings;
  EXPECT_EQ(0, VideoCodingModule::DefaultCodecSettings(codec, &settings));
  settings.plType = kPayloadType;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.startBitrate = 500;
  settings.maxBitrate = 500;
  settings.minBitrate = 100;
  EXPECT_EQ(0, send->SetSendCodec(&settings, 1, kMaxPayload));
  send->SetPayloadSink(&packetizer);
  // The encoder may still skip frames of its own accord, which is why results are measured against
  // the frames sent, not those captured.
  send->EnableFrameDropper(false);
  send->SetSendConditions(500000, 8, 20);

  EXPECT_EQ(0, receive->AddReceiveCodec(&settings, 1, true));
  receive->SetRenderCallback(&receiver);
  receive->SetFrameRequestCallback(&receiver);
  receive->SetNackRequestCallback(&receiver);
  receive->SetProtection(kProtectionNack, true);
  receive->SetNackLimits(250, 450, 300);
  receive->SetReceiveRtt(20);

  // A seed fixed by the arguments gives the same sequence of random draws on each run, so a
  // failure can be repeated.
  std::mt19937 rng(codec * 1000 + frames);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<StreamPacket> held;  // reordered behind the next frame
  test::FrameGenerator generator(kWidth, kHeight);
  LoopResult result;
  // Stays at -1 when there is no burst, and key_requests_after_burst is then left at 0.
  int burst_end_requests = -1;

  auto deliver = [&](const StreamPacket& p) {
    receive->OnRtpPayload(p.payload.data(), p.payload.size(), p.rtp);
  };
  // One millisecond of simulated time: periodic work that is due, then the retransmissions it or
  // earlier deliveries asked for, then decoding of whatever has become ready.
  auto step = [&]() {
    clock.AdvanceTimeMilliseconds(1);
    if (send->NextProcessDelayMs() <= 0)
      send->Process();
    if (receive->NextProcessDelayMs() <= 0)
      receive->Process();
    // Retransmissions arrive within the step.
    std::vector<uint16_t> nacked;
    // Swapping empties the shared list before any delivery. New requests raised while packets are
    // delivered go into that list for the next step and don't disturb the one being walked.
    nacked.swap(receiver.nacked);
    for (uint16_t seq : nacked) {
      StreamPacket p;
      // Resent packets skip the lossy network, so one retransmission is enough unless the packet
      // was forgotten.
      if (packetizer.Resend(seq, &p))
        deliver(p);
    }
    // Zero means no waiting, so the loop ends as soon as nothing more can be decoded.
    while (receive->Decode(0) == VCM_OK) {
    }
  };

  for (int i = 0; i < frames; ++i) {
    VideoFrame frame = generator.NextFrame();
    // Unsigned arithmetic carries the timestamp over the wrap: frame 20 gets 0xFFFFFFFF and frame
    // 21 gets 2999. At the 90 kHz video clock, 3000 ticks are one frame at 30 per second.
    frame.set_timestamp(packetizer.offset() + 3000u * i);
    frame.set_render_time_ms(clock.TimeInMilliseconds());
    EXPECT_EQ(0, send->AddFrame(frame));

    // The network: the packet-stream builder's script of losses and
    // reorderings over this frame's packets, and last frame's held ones.
    PacketStreamBuilder network;
    // Packets held back last time are queued ahead of this frame's, so they arrive one frame
    // interval late. They go through loss and reordering like the rest.
    for (StreamPacket& p : held)
      network.packets().push_back(p);
    held.clear();
    for (StreamPacket& p : packetizer.outgoing) {
      p.frame = i;  // the captured frame's number, skipped ones included
      network.packets().push_back(p);
    }
    packetizer.outgoing.clear();
    // With the defaults of -1 for both ends this is false for all frames.
    const bool burst = i >= burst_from && i <= burst_to;
    // The index moves on only when a packet is kept, because dropping one brings the next into its
    // place.
    for (size_t k = 0; k < network.packets().size();) {
      if (burst && network.packets()[k].frame == i) {
        packetizer.Forget(network.packets()[k].rtp.header.sequenceNumber);
        network.Drop(k);
      } else if (uniform(rng) < loss) {
        network.Drop(k);  // NACK brings it back
      } else {
        ++k;
      }
    }
    // Writing the bound as k + 1 keeps it right for an empty list, where size() - 1 would wrap to
    // a huge number. A packet swapped backwards may be swapped again in the next round and so fall
    // back several places.
    for (size_t k = 0; k + 1 < network.packets().size(); ++k) {
      if (uniform(rng) < 0.05)
        network.Swap(k, k + 1);
    }
    // If the held packet is the one with the marker bit, its frame can't be completed until that
    // packet arrives or is resent.
    if (!network.packets().empty() && uniform(rng) < 0.1) {
      held.push_back(network.packets().back());
      network.Drop(network.packets().size() - 1);
    }
    for (const StreamPacket& p : network.packets())
      deliver(p);
    // Taken before the steps that follow the last lost frame, so requests made during those steps
    // count as after the burst.
    if (i == burst_to)
      burst_end_requests = receiver.key_requests;
    for (int ms = 0; ms < 33; ++ms)
      step();
  }
  // No later frame will carry these along, so they are delivered directly, without another chance
  // of loss.
  for (const StreamPacket& p : held)
    deliver(p);
  // Half a second without new frames lets outstanding NACKs be answered and the last frames be
  // decoded.
  for (int ms = 0; ms < 500; ++ms)
    step();

  double psnr_sum = 0;
  for (const VideoFrame& f : receiver.frames) {
    const int number = test::FrameGenerator::ReadFrameNumber(f);
    result.rendered_numbers.push_back(number);
    // A negative number means none could be read from the picture. It stays in rendered_numbers,
    // where it breaks the ascending order if any frame came before it, and it adds nothing to the
    // PSNR sum.
    if (number < 0)
      continue;
    const double psnr = test::I420PSNR(generator.Frame(number), f);
    psnr_sum += psnr;
    result.min_psnr = std::min(result.min_psnr, psnr);
    if (burst_to >= 0 && number > burst_to)
      ++result.rendered_after_burst;
  }
  if (!receiver.frames.empty())
    result.avg_psnr = psnr_sum / receiver.frames.size();
  result.key_requests = receiver.key_requests;
  result.sent = packetizer.frames();
  if (burst_end_requests >= 0)
    result.key_requests_after_burst = receiver.key_requests - burst_end_requests;
  // Both modules are destroyed while the packetizer and receiver they call back into still exist,
  // and the receiving one goes first because its key-frame requests lead to the sending one.
  receive->WakeDecoderForShutdown();
  VideoCodingModule::Destroy(receive);
  VideoCodingModule::Destroy(send);
  return result;
}

class VideoCodingLoopTest : public ::testing::TestWithParam<VideoCodecType> {};

TEST_P(VideoCodingLoopTest, RendersInOrderThroughLossAndReordering) {
  const LoopResult r = RunLoop(GetParam(), 90, 0.03);
  // In order, none twice.
  for (size_t i = 1; i < r.rendered_numbers.size(); ++i)
    ASSERT_LT(r.rendered_numbers[i - 1], r.rendered_numbers[i]) << i;
  RecordProperty("sent", r.sent);
  RecordProperty("rendered", static_cast<int>(r.rendered_numbers.size()));
  RecordProperty("avg_psnr_x100", static_cast<int>(r.avg_psnr * 100));
  RecordProperty("min_psnr_x100", static_cast<int>(r.min_psnr * 100));
  // The bar follows the frames sent: for 90 it is 8550 / 100, which integer division makes 85.
  EXPECT_GE(r.rendered_numbers.size(), r.sent * 95u / 100u);
  EXPECT_GE(r.avg_psnr, 30.0);
  EXPECT_GT(r.min_psnr, 25.0);
}

TEST_P(VideoCodingLoopTest, RecoversWithAKeyFrameAfterBurstLoss) {
  // Six frames of thirty gone for good: a fifth of a second's packets.
  const LoopResult r = RunLoop(GetParam(), 90, 0.0, 40, 45);
  RecordProperty("key_requests", r.key_requests);
  RecordProperty("rendered_after_burst", r.rendered_after_burst);
  // Random loss is 0 here, so the burst is the one source of packets that can't be resent.
  EXPECT_GE(r.key_requests, 1);
  for (size_t i = 1; i < r.rendered_numbers.size(); ++i)
    ASSERT_LT(r.rendered_numbers[i - 1], r.rendered_numbers[i]) << i;
  // Decoding resumes and carries on to the last frame.
  EXPECT_GE(r.rendered_after_burst, 25);
  ASSERT_FALSE(r.rendered_numbers.empty());
  EXPECT_EQ(89, r.rendered_numbers.back());
}

INSTANTIATE_TEST_SUITE_P(Codecs,
                         VideoCodingLoopTest,
                         ::testing::Values(kVideoCodecVP8, kVideoCodecH264));

}  // namespace
}  // namespace webrtc
