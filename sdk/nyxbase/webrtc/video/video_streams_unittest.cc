// The streams of a call built from their configuration records: the codec
// settings a send configuration gives, reconfiguration, protection
// choices, refused and unknown header extensions; the receive codec of a
// decoder entry, its render delay, FEC and RTX registrations and what
// reaches the pre-render callback; the audio receive stream's feed of the bandwidth estimate; the
// encoded-frame adapter and the transport adapter.

#include <string.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/video_frame_buffer.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/video/audio_receive_stream_impl.h"
#include "webrtc/video/call.h"
#include "webrtc/video/encoded_frame_callback_adapter.h"
#include "webrtc/video/transport_adapter.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/i420_frame_callback.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

// Accepts and drops each packet while reporting success, so no test built on it sees a failed
// send.
class NullTransport : public newapi::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// Rates here are in bits per second, while the codec settings made from them are in kilobits: a
// minimum of 50000 becomes 50. The frame rate and the quantiser limit are fixed at 30 and 56, and
// tests that need others overwrite the returned record.
VideoStream Stream(size_t width, size_t height, int min_bps, int target_bps,
                   int max_bps) {
  VideoStream stream;
  stream.width = width;
  stream.height = height;
  stream.max_framerate = 30;
  stream.min_bitrate_bps = min_bps;
  stream.target_bitrate_bps = target_bps;
  stream.max_bitrate_bps = max_bps;
  stream.max_qp = 56;
  return stream;
}

// One SSRC and payload type 100. The encoder may be null where only CodecFromConfig is called,
// since that test reads settings and creates no stream.
VideoSendStream::Config SendConfig(const std::string& name,
                                   VideoEncoder* encoder) {
  VideoSendStream::Config config;
  config.encoder_settings.payload_name = name;
  config.encoder_settings.payload_type = 100;
  config.encoder_settings.encoder = encoder;
  config.rtp.ssrcs = {0x100};
  return config;
}

VideoEncoderConfig EncoderConfig(std::vector<VideoStream> streams) {
  VideoEncoderConfig config;
  config.streams = streams;
  return config;
}

// Runs the static conversion without a call. The name match is case sensitive: "H264" gives its
// own type, but "h264" falls to the generic one, and the name is copied into plName unchanged
// either way.
TEST(VideoSendStreamCodecTest, CodecTypeBitratesAndLayersFromTheConfig) {
  struct Case {
    const char* name;
    VideoCodecType type;
  } cases[] = {{"VP8", kVideoCodecVP8},   {"VP9", kVideoCodecVP9},
               {"H264", kVideoCodecH264}, {"H265", kVideoCodecH265},
               {"h264", kVideoCodecGeneric}, {"I420", kVideoCodecGeneric}};
  for (const Case& c : cases) {
    VideoCodecSettings codec = internal::VideoSendStream::CodecFromConfig(
        SendConfig(c.name, nullptr),
        EncoderConfig({Stream(320, 180, 50000, 150000, 200000)}));
    EXPECT_EQ(c.type, codec.codecType) << c.name;
    EXPECT_STREQ(c.name, codec.plName);
  }

  // Three layers: the largest size, the smallest minimum, the summed
  // maxima and targets, the last layer's temporal layers for VP8.
  VideoStream top = Stream(640, 360, 300000, 700000, 900000);
  // Two thresholds separate three temporal layers, which is the 3 expected below both for the
  // codec and for simulcast stream 2.
  top.temporal_layer_thresholds_bps = {200000, 400000};
  // Lower than the 56 of the other two layers, so the expected qpMax of 56 shows that the largest
  // limit wins, not the last layer's.
  top.max_qp = 52;
  VideoCodecSettings codec = internal::VideoSendStream::CodecFromConfig(
      SendConfig("VP8", nullptr),
      EncoderConfig({Stream(160, 90, 30000, 100000, 150000),
                     Stream(320, 180, 100000, 300000, 450000), top}));
  EXPECT_EQ(640, codec.width);
  EXPECT_EQ(360, codec.height);
  // Minima are 30, 100 and 300 kbit/s; the smallest is taken, not the sum.
  EXPECT_EQ(30u, codec.minBitrate);
  // 150 + 450 + 900 kbit/s.
  EXPECT_EQ(1500u, codec.maxBitrate);
  // 100 + 300 + 700 kbit/s, the sum of the targets.
  EXPECT_EQ(1100u, codec.startBitrate);
  EXPECT_EQ(56u, codec.qpMax);
  EXPECT_EQ(3, codec.numberOfSimulcastStreams);
  EXPECT_EQ(3, codec.codecSpecific.VP8.numberOfTemporalLayers);
  EXPECT_EQ(3, codec.simulcastStream[2].numberOfTemporalLayers);
  // A layer without thresholds counts as one temporal layer, not zero.
  EXPECT_EQ(1, codec.simulcastStream[0].numberOfTemporalLayers);
  EXPECT_EQ(300u, codec.simulcastStream[1].targetBitrate);

  // Targets below the smallest minimum: a start of 300, not the minimum.
  codec = internal::VideoSendStream::CodecFromConfig(
      SendConfig("VP8", nullptr),
      EncoderConfig({Stream(320, 180, 500000, 100000, 800000)}));
  // The target is 100 kbit/s and the minimum 500, so 300 can come from neither of them.
  EXPECT_EQ(300u, codec.startBitrate);

  // Screen sharing with one threshold takes it as the target.
  VideoStream screen = Stream(1280, 720, 50000, 200000, 1000000);
  // 150 kbit/s differs from the stream's own target of 200, so the check below can tell which of
  // the two was used.
  screen.temporal_layer_thresholds_bps = {150000};
  VideoEncoderConfig screen_config = EncoderConfig({screen});
  screen_config.content_type = VideoEncoderConfig::ContentType::kScreenshare;
  codec = internal::VideoSendStream::CodecFromConfig(SendConfig("VP8", nullptr),
                                                     screen_config);
  EXPECT_EQ(kScreensharing, codec.mode);
  EXPECT_EQ(150u, codec.targetBitrate);
}

