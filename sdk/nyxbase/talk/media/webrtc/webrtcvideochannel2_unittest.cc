/*
 * Drives a video channel through its public calls and checks the outcome in stream configurations,
 * creation counts, log text and what fake encoders, decoders, capturers and renderers were given.
 * The first fixture holds an engine and a channel made from it. A second adds a capturer attached
 * to a sending stream, and a third puts a fake encoder factory and a hand-moved clock under the
 * channel, so that a frame can be followed from the capturer to the encoder. Order matters
 * throughout: codecs come before sending, and capturers, renderers and network interfaces that
 * live in a test are detached before they go, since the channel holds plain pointers to them.
 */
#include "talk/media/webrtc/webrtcvideochannel2.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/constants.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/webrtc/testing/fakewebrtcvideocodecfactory.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvideoreceivestream.h"
#include "talk/media/webrtc/webrtcvideosendstream.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace cricket {
namespace {

// The 0x0 format test spells this number out in the log text it expects, so the two have to change
// together.
const uint32_t kSsrc = 1234;
const uint32_t kRtxSsrc = 4321;

// The payload type 100 is repeated as a literal in RtpPacket and in the Rtx(96, 100) entries; a
// new number here would leave those pointing at no codec.
VideoCodec Vp8() { return MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"); }
VideoCodec H264() {
  return MakeVideoCodecWithDefaultFeedbackParams(120, "H264");
}
// The types 116 and 117 come back as literals in the FEC expectations and in the expected "fec
// changed" log text.
VideoCodec Red() { return VideoCodec(116, kRedCodecName); }
VideoCodec Ulpfec() { return VideoCodec(117, kUlpfecCodecName); }
// The first argument is the RTX codec's own payload type, the second the type of the codec whose
// packets it resends: Rtx(96, 100) is type 96 carrying VP8's 100.
VideoCodec Rtx(int pt, int apt) { return VideoCodec::CreateRtxCodec(pt, apt); }

// A 12-byte RTP header of VP8 payload type 100 and a few payload bytes.
rtc::Buffer RtpPacket(uint32_t ssrc, uint16_t seq) {
  // Multi-byte fields go in network order, high byte first: SSRC 1234 is 0x04D2 and ends up as 0,
  // 0, 4, 0xD2 in bytes 8 to 11. The timestamp is fixed at 1, so packets differ by SSRC and
  // sequence number alone.
  uint8_t packet[20] = {0x80, 100, static_cast<uint8_t>(seq >> 8),
                        static_cast<uint8_t>(seq), 0, 0, 0, 1,
                        static_cast<uint8_t>(ssrc >> 24),
                        static_cast<uint8_t>(ssrc >> 16),
                        static_cast<uint8_t>(ssrc >> 8),
                        static_cast<uint8_t>(ssrc), 0x10, 0, 0, 0, 0, 0, 0, 0};
  return rtc::Buffer(packet, sizeof(packet));
}

// Stands in for the network under a channel: it reports success for whatever it is given, drops
// the media, and keeps the socket options and the number of RTCP goodbyes for the test to read.
// Tests create it as a local, so they take it off the channel again before returning.
class RecordingInterface : public MediaChannel::NetworkInterface {
 public:
  bool SendPacket(rtc::Buffer* /*packet*/, int /*dscp*/) override {
    return true;
  }
  // Counts the goodbyes (RTCP BYE, packet type 203) of each compound packet.
  bool SendRtcp(rtc::Buffer* packet, int /*dscp*/) override {
    const uint8_t* data = packet->data();
    // An RTCP length field counts 32-bit words less one, so a field of 6 means 4 * (1 + 6) = 28
    // bytes to the next packet. The bound makes sure the four header bytes can be read, and the
    // step is at least 4, so the walk ends even on a length of zero.
    for (size_t at = 0; at + 4 <= packet->size();
         at += 4 * (1 + ((data[at + 2] << 8) | data[at + 3]))) {
      // Byte 1 of each RTCP header is the packet type; a BYE usually follows a report in the same
      // compound packet, which is why looking at the first header alone would miss it.
      if (data[at + 1] == 203)
        ++byes;
    }
    return true;
  }
  int SetOption(SocketType type, rtc::Socket::Option opt, int value) override {
    // Appended in call order and not cleared, so tests check both the position of an option and
    // the running total.
    options.push_back({type, opt, value});
    return 0;
  }
  // One SetOption call: which socket it was for, which option, and the value.
  struct Option {
    SocketType type;
    rtc::Socket::Option opt;
    int value;
  };
  std::vector<Option> options;
  // A running total over the compound packets sent since the interface was made.
  int byes = 0;
};

// gtest builds a new fixture for each test, so a test starts with a fresh engine and a channel
// that has no streams, no send codec and no voice channel.
class WebRtcVideoChannel2Test : public ::testing::Test {
 protected:
  // The channel comes from engine_, so engine_ has to be initialised first; the declaration order
  // below sees to that.
  WebRtcVideoChannel2Test() : channel_(engine_.CreateChannel(VideoOptions(), nullptr)) {}

  // Adds a stream and looks it up by its first SSRC. The check is an EXPECT because gtest's ASSERT
  // macros return without a value and do not compile in a function that returns one. The channel
  // owns the returned stream, so the pointer is good until the stream is removed.
  WebRtcVideoSendStream* AddSendStream(const StreamParams& sp) {
    EXPECT_TRUE(channel_->AddSendStream(sp));
    return channel_->send_stream(sp.first_ssrc());
  }

  // Declared before channel_, so that it is built first and destroyed last.
  WebRtcVideoEngine2 engine_;
  std::unique_ptr<WebRtcVideoChannel2> channel_;
};

// MapCodecs is called without a channel. Five codecs go in and two come out, because RTX, RED and
// ULPFEC are folded into the settings of the video codecs instead of standing for themselves.
TEST_F(WebRtcVideoChannel2Test, MapCodecsCollectsFecAndRtx) {
  std::vector<VideoCodecSettings> mapped = WebRtcVideoChannel2::MapCodecs(
      {Vp8(), H264(), Rtx(96, 100), Red(), Ulpfec()});
  ASSERT_EQ(2u, mapped.size());
  EXPECT_EQ("VP8", mapped[0].codec.name);
  // The RTX entry names payload type 100, so it lands on VP8; H.264 has no RTX entry and reports
  // -1 for none.
  EXPECT_EQ(96, mapped[0].rtx_payload_type);
  EXPECT_EQ(-1, mapped[1].rtx_payload_type);
  // FEC belongs to the list and not to one codec, so both mapped codecs carry the same RED and
  // ULPFEC types.
  for (const VideoCodecSettings& s : mapped) {
    EXPECT_EQ(117, s.fec.ulpfec_payload_type);
    EXPECT_EQ(116, s.fec.red_payload_type);
    EXPECT_EQ(-1, s.fec.red_rtx_payload_type);
  }
  // RTX of RED goes to the FEC configuration, not to a codec.
  mapped = WebRtcVideoChannel2::MapCodecs({Vp8(), Red(), Rtx(97, 116)});
  ASSERT_EQ(1u, mapped.size());
  EXPECT_EQ(97, mapped[0].fec.red_rtx_payload_type);
  EXPECT_EQ(-1, mapped[0].rtx_payload_type);
}

// Each list breaks one rule of codec mapping, and sending and receiving have to refuse it alike
// while the channel keeps the codecs it had.
TEST_F(WebRtcVideoChannel2Test, BadCodecListsFailAndChangeNothing) {
  VideoCodec bad_apt = Rtx(96, 100);
  // RTP payload types have seven bits, so 128 is the first value out of range.
  bad_apt.SetParam(kCodecParamAssociatedPayloadType, 128);
  VideoCodec no_apt(96, kRtxCodecName);
  VideoCodec dup = H264();
  // The same type as VP8's, which makes the payload type ambiguous.
  dup.id = 100;
  // The expected text is matched as a substring, so an entry can stop before the part of the
  // message that prints the codec.
  const struct {
    std::vector<VideoCodec> codecs;
    const char* log;
  } cases[] = {
      {{Red(), Ulpfec()}, "Setting codecs without a video codec is invalid: "},
      {{}, "Setting codecs without a video codec is invalid: "},
      {{Vp8(), bad_apt}, "RTX codec with invalid or no associated payload type: "},
      {{Vp8(), no_apt}, "RTX codec with invalid or no associated payload type: "},
      {{Vp8(), dup}, "Payload type already registered: "},
      {{Vp8(), Rtx(96, 101)}, "RTX mapped to payload not in codec list."},
      {{Vp8(), Ulpfec(), Rtx(96, 117)},
       "RTX not mapped to regular video codec or RED codec."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // A capture per case, so that a message logged by an earlier row cannot satisfy this one.
    rtc::LogCapture log;
    EXPECT_FALSE(channel_->SetSendCodecs(c.codecs));
    EXPECT_TRUE(log.Contains(c.log));
    VideoCodec codec;
    // Still no send codec: the refused list was not taken even in part, although most rows contain
    // a valid VP8.
    EXPECT_FALSE(channel_->GetSendCodec(&codec));
    EXPECT_FALSE(channel_->SetRecvCodecs(c.codecs));
  }
  // No list has been accepted so far, so these three are the ones the channel was created with.
  EXPECT_EQ(3u, channel_->recv_codecs().size());
  // An unknown codec name is refused for receiving.
  rtc::LogCapture log;
  // This list is well formed, with distinct types and a video codec, so it gets past the mapping
  // rules and fails on the codec's name instead.
  EXPECT_FALSE(channel_->SetRecvCodecs(
      {Vp8(), VideoCodec(98, "MJPG", 640, 480, 30, 0)}));
  EXPECT_TRUE(log.Contains("SetRecvCodecs called with unsupported video codecs."));
  rtc::LogCapture log2;
  // Sending needs a codec, and the refused lists above left none.
  EXPECT_FALSE(channel_->SetSend(true));
  EXPECT_TRUE(log2.Contains("SetSend(true) called before setting codec."));
}

// A stream picks its codec by the payload type in its parameters, and the choice has to survive
// later codec lists as long as that codec is in them.
TEST_F(WebRtcVideoChannel2Test, EachSendStreamKeepsTheCodecItsPayloadAsks) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8(), H264(), Rtx(96, 100)}));
  StreamParams h264 = StreamParams::CreateLegacy(1);
  // Asks for H.264 by its type. The other stream leaves the field alone and gets the first codec
  // of the list, VP8.
  h264.payload = 120;
  WebRtcVideoSendStream* h264_stream = AddSendStream(h264);
  WebRtcVideoSendStream* vp8_stream =
      AddSendStream(StreamParams::CreateLegacy(2));
  EXPECT_EQ("H264", h264_stream->config().encoder_settings.payload_name);
  EXPECT_EQ(120, h264_stream->config().encoder_settings.payload_type);
  EXPECT_EQ("VP8", vp8_stream->config().encoder_settings.payload_name);

  // The list applied again must not pull the stream back to the first codec.
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8(), H264(), Rtx(96, 100)}));
  EXPECT_EQ("H264", h264_stream->config().encoder_settings.payload_name);
  // Without its codec negotiated the stream takes the default one.
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  EXPECT_EQ("VP8", h264_stream->config().encoder_settings.payload_name);
}

