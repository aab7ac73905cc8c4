// The call through its own interfaces: packet routing by SSRC, RTCP to
// every video stream, RTX routing, network state at stream creation, RTP
// state kept across a send stream's re-creation, call-wide bitrate limits,
// sync groups and statistics.

#include <string.h>

#include <algorithm>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/video/call.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"
#include "webrtc/voice/include/voice_engine.h"

namespace webrtc {
namespace {

// Runs a Call on simulated clocks and a manually stepped process, so timing follows the steps the
// tests make. Tests create streams through the fixture, feed packets in through the call's
// Receiver() or frames into a stream's encoder, then check delivery statuses, statistics, RTCP
// modes and the RTP headers that the transport kept. A second fixture adds a voice engine to
// follow which audio channel a video stream is synced to. The call holds pointers to the fixture's
// transport, clocks, codecs and engine, so those must outlive it, and each test destroys its
// streams before the fixture ends the call.
const uint32_t kAudioSsrc = 0xA0;
const uint32_t kVideoSsrc = 0xB0;
const uint32_t kSendSsrc = 0xC0;
// Shared by the decoder and encoder configs and by RtpPacket(), so that a built packet matches a
// decoder the receive stream knows.
const int kVp8PayloadType = 100;

// Keeps the header fields of outgoing RTP in send order and accepts RTCP without keeping it. The
// list grows for the life of the fixture, so a test must tell its packets apart by position or by
// SSRC.
class RecordingTransport : public newapi::Transport {
 public:
  struct Packet {
    uint16_t seq;
    uint32_t timestamp;
    uint32_t ssrc;
    // Ids of the one-byte header extension elements, in packet order.
    std::vector<int> extension_ids;
  };
  // Reads the big-endian sequence number from bytes 2-3, the timestamp from 4-7 and the SSRC from
  // 8-11. A packet shorter than the 12-byte fixed header is left out of the list but still
  // reported as sent.
  bool SendRtp(const uint8_t* packet, size_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (length >= 12) {
      rtp_.push_back({static_cast<uint16_t>((packet[2] << 8) | packet[3]),
                      ReadU32(packet + 4), ReadU32(packet + 8),
                      ExtensionIds(packet, length)});
    }
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
  // Returns a copy made under the lock, so a list taken earlier does not change when more packets
  // go out. The re-creation test compares such an earlier copy with a later one.
  std::vector<Packet> Rtp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtp_;
  }

 private:
  // Walks the one-byte form of the RTP header extension. The result is empty when the X bit is
  // clear, when the packet ends before the extension header, or when the profile is not 0xBEDE.
  static std::vector<int> ExtensionIds(const uint8_t* p, size_t length) {
    std::vector<int> ids;
    if (!(p[0] & 0x10))
      return ids;
    // The low four bits of the first byte count the CSRCs, four bytes each, that sit between the
    // fixed header and the extension. With none the extension starts at byte 12, with two at byte
    // 20.
    const size_t start = 12 + 4 * static_cast<size_t>(p[0] & 0x0f);
    if (start + 4 > length || p[start] != 0xBE || p[start + 1] != 0xDE)
      return ids;
    // The length field counts 32-bit words after the four-byte extension header: a start of 12 and
    // a length of 2 give an end of 12 + 4 + 8 = 24. Taking the smaller of that and the packet
    // length keeps a too large field from leading the walk past the buffer.
    const size_t end =
        std::min(length, start + 4 + 4 * static_cast<size_t>(
                                             (p[start + 2] << 8) | p[start + 3]));
    for (size_t i = start + 4; i < end;) {
      // A padding byte stands alone and has no length bits, so it must be stepped over singly;
      // read as an element it would add an id of 0 and skip two bytes.
      if (p[i] == 0) {  // padding
        ++i;
        continue;
      }
      // Id 15 is reserved in the one-byte form and ends the parsing, whatever follows it.
      if ((p[i] >> 4) == 15)
        break;
      ids.push_back(p[i] >> 4);
      // The low four bits hold the data length less one, so an element takes that value plus two
      // bytes with its own header. For 0xE2 the id is 14, the data is three bytes and the step is
      // four.
      i += 2 + (p[i] & 0x0f);
    }
    return ids;
  }
  static uint32_t ReadU32(const uint8_t* p) {
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more moved
    // up 24 bits would not fit in a signed int. The other bytes stay within int range.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) |
           p[3];
  }
  // Guards rtp_, so that a send and a read may come from different threads.
  std::mutex mutex_;
  std::vector<Packet> rtp_;
};

// Here payload is a byte count: 0 gives the bare 12-byte header and 20 gives the 32-byte packets
// the routing test delivers. The timestamp moves 3000 ticks per sequence number, one frame at 30
// fps on a 90 kHz clock.
std::vector<uint8_t> RtpPacket(uint32_t ssrc, size_t payload = 0,
                               uint16_t seq = 1) {
  return testing::RtpPacketBuilder()
      .PayloadType(kVp8PayloadType)
      .Seq(seq)
      .Timestamp(3000u * seq)
      .Ssrc(ssrc)
      // A VP8 descriptor starting a partition of a delta frame.
      .Payload(payload, 0x11)
      .Build();
}

class CallTest : public ::testing::Test {
 protected:
  CallTest() : stepper_(&clocks_) {
    Call::Config config;
    config.send_transport = &transport_;
    config.bitrate_config.min_bitrate_bps = 300000;
    config.bitrate_config.start_bitrate_bps = 300000;
    config.bitrate_config.max_bitrate_bps = 2000000;
    // The one stepper fills both of the last two arguments, so a single advance drives what the
    // call runs on either.
    call_.reset(Call::Create(config, clocks_.clock(), &stepper_, &stepper_));
  }