// The codec's frame rate is a byte: a faster stream is capped at its
// largest value, not wrapped into a slow one.
TEST(VideoSendStreamCodecTest, FrameRateAboveAByteIsCapped) {
  // Wrapping into a byte would turn 256 into 0, 300 into 44 and 10000 into 16. The pair 255 and
  // 256 sits on both sides of the limit.
  struct Case {
    int max_framerate;
    int expected;
  } cases[] = {{30, 30}, {255, 255}, {256, 255}, {300, 255}, {10000, 255}};
  for (const Case& c : cases) {
    VideoStream stream = Stream(320, 180, 50000, 150000, 200000);
    stream.max_framerate = c.max_framerate;
    VideoCodecSettings codec = internal::VideoSendStream::CodecFromConfig(
        SendConfig("VP8", nullptr), EncoderConfig({stream}));
    EXPECT_EQ(c.expected, codec.maxFramerate) << c.max_framerate;
  }
}

// Holds a real call driven by simulated clocks and a manual stepper, so time moves only when a
// test moves it. The stepper serves as both of the thread arguments that Call::Create takes. Each
// test must give its streams back to the call before it ends.
class SendStreamTest : public ::testing::Test {
 protected:
  SendStreamTest() : stepper_(&clocks_) {
    Call::Config config;
    config.send_transport = &transport_;
    call_.reset(Call::Create(config, clocks_.clock(), &stepper_, &stepper_));
  }

