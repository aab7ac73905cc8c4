// The module against ffmpeg on 127.0.0.1: ffmpeg's G.711 and Opus RTP
// decoded through our receiver, and our Opus and G.722 RTP (the module
// through the RTP audio sender) decoded by ffmpeg from an SDP description.

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/audio_coding/neteq/testing/neteq_simulator.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr double kToneHz = 1000;

// Share of the signal's energy that lies in the tone at |freq|: 1 for a
// clean tone, lower with noise, distortion and gaps.
double ToneShare(const std::vector<int16_t>& s, size_t from, size_t to,
                 int rate, double freq) {
  // A recording shorter than the window is measured over what it holds. One that ends before
  // |from| gives 0 here, so s[from] below is not read past the end.
  to = std::min(to, s.size());
  if (to <= from)
    return 0;
  const double tone = test::GoertzelPower(&s[from], to - from, rate, freq);
  double energy = 0;
  for (size_t i = from; i < to; ++i)
    energy += static_cast<double>(s[i]) * s[i];
  // For a clean sine of amplitude 4096 the mean square is 8388608 and the Goertzel power 4194304,
  // so twice the power over the mean square is 1. Pure silence has a mean square of 0 and gives 0
  // instead of a division by zero.
  const double mean_square = energy / (to - from);
  // A sine of amplitude A gives A^2 / 4 and a mean square of A^2 / 2.
  return mean_square > 0 ? 2 * tone / mean_square : 0;
}

// encoder_args goes into the ffmpeg command line as it stands, and the payload type it leads to
// must be the one in receive_codec, or the module can't match the packets to a decoder.
// playout_rate may differ from the codec's rate; the pcma case plays at 16000 to have the output
// resampled.
struct FromFfmpegCase {
  const char* name;
  const char* encoder_args;
  int source_rate;
  CodecInst receive_codec;
  int playout_rate;
};

class FfmpegToReceiverTest : public ::testing::TestWithParam<FromFfmpegCase> {};