  // The SSRC doubles as the voice channel id, which gives streams with different SSRCs different
  // channels.
  AudioReceiveStream* CreateAudio(uint32_t ssrc,
                                  const std::string& sync_group = "") {
    AudioReceiveStream::Config config;
    config.rtp.remote_ssrc = ssrc;
    config.voe_channel_id = static_cast<int>(ssrc);
    config.sync_group = sync_group;
    return call_->CreateAudioReceiveStream(config);
  }

  // The local SSRC is the remote one plus one, 0xB1 for kVideoSsrc, which keeps it clear of the
  // other SSRC constants.
  VideoReceiveStream::Config VideoConfig(uint32_t ssrc) {
    VideoReceiveStream::Config config;
    VideoReceiveStream::Decoder decoder;
    decoder.decoder = &decoder_;
    decoder.payload_type = kVp8PayloadType;
    decoder.payload_name = "VP8";
    config.decoders.push_back(decoder);
    config.rtp.remote_ssrc = ssrc;
    config.rtp.local_ssrc = ssrc + 1;
    return config;
  }

  // Sets up one 320x240 VP8 stream on the given SSRC. Every stream made here uses the same
  // encoder_, so its counters carry over from one stream to the next. The caller ends the stream
  // with DestroyVideoSendStream.
  VideoSendStream* CreateSend(uint32_t ssrc,
                              std::vector<RtpExtension> extensions = {}) {
    VideoSendStream::Config config;
    config.rtp.extensions = extensions;
    config.encoder_settings.payload_name = "VP8";
    config.encoder_settings.payload_type = kVp8PayloadType;
    config.encoder_settings.encoder = &encoder_;
    config.rtp.ssrcs.push_back(ssrc);
    config.rtp.c_name = "call-test";
    VideoEncoderConfig encoder_config;
    VideoStream stream;
    stream.width = 320;
    stream.height = 240;
    stream.max_framerate = 30;
    stream.min_bitrate_bps = 50000;
    stream.target_bitrate_bps = 300000;
    stream.max_bitrate_bps = 500000;
    stream.max_qp = 56;
    encoder_config.streams.push_back(stream);
    return call_->CreateVideoSendStream(config, encoder_config);
  }