  // The cast relies on the call creating the internal class behind the public interface; tests
  // need it to reach the channel and the encoder. The result belongs to the call and goes back
  // through DestroyVideoSendStream.
  internal::VideoSendStream* Create(const VideoSendStream::Config& config,
                                    const VideoEncoderConfig& encoder_config) {
    return static_cast<internal::VideoSendStream*>(
        call_->CreateVideoSendStream(config, encoder_config));
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  NullTransport transport_;
  testing::FakeVideoEncoder encoder_{kVideoCodecVP8};
  // Declared last so that it is destroyed first, while the clocks, stepper, transport and encoder
  // it was given pointers to still exist.
  std::unique_ptr<Call> call_;
};

TEST_F(SendStreamTest, MaximumFromSizeAndIdenticalReconfigurationKeepsGoing) {
  // A maximum bitrate of 0 stands for no configured limit; the expected one is then worked out
  // from the frame size and rate.
  VideoEncoderConfig encoder_config =
      EncoderConfig({Stream(640, 480, 50000, 300000, 0)});
  internal::VideoSendStream* stream =
      Create(SendConfig("VP8", &encoder_), encoder_config);
  // 640 x 480 x 30 / 1000.
  EXPECT_EQ(9216u, encoder_.last_settings.maxBitrate);
  // Creating the stream has already initialised the encoder, so the checks below compare against
  // this count instead of a fixed number.
  int inits = encoder_.init_count;

  // An identical configuration succeeds without touching the encoder, which would otherwise be
  // restarted for nothing.
  EXPECT_TRUE(stream->ReconfigureVideoEncoder(encoder_config));
  EXPECT_EQ(inits, encoder_.init_count);

  encoder_config.streams[0].width = 320;
  encoder_config.streams[0].height = 240;
  EXPECT_TRUE(stream->ReconfigureVideoEncoder(encoder_config));
  EXPECT_EQ(inits + 1, encoder_.init_count);
  EXPECT_EQ(320u, stream->GetEncoderConfig().streams[0].width);

  // A refused encoder initialisation fails and keeps the stored config.
  encoder_.init_results = {-1};
  // The width must differ from the stored 320. An unchanged configuration would skip the
  // initialisation, and the prepared failure would not be reached.
  encoder_config.streams[0].width = 160;
  EXPECT_FALSE(stream->ReconfigureVideoEncoder(encoder_config));
  EXPECT_EQ(320u, stream->GetEncoderConfig().streams[0].width);
  call_->DestroyVideoSendStream(stream);
}

// Three SSRCs for two layers leave 0x300 without a stream.
TEST_F(SendStreamTest, SsrcsBeyondTheStreamsAreReportedInactive) {
  VideoSendStream::Config config = SendConfig("VP8", &encoder_);
  config.rtp.ssrcs = {0x100, 0x200, 0x300};
  internal::VideoSendStream* stream = Create(
      config, EncoderConfig({Stream(320, 180, 50000, 150000, 200000),
                             Stream(640, 360, 150000, 500000, 700000)}));
  stream->Start();
  // The statistics hear of each SSRC's sent size from the encoded frames;
  // the inactive one is zeroed again on reconfiguration.
  stream->ReconfigureVideoEncoder(
      EncoderConfig({Stream(320, 180, 50000, 150000, 250000),
                     Stream(640, 360, 150000, 500000, 700000)}));
  VideoSendStream::Stats stats = stream->GetStats();
  // The statistics may have no entry for the unused SSRC at all, which is accepted too; only an
  // entry that exists must read zero.
  auto third = stats.substreams.find(0x300);
  if (third != stats.substreams.end()) {
    EXPECT_EQ(0, third->second.width);
    EXPECT_EQ(0, third->second.total_bitrate_bps);
  }
  // Only two streams were set up in the pipeline's SSRC list.
  EXPECT_EQ(2, encoder_.last_settings.numberOfSimulcastStreams);
  call_->DestroyVideoSendStream(stream);
}

// NACK follows a history above zero and FEC follows the RED and ULPFEC payload types, where -1
// means not set. The third row shows that one does not switch off the other.
TEST_F(SendStreamTest, NackAndFecChoiceFromTheConfig) {
  struct Case {
    int red;
    int ulpfec;
    int history_ms;
    bool nack;
    bool fec;
  } cases[] = {
      {-1, -1, 1000, true, false},
      {116, 117, 0, false, true},
      {116, 117, 1000, true, true},
      {-1, -1, 0, false, false},
  };
  for (const Case& c : cases) {
    VideoSendStream::Config config = SendConfig("VP8", &encoder_);
    config.rtp.fec.red_payload_type = c.red;
    config.rtp.fec.ulpfec_payload_type = c.ulpfec;
    config.rtp.nack.rtp_history_ms = c.history_ms;
    internal::VideoSendStream* stream =
        Create(config, EncoderConfig({Stream(320, 180, 50000, 150000, 200000)}));
    // Both answers are read from the encoder and the channel, not from the configuration, so they
    // show what was really applied.
    EXPECT_EQ(c.nack, stream->vie_encoder()->nack_enabled()) << c.red;
    EXPECT_EQ(c.fec, stream->vie_channel()->IsSendingFecEnabled()) << c.red;
    call_->DestroyVideoSendStream(stream);
  }
}

TEST_F(SendStreamTest, UnknownAndRefusedExtensionsAreLeftOff) {
  // Must exist before the streams are created, because refusals are logged during creation and are
  // the only sign of them checked here.
  rtc::LogCapture log;
  VideoSendStream::Config config = SendConfig("VP8", &encoder_);
  config.rtp.extensions.push_back(
      RtpExtension("urn:vexa:video-temporal-layer", 5));
  config.rtp.extensions.push_back(RtpExtension(RtpExtension::kTOffset, 2));
  // Outside the one-byte header's ids: refused by the RTP modules.
  config.rtp.extensions.push_back(RtpExtension(RtpExtension::kAbsSendTime, 40));
  internal::VideoSendStream* stream =
      Create(config, EncoderConfig({Stream(320, 180, 50000, 150000, 200000)}));
  // An unknown URI is dropped without a refusal being logged, whereas a known extension with an
  // unusable id is logged. The one-byte header has four bits for the id, with 1 to 14 usable, so
  // 40 cannot be written.
  EXPECT_FALSE(log.Contains("video-temporal-layer refused"));
  EXPECT_TRUE(log.Contains("refused with id 40"));
  call_->DestroyVideoSendStream(stream);

  config.rtp.extensions = {RtpExtension(RtpExtension::kTOffset, 0)};
  VideoReceiveStream::Config receive_config;
  receive_config.rtp.remote_ssrc = 0x500;
  // The receiving side treats an id that does not fit the same way: 99 is known by its URI but
  // refused, and the log says so.
  receive_config.rtp.extensions = {RtpExtension(RtpExtension::kVideoRotation, 99)};
  VideoReceiveStream* receive = call_->CreateVideoReceiveStream(receive_config);
  EXPECT_TRUE(log.Contains("refused with id 99"));
  call_->DestroyVideoReceiveStream(receive);
}

// The receive mapping differs from the send one: "VP9" gives the generic type here, while
// CodecFromConfig has a type for it. Case matters on this side as well.
TEST(VideoReceiveStreamCodecTest, ReceiveCodecOfADecoderEntry) {
  struct Case {
    const char* name;
    VideoCodecType type;
  } cases[] = {{"VP8", kVideoCodecVP8}, {"H264", kVideoCodecH264},
               {"H265", kVideoCodecH265}, {"VP9", kVideoCodecGeneric},
               {"vp8", kVideoCodecGeneric}};
  for (const Case& c : cases) {
    VideoReceiveStream::Decoder decoder;
    decoder.payload_type = 101;
    decoder.payload_name = c.name;
    VideoCodecSettings codec =
        internal::VideoReceiveStream::CreateDecoderVideoCodec(decoder);
    EXPECT_EQ(c.type, codec.codecType) << c.name;
    EXPECT_EQ(101, codec.plType);
    // A decoder entry carries neither size nor bitrate, so 320 x 180 and the three rates of 300
    // are fixed starting values from the conversion itself.
    EXPECT_EQ(320, codec.width);
    EXPECT_EQ(180, codec.height);
    EXPECT_EQ(300u, codec.startBitrate);
    EXPECT_EQ(300u, codec.maxBitrate);
    EXPECT_EQ(300u, codec.minBitrate);
  }
}

// Counts calls and ignores the frame, which is enough to tell whether a frame was passed on.
class FrameCounter : public I420FrameCallback {
 public:
  void FrameCallback(VideoFrame*) override { ++frames; }
  int frames = 0;
};

// A buffer whose pixels live elsewhere (a texture), named by a handle.
class NativeBuffer : public VideoFrameBuffer {
 public:
  int width() const override { return 4; }
  int height() const override { return 4; }
  // There are no pixels in memory to read, so code that handles this buffer has to check
  // native_handle first.
  const uint8_t* data(PlaneType) const override { return nullptr; }
  int stride(PlaneType) const override { return 0; }
  // A handle that is not null is what marks the buffer as native. The const_cast is needed because
  // a const method has to return a plain void pointer.
  void* native_handle() const override { return const_cast<int*>(&handle_); }
  rtc::scoped_refptr<VideoFrameBuffer> NativeToI420Buffer() override {
    return nullptr;
  }