// Stream parameters are checked before a stream is made, for sending and receiving alike. One
// capture serves the whole test, since each expected message is a different one.
TEST_F(WebRtcVideoChannel2Test, StreamParamsNeedRtxForEverySsrc) {
  StreamParams sp;
  sp.ssrcs = {1, 2, 3};
  // Two primary SSRCs, but only the first is paired with an RTX SSRC below; SSRC 2 would have no
  // way to resend, so the set is refused.
  sp.ssrc_groups.push_back(SsrcGroup("SIM", {1, 2}));
  sp.AddFidSsrc(1, 3);
  rtc::LogCapture log;
  EXPECT_FALSE(channel_->AddSendStream(sp));
  EXPECT_TRUE(log.Contains(
      "RTX SSRCs exist, but don't cover all SSRCs (unsupported): "));
  StreamParams missing = StreamParams::CreateLegacy(1);
  // The FID group pairs SSRC 1 with 9, while the list of SSRCs holds just 1.
  missing.ssrc_groups.push_back(SsrcGroup("FID", {1, 9}));
  EXPECT_FALSE(channel_->AddRecvStream(missing));
  EXPECT_TRUE(log.Contains("RTX SSRC '9' missing from StreamParams ssrcs: "));
  EXPECT_FALSE(channel_->AddSendStream(StreamParams()));
  EXPECT_TRUE(log.Contains("No SSRCs in stream parameters: "));

  // Accepted although no send codec is set yet: a stream may come before the codecs. It is the
  // second stream under the same SSRC that fails.
  EXPECT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_FALSE(channel_->AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_TRUE(log.Contains("Send stream with SSRC '5' already exists."));
}

// RTX needs two halves, an SSRC from the stream and a payload type from the codec list. With the
// second half lacking, the stream is still made but sends without RTX.
TEST_F(WebRtcVideoChannel2Test, RtxSsrcsWithoutRtxPayloadTypeAreDropped) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  StreamParams sp = StreamParams::CreateLegacy(kSsrc);
  sp.AddFidSsrc(kSsrc, kRtxSsrc);
  rtc::LogCapture log;
  WebRtcVideoSendStream* stream = AddSendStream(sp);
  EXPECT_TRUE(stream->config().rtp.rtx.ssrcs.empty());
  EXPECT_TRUE(log.Contains("RTX SSRCs configured but there's no configured RTX "
                           "payload type. Ignoring."));

  // The codec list now has RTX for VP8, so a stream added after it keeps its RTX SSRC.
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8(), Rtx(96, 100)}));
  StreamParams sp2 = StreamParams::CreateLegacy(7);
  sp2.AddFidSsrc(7, 8);
  WebRtcVideoSendStream* with_rtx = AddSendStream(sp2);
  // SSRC 8 is the partner that AddFidSsrc gave to 7, and 96 the type of the RTX codec mapped to
  // VP8.
  EXPECT_EQ(std::vector<uint32_t>{8}, with_rtx->config().rtp.rtx.ssrcs);
  EXPECT_EQ(96, with_rtx->config().rtp.rtx.payload_type);
  // One second of sent packets is kept for resending because the codec carries the default
  // feedback parameters; the receive test further down shows the value fall to 0 for a codec
  // without them.
  EXPECT_EQ(1000, with_rtx->config().rtp.nack.rtp_history_ms);
  EXPECT_EQ(1200u, with_rtx->config().rtp.max_packet_size);
}

// Codec parameters are in kilobits a second and the encoder configuration in bits. A target above
// the maximum is cut to it, a start rate of 0 asks for the maximum, and a missing one means the
// minimum.
TEST_F(WebRtcVideoChannel2Test, SingleStreamBitratesFromCodecParameters) {
  const struct {
    std::vector<std::pair<const char*, int>> params;
    // Expected values in bits a second. A start of 800 gives 800000, while 5000 is held to the
    // default maximum of 2000000. A maximum of 200 lies under the default minimum of 300, so the
    // minimum wins and all three become 300000.
    int min, target, max;
  } cases[] = {
      {{}, 300000, 300000, 2000000},
      {{{kCodecParamStartBitrate, 800}}, 300000, 800000, 2000000},
      {{{kCodecParamStartBitrate, 5000}}, 300000, 2000000, 2000000},
      {{{kCodecParamStartBitrate, 0}}, 300000, 2000000, 2000000},
      {{{kCodecParamMaxBitrate, 500}, {kCodecParamMinBitrate, 100}},
       100000, 100000, 500000},
      {{{kCodecParamMaxBitrate, 200}}, 300000, 300000, 300000},
  };
  uint32_t ssrc = 10;
  for (const auto& c : cases) {
    // The trace shows the counter before it is raised below, so a failure reported under 10
    // belongs to the stream with SSRC 11.
    SCOPED_TRACE(ssrc);
    VideoCodec vp8 = Vp8();
    for (const auto& p : c.params)
      vp8.SetParam(p.first, p.second);
    // The codec is set before the stream is added, so the stream is built with this row's rates
    // and is not changed to them afterwards.
    ASSERT_TRUE(channel_->SetSendCodecs({vp8}));
    WebRtcVideoSendStream* stream =
        AddSendStream(StreamParams::CreateLegacy(++ssrc));
    const webrtc::VideoEncoderConfig config = stream->encoder_config();
    ASSERT_EQ(1u, config.streams.size());
    // No capturer and no format has given a size here, yet the configuration already has 640x480
    // at 30 frames a second.
    EXPECT_EQ(640u, config.streams[0].width);
    EXPECT_EQ(480u, config.streams[0].height);
    EXPECT_EQ(30, config.streams[0].max_framerate);
    EXPECT_EQ(30, config.streams[0].max_qp);
    EXPECT_EQ(c.min, config.streams[0].min_bitrate_bps);
    EXPECT_EQ(c.target, config.streams[0].target_bitrate_bps);
    EXPECT_EQ(c.max, config.streams[0].max_bitrate_bps);
    // Without this the next row's codecs would also be applied to the streams of the rows before
    // it.
    EXPECT_TRUE(channel_->RemoveSendStream(ssrc));
  }
}

// Walks one stream through the changes a call makes and tells the costly ones, which build a new
// call stream, from those that just set the encoder up again. A needless new call stream is
// audible to the peer as a goodbye, so the counts are checked exactly.
TEST_F(WebRtcVideoChannel2Test, ChangesRecreateOrOnlyReconfigureTheCallStream) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8(), H264()}));
  WebRtcVideoSendStream* stream = AddSendStream(StreamParams::CreateLegacy(kSsrc));
  // No call stream before a size is known; the first size makes it.
  ASSERT_EQ(0, stream->recreations());

  // Later sizes, frame rate and applied bitrates keep the call stream and
  // only reconfigure its encoder (both counts are running totals).
  const struct {
    const char* what;
    // The changes run in table order on the same stream, so a row starts from the state the rows
    // above it left, and a row moved or added shifts the totals of those below.
    std::function<void()> change;
    int recreations;
    // Expected totals after the change. The step between rows is what matters: "bitrate" goes from
    // 1, 1 to 1, 2, one more reconfiguration. The "codec" row is the one that raises both, from 2,
    // 3 to 3, 4.
    int reconfigurations;
  } cases[] = {
      {"size",
       [&] {
         EXPECT_TRUE(channel_->SetSendStreamFormat(
             kSsrc, VideoFormat(1280, 720, 33333333, FOURCC_I420)));
       },
       1, 0},
      // A renegotiation that re-applies the same codecs: stopping the call
      // stream would say goodbye (RTCP BYE) for a source that goes on.
      {"same codecs again", [&] { channel_->SetSendCodecs({Vp8(), H264()}); },
       1, 0},
      {"frame rate", [&] { channel_->SetFrameRate(kSsrc, 15); }, 1, 1},
      {"bitrate", [&] { channel_->SetMinMaxBitrate(kSsrc, 200000, 1000000, true); },
       1, 2},
      {"max bandwidth", [&] { channel_->SetMaxSendBandwidth(800000); }, 1, 3},
      {"options",
       [&] {
         // Suspending below the minimum bitrate is part of the call stream's own configuration, so
         // it takes a new call stream where the bitrate rows did not.
         VideoOptions options;
         options.suspend_below_min_bitrate.Set(true);
         channel_->SetOptions(options);
       },
       2, 3},
      // Before the call stream has been started, extensions go on it in
      // place: a renegotiation's answer does not initialise the encoder
      // again before the first frame.
      {"extensions, not started yet",
       [&] {
         channel_->SetSendRtpHeaderExtensions(
             {RtpHeaderExtension(kRtpTimestampOffsetHeaderExtension, 3)});
       },
       2, 3},
      {"codec", [&] { channel_->SetSendCodecs({H264(), Vp8()}); }, 3, 4},
      {"extensions, started once",
       [&] {
         // Sending is switched on and off again, so the stream is stopped when the extensions
         // change. Having been started once is enough to need a new call stream: recreations go
         // from 3 to 4. A failing ASSERT here leaves the lambda and not the test.
         ASSERT_TRUE(channel_->SetSend(true));
         ASSERT_TRUE(channel_->SetSend(false));
         channel_->SetSendRtpHeaderExtensions(
             {RtpHeaderExtension(kRtpTimestampOffsetHeaderExtension, 3),
              RtpHeaderExtension(kRtpAbsoluteSenderTimeHeaderExtension, 14)});
       },
       4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(c.recreations, stream->recreations());
    EXPECT_EQ(c.reconfigurations, stream->reconfigurations());
  }
  const webrtc::VideoEncoderConfig config = stream->encoder_config();
  // What is left at the end has to hold every change made on the way: the codec of one row, the
  // option set two recreations earlier, and both extensions of the last row.
  EXPECT_EQ("H264", stream->config().encoder_settings.payload_name);
  EXPECT_TRUE(stream->config().suspend_below_min_bitrate);
  ASSERT_EQ(2u, stream->config().rtp.extensions.size());
}