  // Frames straight into the stream's pipeline (not through the capture
  // thread), then time for the pacer to release what they gave.
  void SendFrames(VideoSendStream* stream, int count) {
    // The public interface does not give out the encoder, so the stream is cast down to the
    // internal class. The pointer is good for as long as the stream lives.
    ViEEncoder* encoder =
        static_cast<internal::VideoSendStream*>(stream)->vie_encoder();
    for (int i = 0; i < count; ++i) {
      VideoFrame frame = frames_.NextFrame();
      // Frames carry the simulated time, which the loop moves by 33 ms each, close to the 30 fps
      // in the stream config. A run of five frames takes 5 * 33 + 200 = 365 ms of simulated time.
      frame.set_render_time_ms(clocks_.TimeInMilliseconds());
      encoder->DeliverFrame(frame);
      stepper_.AdvanceTimeMilliseconds(33);
    }
    stepper_.AdvanceTimeMilliseconds(200);
  }

  // The length is given apart from the packet so that a test can deliver just the front part of
  // one. It must not exceed packet.size().
  PacketReceiver::DeliveryStatus Deliver(DeliveryMediaType type,
                                         const std::vector<uint8_t>& packet,
                                         size_t length) {
    return call_->Receiver()->DeliverPacket(type, packet.data(), length);
  }
  PacketReceiver::DeliveryStatus Deliver(DeliveryMediaType type,
                                         const std::vector<uint8_t>& packet) {
    return Deliver(type, packet, packet.size());
  }