 private:
  // Only the address is used, as the handle; the value has no meaning.
  int handle_ = 1;
};

// Reuses the call, clocks and transport of the send tests and adds a decoder.
class ReceiveStreamTest : public SendStreamTest {
 protected:
  // One VP8 decoder on payload type 100, receiving from SSRC 0x500. Tests add FEC, RTX or delays
  // to the returned copy.
  VideoReceiveStream::Config Config() {
    VideoReceiveStream::Config config;
    VideoReceiveStream::Decoder decoder;
    decoder.decoder = &decoder_;
    decoder.payload_type = 100;
    decoder.payload_name = "VP8";
    config.decoders.push_back(decoder);
    config.rtp.remote_ssrc = 0x500;
    config.rtp.local_ssrc = 0x501;
    return config;
  }
  // Destroyed before the base class's call, and the configuration holds only a pointer to it. A
  // stream left undestroyed at the end of a test would outlive its decoder.
  testing::FakeVideoDecoder decoder_;
};

TEST_F(ReceiveStreamTest, NativeHandleFramesSkipThePreRenderCallback) {
  FrameCounter pre_render;
  VideoReceiveStream::Config config = Config();
  config.pre_render_callback = &pre_render;
  internal::VideoReceiveStream* stream =
      static_cast<internal::VideoReceiveStream*>(
          call_->CreateVideoReceiveStream(config));
  test::FrameGenerator frames(64, 48);
  VideoFrame memory_frame = frames.NextFrame();
  // Calls the stream's frame callback directly, so no packet or decoder is involved.
  stream->FrameCallback(&memory_frame);
  // RefCountedObject supplies the reference counting that the buffer interface leaves abstract;
  // the frame's reference then keeps the buffer alive.
  VideoFrame native_frame(new rtc::RefCountedObject<NativeBuffer>(), 1, 0,
                          kVideoRotation_0);
  stream->FrameCallback(&native_frame);
  // Two frames went in and only the one held in memory was counted.
  EXPECT_EQ(1, pre_render.frames);
  call_->DestroyVideoReceiveStream(stream);
}

TEST_F(ReceiveStreamTest, FecAndRtxRegistrationsTakeRedAndItsRtx) {
  VideoReceiveStream::Config config = Config();
  config.rtp.fec.ulpfec_payload_type = 117;
  config.rtp.fec.red_payload_type = 116;
  config.rtp.fec.red_rtx_payload_type = 118;
  // The key is the media payload type; the value is the RTX SSRC followed by the RTX payload type.
  config.rtp.rtx[100] = {0x600, 101};
  config.rtp.rtx[96] = {0x700, 97};
  internal::VideoReceiveStream* stream =
      static_cast<internal::VideoReceiveStream*>(
          call_->CreateVideoReceiveStream(config));
  stream->Start();
  // RED carrying VP8 is unwrapped and taken.
  std::vector<uint8_t> red = testing::RtpPacketBuilder()
                                 .PayloadType(116)
                                 .Seq(1)
                                 .Timestamp(3000)
                                 .Ssrc(0x500)
                                 .Payload(21, 0x11)
                                 .Build();
  // Byte 12 is the first after the fixed RTP header, as the packet has no CSRCs or extensions. A
  // clear top bit marks the last block and the lower seven bits hold the payload type. The 21
  // payload bytes are thus one RED header byte and 20 of media.
  red[12] = 100;  // last RED block: media payload type 100
  EXPECT_TRUE(stream->DeliverRtp(red.data(), red.size()));
  // An unregistered payload type is not.
  std::vector<uint8_t> other = testing::RtpPacketBuilder()
                                   .PayloadType(55)
                                   .Seq(2)
                                   .Ssrc(0x500)
                                   .Payload(20, 0x11)
                                   .Build();
  EXPECT_FALSE(stream->DeliverRtp(other.data(), other.size()));
  stream->Stop();
  call_->DestroyVideoReceiveStream(stream);
}

// A decoder that renders by itself brings its own delay, which the coding
// module's timing then uses instead of the configured render delay; before
// any frame the target delay is that render delay alone.
TEST_F(ReceiveStreamTest, RenderDelayOfTheDecoderOrOfTheConfig) {
  // The second and third rows differ from the first in is_renderer. The last one shows that a
  // renderer's delay of 0 counts as a real value and does not fall back to the configured 25.
  struct Case {
    bool is_renderer;
    int expected_delay_ms;
    int render_delay_ms;
    int timing_delay_ms;
  } cases[] = {
      {false, 40, 25, 25},
      {true, 40, 25, 40},
      {true, 0, 25, 0},
  };
  for (const Case& c : cases) {
    VideoReceiveStream::Config config = Config();
    config.decoders[0].is_renderer = c.is_renderer;
    config.decoders[0].expected_delay_ms = c.expected_delay_ms;
    config.render_delay_ms = c.render_delay_ms;
    internal::VideoReceiveStream* stream =
        static_cast<internal::VideoReceiveStream*>(
            call_->CreateVideoReceiveStream(config));
    // Read from the coding module, where the chosen delay ends up, not from the stream's
    // configuration.
    EXPECT_EQ(c.timing_delay_ms, stream->vie_channel()->vcm()->Delay())
        << c.is_renderer << " " << c.expected_delay_ms;
    call_->DestroyVideoReceiveStream(stream);
  }
}

// Two RTX entries with their own SSRCs: the call hands this stream the RTX
// SSRC of the lower media payload type only, so that is the one the channel
// must take for RTX, whichever payload type the retransmission repeats.
TEST_F(ReceiveStreamTest, RtxOnTheRoutedSsrcOfTwoEntriesIsRestored) {
  VideoReceiveStream::Config config = Config();
  config.rtp.rtx[100] = {0x600, 101};
  // Added second but with the lower key. The map is ordered by key, so this entry comes first and
  // its SSRC 0x700 is the one expected below.
  config.rtp.rtx[96] = {0x700, 97};
  internal::VideoReceiveStream* stream =
      static_cast<internal::VideoReceiveStream*>(
          call_->CreateVideoReceiveStream(config));
  stream->Start();
  uint32_t rtx_ssrc = 0;
  EXPECT_TRUE(stream->vie_channel()->vie_receiver()->GetRtxSsrc(&rtx_ssrc));
  EXPECT_EQ(0x700u, rtx_ssrc);

  // Goes through the call instead of the stream's own DeliverRtp, so that the routing by SSRC is
  // tested along with the channel.
  auto deliver = [this](const std::vector<uint8_t>& packet) {
    return call_->Receiver()->DeliverPacket(DeliveryMediaType::kVideo,
                                            packet.data(), packet.size());
  };
  // Media first (VP8 delta packets): a retransmission takes the payload type
  // last seen on it.
  EXPECT_EQ(PacketReceiver::kDeliveryOk,
            deliver(testing::RtpPacketBuilder()
                        .PayloadType(100)
                        .Seq(10)
                        .Timestamp(3000)
                        .Ssrc(0x500)
                        .Payload(20, 0x11)
                        .Build()));
  // The second row puts the other entry's RTX payload type on the routed SSRC and is still taken.
  // The third uses that entry's own SSRC, which the call has not routed to a stream.
  struct Case {
    uint32_t ssrc;
    uint8_t payload_type;
    PacketReceiver::DeliveryStatus status;
  } cases[] = {
      {0x700, 97, PacketReceiver::kDeliveryOk},
      {0x700, 101, PacketReceiver::kDeliveryOk},
      {0x600, 101, PacketReceiver::kDeliveryUnknownSsrc},
  };
  // Numbers the RTX packets themselves, separately from the media sequence numbers they carry.
  uint16_t seq = 1;
  for (const Case& c : cases) {
    // The repeated packet's sequence number leads the payload.
    std::vector<uint8_t> rtx = testing::RtpPacketBuilder()
                                   .PayloadType(c.payload_type)
                                   .Seq(seq)
                                   .Timestamp(3000 + 3000u * seq)
                                   .Ssrc(c.ssrc)
                                   .Payload(22, 0x11)
                                   .Build();
    // RTX puts the original sequence number in the first two payload bytes, high byte first. The
    // three packets carry 11, 12 and 13, following the media packet 10. The 22 bytes are these two
    // and 20 of media.
    rtx[12] = 0;
    // The increment also moves the next packet's own number and timestamp on, so it has to come
    // after the builder has used seq.
    rtx[13] = static_cast<uint8_t>(10 + seq++);
    // The payload type is widened to int for the message, since a stream would print a uint8_t as
    // a character.
    EXPECT_EQ(c.status, deliver(rtx))
        << std::hex << c.ssrc << std::dec << " pt " << int{c.payload_type};
  }
  stream->Stop();
  call_->DestroyVideoReceiveStream(stream);
}

// Pins the exact text of the three configuration records. The optional sync group must leave no
// trace when it is empty, neither a name nor a separator.
TEST(ReceiveConfigTextTest, SyncGroupOnlyWhenSet) {
  VideoReceiveStream::Config config;
  config.rtp.remote_ssrc = 7;
  config.rtp.rtx[96] = {8, 97};
  config.rtp.rtx[100] = {9, 101};
  std::string text = config.ToString();
  EXPECT_EQ(std::string::npos, text.find("sync_group"));
  EXPECT_NE(std::string::npos,
            text.find("rtx: {96 -> {ssrc: 8, payload_type: 97}100 -> {ssrc: 9, "
                      "payload_type: 101}}"));
  config.sync_group = "av";
  // The neighbours are part of the searched text, so this checks the position of the group as well
  // as its value. The 10 is the default render delay, as the test sets none.
  EXPECT_NE(std::string::npos,
            config.ToString().find(", render_delay_ms: 10, sync_group: av, "
                                   "pre_decode_callback: nullptr"));

  AudioReceiveStream::Config audio;
  audio.rtp.remote_ssrc = 5;
  audio.voe_channel_id = 2;
  EXPECT_EQ("{rtp: {remote_ssrc: 5, extensions: []}, voe_channel_id: 2}",
            audio.ToString());
  audio.sync_group = "av";
  EXPECT_EQ(
      "{rtp: {remote_ssrc: 5, extensions: []}, voe_channel_id: 2, sync_group: "
      "av}",
      audio.ToString());

  // Fields left alone show their defaults: -1 for payload types that are not set, 0 for the delays
  // and nullptr for the callbacks.
  VideoSendStream::Config send;
  send.encoder_settings.payload_name = "VP8";
  send.encoder_settings.payload_type = 100;
  send.rtp.ssrcs = {1, 2};
  send.rtp.max_packet_size = 1200;
  send.rtp.c_name = "me";
  EXPECT_EQ(
      "{encoder_settings: {payload_name: VP8, payload_type: 100, encoder: "
      "nullptr}, rtp: {ssrcs: [1, 2], max_packet_size: 1200, extensions: [], "
      "nack: {rtp_history_ms: 0}, fec: {ulpfec_payload_type: -1, "
      "red_payload_type: -1}, rtx: {ssrcs: [], payload_type: -1}, c_name: "
      "me}, pre_encode_callback: nullptr, post_encode_callback: nullptr, "
      "local_renderer: nullptr, render_delay_ms: 0, target_delay_ms: 0, "
      "suspend_below_min_bitrate: off}",
      send.ToString());
}

// Stands in for the bandwidth estimator and records what it is fed. The three vectors grow
// together, so the same index in each describes one packet.
class CountingEstimator : public RemoteBitrateEstimator {
 public:
  void OnRttUpdate(int64_t) override {}
  void IncomingPacketFeedbackVector(const std::vector<PacketFeedback>&) override {}
  void IncomingPacket(int64_t, size_t payload_size, const RTPHeader& header,
                      bool was_paced) override {
    payload_sizes.push_back(payload_size);
    send_times.push_back(header.extension.absoluteSendTime);
    paced.push_back(was_paced);
  }
  void RemoveStream(uint32_t) override {}
  // Reports that there is no estimate and leaves the output arguments untouched.
  bool LatestEstimate(std::vector<uint32_t>*, uint32_t*) const override {
    return false;
  }
  bool GetStats(ReceiveBandwidthStats*) const override { return false; }
  void SetMinMaxBitrate(uint32_t, uint32_t) override {}