// A format with one zero dimension is an error, while 0x0 is a valid request to drop the frames.
TEST_F(WebRtcVideoChannel2Test, VideoFormatChecksAndSetsTheEncodedSize) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  WebRtcVideoSendStream* stream = AddSendStream(StreamParams::CreateLegacy(kSsrc));
  rtc::LogCapture log;
  EXPECT_FALSE(channel_->SetSendStreamFormat(kSsrc, VideoFormat(0, 480, 0, 0)));
  EXPECT_TRUE(log.Contains("Can't set VideoFormat, width or height is zero"));
  // The interval is in nanoseconds: 1000000000 / 66666666 gives the 15 frames a second expected
  // below.
  EXPECT_TRUE(channel_->SetSendStreamFormat(
      kSsrc, VideoFormat(1280, 720, 66666666, FOURCC_I420)));
  webrtc::VideoEncoderConfig config = stream->encoder_config();
  ASSERT_EQ(1u, config.streams.size());
  EXPECT_EQ(1280u, config.streams[0].width);
  EXPECT_EQ(15, config.streams[0].max_framerate);
  // Both dimensions zero is accepted, unlike 0x480 above, and the warning names the stream whose
  // frames will be dropped.
  EXPECT_TRUE(channel_->SetSendStreamFormat(kSsrc, VideoFormat(0, 0, 0, 0)));
  EXPECT_TRUE(log.Contains("0x0 resolution selected. Captured frames will be "
                           "dropped for ssrc: 1234."));
  EXPECT_EQ(0, stream->format().width);
  // The same 0x0 format fails here because there is no stream with SSRC 99.
  EXPECT_FALSE(channel_->SetSendStreamFormat(99, VideoFormat(0, 0, 0, 0)));
}

// A limit has three places to reach: the call's bitrate configuration and each stream's encoder in
// bits a second, and the send codec's parameters in kilobits.
TEST_F(WebRtcVideoChannel2Test, BandwidthLimitsReachTheCallAndTheCodec) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  // Before any limit is given the minimum is 0, and -1 stands for a start or maximum that is not
  // set.
  EXPECT_EQ(0, channel_->bitrate_config().min_bitrate_bps);
  EXPECT_EQ(-1, channel_->bitrate_config().start_bitrate_bps);
  EXPECT_EQ(-1, channel_->bitrate_config().max_bitrate_bps);

  // A bandwidth of 0 means no limit, so the maximum stays at -1 and does not become a cap of zero.
  EXPECT_TRUE(channel_->SetMaxSendBandwidth(0));
  EXPECT_EQ(-1, channel_->bitrate_config().max_bitrate_bps);
  AddSendStream(StreamParams::CreateLegacy(kSsrc));
  // One call sets the call's minimum and the codec's parameters: 900000 and 300000 bits a second
  // read back from the codec as 900 and 300.
  EXPECT_TRUE(channel_->SetMinMaxBitrate(kSsrc, 300000, 900000, false));
  EXPECT_EQ(300000, channel_->bitrate_config().min_bitrate_bps);
  VideoCodec codec;
  ASSERT_TRUE(channel_->GetSendCodec(&codec));
  int kbps = 0;
  EXPECT_TRUE(codec.GetParam(kCodecParamMaxBitrate, &kbps));
  EXPECT_EQ(900, kbps);
  EXPECT_TRUE(codec.GetParam(kCodecParamMinBitrate, &kbps));
  EXPECT_EQ(300, kbps);

  // A maximum below the minimum lowers the minimum.
  EXPECT_TRUE(channel_->SetMaxSendBandwidth(200000));
  // The maximum of 200000 is below the minimum of 300000 set above, so both end up at 200000 and
  // the range stays valid.
  EXPECT_EQ(200000, channel_->bitrate_config().min_bitrate_bps);
  EXPECT_EQ(200000, channel_->bitrate_config().max_bitrate_bps);
  // The stream keeps the minimum it was given, and its maximum never falls
  // below it.
  EXPECT_EQ(300000, channel_->send_stream(kSsrc)
                        ->encoder_config()
                        .streams[0]
                        .max_bitrate_bps);
  // The same limits again change nothing.
  rtc::LogCapture log;
  EXPECT_TRUE(channel_->SetMinMaxBitrate(kSsrc, 200000, 200000, true));
  EXPECT_FALSE(log.Contains("default codec changeTo: "));
}

// SSRC 0 stands for the stream that was added first, not for whichever stream is left.
TEST_F(WebRtcVideoChannel2Test, RemoveSendStreamZeroRemovesTheFirst) {
  rtc::LogCapture log;
  EXPECT_FALSE(channel_->RemoveSendStream(0));
  EXPECT_TRUE(log.Contains("No default send stream active."));
  AddSendStream(StreamParams::CreateLegacy(5));
  AddSendStream(StreamParams::CreateLegacy(6));
  // Streams 5 and 6 exist and 5 came first, so it is the one to go.
  EXPECT_TRUE(channel_->RemoveSendStream(0));
  EXPECT_EQ(nullptr, channel_->send_stream(5));
  EXPECT_NE(nullptr, channel_->send_stream(6));
  // Stream 6 is still there, but it does not take over the role of the removed first stream, so 0
  // finds nothing.
  EXPECT_FALSE(channel_->RemoveSendStream(0));
  EXPECT_FALSE(channel_->RemoveSendStream(5));
  // The SSRC is free again once its stream is removed.
  EXPECT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(5)));
}

// Extension ids have to be from 1 to 14 and each used once; one bad entry refuses the whole list.
TEST_F(WebRtcVideoChannel2Test, HeaderExtensionIdsMustBeUniqueWithinRange) {
  // The value just below the range, the one just above it, and a valid id given to two extensions.
  const std::vector<std::vector<RtpHeaderExtension>> bad = {
      {{kRtpTimestampOffsetHeaderExtension, 0}},
      {{kRtpTimestampOffsetHeaderExtension, 15}},
      {{kRtpTimestampOffsetHeaderExtension, 3},
       {kRtpVideoRotationHeaderExtension, 3}},
  };
  for (const auto& extensions : bad) {
    rtc::LogCapture log;
    EXPECT_FALSE(channel_->SetSendRtpHeaderExtensions(extensions));
    EXPECT_FALSE(channel_->SetRecvRtpHeaderExtensions(extensions));
    // One message from the send setter and one from the receive setter, so both have to run the
    // check.
    EXPECT_EQ(2u, log.Count("RTP extensions are with incorrect or duplicate ids."));
  }
  // The two ends of the range, 1 and 14, are accepted.
  EXPECT_TRUE(channel_->SetRecvRtpHeaderExtensions(
      {{kRtpTimestampOffsetHeaderExtension, 1},
       {kRtpVideoRotationHeaderExtension, 14}}));
}

// Media may arrive before its stream is signalled. The channel shows the first unknown SSRC on a
// default stream and has room for one such stream at a time; this follows that slot as it is
// filled, taken over by a signalled stream, and filled again.
TEST_F(WebRtcVideoChannel2Test, UnknownSsrcGetsTheDefaultStreamAgainAfterItGoes) {
  FakeVideoRenderer renderer;
  // Given under SSRC 0 while there is no receive stream at all, and accepted.
  EXPECT_TRUE(channel_->SetRenderer(0, &renderer));
  rtc::PacketTime time;

  rtc::Buffer first = RtpPacket(111, 1);
  // No stream has SSRC 111, so the packet itself brings up the default stream.
  channel_->OnPacketReceived(&first, time);
  ASSERT_NE(nullptr, channel_->receive_stream(111));
  EXPECT_TRUE(channel_->receive_stream(111)->IsDefaultStream());
  EXPECT_EQ(111u, channel_->default_recv_ssrc());

  rtc::LogCapture log;
  rtc::Buffer second = RtpPacket(222, 1);
  // The slot is taken by 111, so this packet is dropped and makes no stream.
  channel_->OnPacketReceived(&second, time);
  EXPECT_TRUE(log.Contains("Unknown SSRC, but default receive stream already set."));
  EXPECT_EQ(nullptr, channel_->receive_stream(222));

  // A default stream cannot be asked for again; a signalled one replaces it.
  EXPECT_FALSE(channel_->AddRecvStream(StreamParams::CreateLegacy(111), true));
  // The SSRC is in use, but by a default stream, so a signalled stream may take its place. Once it
  // has, adding the SSRC again is refused as a duplicate.
  EXPECT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(111)));
  EXPECT_FALSE(channel_->receive_stream(111)->IsDefaultStream());
  EXPECT_FALSE(channel_->AddRecvStream(StreamParams::CreateLegacy(111)));

  // With the default stream gone, the next unknown SSRC is shown.
  channel_->OnPacketReceived(&second, time);
  ASSERT_NE(nullptr, channel_->receive_stream(222));
  EXPECT_TRUE(channel_->receive_stream(222)->IsDefaultStream());
  EXPECT_TRUE(channel_->RemoveRecvStream(222));
  // A new SSRC and not 222 again: packets of a stream that was just removed bring up no default
  // stream, as the next test shows.
  rtc::Buffer third = RtpPacket(333, 1);
  channel_->OnPacketReceived(&third, time);
  EXPECT_NE(nullptr, channel_->receive_stream(333));

  rtc::LogCapture log2;
  // Receiving has no counterpart to RemoveSendStream(0): zero is refused outright.
  EXPECT_FALSE(channel_->RemoveRecvStream(0));
  EXPECT_TRUE(log2.Contains("RemoveRecvStream with 0 ssrc is not supported."));
  EXPECT_FALSE(channel_->RemoveRecvStream(444));
  EXPECT_TRUE(log2.Contains("Stream not found for ssrc: 444"));
}