TEST_P(FfmpegToReceiverTest, FfmpegRtpDecodesThroughOurReceiver) {
  const FromFfmpegCase& c = GetParam();
  // The socket is opened before ffmpeg starts, because its port goes into the command and packets
  // may come at once.
  testing::UdpReceiver receiver;
  ASSERT_TRUE(receiver.ok());
  // "timeout 30" bounds the run, so the join below can't wait forever on a stuck ffmpeg. Without
  // -re ffmpeg sends as fast as it encodes; arrival times therefore carry no meaning, and the
  // packets are paced by their RTP timestamps later.
  const std::string command =
      "timeout 30 ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "
      "sine=frequency=1000:sample_rate=" + std::to_string(c.source_rate) +
      ":duration=3 " + c.encoder_args + " -f rtp rtp://127.0.0.1:" +
      std::to_string(receiver.port()) + " > /dev/null 2>&1";
  int status = -1;
  // The command gets its own thread so that this one can drain the socket meanwhile. status is
  // written there and may be read only after the join.
  std::thread sender([&] { testing::RunCommand(command, &status); });
  std::vector<test::SimPacket> packets;
  std::vector<uint8_t> datagram;
  // Collects until a Receive comes back empty-handed, which is how the end of the stream is
  // noticed. Datagrams that don't parse as RTP are dropped.
  while (receiver.Receive(&datagram, 3000)) {
    test::SimPacket p;
    if (test::ParseRtpPacket(datagram.data(), datagram.size(), &p))
      packets.push_back(p);
  }
  sender.join();
  ASSERT_EQ(0, status);
  // 3 s in 20 ms packets make about 150; more than 100 shows that a real stream arrived before its
  // sound is judged.
  ASSERT_GT(packets.size(), 100u);

  // Played on the simulated clock: each packet arrives 20 ms after its
  // media time.
  const int clock_rate = c.receive_codec.plfreq;
  // RTP timestamps start at an arbitrary value, so all media times are taken relative to the first
  // packet, which has to be the earliest one.
  const uint32_t ts0 = packets[0].header.timestamp;
  SimulatedClock clock(1000000);
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(1, &clock));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(c.receive_codec));
  size_t next = 0;
  std::vector<int16_t> out;
  int failures = 0;
  const int64_t start = clock.TimeInMilliseconds();
  // 350 blocks are 3.5 s: the 3 s of media, the 20 ms delay and some tail, so that every packet
  // falls due before the loop ends.
  for (int block = 0; block < 350; ++block) {
    const int64_t now = clock.TimeInMilliseconds() - start;
    // The subtraction is done in uint32_t so that it survives a timestamp wrap, and only then
    // widened so that the product with 1000 can't overflow. For Opus the second packet is 960
    // ticks on: 960 * 1000 / 48000 + 20 = 40 ms, so it goes in just before the block at 40 ms is
    // played.
    while (next < packets.size() &&
           static_cast<int64_t>(packets[next].header.timestamp - ts0) * 1000 /
                   clock_rate + 20 <= now) {
      WebRtcRTPHeader h;
      // Only the codec-specific part needs clearing, as frameType and header are both assigned
      // below.
      memset(&h.type, 0, sizeof(h.type));
      h.frameType = kAudioFrameSpeech;
      h.header = packets[next].header;
      failures += acm->IncomingPacket(packets[next].payload.data(),
                                      packets[next].payload.size(), h) != 0;
      ++next;
    }
    AudioFrame frame;
    ASSERT_EQ(0, acm->PlayoutData10Ms(c.playout_rate, &frame));
    ASSERT_EQ(static_cast<size_t>(c.playout_rate / 100), frame.samples_per_channel_);
    // Takes the first channel of the interleaved samples, so that out grows by playout_rate / 100
    // values a block whatever the decoder's channel count.
    for (size_t i = 0; i < frame.samples_per_channel_; ++i)
      out.push_back(frame.data_[i * frame.num_channels_]);
    clock.AdvanceTimeMilliseconds(10);
  }
  // Each refused packet adds one to failures; the line after it makes sure that none was left
  // waiting when the loop ended.
  EXPECT_EQ(0, failures);
  EXPECT_EQ(packets.size(), next);

  // From 0.5 s to 2.5 s the tone plays without a gap.
  const double share = ToneShare(out, c.playout_rate / 2, c.playout_rate * 5 / 2,
                                 c.playout_rate, kToneHz);
  // Covers the same two seconds as the tone share. out holds 3.5 s by now, so the window ending at
  // 2.5 s lies inside it.
  const double rms = test::Rms(&out[c.playout_rate / 2], c.playout_rate * 2);
  AudioNetworkStatistics stats;
  acm->GetNetworkStatistics(&stats);
  AudioDecodingCallStats calls;
  acm->GetDecodingCallStatistics(&calls);
  printf("[%s] %zu packets, tone share %.4f, RMS %.0f, normal %d of %d\n", c.name,
         packets.size(), share, rms, calls.decoded_normal, calls.calls_to_neteq);
  RecordProperty("tone_share", std::to_string(share));
  EXPECT_GT(share, 0.97);
  // ffmpeg's sine has amplitude 1/8 of full scale.
  EXPECT_NEAR(4096 / sqrt(2.0), rms, 400);
  // Of the 350 blocks about 300 have media behind them; the rest are the start before the first
  // packet and the tail after the last, so more than 250 must come from normal decoding.
  EXPECT_GT(calls.decoded_normal, 250);
}

CodecInst Inst(int pltype, const char* name, int freq, int pacsize,
               int channels, int rate) {
  CodecInst c;
  memset(&c, 0, sizeof(c));
  c.pltype = pltype;
  // The memset has zeroed the last byte of plname and the copy stops one short of it, so a name
  // that is too long is cut but still terminated.
  strncpy(c.plname, name, sizeof(c.plname) - 1);
  c.plfreq = freq;
  c.pacsize = pacsize;
  c.channels = channels;
  c.rate = rate;
  return c;
}

// A -packetsize of 172 is the 12-byte RTP header and 160 G.711 bytes, which is 20 ms at 8000 Hz
// and matches the pacsize of 160. Opus has no fixed payload type, so ffmpeg is told to use the 111
// that the receiver registers.
INSTANTIATE_TEST_SUITE_P(
    Codecs,
    FfmpegToReceiverTest,
    ::testing::Values(
        FromFfmpegCase{"pcmu", "-c:a pcm_mulaw -packetsize 172", 8000,
                       Inst(0, "PCMU", 8000, 160, 1, 64000), 8000},
        FromFfmpegCase{"pcma", "-c:a pcm_alaw -packetsize 172", 8000,
                       Inst(8, "PCMA", 8000, 160, 1, 64000), 16000},
        FromFfmpegCase{"opus", "-c:a libopus -b:a 48k -frame_duration 20 -payload_type 111",
                       48000, Inst(111, "opus", 48000, 960, 1, 64000), 48000}),
    [](const ::testing::TestParamInfo<FromFfmpegCase>& info) {
      // Becomes the suffix of the test's name, where gtest accepts only letters, digits and
      // underscores.
      return std::string(info.param.name);
    });