  std::vector<size_t> payload_sizes;
  std::vector<uint32_t> send_times;
  std::vector<bool> paced;
};

// Runs the audio stream without a call, as it needs just the estimator and a configuration. The
// stream accepts valid packets with or without a send time but passes on only those that have one.
TEST(AudioReceiveStreamTest, FeedsOnlyAbsoluteSendTimePackets) {
  testing::SimulatedClockPair clocks;
  CountingEstimator estimator;
  AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = 0x42;
  // Id 3 is bound to the absolute send time. The test sends elements under ids 3 and 4 to show
  // that the binding decides, not the shape of the element.
  config.rtp.extensions = {RtpExtension(RtpExtension::kAudioLevel, 1),
                           RtpExtension(RtpExtension::kAbsSendTime, 3),
                           RtpExtension(RtpExtension::kVideoRotation, 4)};
  internal::AudioReceiveStream stream(&estimator, config);

  std::vector<uint8_t> plain =
      testing::RtpPacketBuilder().Ssrc(0x42).Payload(160).Build();
  EXPECT_TRUE(stream.DeliverRtp(plain.data(), plain.size()));
  // The packet was accepted, yet without a send time there is nothing for the estimator to use.
  EXPECT_TRUE(estimator.payload_sizes.empty());

  std::vector<uint8_t> with_time = testing::RtpPacketBuilder()
                                       .Ssrc(0x42)
                                       .Element(3, {0x12, 0x34, 0x56})
                                       .Payload(160)
                                       .Build();
  EXPECT_TRUE(stream.DeliverRtp(with_time.data(), with_time.size()));
  ASSERT_EQ(1u, estimator.payload_sizes.size());
  // The size is that of the payload alone, without the header and its extension.
  EXPECT_EQ(160u, estimator.payload_sizes[0]);
  // The element's three bytes are read with the high byte first.
  EXPECT_EQ(0x123456u, estimator.send_times[0]);
  EXPECT_FALSE(estimator.paced[0]);

  // Id 4 was not taken (video orientation is not an audio extension): a
  // 3-byte element under id 4 is not read as the send time.
  std::vector<uint8_t> rotation_id = testing::RtpPacketBuilder()
                                         .Ssrc(0x42)
                                         .Element(4, {0x12, 0x34, 0x56})
                                         .Payload(160)
                                         .Build();
  EXPECT_TRUE(stream.DeliverRtp(rotation_id.data(), rotation_id.size()));
  // Still the one packet from before: the element under id 4 has the same length and bytes but was
  // not fed.
  EXPECT_EQ(1u, estimator.payload_sizes.size());

  std::vector<uint8_t> broken = with_time;
  // The version is in the top two bits: 0x40 gives 1, while RTP requires 2.
  broken[0] = 0x40;  // version 1
  EXPECT_FALSE(stream.DeliverRtp(broken.data(), broken.size()));
  // Five bytes are less than the twelve of the fixed RTP header, so an otherwise valid packet is
  // refused by its length.
  EXPECT_FALSE(stream.DeliverRtp(with_time.data(), 5));
}

// Stores a copy of each frame record. The record's data pointer is copied, not the bytes, so the
// buffer has to live as long as the entries are read.
class RecordingObserver : public EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const EncodedFrame& frame) override {
    frames.push_back(frame);
  }
  std::vector<EncodedFrame> frames;
};