// A publisher leaves: the session removes its receive stream, and the
// packets still on their way (or resent by a server) must not bring up a
// default stream in its place, which would decode for as long as the
// channel lives. Media of another unknown SSRC still gets the default
// stream, and the same SSRC signalled again is received again.
TEST_F(WebRtcVideoChannel2Test, LatePacketsOfARemovedStreamBringNoDefaultStream) {
  struct Case {
    const char* name;
    // The stream before its removal: signalled (with RTX) or not.
    bool signalled;
    // Whether a default stream for |kSsrc| comes first.
    bool default_first;
  };
  // The rows cover the ways a stream can have come about, since the channel has to remember its
  // SSRCs after removal in each of them.
  const Case cases[] = {
      {"signalled", true, false},
      {"default stream replaced by the signalled one", true, true},
      {"default stream", false, true},
  };
  const uint32_t kOther = 555;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new channel per row, so that SSRCs remembered as removed in one row do not hide a fault in
    // the next.
    channel_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
    rtc::PacketTime time;
    uint16_t seq = 1;
    // The sequence number is shared by all SSRCs and goes up with each packet, so no packet in a
    // row can pass for a repeat of an earlier one.
    auto receive = [&](uint32_t ssrc) {
      rtc::Buffer packet = RtpPacket(ssrc, seq++);
      channel_->OnPacketReceived(&packet, time);
    };
    StreamParams sp = StreamParams::CreateLegacy(kSsrc);
    sp.AddFidSsrc(kSsrc, kRtxSsrc);
    if (c.default_first) {
      receive(kSsrc);
      ASSERT_NE(nullptr, channel_->receive_stream(kSsrc));
      ASSERT_TRUE(channel_->receive_stream(kSsrc)->IsDefaultStream());
    }
    // In the second row this takes the place of the default stream that the packet above brought
    // up.
    if (c.signalled) {
      ASSERT_TRUE(channel_->AddRecvStream(sp));
    }
    // Media flows before the removal, so the stream that goes is one that was in use.
    receive(kSsrc);
    ASSERT_NE(nullptr, channel_->receive_stream(kSsrc));
    ASSERT_TRUE(channel_->RemoveRecvStream(kSsrc));

    // An unsignalled stream knows no RTX SSRC of its own.
    const std::vector<uint32_t> lates =
        c.signalled ? std::vector<uint32_t>{kSsrc, kRtxSsrc, kSsrc}
                    : std::vector<uint32_t>{kSsrc, kSsrc};
    // The primary SSRC comes up twice, so dropping one late packet must not make the channel
    // forget that the SSRC was removed.
    for (uint32_t late : lates) {
      receive(late);
      EXPECT_EQ(nullptr, channel_->receive_stream(late)) << late;
    }
    // Zero means that there is no default stream, so the slot is still free for other media.
    EXPECT_EQ(0u, channel_->default_recv_ssrc());

    // Just the removed stream's SSRCs are held back; another unknown one is shown as usual.
    receive(kOther);
    ASSERT_NE(nullptr, channel_->receive_stream(kOther));
    EXPECT_TRUE(channel_->receive_stream(kOther)->IsDefaultStream());
    // The slot has to be empty again for the last check below. With a default stream in place, a
    // late packet would be turned away for that reason and prove nothing about the removal.
    EXPECT_TRUE(channel_->RemoveRecvStream(kOther));

    // Subscribed again: its packets reach its signalled stream; removed
    // again, its late packets are dropped again.
    ASSERT_TRUE(channel_->AddRecvStream(sp));
    receive(kSsrc);
    ASSERT_NE(nullptr, channel_->receive_stream(kSsrc));
    // Signalled this time, also in the row where the stream was at first a default one.
    EXPECT_FALSE(channel_->receive_stream(kSsrc)->IsDefaultStream());
    EXPECT_TRUE(channel_->RemoveRecvStream(kSsrc));
    receive(kSsrc);
    EXPECT_EQ(nullptr, channel_->receive_stream(kSsrc));
  }
}

// The same kind of packet that brings up a default stream in the tests above makes none once the
// option to drop received media is set.
TEST_F(WebRtcVideoChannel2Test, DroppedReceiveMediaMakesNoDefaultStream) {
  VideoOptions options;
  options.drop_receive_media.Set(true);
  EXPECT_TRUE(channel_->SetOptions(options));
  rtc::Buffer packet = RtpPacket(111, 1);
  channel_->OnPacketReceived(&packet, rtc::PacketTime());
  EXPECT_EQ(nullptr, channel_->receive_stream(111));
  EXPECT_EQ(0u, channel_->default_recv_ssrc());
}

// Attaching a network interface sets the buffer sizes alone; the DSCP mark is written when the
// option asks for it, and once for each of the RTP and RTCP sockets.
TEST_F(WebRtcVideoChannel2Test, DscpOnlyThroughOptions) {
  RecordingInterface iface;
  channel_->SetInterface(&iface);
  // Two options, the receive and the send buffer, and no DSCP since nobody asked for it yet.
  ASSERT_EQ(2u, iface.options.size());
  EXPECT_EQ(rtc::Socket::OPT_RCVBUF, iface.options[0].opt);
  EXPECT_EQ(65536, iface.options[0].value);
  EXPECT_EQ(rtc::Socket::OPT_SNDBUF, iface.options[1].opt);

  VideoOptions options;
  options.dscp.Set(true);
  EXPECT_TRUE(channel_->SetOptions(options));
  // Two more than before: the value 34 on the RTP socket, then on the RTCP one.
  ASSERT_EQ(4u, iface.options.size());
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTP, iface.options[2].type);
  EXPECT_EQ(rtc::Socket::OPT_DSCP, iface.options[2].opt);
  EXPECT_EQ(34, iface.options[2].value);
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTCP, iface.options[3].type);
  EXPECT_EQ(34, iface.options[3].value);
  // Unchanged options touch nothing.
  EXPECT_TRUE(channel_->SetOptions(options));
  EXPECT_EQ(4u, iface.options.size());
  options.dscp.Set(false);
  EXPECT_TRUE(channel_->SetOptions(options));
  ASSERT_EQ(6u, iface.options.size());
  // Turning the option off writes 0 to both sockets, taking the total from 4 to 6. Without that
  // write the sockets would go on marking packets with 34.
  EXPECT_EQ(0, iface.options[5].value);
  // The interface is a local while the channel belongs to the fixture and outlives it, so the
  // channel has to let go of it here.
  channel_->SetInterface(nullptr);
}

// A load report from the call steps a camera's resolution down or back up, but a screencast keeps
// its size.
TEST_F(WebRtcVideoChannel2Test, CpuLoadAdaptsOnlyCameras) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  AddSendStream(StreamParams::CreateLegacy(1));
  AddSendStream(StreamParams::CreateLegacy(2));
  // The capturers are reference counted; the plain references taken below stay good for as long as
  // these two hold them.
  rtc::scoped_refptr<FakeVideoCapturer> camera_ref(
      new rtc::RefCountedObject<FakeVideoCapturer>());
  rtc::scoped_refptr<FakeVideoCapturer> screen_ref(
      new rtc::RefCountedObject<FakeVideoCapturer>());
  FakeVideoCapturer& camera = *camera_ref;
  FakeVideoCapturer& screen = *screen_ref;
  // Set before the capturer is attached, so the channel sees a screencast from the start.
  screen.set_screencast(true);
  EXPECT_TRUE(channel_->SetCapturer(1, &camera));
  EXPECT_TRUE(channel_->SetCapturer(2, &screen));
  const VideoFormat format(640, 480, 33333333, FOURCC_I420);
  // The capturers are not started and give no frames, so the adapters have to be told their input
  // size by hand.
  camera.video_adapter()->SetInputFormat(format);
  screen.video_adapter()->SetInputFormat(format);

  // One report goes to the channel and not to a stream, yet only the camera takes a step; the
  // underuse report that follows takes it back.
  channel_->OnLoadUpdate(webrtc::LoadObserver::kOveruse);
  EXPECT_EQ(1, camera.video_adapter()->cpu_steps());
  EXPECT_EQ(0, screen.video_adapter()->cpu_steps());
  channel_->OnLoadUpdate(webrtc::LoadObserver::kUnderuse);
  EXPECT_EQ(0, camera.video_adapter()->cpu_steps());

  VideoOptions options;
  options.cpu_overuse_detection.Set(false);
  channel_->SetOptions(options);
  // With detection switched off the same report leaves the camera at 0 steps.
  channel_->OnLoadUpdate(webrtc::LoadObserver::kOveruse);
  EXPECT_EQ(0, camera.video_adapter()->cpu_steps());
  // The channel outlives both capturers, which go at the end of the test, so they are detached
  // first.
  EXPECT_TRUE(channel_->SetCapturer(1, nullptr));
  EXPECT_TRUE(channel_->SetCapturer(2, nullptr));
}