// Our encoded stream through the RTP audio sender, collected as packets.
class Collector : public AudioPacketizationCallback, public Transport {
 public:
  // sender_ gets this object as its transport, so a payload handed to SendData comes back through
  // SendPacket as a finished RTP packet. SSRC, sequence number and start timestamp are fixed to
  // make runs repeatable.
  explicit Collector(Clock* clock)
      : clock_(clock),
        sender_(1, true, clock, this, nullptr, nullptr, nullptr, nullptr,
                nullptr) {
    sender_.SetSSRC(0x5eed);
    sender_.SetSequenceNumber(100);
    sender_.SetStartTimestamp(0, true);
    sender_.SetSendingStatus(true);
    sender_.SetSendingMediaStatus(true);
  }
  // Must succeed before the first SendData, since the RTP sender has to know the payload type it
  // is asked to send.
  bool Register(const CodecInst& c) {
    return sender_.RegisterSendPayload(c.plname, static_cast<int8_t>(c.pltype),
                                   c.plfreq, c.channels, c.rate) == 0;
  }
  // The capture time comes from the simulated clock, which the test moves on by 10 ms after each
  // block.
  int32_t SendData(FrameType frame_type, uint8_t payload_type,
                   uint32_t timestamp, const uint8_t* payload_data,
                   size_t payload_len_bytes,
                   const RTPFragmentationHeader* fragmentation) override {
    return sender_.SendOutgoingData(frame_type, static_cast<int8_t>(payload_type),
                                    timestamp, clock_->TimeInMilliseconds(),
                                    payload_data, payload_len_bytes,
                                    fragmentation);
  }
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Copies the bytes, as the buffer belongs to the RTP sender. Returning the full length reports
    // the packet as sent.
    packets.emplace_back(p, p + len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  std::vector<std::vector<uint8_t>> packets;

 private:
  Clock* const clock_;
  RTPSender sender_;
};

// rtpmap is the encoding as SDP writes it, whose clock rate may differ from the codec's sample
// rate. decode_rate is both the rate ffmpeg writes its samples at and the one they are measured
// with.
struct ToFfmpegCase {
  const char* name;
  CodecInst send_codec;
  const char* rtpmap;
  int decode_rate;
};

class OurRtpToFfmpegTest : public ::testing::TestWithParam<ToFfmpegCase> {};

TEST_P(OurRtpToFfmpegTest, FfmpegDecodesOurRtpCleanly) {
  const ToFfmpegCase& c = GetParam();
  SimulatedClock clock(0);
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(1, &clock));
  Collector collector(&clock);
  ASSERT_TRUE(collector.Register(c.send_codec));
  acm->RegisterTransportCallback(&collector);
  ASSERT_EQ(0, acm->RegisterSendCodec(c.send_codec));
  const int in_rate = 48000;
  AudioFrame frame;
  for (int b = 0; b < 200; ++b) {  // 2 s
    frame.sample_rate_hz_ = in_rate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = in_rate / 100;
    frame.timestamp_ = b * 480;
    // The phase runs on from b * 480 + i, so the sine has no jump at block borders that would
    // lower the tone share. One period is 48 samples.
    for (int i = 0; i < 480; ++i)
      frame.data_[i] = static_cast<int16_t>(
          8000 * sin(2 * M_PI * kToneHz * (b * 480 + i) / in_rate));
    ASSERT_GE(acm->Add10MsData(frame), 0);
    clock.AdvanceTimeMilliseconds(10);
  }
  // 2 s in 20 ms packets are 100; a few may still be held back in the encoder.
  ASSERT_GT(collector.packets.size(), 90u);