TEST(EncodedFrameCallbackAdapterTest, ConvertsFrameTypes) {
  RecordingObserver observer;
  internal::EncodedFrameCallbackAdapter adapter(&observer);
  EXPECT_EQ(1, adapter.decode());
  uint8_t data[4] = {1, 2, 3, 4};
  CodecFrameInfo info;
  // Clears the codec-specific part as well, so that only the codec type set next carries a value.
  memset(&info, 0, sizeof(info));
  info.codecType = kVideoCodecH264;
  struct Case {
    EncodedFrameType in;
    FrameType out;
  } cases[] = {{kKeyFrame, kVideoFrameKey},
               {kDeltaFrame, kVideoFrameDelta},
               {kSkipFrame, kEmptyFrame}};
  for (const Case& c : cases) {
    EncodedImage image(data, sizeof(data), sizeof(data));
    image._frameType = c.in;
    image._encodedWidth = 640;
    image._encodedHeight = 480;
    image.ntp_time_ms_ = 1234;
    EXPECT_EQ(0, adapter.OnEncodedImage(image, &info, nullptr));
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(observer.frames.empty());
    const EncodedFrame& frame = observer.frames.back();
    EXPECT_EQ(c.out, frame.frame_type_);
    // Compares addresses: the adapter hands on the encoder's buffer without copying it, so an
    // observer that keeps the bytes must copy them itself.
    EXPECT_EQ(data, frame.data_);
    EXPECT_EQ(4u, frame.length_);
    EXPECT_EQ(640u, frame.encoded_width_);
    EXPECT_EQ(1234, frame.ntp_time_ms_);
    EXPECT_EQ(kVideoCodecH264, frame.codec_type_);
  }
  adapter.set_observer(nullptr);
  EncodedImage image(data, sizeof(data), sizeof(data));
  // Without an observer the adapter still reports success to the encoder, and the count stays at
  // the three frames of the loop.
  EXPECT_EQ(0, adapter.OnEncodedImage(image, &info, nullptr));
  EXPECT_EQ(3u, observer.frames.size());
}