// A receive stream is rebuilt when FEC, NACK or its decoders change, and left alone otherwise.
// External decoders are kept over a rebuild where their codec stays, which the created and
// destroyed counts show.
TEST_F(WebRtcVideoChannel2Test, ReceiveStreamRecreatesOnlyOnRealChanges) {
  // Declared before the engine and channel that use it, so that it is still there when they hand
  // their decoders back.
  FakeWebRtcVideoDecoderFactory decoders;
  decoders.AddSupportedVideoCodecType(webrtc::kVideoCodecVP8);
  decoders.AddSupportedVideoCodecType(webrtc::kVideoCodecH264);
  WebRtcVideoEngine2 engine;
  // Set before the channel is created, which is why the test makes an engine of its own: the
  // fixture's channel already exists.
  engine.SetExternalDecoderFactory(&decoders);
  std::unique_ptr<WebRtcVideoChannel2> channel(
      engine.CreateChannel(VideoOptions(), nullptr));
  ASSERT_TRUE(channel->SetRecvCodecs({Vp8(), H264(), Red(), Ulpfec()}));
  ASSERT_TRUE(channel->AddRecvStream(StreamParams::CreateLegacy(kSsrc)));
  WebRtcVideoReceiveStream* stream = channel->receive_stream(kSsrc);
  // Receive streams build their call stream when they are added, so the count starts at 1; a send
  // stream starts at 0 and waits for a size.
  EXPECT_EQ(1, stream->recreations());
  // One decoder for VP8 and one for H.264. RED and ULPFEC are no video codecs and get none.
  EXPECT_EQ(2, decoders.created());

  rtc::LogCapture log;
  // Same list, then swapped order: nothing changes, the decoders stay.
  ASSERT_TRUE(channel->SetRecvCodecs({Vp8(), H264(), Red(), Ulpfec()}));
  ASSERT_TRUE(channel->SetRecvCodecs({H264(), Vp8(), Red(), Ulpfec()}));
  EXPECT_EQ(1, stream->recreations());
  EXPECT_EQ(2, decoders.created());
  EXPECT_FALSE(log.Contains("will RecreateWebRtcStream"));

  VideoCodec red = Red();
  // Moves RED from type 116 to 115 and leaves the rest, so the FEC settings are the one
  // difference.
  red.id = 115;
  ASSERT_TRUE(channel->SetRecvCodecs({H264(), Vp8(), red, Ulpfec()}));
  EXPECT_EQ(2, stream->recreations());
  EXPECT_TRUE(log.Contains("fec changed, will RecreateWebRtcStream. fec "
                           "old:{ulpfec_payload_type: 117, red_payload_type: "
                           "116},new:{ulpfec_payload_type: 117, "
                           "red_payload_type: 115}"));

  // Built by hand, without the default feedback parameters. With no NACK for H.264, now first in
  // the list, the history drops from 1000 ms to 0.
  VideoCodec h264_no_nack(120, "H264", 640, 480, 30, 0);
  ASSERT_TRUE(channel->SetRecvCodecs({h264_no_nack, Vp8(), red, Ulpfec()}));
  EXPECT_EQ(3, stream->recreations());
  EXPECT_TRUE(log.Contains("rtp_history_ms changed, will RecreateWebRtcStream. "
                           "rtp_history_ms old:1000,new:0"));
  EXPECT_EQ(0, stream->config().rtp.nack.rtp_history_ms);
  // Two rebuilds so far, and still the two decoders from the beginning.
  EXPECT_EQ(2, decoders.created());

  // H.265 is not the application's: built in. The H.264 decoder goes back.
  ASSERT_TRUE(channel->SetRecvCodecs(
      {Vp8(), MakeVideoCodecWithDefaultFeedbackParams(119, "H265"), red,
       Ulpfec()}));
  EXPECT_EQ(4, stream->recreations());
  EXPECT_TRUE(log.Contains("decoder changed, will RecreateWebRtcStream. "
                           "playload type:119,name:H265"));
  // No third decoder was asked of the factory: VP8 keeps its own, and the one for H.264 is
  // destroyed because its codec left the list.
  EXPECT_EQ(2, decoders.created());
  EXPECT_EQ(1, decoders.destroyed());
  // Destroying the channel gives back the VP8 decoder, so the two created are matched by two
  // destroyed.
  channel.reset();
  EXPECT_EQ(2, decoders.destroyed());
  EXPECT_EQ(0, decoders.foreign_destroys());
}

TEST_F(WebRtcVideoChannel2Test, FirstSendStreamBecomesTheReceiversLocalSsrc) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(1)));
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(77)));
  WebRtcVideoReceiveStream* stream = channel_->receive_stream(77);
  // Our RTCP never carries the sender's SSRC.
  EXPECT_EQ(2u, channel_->receive_stream(1)->config().rtp.local_ssrc);
  EXPECT_EQ(1u, stream->config().rtp.local_ssrc);
  EXPECT_TRUE(stream->config().rtp.remb);
  const int recreations = stream->recreations();
  AddSendStream(StreamParams::CreateLegacy(kSsrc));
  EXPECT_EQ(kSsrc, stream->config().rtp.local_ssrc);
  // The new local SSRC is applied to the running stream; a rebuild would have raised the count and
  // interrupted the picture.
  EXPECT_EQ(recreations, stream->recreations());
}

// A voice media channel handed to the video channel gets its call: every
// audio receive stream goes into it, so that audio and video share the
// bandwidth estimate and lip sync. Detaching, or the video channel going
// first, takes them out again before the call can go.
TEST_F(WebRtcVideoChannel2Test, VoiceChannelSharesTheCallUntilDetached) {
  testing::VoiceEngineHarness voice;
  ASSERT_TRUE(voice.Init());
  std::unique_ptr<WebRtcVoiceMediaChannel> voice_channel(
      voice.engine->CreateChannel(AudioOptions()));
  // Added before any video channel exists, so the stream has to be carried into the call when the
  // call comes.
  ASSERT_TRUE(voice_channel->AddRecvStream(StreamParams::CreateLegacy(0x55)));
  // An audio RTP packet of that SSRC.
  const uint8_t audio[20] = {0x80, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x55};
  // The same voice channel goes through both rounds, so the second one also shows that it can join
  // a new call after leaving the first.
  for (bool detach : {true, false}) {
    SCOPED_TRACE(detach ? "detached" : "video channel destroyed");
    std::unique_ptr<WebRtcVideoChannel2> video(
        engine_.CreateChannel(VideoOptions(), voice_channel.get()));
    ASSERT_NE(nullptr, video->call());
    EXPECT_EQ(video->call(), voice_channel->call());
    // Delivery succeeds only if the call knows the SSRC, which makes this the proof that the audio
    // stream was put into it.
    EXPECT_EQ(webrtc::PacketReceiver::kDeliveryOk,
              video->call()->Receiver()->DeliverPacket(
                  webrtc::DeliveryMediaType::kAudio, audio, sizeof(audio)));
    // A stream added later goes into the call as well.
    ASSERT_TRUE(voice_channel->AddRecvStream(StreamParams::CreateLegacy(0x56)));
    if (detach) {
      // The call itself lives on here, so the packet can be offered again; it is now unknown
      // because the audio stream was taken out.
      video->DetachVoiceChannel();
      EXPECT_EQ(nullptr, voice_channel->call());
      EXPECT_EQ(webrtc::PacketReceiver::kDeliveryUnknownSsrc,
                video->call()->Receiver()->DeliverPacket(
                    webrtc::DeliveryMediaType::kAudio, audio, sizeof(audio)));
    }
    // In the round without a detach, this destruction has to clear the voice channel's call by
    // itself.
    video.reset();
    EXPECT_EQ(nullptr, voice_channel->call());
    // Removed so that the next round can add the SSRC afresh.
    ASSERT_TRUE(voice_channel->RemoveRecvStream(0x56));
  }
}

// Keeps the sizes it was told and the elapsed time of each frame, and can be made to refuse a
// size.
class ElapsedRenderer : public VideoRenderer {
 public:
  bool SetSize(int width, int height, int /*reserved*/) override {
    sizes.push_back(std::make_pair(width, height));
    return accept;
  }
  bool RenderFrame(const VideoFrame* frame) override {
    elapsed_ns.push_back(frame->GetElapsedTime());
    return true;
  }
  // The answer SetSize gives; false makes the stream see a renderer that could not take the size.
  bool accept = true;
  std::vector<std::pair<int, int>> sizes;
  std::vector<int64_t> elapsed_ns;
};

// Elapsed time comes from 32-bit RTP timestamps at 90000 ticks a second, which wrap about every 13
// hours. The three frames are a second apart and the wrap falls between the first two.
TEST_F(WebRtcVideoChannel2Test, RenderedFramesCountTimeAcrossTheTimestampWrap) {
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc)));
  WebRtcVideoReceiveStream* stream = channel_->receive_stream(kSsrc);
  ElapsedRenderer renderer;
  // Refusing the size must not stop the frames, so the test runs with a renderer that turns each
  // size down.
  renderer.accept = false;
  ASSERT_TRUE(channel_->SetRenderer(kSsrc, &renderer));

  const struct {
    // 0xFFFEA070 is 90000 ticks short of 2^32, so the second frame's timestamp comes out as
    // exactly 0. The third is 180000 - 0x15F90 = 90000. Unwrapped, they lie 0, 90000 and 180000
    // ticks from the first, or 0, 1 and 2 seconds.
    uint32_t rtp;
    int width;
    int64_t ntp_ms;
  } frames[] = {{0xFFFEA070u, 320, 0},
                {0xFFFEA070u + 90000u, 320, 0},  // wraps past 2^32
                {0x00000000u + 180000u - 0x15F90u, 640, 50000}};
  rtc::LogCapture log;
  for (const auto& f : frames) {
    webrtc::VideoFrame frame;
    frame.CreateEmptyFrame(f.width, 240, f.width, f.width / 2, f.width / 2);
    frame.set_timestamp(f.rtp);
    frame.set_ntp_time_ms(f.ntp_ms);
    stream->RenderFrame(frame, 0);
  }
  EXPECT_EQ((std::vector<int64_t>{0, 1000000000LL, 2000000000LL}),
            renderer.elapsed_ns);
  // Three frames but two sizes: the renderer is told when the size changes, and a refused size is
  // not offered again with the next frame. The two warnings below match the two refusals.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{320, 240}, {640, 240}}),
            renderer.sizes);
  EXPECT_EQ(2u, log.Count("Could not set renderer size."));
  const VideoReceiverInfo info = stream->GetVideoReceiverInfo();
  EXPECT_EQ(640, info.rendered_width);
  // The third frame was captured at 50000 ms and lies 2000 ms after the first, which puts the
  // start at 48000. The first two frames carry no NTP time to work from.
  EXPECT_EQ(50000 - 2000, info.capture_start_ntp_time_ms);

  // A new renderer learns the known size at once.
  ElapsedRenderer late;
  ASSERT_TRUE(channel_->SetRenderer(kSsrc, &late));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{640, 240}}), late.sizes);
  // The renderer is a local, so the stream, which outlives it, has to drop the pointer.
  ASSERT_TRUE(channel_->SetRenderer(kSsrc, nullptr));
}

}  // namespace
}  // namespace cricket