  // Members are built in this order and destroyed in reverse: the clocks come first because the
  // stepper is made from them, and call_ comes last so that it goes before everything it points
  // to.
  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  RecordingTransport transport_;
  testing::FakeVideoDecoder decoder_;
  testing::FakeVideoEncoder encoder_{kVideoCodecVP8};
  test::FrameGenerator frames_{320, 240};
  std::unique_ptr<Call> call_;
};

TEST_F(CallTest, RoutesRtpBySsrcAudioFirst) {
  AudioReceiveStream* audio = CreateAudio(kAudioSsrc);
  VideoReceiveStream* video =
      call_->CreateVideoReceiveStream(VideoConfig(kVideoSsrc));
  video->Start();

  std::vector<uint8_t> bad_version = RtpPacket(kAudioSsrc);
  // The top two bits now read version 1 instead of 2, while the SSRC is untouched. The lookup
  // therefore still finds the audio stream, and the expected result is a packet error and not an
  // unknown SSRC.
  bad_version[0] = 0x40;
  // The SSRC fills bytes 8 to 11, so 12 is the smallest length at which a lookup is possible and
  // 11 must fail even for a known SSRC. The media type limits which streams are searched, so a
  // known SSRC asked for as the other type counts as unknown.
  struct Case {
    const char* what;
    DeliveryMediaType type;
    std::vector<uint8_t> packet;
    size_t length;
    PacketReceiver::DeliveryStatus expected;
  } cases[] = {
      {"11 bytes: no lookup", DeliveryMediaType::kAny, RtpPacket(kAudioSsrc),
       11, PacketReceiver::kDeliveryPacketError},
      {"12 bytes, known SSRC", DeliveryMediaType::kAny, RtpPacket(kAudioSsrc),
       12, PacketReceiver::kDeliveryOk},
      {"12 bytes, unknown SSRC", DeliveryMediaType::kAny, RtpPacket(0xDEAD),
       12, PacketReceiver::kDeliveryUnknownSsrc},
      {"audio SSRC as video", DeliveryMediaType::kVideo, RtpPacket(kAudioSsrc),
       12, PacketReceiver::kDeliveryUnknownSsrc},
      {"video SSRC as audio", DeliveryMediaType::kAudio,
       RtpPacket(kVideoSsrc, 20), 32, PacketReceiver::kDeliveryUnknownSsrc},
      {"video SSRC as video", DeliveryMediaType::kVideo,
       RtpPacket(kVideoSsrc, 20), 32, PacketReceiver::kDeliveryOk},
      {"not RTP for the audio stream", DeliveryMediaType::kAny, bad_version,
       12, PacketReceiver::kDeliveryPacketError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Deliver(c.type, c.packet, c.length)) << c.what;
  }
  // A null pointer with length 0 must be turned down on its length, before the first byte is read.
  EXPECT_EQ(PacketReceiver::kDeliveryPacketError,
            call_->Receiver()->DeliverPacket(DeliveryMediaType::kAny, nullptr,
                                             0));

  video->Stop();
  call_->DestroyVideoReceiveStream(video);
  call_->DestroyAudioReceiveStream(audio);
}

TEST_F(CallTest, SharedSsrcGoesToTheAudioStreamUnlessVideoIsAsked) {
  AudioReceiveStream* audio = CreateAudio(kVideoSsrc);
  VideoReceiveStream* video =
      call_->CreateVideoReceiveStream(VideoConfig(kVideoSsrc));
  video->Start();

  EXPECT_EQ(PacketReceiver::kDeliveryOk,
            Deliver(DeliveryMediaType::kAny, RtpPacket(kVideoSsrc, 20, 1)));
  // The status alone would not show which stream took the packet, so the video stream's own count
  // is checked: still 0 after kAny, then 1 after kVideo.
  EXPECT_EQ(0u, video->GetStats().rtp_stats.transmitted.packets);
  EXPECT_EQ(PacketReceiver::kDeliveryOk,
            Deliver(DeliveryMediaType::kVideo, RtpPacket(kVideoSsrc, 20, 2)));
  EXPECT_EQ(1u, video->GetStats().rtp_stats.transmitted.packets);

  video->Stop();
  call_->DestroyVideoReceiveStream(video);
  call_->DestroyAudioReceiveStream(audio);
}

TEST_F(CallTest, RtcpGoesToEveryVideoStreamButNotAsAudio) {
  VideoReceiveStream* video =
      call_->CreateVideoReceiveStream(VideoConfig(kVideoSsrc));
  VideoSendStream* send = CreateSend(kSendSsrc);
  video->Start();
  send->Start();
  testing::RtcpPacketBytes rr;
  // The report comes from the receive stream's remote SSRC and its block is about the send
  // stream's SSRC, so it concerns both streams. The checks below cover the delivery status for
  // each media type.
  rr.Rr(kVideoSsrc).Block(kSendSsrc, 0, 0, 100, 0, 0, 0).Done();

  EXPECT_EQ(PacketReceiver::kDeliveryPacketError,
            Deliver(DeliveryMediaType::kAudio, rr.data()));
  EXPECT_EQ(PacketReceiver::kDeliveryOk,
            Deliver(DeliveryMediaType::kVideo, rr.data()));
  EXPECT_EQ(PacketReceiver::kDeliveryOk,
            Deliver(DeliveryMediaType::kAny, rr.data()));
  video->Stop();
  call_->DestroyVideoSendStream(send);
  call_->DestroyVideoReceiveStream(video);
}

TEST_F(CallTest, OnlyTheLowerPayloadTypesRtxSsrcReachesTheStream) {
  VideoReceiveStream::Config config = VideoConfig(kVideoSsrc);
  // The second entry reuses the same decoder under payload type 96, the lower of the two, though
  // it is listed after 100. That separates the choice by payload type from a choice by position.
  config.decoders.push_back(config.decoders[0]);
  config.decoders[1].payload_type = 96;
  // Entries are keyed by media payload type and hold the RTX SSRC and the RTX payload type.
  config.rtp.rtx[kVp8PayloadType] = {0x1001, 101};
  config.rtp.rtx[96] = {0x9601, 97};
  VideoReceiveStream* video = call_->CreateVideoReceiveStream(config);
  video->Start();

  // The packet carries payload type 100 and not the RTX type 97, so what the stream makes of it is
  // left open. The check is just that the SSRC led to a stream.
  EXPECT_NE(PacketReceiver::kDeliveryUnknownSsrc,
            Deliver(DeliveryMediaType::kVideo, RtpPacket(0x9601, 20)));
  EXPECT_EQ(PacketReceiver::kDeliveryUnknownSsrc,
            Deliver(DeliveryMediaType::kVideo, RtpPacket(0x1001, 20)));

  video->Stop();
  call_->DestroyVideoReceiveStream(video);
}

TEST_F(CallTest, StreamsCreatedWhileTheNetworkIsDownStartDown) {
  // Signalled before any stream exists, so the call has to remember the state and apply it to
  // streams created later. RTCP mode off is how a stream's down state shows here.
  call_->SignalNetworkState(kNetworkDown);
  VideoSendStream* send = CreateSend(kSendSsrc);
  VideoReceiveStream* video =
      call_->CreateVideoReceiveStream(VideoConfig(kVideoSsrc));
  ViEChannel* send_channel =
      static_cast<internal::VideoSendStream*>(send)->vie_channel();
  ViEChannel* receive_channel =
      static_cast<internal::VideoReceiveStream*>(video)->vie_channel();
  EXPECT_EQ(kRtcpModeOff, send_channel->rtp_rtcp()->GetRtcpMode());
  EXPECT_EQ(kRtcpModeOff, receive_channel->rtp_rtcp()->GetRtcpMode());

  call_->SignalNetworkState(kNetworkUp);
  // The second signal must reach streams that already exist, on the sending and the receiving side
  // alike.
  EXPECT_EQ(kRtcpModeCompound, send_channel->rtp_rtcp()->GetRtcpMode());
  EXPECT_EQ(kRtcpModeCompound, receive_channel->rtp_rtcp()->GetRtcpMode());

  call_->DestroyVideoReceiveStream(video);
  call_->DestroyVideoSendStream(send);
}

TEST_F(CallTest, RecreatedSendStreamContinuesSequenceAndTimestamps) {
  VideoSendStream* send = CreateSend(kSendSsrc);
  send->Start();
  SendFrames(send, 5);
  call_->DestroyVideoSendStream(send);
  // Taken after the stream is destroyed, so that the last entry really is the final packet of the
  // old stream.
  std::vector<RecordingTransport::Packet> first = transport_.Rtp();
  ASSERT_FALSE(first.empty());
  size_t first_count = first.size();

  send = CreateSend(kSendSsrc);
  send->Start();
  SendFrames(send, 5);
  call_->DestroyVideoSendStream(send);
  std::vector<RecordingTransport::Packet> all = transport_.Rtp();
  // Must stop the test on failure, since all[first_count] below would otherwise be read past the
  // end. That index is the new stream's first packet because the transport appends and does not
  // clear.
  ASSERT_GT(all.size(), first_count);

  const RecordingTransport::Packet& last_old = first.back();
  const RecordingTransport::Packet& first_new = all[first_count];
  EXPECT_EQ(kSendSsrc, first_new.ssrc);
  // The cast wraps the sum as the 16-bit field does, so 65535 is followed by 0.
  EXPECT_EQ(static_cast<uint16_t>(last_old.seq + 1), first_new.seq);
  // Newer, and by no more than the time that passed (about 0.5 s at 90 kHz).
  uint32_t ts_step = first_new.timestamp - last_old.timestamp;
  // The unsigned difference stays right across a timestamp wrap, and a step backwards turns into a
  // huge value that fails the upper bound. 90000 ticks are one second, so a new random starting
  // timestamp would almost surely fail as well.
  EXPECT_GT(ts_step, 0u);
  EXPECT_LT(ts_step, 90000u);
}

// Extensions set on a send stream before its start are on its packets,
// with their new ids, and the encoder is not initialised again for them.
TEST_F(CallTest, ExtensionsSetBeforeTheStartReachThePacketsOnTheSameEncoder) {
  // The set list replaces the configured one as a whole, so the expected ids are those of the set
  // list, in ascending order.
  const struct {
    const char* name;
    std::vector<RtpExtension> configured;
    std::vector<RtpExtension> set;
    std::vector<int> ids;
  } cases[] = {
      {"another extension",
       {RtpExtension(RtpExtension::kTOffset, 2)},
       {RtpExtension(RtpExtension::kAbsSendTime, 14)},
       {14}},
      {"the same extension under a new id",
       {RtpExtension(RtpExtension::kAbsSendTime, 3)},
       {RtpExtension(RtpExtension::kAbsSendTime, 14)},
       {14}},
      {"from none to two",
       {},
       {RtpExtension(RtpExtension::kTOffset, 3),
        RtpExtension(RtpExtension::kAbsSendTime, 14)},
       {3, 14}},
      {"from one to none",
       {RtpExtension(RtpExtension::kTOffset, 2)},
       {},
       {}},
  };
  uint32_t ssrc = kSendSsrc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case takes a fresh SSRC, 0xC1 to 0xC4, so its packets can be picked out of the shared
    // list and no RTP state is carried over from the case before.
    VideoSendStream* send = CreateSend(++ssrc, c.configured);
    // Read after the stream is created, so that initialisation during creation, or in earlier
    // cases, does not count against SetRtpExtensions.
    const int inits = encoder_.init_count;
    send->SetRtpExtensions(c.set);
    EXPECT_EQ(inits, encoder_.init_count);
    send->Start();
    SendFrames(send, 2);
    call_->DestroyVideoSendStream(send);
    size_t seen = 0;
    for (const RecordingTransport::Packet& packet : transport_.Rtp()) {
      if (packet.ssrc != ssrc)
        continue;
      ++seen;
      std::vector<int> ids = packet.extension_ids;
      // The order of elements within a packet is not part of what is checked, so the ids are
      // sorted to compare with the table.
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(c.ids, ids) << packet.seq;
    }
    // Without this a stream that sent nothing would pass, since the loop above would have compared
    // no ids.
    EXPECT_GT(seen, 0u);
  }
}

TEST_F(CallTest, PerSsrcBitrateLimitsApplyAsGiven) {
  // Under an SSRC the start reaches that SSRC's estimate each time; the
  // send bandwidth is the sum over SSRCs. (The limits act at the
  // controller's next update.)
  struct Step {
    // The steps run in order on one call and build on each other: the second expects 400000
    // because the first set it.
    int min, start, max;
    int expected_bandwidth;
  } steps[] = {
      {100000, 400000, 2000000, 400000},
      {100000, 0, 2000000, 400000},   // no start: the estimate stays
      {100000, 600000, 2000000, 600000},
      {100000, 600000, 2000000, 600000},  // the same again: still applied
  };
  for (const Step& s : steps) {
    Call::BitrateConfig config;
    config.min_bitrate_bps = s.min;
    config.start_bitrate_bps = s.start;
    config.max_bitrate_bps = s.max;
    // This is the one SSRC given limits in the test, so the sum over SSRCs equals its own
    // estimate. No stream with that SSRC has to exist.
    call_->SetBitrateConfig(0x77u, config);
    EXPECT_EQ(s.expected_bandwidth, call_->GetStats().send_bandwidth_bps)
        << s.min << " " << s.start << " " << s.max;
  }
}

TEST_F(CallTest, StatsWithoutSendStreamsHaveNoRtt) {
  Call::Stats stats = call_->GetStats();
  // A value of -1 means that no round-trip time is known, which a plain 0 could not be told apart
  // from a measurement.
  EXPECT_EQ(-1, stats.rtt_ms);
  EXPECT_EQ(0, stats.recv_bandwidth_bps);
  EXPECT_EQ(0, stats.pacer_delay_ms);
}

class CallSyncTest : public ::testing::Test {
 protected:
  CallSyncTest() : stepper_(&clocks_), voice_engine_(VoiceEngine::Create()) {
    Call::Config config;
    config.send_transport = &transport_;
    config.voice_engine = voice_engine_;
    call_.reset(Call::Create(config, clocks_.clock(), &stepper_, &stepper_));
  }
  ~CallSyncTest() override {
    // The call must go before the engine it was given. Members are destroyed after this body has
    // run, so leaving call_ to its own destructor would delete the engine first.
    call_.reset();
    VoiceEngine::Delete(voice_engine_);
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  RecordingTransport transport_;
  testing::FakeVideoDecoder decoder_;
  // Owned by the fixture through a raw pointer: made in the constructor, given back with
  // VoiceEngine::Delete in the destructor.
  VoiceEngine* voice_engine_;
  std::unique_ptr<Call> call_;
};

TEST_F(CallSyncTest, TwoAudioStreamsInOneGroupTheFirstInSsrcOrderWins) {
  // Captures from the start and keeps what it gathers, so the later check for no warning covers
  // each step up to that point.
  rtc::LogCapture log;
  AudioReceiveStream::Config audio_config;
  audio_config.sync_group = "group";
  audio_config.rtp.remote_ssrc = 0x20;
  audio_config.voe_channel_id = 2;
  // The names follow SSRC order, not creation order: second has 0x20 and is created before first
  // with 0x10.
  AudioReceiveStream* second = call_->CreateAudioReceiveStream(audio_config);
  audio_config.rtp.remote_ssrc = 0x10;
  audio_config.voe_channel_id = 1;
  AudioReceiveStream* first = call_->CreateAudioReceiveStream(audio_config);

  VideoReceiveStream::Config video_config;
  VideoReceiveStream::Decoder decoder;
  decoder.decoder = &decoder_;
  decoder.payload_type = kVp8PayloadType;
  decoder.payload_name = "VP8";
  video_config.decoders.push_back(decoder);
  video_config.rtp.remote_ssrc = kVideoSsrc;
  video_config.sync_group = "group";
  // The group's mapping was made when the first audio stream (0x20) came,
  // alone; the mapping sticks while that stream lives.
  VideoReceiveStream* video = call_->CreateVideoReceiveStream(video_config);
  internal::VideoReceiveStream* video_impl =
      static_cast<internal::VideoReceiveStream*>(video);
  EXPECT_EQ(2, video_impl->sync_audio_channel_id());

  // Without the mapped stream the search runs in SSRC order and warns.
  call_->DestroyAudioReceiveStream(second);
  // With 0x20 gone, 0x10 is the sole audio stream left in the group, so the sync moves to channel
  // 1.
  EXPECT_EQ(1, video_impl->sync_audio_channel_id());
  audio_config.rtp.remote_ssrc = 0x30;
  audio_config.voe_channel_id = 3;
  AudioReceiveStream* third = call_->CreateAudioReceiveStream(audio_config);
  call_->DestroyAudioReceiveStream(first);
  EXPECT_EQ(3, video_impl->sync_audio_channel_id());
  // Each search so far had one candidate, 0x10 and then 0x30, because the new stream joined while
  // another was still mapped. Several streams in a group are therefore not enough for the warning.
  EXPECT_FALSE(log.Contains("Attempting to sync more than one audio stream"));

  audio_config.rtp.remote_ssrc = 0x05;
  audio_config.voe_channel_id = 5;
  AudioReceiveStream* fifth = call_->CreateAudioReceiveStream(audio_config);
  call_->DestroyAudioReceiveStream(third);
  EXPECT_EQ(5, video_impl->sync_audio_channel_id());

  // Two unmapped candidates: the lower SSRC, with the warning.
  audio_config.rtp.remote_ssrc = 0x01;
  audio_config.voe_channel_id = 7;
  AudioReceiveStream* low = call_->CreateAudioReceiveStream(audio_config);
  // One candidate again: 0x01 is left alone when 0x05 goes, which gives channel 7.
  call_->DestroyAudioReceiveStream(fifth);
  EXPECT_EQ(7, video_impl->sync_audio_channel_id());
  audio_config.rtp.remote_ssrc = 0x02;
  audio_config.voe_channel_id = 8;
  AudioReceiveStream* a = call_->CreateAudioReceiveStream(audio_config);
  audio_config.rtp.remote_ssrc = 0x03;
  audio_config.voe_channel_id = 9;
  AudioReceiveStream* b = call_->CreateAudioReceiveStream(audio_config);
  // Removing the mapped 0x01 leaves 0x02 on channel 8 and 0x03 on channel 9, neither of them
  // mapped. This is the first search with a real choice, so 8 is picked and the warning appears.
  call_->DestroyAudioReceiveStream(low);
  EXPECT_EQ(8, video_impl->sync_audio_channel_id());
  EXPECT_TRUE(log.Contains(
      "Attempting to sync more than one audio stream within the same sync "
      "group. This is not supported in the current implementation."));

  call_->DestroyVideoReceiveStream(video);
  call_->DestroyAudioReceiveStream(a);
  call_->DestroyAudioReceiveStream(b);
}

}  // namespace
}  // namespace webrtc