// The capture thread delivers while the worker thread clears the observer
// and destroys it: from the moment the clear returns, nothing may reach it.
TEST(EncodedFrameCallbackAdapterTest, ClearedObserverIsNeverCalledAgain) {
  class CountingObserver : public EncodedFrameObserver {
   public:
    // A plain int, not an atomic: the capture thread increments it and the test thread reads it
    // only after set_observer has returned. The test thus relies on that call to order the two
    // threads.
    void EncodedFrameCallback(const EncodedFrame&) override { ++frames; }
    int frames = 0;
  };
  std::unique_ptr<CountingObserver> observer(new CountingObserver);
  internal::EncodedFrameCallbackAdapter adapter(observer.get());
  std::atomic<int> delivered(0);
  std::atomic<bool> stop(false);
  std::thread capture([&] {
    uint8_t data[4] = {1, 2, 3, 4};
    EncodedImage image(data, sizeof(data), sizeof(data));
    while (!stop.load()) {
      adapter.OnEncodedImage(image, nullptr, nullptr);
      // Counted after the adapter returns, so a count of 100 means that 100 calls have finished.
      ++delivered;
    }
  });
  // Lets the capture thread get going first, so that the clear below meets running deliveries and
  // not an idle adapter.
  while (delivered.load() < 100) {
    std::this_thread::yield();
  }
  adapter.set_observer(nullptr);
  const int seen = observer->frames;
  // Destroyed while the capture thread is still delivering. A late callback would touch freed
  // memory, which a memory checker can report.
  observer.reset();
  const int after_clear = delivered.load();
  // Another 100 deliveries have to pass with the observer gone; stopping at once could end the
  // test before a late call had a chance to happen.
  while (delivered.load() < after_clear + 100) {
    std::this_thread::yield();
  }
  stop.store(true);
  // The thread uses locals of this test by reference, and destroying a std::thread that has not
  // been joined ends the program.
  capture.join();
  // All of the first 100 deliveries ran before the clear, so the observer must have seen at least
  // that many.
  EXPECT_GE(seen, 100);
}