namespace cricket {
namespace {

// Adds a fake capturer to the channel fixture for tests that push frames through a sending stream.
class WebRtcVideoSendStreamFrameTest : public WebRtcVideoChannel2Test {
 protected:
  WebRtcVideoSendStreamFrameTest()
      : capturer_(new rtc::RefCountedObject<FakeVideoCapturer>()) {}

  // A started capturer attached to a sending stream of kSsrc.
  WebRtcVideoSendStream* Start(bool screencast,
                               const VideoFormat& desired,
                               const std::vector<VideoCodec>& codecs = {
                                   Vp8()}) {
    // The steps follow what the channel needs: a codec before sending can start, a stream before a
    // capturer can be attached to its SSRC, and the capturer running before it is attached.
    EXPECT_TRUE(channel_->SetSendCodecs(codecs));
    WebRtcVideoSendStream* stream =
        AddSendStream(StreamParams::CreateLegacy(kSsrc));
    capturer_->set_screencast(screencast);
    capturer_->SetDesiredFormat(desired);
    // The camera runs at 1280x720 whatever size was asked for, so tests can tell the desired size
    // from the captured one.
    EXPECT_TRUE(capturer_->StartCapturing(
        VideoFormat(1280, 720, 33333333, FOURCC_I420)));
    EXPECT_TRUE(channel_->SetCapturer(kSsrc, capturer_.get()));
    EXPECT_TRUE(channel_->SetSend(true));
    return stream;
  }
  // The capturer belongs to this class and is destroyed before the base fixture's channel, so the
  // channel has to give it up here. A test that used another SSRC than kSsrc detaches its own.
  void TearDown() override {
    channel_->SetCapturer(kSsrc, nullptr);
    capturer_->Stop();
  }

  rtc::scoped_refptr<FakeVideoCapturer> capturer_;
};

// The encoder is configured for the size asked of the capturer, 640x360, even though the frame
// that comes in is 1280x720.
TEST_F(WebRtcVideoSendStreamFrameTest, EncoderTakesTheDesiredSizeNotTheFrames) {
  WebRtcVideoSendStream* stream =
      Start(false, VideoFormat(640, 360, 33333333, FOURCC_I420));
  EXPECT_TRUE(capturer_->CaptureCustomFrame(1280, 720, FOURCC_I420));
  const webrtc::VideoEncoderConfig config = stream->encoder_config();
  ASSERT_EQ(1u, config.streams.size());
  EXPECT_EQ(640u, config.streams[0].width);
  EXPECT_EQ(360u, config.streams[0].height);
  EXPECT_EQ(webrtc::VideoEncoderConfig::ContentType::kRealtimeVideo,
            config.content_type);
}

// In conference mode a screencast gets rates of its own, with a threshold between temporal layers;
// leaving the mode has to bring back the ordinary ones.
TEST_F(WebRtcVideoSendStreamFrameTest, ConferenceScreencastUsesTheLayerRates) {
  VideoOptions options;
  options.conference_mode.Set(true);
  // In kilobits a second; it becomes the 100000 bits of minimum transmit rate checked below.
  options.screencast_min_bitrate.Set(100);
  channel_->SetOptions(options);
  WebRtcVideoSendStream* stream =
      Start(true, VideoFormat(1280, 720, 33333333, FOURCC_I420));
  EXPECT_TRUE(capturer_->CaptureCustomFrame(1280, 720, FOURCC_I420));
  webrtc::VideoEncoderConfig config = stream->encoder_config();
  ASSERT_EQ(1u, config.streams.size());
  EXPECT_EQ(webrtc::VideoEncoderConfig::ContentType::kScreenshare,
            config.content_type);
  EXPECT_EQ(100000, config.min_transmit_bitrate_bps);
  // The target is also the single layer threshold: up to 200000 for the first layer, with the
  // maximum of 1000000 above it.
  EXPECT_EQ(200000, config.streams[0].target_bitrate_bps);
  EXPECT_EQ(1000000, config.streams[0].max_bitrate_bps);
  EXPECT_EQ(std::vector<int>{200000},
            config.streams[0].temporal_layer_thresholds_bps);

  // Outside conference mode the single stream keeps its own rates.
  options.conference_mode.Set(false);
  channel_->SetOptions(options);
  // Another frame is passed through after the option changed, and the configuration is read after
  // it.
  EXPECT_TRUE(capturer_->CaptureCustomFrame(1280, 720, FOURCC_I420));
  config = stream->encoder_config();
  ASSERT_EQ(1u, config.streams.size());
  // The same 300000 that a codec without rate parameters gets in the bitrate table above.
  EXPECT_EQ(300000, config.streams[0].target_bitrate_bps);
  EXPECT_TRUE(config.streams[0].temporal_layer_thresholds_bps.empty());
}

// Stopping a call stream sends an RTCP BYE, so the number of goodbyes tells from the outside
// whether the stream was made again.
TEST_F(WebRtcVideoSendStreamFrameTest, OnlyARealCodecChangeSaysGoodbyeWhileSending) {
  RecordingInterface iface;
  channel_->SetInterface(&iface);
  WebRtcVideoSendStream* stream =
      Start(false, VideoFormat(640, 480, 33333333, FOURCC_I420));
  // There has to be a running call stream, or the zero goodbyes below would mean nothing.
  ASSERT_NE(nullptr, stream->call_stream());
  // A renegotiation hands the same codecs again: the camera goes on under
  // its SSRC, so no BYE may tell the peer that it left.
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  EXPECT_EQ(0, iface.byes);
  // Another codec makes the call stream again, which stops the old one.
  ASSERT_TRUE(channel_->SetSendCodecs({H264(), Vp8()}));
  EXPECT_EQ(1, iface.byes);
  EXPECT_EQ("H264", stream->config().encoder_settings.payload_name);
  // Sending ends and the interface is detached while it still exists; the goodbyes were counted
  // before this.
  channel_->SetSend(false);
  channel_->SetInterface(nullptr);
}

// What a participant's join or leave does to the channel of one who stays:
// the offer applied locally, the answer remotely, both with the codec,
// extensions and options they had. The sending camera's stream goes on as
// it was: not made again, its encoder not reconfigured, not paused, its
// size and the call's bitrates kept.
TEST_F(WebRtcVideoSendStreamFrameTest,
       ARenegotiationThatChangesNothingLeavesTheSendingStreamAlone) {
  // The codec as a meeting's description gives it: its size only the most
  // that may be sent, its rates in kilobits a second.
  VideoCodec vp8 = Vp8();
  // A height of 480 against the 360 the capturer gives, so an encoder wrongly set to the codec's
  // size would be noticed.
  vp8.width = 640;
  vp8.height = 480;
  vp8.framerate = 15;
  vp8.SetParam(kCodecParamMinBitrate, 323);
  vp8.SetParam(kCodecParamStartBitrate, 323);
  vp8.SetParam(kCodecParamMaxBitrate, 1292);
  const std::vector<RtpHeaderExtension> extensions = {
      RtpHeaderExtension(kRtpAbsoluteSenderTimeHeaderExtension, 14)};
  RecordingInterface iface;
  channel_->SetInterface(&iface);
  // Set before the stream is made, so that the same list in the loop is a true repeat.
  ASSERT_TRUE(channel_->SetSendRtpHeaderExtensions(extensions));
  WebRtcVideoSendStream* stream =
      Start(false, VideoFormat(640, 360, 66666666, FOURCC_I420), {vp8});
  ASSERT_TRUE(channel_->SetMaxSendBandwidth(-1));
  // A first frame goes through before the counts are taken, so that the settling of a new stream
  // is not counted against the renegotiations.
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 360, FOURCC_I420));
  ASSERT_NE(nullptr, stream->call_stream());
  // The starting values that the loop must leave untouched.
  const int recreations = stream->recreations();
  const int reconfigurations = stream->reconfigurations();
  const webrtc::Call::BitrateConfig bitrates = channel_->bitrate_config();

  rtc::LogCapture log;
  for (int renegotiation = 0; renegotiation < 4; ++renegotiation) {
    SCOPED_TRACE(renegotiation);
    VideoOptions options;
    // Read back from the channel, so what is applied again is exactly what it has.
    ASSERT_TRUE(channel_->GetOptions(&options));
    // From here to SetSend is the local half of a renegotiation; the send codecs, extensions,
    // bandwidth and options after it are the remote half.
    ASSERT_TRUE(channel_->SetRecvCodecs({vp8}));
    ASSERT_TRUE(channel_->SetOptions(options));
    ASSERT_TRUE(channel_->SetSend(true));
    ASSERT_TRUE(channel_->SetSendCodecs({vp8}));
    // The codec's rates handed to the call again would restart its
    // estimate and undo the limit set since.
    EXPECT_EQ(bitrates.start_bitrate_bps,
              channel_->bitrate_config().start_bitrate_bps);
    EXPECT_EQ(bitrates.max_bitrate_bps,
              channel_->bitrate_config().max_bitrate_bps);
    ASSERT_TRUE(channel_->SetSendRtpHeaderExtensions(extensions));
    ASSERT_TRUE(channel_->SetMaxSendBandwidth(-1));
    ASSERT_TRUE(channel_->SetOptions(options));
    ASSERT_TRUE(channel_->SetSend(true));
    // A frame in each round brings out a change that would otherwise wait for the next frame to
    // take effect.
    ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 360, FOURCC_I420));
  }
  EXPECT_EQ(recreations, stream->recreations());
  EXPECT_EQ(reconfigurations, stream->reconfigurations());
  // The counts could miss an encoder that was given its size again, so the log is checked too.
  EXPECT_FALSE(log.Contains("SetDimensions: "));
  // Starting a sending call stream again pauses its encoder for a moment.
  EXPECT_FALSE(log.Contains("ViEEncoder::Pause"));
  EXPECT_EQ(0, iface.byes);
  webrtc::VideoEncoderConfig config = stream->encoder_config();
  ASSERT_EQ(1u, config.streams.size());
  EXPECT_EQ(640u, config.streams[0].width);
  EXPECT_EQ(360u, config.streams[0].height);

  // A codec of other rates reaches the encoder, at the size it has rather
  // than the codec's 640x480.
  vp8.SetParam(kCodecParamMaxBitrate, 1500);
  ASSERT_TRUE(channel_->SetSendCodecs({vp8}));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 360, FOURCC_I420));
  config = stream->encoder_config();
  ASSERT_EQ(1u, config.streams.size());
  EXPECT_EQ(640u, config.streams[0].width);
  EXPECT_EQ(360u, config.streams[0].height);
  EXPECT_EQ(1500000, config.streams[0].max_bitrate_bps);
  EXPECT_EQ(1500000, channel_->bitrate_config().max_bitrate_bps);
  channel_->SetSend(false);
  channel_->SetInterface(nullptr);
}