  testing::TempFile sdp(".sdp"), raw(".raw"), log(".log");
  testing::PeerProcess ffmpeg;
  // ffmpeg binds the chosen port and the one above it for RTCP; a test
  // running beside this one may take either between our probe and ffmpeg's
  // bind, so a peer that exits before listening is started again on
  // another port.
  int port = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = testing::FreeUdpPort();
    const std::string sdp_text =
        "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=acm\r\nc=IN IP4 127.0.0.1\r\n"
        "t=0 0\r\nm=audio " + std::to_string(port) + " RTP/AVP " +
        std::to_string(c.send_codec.pltype) + "\r\na=rtpmap:" +
        std::to_string(c.send_codec.pltype) + " " + c.rtpmap + "\r\n";
    ASSERT_TRUE(
        testing::WriteFile(sdp.path(), sdp_text.data(), sdp_text.size()));
    // ffmpeg must end on its own, and an RTP input has no end mark, so -t 1.8 stops it a little
    // before the 2 s of audio run out. The whitelist is needed because the SDP file itself opens
    // further protocols.
    ASSERT_TRUE(ffmpeg.Start(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
         "-protocol_whitelist", "file,udp,rtp", "-i", sdp.path(), "-t", "1.8",
         "-f", "s16le", "-ac", "1", "-ar", std::to_string(c.decode_rate), "-y",
         raw.path()},
        log.path()));
    // Polls every 10 ms for up to 5 s and gives up early once ffmpeg has exited. Packets sent
    // before the port is bound would be lost.
    for (int i = 0; i < 500 && !testing::UdpPortBound(port) && ffmpeg.Running();
         ++i) {
      const struct timespec step = {0, 10 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
    // A bound port alone proves nothing, as another process may hold it; ffmpeg must be running as
    // well.
    if (ffmpeg.Running() && testing::UdpPortBound(port))
      break;
    ffmpeg.Stop();
  }
  ASSERT_TRUE(ffmpeg.Running() && testing::UdpPortBound(port)) << ffmpeg.Log();
  testing::UdpSender sender(port);
  for (const auto& p : collector.packets) {
    ASSERT_TRUE(sender.Send(p.data(), p.size()));
    // A little spacing keeps ffmpeg's socket from overflowing.
    const struct timespec step = {0, 1000 * 1000};
    nanosleep(&step, nullptr);
  }
  const int status = ffmpeg.Wait(10000);
  // When ffmpeg hasn't ended within the wait it is stopped, and the status of -1 then fails the
  // check below with the log attached.
  if (status == -1)
    ffmpeg.Stop();
  const std::string ffmpeg_log = ffmpeg.Log();
  EXPECT_EQ(0, status) << ffmpeg_log;
  // Leaving out the first letter matches both "Error" and "error", and likewise "Invalid" and
  // "invalid" below.
  EXPECT_EQ(std::string::npos, ffmpeg_log.find("rror")) << ffmpeg_log;
  EXPECT_EQ(std::string::npos, ffmpeg_log.find("nvalid")) << ffmpeg_log;

  const std::vector<int16_t> decoded = testing::ReadSamples(raw.path());
  // The measurements reach up to 1.7 s (0.2 s of start left out, then 1.5 s), so at 48000 Hz at
  // least 81600 samples must be there before &decoded[...] is used.
  ASSERT_GE(decoded.size(), static_cast<size_t>(c.decode_rate * 17 / 10));
  const double share = ToneShare(decoded, c.decode_rate / 5,
                                 c.decode_rate * 17 / 10, c.decode_rate, kToneHz);
  const double rms = test::Rms(&decoded[c.decode_rate / 5], c.decode_rate * 3 / 2);
  printf("[%s to ffmpeg] %zu packets, %zu samples, tone share %.4f, RMS %.0f\n",
         c.name, collector.packets.size(), decoded.size(), share, rms);
  RecordProperty("tone_share", std::to_string(share));
  EXPECT_GT(share, 0.97);
  // 8000 / sqrt(2) is about 5657, and 800 allows some 14 percent for coding and resampling.
  EXPECT_NEAR(8000 / sqrt(2.0), rms, 800);
}

// The clock in G722/8000 is half the 16000 Hz sample rate, as RTP defines it for G.722. Opus is
// written with two channels in SDP even when the stream is mono.
INSTANTIATE_TEST_SUITE_P(
    Codecs,
    OurRtpToFfmpegTest,
    ::testing::Values(
        ToFfmpegCase{"opus", Inst(111, "opus", 48000, 960, 1, 64000),
                     "opus/48000/2", 48000},
        ToFfmpegCase{"g722", Inst(9, "G722", 16000, 320, 1, 64000),
                     "G722/8000", 16000}),
    [](const ::testing::TestParamInfo<ToFfmpegCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace webrtc