class AnsweringTransport : public newapi::Transport {
 public:
  // The comma operator counts the call first and then returns the answer, so refused packets are
  // counted too.
  bool SendRtp(const uint8_t*, size_t) override { return ++rtp, answer; }
  bool SendRtcp(const uint8_t*, size_t) override { return ++rtcp, answer; }
  bool answer = true;
  int rtp = 0, rtcp = 0;
};

TEST(TransportAdapterTest, SendsOnlyWhileEnabled) {
  AnsweringTransport transport;
  internal::TransportAdapter adapter(&transport);
  uint8_t packet[20] = {0};
  // A new adapter starts disabled. A packet dropped for that reason gives 0, which differs from
  // the -1 of a failed send.
  EXPECT_EQ(0, adapter.SendPacket(0, packet, 20));
  EXPECT_EQ(0, adapter.SendRTCPPacket(0, packet, 20));
  EXPECT_EQ(0, transport.rtp + transport.rtcp);
  adapter.Enable();
  // Enabled twice but disabled once below: the state is a flag, not a count, so a single Disable
  // is enough.
  adapter.Enable();
  // Success is reported as the number of bytes, here the full 20.
  EXPECT_EQ(20, adapter.SendPacket(0, packet, 20));
  EXPECT_EQ(20, adapter.SendRTCPPacket(0, packet, 20));
  transport.answer = false;
  EXPECT_EQ(-1, adapter.SendPacket(0, packet, 20));
  adapter.Disable();
  EXPECT_EQ(0, adapter.SendRTCPPacket(0, packet, 20));
  // One accepted and one refused packet; the one sent before Enable did not get this far.
  EXPECT_EQ(2, transport.rtp);
  EXPECT_EQ(1, transport.rtcp);

  internal::TransportAdapter without_transport(nullptr);
  without_transport.Enable();
  // Enabled but with no transport, the adapter drops the packet and returns 0, just as when it is
  // disabled.
  EXPECT_EQ(0, without_transport.SendPacket(0, packet, 20));
}

}  // namespace
}  // namespace webrtc