// Three SSRCs in a SIM group give a camera three simulcast layers, while a screencast on the same
// stream is sent as one.
TEST_F(WebRtcVideoSendStreamFrameTest, ThreeSsrcCameraIsSimulcastScreenIsNot) {
  // Start() is not used because it makes a stream with the single SSRC kSsrc.
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  StreamParams sp;
  sp.ssrcs = {1, 2, 3};
  sp.ssrc_groups.push_back(SsrcGroup("SIM", {1, 2, 3}));
  WebRtcVideoSendStream* stream = AddSendStream(sp);
  // The format gives the stream a size without a capturer, which is enough to work out the
  // camera's layers.
  EXPECT_TRUE(channel_->SetSendStreamFormat(
      1, VideoFormat(1280, 720, 33333333, FOURCC_I420)));
  EXPECT_EQ(3u, stream->encoder_config().streams.size());
  capturer_->set_screencast(true);
  capturer_->SetDesiredFormat(VideoFormat(1280, 720, 33333333, FOURCC_I420));
  EXPECT_TRUE(capturer_->StartCapturing(
      VideoFormat(1280, 720, 33333333, FOURCC_I420)));
  EXPECT_TRUE(channel_->SetCapturer(1, capturer_.get()));
  EXPECT_TRUE(channel_->SetSend(true));
  // The stream learns of the screencast from the attached capturer, and the layers drop from three
  // to one.
  EXPECT_TRUE(capturer_->CaptureCustomFrame(1280, 720, FOURCC_I420));
  EXPECT_EQ(1u, stream->encoder_config().streams.size());
  // TearDown detaches from kSsrc, and this stream has SSRC 1, so the capturer has to be taken off
  // here.
  channel_->SetCapturer(1, nullptr);
}

// Frames that arrive already encoded skip the encoder, so their sizes and payload type are checked
// on entry and a bad one is dropped with a warning.
TEST_F(WebRtcVideoSendStreamFrameTest, BadPreEncodedFramesAreDroppedWithAWarning) {
  WebRtcVideoSendStream* stream =
      Start(false, VideoFormat(640, 480, 33333333, FOURCC_I420));
  uint8_t bytes[64] = {0, 0, 0, 1, 0x65};
  webrtc::RTPFragmentationHeader fragmentation;
  // One fragment that starts at offset 0; its length is filled in for each row.
  fragmentation.VerifyAndAllocateFragmentationHeader(1);
  fragmentation.fragmentationOffset[0] = 0;
  const struct {
    const char* what;
    uint8_t payload_type;
    size_t length;
    // The buffer holds 64 bytes, so 65 is one too many. A fragment of 40 would fit the buffer but
    // not the frame's 32 bytes. In the last row the sizes are right, and payload type 100, VP8, is
    // the reason to drop it.
    size_t fragment_length;
  } cases[] = {
      {"empty", 120, 0, 0},
      {"longer than its buffer", 120, 65, 65},
      {"fragment past the end", 119, 32, 40},
      {"not H.264 or H.265", 100, 32, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    webrtc::EncodedImage image(bytes, c.length, sizeof(bytes));
    fragmentation.fragmentationLength[0] = c.fragment_length;
    // The rows expect the same text, so each needs a capture of its own.
    rtc::LogCapture log;
    stream->InputEncodedFrame(capturer_.get(), c.payload_type, &image,
                              &fragmentation, nullptr);
    EXPECT_TRUE(log.Contains("Dropping pre-encoded frame"));
  }
}

// A channel whose VP8 encoders come from a fake factory, so that the frames
// and settings that reach the encoder can be seen. The capture input stamps
// frames with the runtime tick and drops a frame no newer than the last, so
// the test moves a fake tick a frame interval before each frame.
class WebRtcVideoSendStreamEncoderTest : public ::testing::Test {
 protected:
  WebRtcVideoSendStreamEncoderTest()
      : capturer_(new rtc::RefCountedObject<FakeVideoCapturer>()) {
    // The factory is filled and handed to the engine before the channel is created, so that the
    // channel's VP8 encoders come from it.
    factory_.AddSupportedVideoCodecType(webrtc::kVideoCodecVP8, "VP8");
    engine_.SetExternalEncoderFactory(&factory_);
    channel_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
  }
  ~WebRtcVideoSendStreamEncoderTest() override {
    // The capturer is detached before it stops, and the channel goes while the factory its
    // encoders came from and the fake tick are still alive.
    channel_->SetCapturer(kSsrc, nullptr);
    capturer_->Stop();
    channel_.reset();
  }

  // Attaches the capturer, started at |width| x |height| and asking for
  // that size, to kSsrc and starts sending.
  void AttachCapturer(int width, int height, bool screencast) {
    // Started at the size it is asked for, so captured and encoded sizes are the same and nothing
    // is scaled.
    const VideoFormat format(width, height, 33333333, FOURCC_I420);
    capturer_->set_screencast(screencast);
    capturer_->SetDesiredFormat(format);
    EXPECT_TRUE(capturer_->StartCapturing(format));
    EXPECT_TRUE(channel_->SetCapturer(kSsrc, capturer_.get()));
    EXPECT_TRUE(channel_->SetSend(true));
  }
  // The encoder the simulcast adapter made last.
  FakeWebRtcVideoEncoder* encoder() {
    const std::vector<FakeWebRtcVideoEncoder*> encoders = factory_.encoders();
    // Null until an encoder has been made, so tests assert on it first. A pointer fetched earlier
    // may be out of date after a change that makes a new encoder.
    return encoders.empty() ? nullptr : encoders.back();
  }

  // Frames from the capturer, and the black frame a detach sends.
  bool CaptureFrame(int width, int height) {
    tick_.AdvanceMs(33);
    return capturer_->CaptureCustomFrame(width, height, FOURCC_I420);
  }
  bool Detach() {
    // The black frame needs a newer time like any other; without the step it would carry the last
    // frame's tick and be dropped.
    tick_.AdvanceMs(33);
    return channel_->SetCapturer(kSsrc, nullptr);
  }

  // The clock comes first and the factory before the engine and channel: members are destroyed
  // from the last to the first, so both outlast the code that uses them.
  rtc::ScopedFakeClock tick_;
  FakeWebRtcVideoEncoderFactory factory_;
  WebRtcVideoEngine2 engine_;
  std::unique_ptr<WebRtcVideoChannel2> channel_;
  rtc::scoped_refptr<FakeVideoCapturer> capturer_;
};

// Follows options and stream parameters down to the VP8 settings the encoder is set up with.
// Automatic resizing needs a camera on a single SSRC, denoising a camera with noise reduction on,
// and frame dropping is off for a screencast.
TEST_F(WebRtcVideoSendStreamEncoderTest, Vp8SettingsAsTheyReachTheEncoder) {
  const struct {
    const char* what;
    bool rtx;
    bool noise_reduction;
    bool screencast;
    // The three fields from here on are the expected settings; those above are what the row sets.
    bool automatic_resize;
    bool denoising;
    bool frame_dropping;
  } cases[] = {
      {"camera", false, false, false, true, false, true},
      {"camera with noise reduction", false, true, false, true, true, true},
      // The RTX SSRC counts as a second one.
      {"camera with RTX", true, false, false, false, false, true},
      {"screencast with noise reduction", false, true, true, false, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh channel for each row, so options and streams of the row before have no say.
    channel_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
    std::vector<VideoCodec> codecs = {Vp8()};
    StreamParams sp = StreamParams::CreateLegacy(kSsrc);
    if (c.rtx) {
      // Both halves are needed, since a stream drops its RTX SSRC when the codec list has no RTX
      // payload type.
      codecs.push_back(Rtx(96, 100));
      sp.AddFidSsrc(kSsrc, kRtxSsrc);
    }
    ASSERT_TRUE(channel_->SetSendCodecs(codecs));
    VideoOptions options;
    options.noise_reduction.Set(c.noise_reduction);
    ASSERT_TRUE(channel_->SetOptions(options));
    ASSERT_TRUE(channel_->AddSendStream(sp));
    AttachCapturer(640, 480, c.screencast);
    // Counting from what the encoder already has makes the wait below end with this row's frame
    // and not with an older one.
    const size_t before = encoder() ? encoder()->frames().size() : 0;
    EXPECT_TRUE(CaptureFrame(640, 480));
    ASSERT_NE(nullptr, encoder());
    // The settings are read once the frame has reached the encoder, by which time it must have
    // been set up.
    ASSERT_TRUE(encoder()->WaitForFrames(before + 1));
    const webrtc::VideoCodecSettings settings = encoder()->last_settings();
    EXPECT_EQ(webrtc::kVideoCodecVP8, settings.codecType);
    EXPECT_EQ(c.automatic_resize, settings.codecSpecific.VP8.automaticResizeOn);
    EXPECT_EQ(c.denoising, settings.codecSpecific.VP8.denoisingOn);
    EXPECT_EQ(c.frame_dropping, settings.codecSpecific.VP8.frameDroppingOn);
    // The capturer is shared by all rows, so it is detached and stopped before the next one
    // attaches it to a new channel.
    channel_->SetCapturer(kSsrc, nullptr);
    capturer_->Stop();
  }
}

TEST_F(WebRtcVideoSendStreamEncoderTest, MutedRawInputIsBlackOfTheCapturedSize) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
  AttachCapturer(640, 480, false);
  // Unmuted again at the end, to show that the picture comes back.
  const bool mutes[] = {false, true, false};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(channel_->MuteStream(kSsrc, mutes[i]));
    EXPECT_TRUE(CaptureFrame(640, 480));
    ASSERT_NE(nullptr, encoder());
    // Waiting for each frame before the next one is captured keeps frame i tied to mutes[i].
    ASSERT_TRUE(encoder()->WaitForFrames(i + 1));
  }
  const std::vector<FakeWebRtcVideoEncoder::Frame> frames = encoder()->frames();
  // Exactly three: muting and unmuting send no frame of their own.
  ASSERT_EQ(3u, frames.size());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(640, frames[i].width);
    EXPECT_EQ(480, frames[i].height);
    EXPECT_EQ(mutes[i], frames[i].black);
  }
}

// A frame the capturer gave while the stream was not sending goes to the
// encoder when sending starts, without waiting for the capturer's next.
TEST_F(WebRtcVideoSendStreamEncoderTest, AFrameCapturedBeforeSendingGoesOutAtTheStart) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
  const VideoFormat format(640, 480, 33333333, FOURCC_I420);
  capturer_->SetDesiredFormat(format);
  EXPECT_TRUE(capturer_->StartCapturing(format));
  // Done by hand because AttachCapturer would also start sending.
  EXPECT_TRUE(channel_->SetCapturer(kSsrc, capturer_.get()));
  EXPECT_TRUE(CaptureFrame(640, 480));
  // The encoder is there before sending starts, since the capturer's size is known; it just has
  // not been given the frame.
  ASSERT_NE(nullptr, encoder());
  EXPECT_EQ(0, encoder()->encoded_frames());  // not sending: held
  // No further frame is captured after this, so the one that arrives can only be the one held.
  EXPECT_TRUE(channel_->SetSend(true));
  ASSERT_TRUE(encoder()->WaitForFrames(1));
  const std::vector<FakeWebRtcVideoEncoder::Frame> frames = encoder()->frames();
  // The held frame goes out once and is not repeated.
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(640, frames[0].width);
  EXPECT_FALSE(frames[0].black);
}

// Detaching the capturer sends one black frame of the last size: the
// capturer's before any frame, else the last frame's.
TEST_F(WebRtcVideoSendStreamEncoderTest, DetachSendsOneBlackFrameOfTheLastSize) {
  const struct {
    const char* what;
    // Whether the stream is added first and the codec set after it, the order in which an offer
    // makes them.
    bool stream_before_codec;
    int frame_width;  // 0: no frame before the detach
    int width;
    int height;
  } cases[] = {
      {"stream made before the codec, no frame", true, 0, 320, 240},
      {"no frame", false, 0, 320, 240},
      {"after a 320x240 frame", false, 320, 320, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    channel_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
    if (c.stream_before_codec) {
      ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
      ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
    } else {
      ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
      ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
    }
    AttachCapturer(320, 240, false);
    // An encoder exists before any frame, set up from the running capturer's size.
    ASSERT_NE(nullptr, encoder());
    // Kept by pointer because encoder() returns the latest one made, and the black frame is
    // expected at the one in use before the detach.
    FakeWebRtcVideoEncoder* const used = encoder();
    size_t frames = used->frames().size();
    if (c.frame_width != 0) {
      // The height follows from a 4:3 picture: 320 * 3 / 4 = 240.
      EXPECT_TRUE(CaptureFrame(c.frame_width, c.frame_width * 3 / 4));
      ASSERT_TRUE(used->WaitForFrames(++frames));
    }
    EXPECT_TRUE(Detach());
    capturer_->Stop();
    ASSERT_TRUE(used->WaitForFrames(frames + 1));
    const std::vector<FakeWebRtcVideoEncoder::Frame> seen = used->frames();
    // One frame more than before, so the black frame is sent a single time.
    ASSERT_EQ(frames + 1, seen.size());
    EXPECT_TRUE(seen.back().black);
    EXPECT_EQ(c.width, seen.back().width);
    EXPECT_EQ(c.height, seen.back().height);
  }
}

// A stream made before the answer starts with the codec's default rates;
// the answer's rates then set the encoder up once more, and the encoder
// must end up with them, since it holds its rate changes to the minimum and
// maximum it was set up with. The same codecs again leave it alone.
TEST_F(WebRtcVideoSendStreamEncoderTest, AnsweredRatesReachTheEncoder) {
  ASSERT_TRUE(channel_->SetSendCodecs({Vp8()}));
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
  AttachCapturer(320, 240, false);
  EXPECT_TRUE(CaptureFrame(320, 240));
  ASSERT_NE(nullptr, encoder());
  ASSERT_TRUE(encoder()->WaitForFrames(1));
  // The encoder's settings are in kilobits a second; these are the default 300000 and 2000000 bits
  // of the bitrate table above.
  EXPECT_EQ(300u, encoder()->last_settings().minBitrate);
  EXPECT_EQ(2000u, encoder()->last_settings().maxBitrate);
  const struct {
    const char* what;
    int min_kbps;
    int max_kbps;
    // How many encoder set-ups the step may cause, counted over all encoders of the factory.
    int new_inits;  // -1: not counted
  } steps[] = {
      {"the answer's rates", 181, 724, 1},
      {"the same answer again", 181, 724, 0},
      // The call stream is made anew here, so more than one set-up.
      {"a lower maximum", 181, 500, -1},
  };
  // The steps build on each other in one channel: the second expects no set-up because the first
  // already applied the same rates.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    VideoCodec vp8 = Vp8();
    vp8.SetParam(kCodecParamMinBitrate, step.min_kbps);
    vp8.SetParam(kCodecParamMaxBitrate, step.max_kbps);
    const size_t inits = factory_.init_sizes().size();
    ASSERT_TRUE(channel_->SetSendCodecs({vp8}));
    ASSERT_NE(nullptr, encoder());
    // Fetched after the codecs were set, since the last step may have put a new encoder in place
    // of the old one.
    const size_t frames = encoder()->frames().size();
    EXPECT_TRUE(CaptureFrame(320, 240));
    ASSERT_TRUE(encoder()->WaitForFrames(frames + 1));
    if (step.new_inits >= 0) {
      EXPECT_EQ(inits + step.new_inits, factory_.init_sizes().size());
    }
    // Read from the encoder that took the frame, so rates that got no further than the channel
    // would not pass.
    const webrtc::VideoCodecSettings settings = encoder()->last_settings();
    EXPECT_EQ(step.min_kbps, static_cast<int>(settings.minBitrate));
    EXPECT_EQ(step.max_kbps, static_cast<int>(settings.maxBitrate));
  }
}

// The negotiated codec carries the largest size a description allows; the
// encoder is first set up at the capturer's size, or at the first frame's
// when the capturer tells none, never at the codec's.
TEST_F(WebRtcVideoSendStreamEncoderTest, EncoderStartsAtTheCapturersSize) {
  const struct {
    const char* what;
    bool desired;  // the capturer was asked for its size
    bool started;  // the capturer runs before it is attached
    bool stream_first;  // as an offer makes it: the codec comes later
  } cases[] = {
      {"asked for a size", true, true, false},
      {"running at a size", false, true, false},
      {"first frame", false, false, false},
      {"stream made before the codec", true, true, true},
      {"stream made before the codec, first frame", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    channel_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
    // A new capturer as well as a new channel: the old one remembers the size it was asked for and
    // ran at, and some rows need one that can tell neither.
    capturer_ = new rtc::RefCountedObject<FakeVideoCapturer>();
    // The factory lives through all rows, so just the set-ups from this position on belong to the
    // current one.
    const size_t before = factory_.init_sizes().size();
    VideoCodec vp8 = Vp8();
    // Far from the 640x360 the capturer gives, so a set-up at the codec's size cannot go
    // unnoticed.
    vp8.width = 3840;
    vp8.height = 2160;
    if (c.stream_first) {
      ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
      ASSERT_TRUE(channel_->SetSendCodecs({vp8}));
    } else {
      ASSERT_TRUE(channel_->SetSendCodecs({vp8}));
      ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
    }
    const VideoFormat format(640, 360, 33333333, FOURCC_I420);
    if (c.desired)
      capturer_->SetDesiredFormat(format);
    if (c.started) {
      EXPECT_TRUE(capturer_->StartCapturing(format));
    }
    EXPECT_TRUE(channel_->SetCapturer(kSsrc, capturer_.get()));
    EXPECT_TRUE(channel_->SetSend(true));
    if (!c.started) {
      // Sending is on, but no size is known, so the encoder must not have been set up yet; the
      // codec's size is no substitute.
      EXPECT_EQ(before, factory_.init_sizes().size());
      EXPECT_TRUE(capturer_->StartCapturing(format));
    }
    EXPECT_TRUE(CaptureFrame(640, 360));
    ASSERT_NE(nullptr, encoder());
    ASSERT_TRUE(encoder()->WaitForFrames(1));
    const std::vector<std::pair<int, int>> sizes = factory_.init_sizes();
    // Without at least one new set-up the loop below would check nothing and still pass.
    ASSERT_LT(before, sizes.size());
    // Every set-up counts, not just the last: one at 3840x2160 that is corrected afterwards is
    // also a failure.
    for (size_t i = before; i < sizes.size(); ++i) {
      EXPECT_EQ(std::make_pair(640, 360), sizes[i]) << i;
    }
    channel_->SetCapturer(kSsrc, nullptr);
    capturer_->Stop();
  }
}

}  // namespace
}  // namespace cricket
