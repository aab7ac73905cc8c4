/*
 * Exercises the voice media channel against a fake voice engine that keeps per-channel state and a
 * log of calls. Each test drives the public interface, then checks what reached the fake channel,
 * the recording network interface or the log. The fixture builds one media channel with default
 * options and attaches the network before a test body runs. Most tests look at the default engine
 * channel, since the first send stream and, outside conference mode, the first receive stream both
 * land there.
 */
#include "talk/media/webrtc/webrtcvoicemediachannel.h"

#include <memory>

#include "gtest/gtest.h"
#include "talk/media/base/constants.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

using testing::FakeWebRtcVoiceEngine;
using testing::RecordingNetworkInterface;
using testing::VoiceEngineHarness;

// Log messages print these in decimal: 153, 152 and 151.
const uint32_t kSsrc1 = 0x99;
const uint32_t kSsrc2 = 0x98;
const uint32_t kSsrc3 = 0x97;

// Bitrate 0 makes the code pick its own default, and the two channels decide stereo even without a
// "stereo" parameter.
AudioCodec Opus() {
  return AudioCodec(111, "opus", 48000, 0, 2, 0);
}
// The fixed 64000 bps is what the bandwidth test runs up against.
AudioCodec Pcmu() {
  return AudioCodec(0, "PCMU", 8000, 64000, 1, 0);
}

// Holds the fake engine, the network recorder and the channel under test. Members are destroyed in
// reverse order, so the channel would go before the engine and network it uses.
class VoiceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion ends SetUp early, yet gtest still calls TearDown, hence the null check
    // there.
    ASSERT_TRUE(h_.Init());
    channel_.reset(h_.engine->CreateChannel(AudioOptions()));
    ASSERT_TRUE(channel_);
    channel_->SetInterface(&network_);
  }
  void TearDown() override {
    // Detaches the network first, so nothing is sent through it while the channel is being torn
    // down.
    if (channel_)
      channel_->SetInterface(nullptr);
    channel_.reset();
  }
  // Uses at(), so asking for a channel the engine does not have throws instead of creating an
  // entry. The reference must not be kept once that channel is removed.
  FakeWebRtcVoiceEngine::Channel& ch(int n) { return h_.voe.channels_.at(n); }
  int def() { return channel_->voe_channel(); }
  // Builds a minimal RTP packet: 0x80 is version 2, and the SSRC sits big-endian in bytes 8 to 11.
  // A length below 12 gives a packet with no SSRC; the length must be at least 1.
  rtc::Buffer Rtp(uint32_t ssrc, size_t len = 20) {
    std::vector<uint8_t> bytes(len, 0);
    bytes[0] = 0x80;
    if (len >= 12) {
      bytes[8] = ssrc >> 24;
      bytes[9] = ssrc >> 16;
      bytes[10] = ssrc >> 8;
      bytes[11] = ssrc;
    }
    return rtc::Buffer(bytes.data(), bytes.size());
  }
  // The length field of 1 counts 32-bit words minus one, which matches the 8 bytes. Type 200 is a
  // sender report and 201 a receiver report.
  rtc::Buffer Rtcp(int type, uint32_t ssrc) {
    uint8_t bytes[8] = {0x80, static_cast<uint8_t>(type), 0, 1,
                        static_cast<uint8_t>(ssrc >> 24),
                        static_cast<uint8_t>(ssrc >> 16),
                        static_cast<uint8_t>(ssrc >> 8),
                        static_cast<uint8_t>(ssrc)};
    return rtc::Buffer(bytes, sizeof(bytes));
  }

  VoiceEngineHarness h_;
  RecordingNetworkInterface network_;
  std::unique_ptr<WebRtcVoiceMediaChannel> channel_;
};

// Streams ------------------------------------------------------------------

TEST_F(VoiceChannelTest, DefaultChannelConfiguredForSending) {
  // No stream has been added yet: transport and RTCP are set up as part of creating the media
  // channel.
  EXPECT_NE(nullptr, ch(def()).transport);
  EXPECT_TRUE(ch(def()).rtcp);
  EXPECT_EQ(1u, h_.voe.channels_.size());
}

TEST_F(VoiceChannelTest, FirstSendStreamUsesDefaultChannelSecondGetsOwn) {
  StreamParams sp = StreamParams::CreateLegacy(kSsrc1);
  sp.cname = "cname1";
  ASSERT_TRUE(channel_->AddSendStream(sp));
  EXPECT_EQ(def(), channel_->GetSendChannelNum(kSsrc1));
  EXPECT_EQ(kSsrc1, ch(def()).local_ssrc);
  EXPECT_EQ("cname1", ch(def()).cname);
  // A second stream with the same SSRC is refused.
  EXPECT_FALSE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));

  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc2)));
  const int second = channel_->GetSendChannelNum(kSsrc2);
  EXPECT_NE(def(), second);
  EXPECT_EQ(kSsrc2, ch(second).local_ssrc);

  // One call switches sending on for both engine channels.
  ASSERT_TRUE(channel_->SetSend(true));
  EXPECT_TRUE(ch(def()).send);
  EXPECT_TRUE(ch(second).send);

  // Removing the first stops the default channel and keeps it.
  ASSERT_TRUE(channel_->RemoveSendStream(kSsrc1));
  // The engine still has two channels here, because the default one lives as long as the media
  // channel. Removing the second stream below does delete its channel.
  EXPECT_FALSE(ch(def()).send);
  EXPECT_EQ(2u, h_.voe.channels_.size());
  ASSERT_TRUE(channel_->RemoveSendStream(kSsrc2));
  EXPECT_EQ(1u, h_.voe.channels_.size());
  // Sending ends with the last send stream, without a call to SetSend(false).
  EXPECT_FALSE(channel_->sending());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(channel_->RemoveSendStream(kSsrc2));
  // 152 is kSsrc2, already removed above.
  EXPECT_TRUE(log.Contains("Try to remove stream with ssrc 152 which doesn't exist."));
}

TEST_F(VoiceChannelTest, ReceiveStreamsReuseDefaultOutsideConference) {
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(channel_->AddRecvStream(StreamParams::CreateLegacy(0)));
  EXPECT_TRUE(log.Contains("AddRecvStream with 0 ssrc is not supported."));

  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  // The default channel now serves two streams at once, sending kSsrc1 and receiving kSsrc2.
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc2)));
  EXPECT_EQ(def(), channel_->GetReceiveChannelNum(kSsrc2));
  // The default is taken, so this stream needs an engine channel of its own.
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc3)));
  const int own = channel_->GetReceiveChannelNum(kSsrc3);
  EXPECT_NE(def(), own);
  // Receiver reports carry the default channel's SSRC.
  EXPECT_EQ(kSsrc1, ch(own).local_ssrc);
  EXPECT_EQ(def(), ch(own).associate);
  // The argument list is left open, so the call counts whether NACK was switched on or off.
  EXPECT_EQ(1, h_.voe.CountOf("SetNACKStatus(" + std::to_string(own)));
}

TEST_F(VoiceChannelTest, ConferenceModeGivesEveryStreamItsChannel) {
  AudioOptions options;
  options.conference_mode.Set(true);
  ASSERT_TRUE(channel_->SetOptions(options));
  // With no receive streams yet, playout runs on the default channel, which gives the later switch
  // something to silence.
  ASSERT_TRUE(channel_->SetPlayout(true));
  EXPECT_TRUE(ch(def()).playout);
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc2)));
  const int first = channel_->GetReceiveChannelNum(kSsrc2);
  EXPECT_NE(def(), first);
  EXPECT_FALSE(ch(def()).playout);  // the default is silenced
  EXPECT_TRUE(ch(first).playout);
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc3)));
  // Conference mode does not share: the second stream differs from the first as well as from the
  // default.
  EXPECT_NE(first, channel_->GetReceiveChannelNum(kSsrc3));
  ASSERT_TRUE(channel_->RemoveRecvStream(kSsrc2));
  ASSERT_TRUE(channel_->RemoveRecvStream(kSsrc3));
  EXPECT_TRUE(ch(def()).playout);  // back on the default channel
}

// Packets ------------------------------------------------------------------

TEST_F(VoiceChannelTest, RtpGoesToItsStreamElseTheDefaultChannel) {
  // Without conference mode kSsrc2 would take the default channel, and known and unknown packets
  // could not be told apart.
  AudioOptions conference;
  conference.conference_mode.Set(true);
  ASSERT_TRUE(channel_->SetOptions(conference));
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc2)));
  const int own = channel_->GetReceiveChannelNum(kSsrc2);
  rtc::Buffer known = Rtp(kSsrc2);
  rtc::Buffer unknown = Rtp(0x4242);
  // Ten bytes end before the SSRC field, so no stream can be looked up.
  rtc::Buffer tiny = Rtp(0, 10);
  channel_->OnPacketReceived(&known, rtc::PacketTime());
  channel_->OnPacketReceived(&unknown, rtc::PacketTime());
  channel_->OnPacketReceived(&tiny, rtc::PacketTime());
  EXPECT_EQ(1, ch(own).rtp_packets);
  // The unknown packet and the short one. The size of 10 below shows that the short one came last
  // and whole.
  EXPECT_EQ(2, ch(def()).rtp_packets);
  EXPECT_EQ(10u, ch(def()).last_rtp.size());
}

TEST_F(VoiceChannelTest, DropReceiveMediaKeepsRtcp) {
  AudioOptions options;
  options.drop_receive_media.Set(true);
  ASSERT_TRUE(channel_->SetOptions(options));
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  rtc::Buffer rtp = Rtp(kSsrc2);
  // The report comes from the same SSRC as the dropped RTP, so the packet kind alone makes the
  // difference.
  rtc::Buffer rr = Rtcp(201, kSsrc2);
  channel_->OnPacketReceived(&rtp, rtc::PacketTime());
  channel_->OnRtcpReceived(&rr, rtc::PacketTime());
  // RTP is discarded without reaching even the default channel, while the report below is
  // delivered.
  EXPECT_EQ(0, ch(def()).rtp_packets);
  EXPECT_EQ(1, ch(def()).rtcp_packets);
}

TEST_F(VoiceChannelTest, RtcpRouting) {
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc3)));
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc2)));
  // Two send streams and one receive stream share two engine channels, as kSsrc2 reuses the
  // default.
  const int second_send = channel_->GetSendChannelNum(kSsrc3);
  AudioOptions conference;
  // A receiver report reaches the send channels only.
  rtc::Buffer rr = Rtcp(201, kSsrc2);
  channel_->OnRtcpReceived(&rr, rtc::PacketTime());
  // The default channel both sends and receives; a count of 1 shows that it is not served twice.
  EXPECT_EQ(1, ch(def()).rtcp_packets);
  EXPECT_EQ(1, ch(second_send).rtcp_packets);
  // A sender report of the (default) receive stream: the default channel
  // gets it once, the other send channel too.
  rtc::Buffer sr = Rtcp(200, kSsrc2);
  channel_->OnRtcpReceived(&sr, rtc::PacketTime());
  // Counts are running totals, so 2 means one more packet since the receiver report.
  EXPECT_EQ(2, ch(def()).rtcp_packets);
  EXPECT_EQ(2, ch(second_send).rtcp_packets);
  // Garbage is dropped with a warning.
  rtc::LogCapture log(rtc::LS_WARNING);
  // Two bytes are less than the four-byte RTCP header, so the type cannot be read.
  uint8_t junk[2] = {0x80, 0};
  rtc::Buffer bad(junk, sizeof(junk));
  channel_->OnRtcpReceived(&bad, rtc::PacketTime());
  EXPECT_TRUE(log.Contains("Failed to parse type from received RTCP packet"));
  // Unchanged from before: the bad packet reached no handler on this channel.
  EXPECT_EQ(2, ch(def()).rtcp_packets);
}

TEST_F(VoiceChannelTest, EngineTransportSendsThroughTheNetworkInterface) {
  uint8_t packet[100] = {0x80};
  // The transport held by the engine channel is the media channel, and the result is the number of
  // bytes sent.
  EXPECT_EQ(100, ch(def()).transport->SendPacket(def(), packet, sizeof(packet)));
  EXPECT_EQ(1u, network_.rtp_count());
  channel_->SetInterface(nullptr);
  // With no network attached, the engine is told of a failure by -1.
  EXPECT_EQ(-1, ch(def()).transport->SendPacket(def(), packet, sizeof(packet)));
}

// Options, DTMF, volume, errors ------------------------------------------

TEST_F(VoiceChannelTest, DscpMarksBothSocketsOnlyWhenChanged) {
  AudioOptions options;
  options.dscp.Set(true);
  ASSERT_TRUE(channel_->SetOptions(options));
  // One option for the RTP socket, then one for the RTCP socket.
  ASSERT_EQ(2u, network_.options().size());
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTP, network_.options()[0].type);
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTCP, network_.options()[1].type);
  EXPECT_EQ(rtc::Socket::OPT_DSCP, network_.options()[0].opt);
  // 46 is the DSCP code point for expedited forwarding, commonly used for voice.
  EXPECT_EQ(46, network_.options()[0].value);
  ASSERT_TRUE(channel_->SetOptions(options));
  // The same value again adds no socket calls, so the total stays at two.
  EXPECT_EQ(2u, network_.options().size());
  // A failing RTP socket leaves RTCP alone and only warns.
  network_.option_result_ = -1;
  options.dscp.Set(false);
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_TRUE(channel_->SetOptions(options));
  // Just one more call: after RTP failed, the RTCP socket was not tried.
  EXPECT_EQ(3u, network_.options().size());
  EXPECT_EQ(0, network_.options()[2].value);
  EXPECT_TRUE(log.Contains("Failed to set DSCP settings for audio channel"));
}

TEST_F(VoiceChannelTest, RxAgcNeedsTheConfigWhenPartial) {
  AudioOptions options;
  // Giving one gain field leaves the rest to be read from the engine, so the failing read below
  // makes SetOptions fail.
  options.rx_agc_target_dbov.Set(6);
  h_.voe.Fail("GetRxAgcConfig");
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_FALSE(channel_->SetOptions(options));
  EXPECT_TRUE(log.Contains("Failed to get default rx agc configuration for channel"));
  h_.voe.Unfail("GetRxAgcConfig");
  // Now the read works and the gain control is also switched on, so both the level and the status
  // must arrive.
  options.rx_auto_gain_control.Set(true);
  EXPECT_TRUE(channel_->SetOptions(options));
  EXPECT_TRUE(ch(def()).rx_agc);
  EXPECT_EQ(6, ch(def()).rx_agc_config.targetLeveldBOv);
  EXPECT_EQ(1, h_.voe.CountOf("SetRxAgcStatus(" + std::to_string(def()) + ", 1, 4)"));
}

TEST_F(VoiceChannelTest, DtmfNeedsTelephoneEventAndAStream) {
  // No codec list has been set, so DTMF is not allowed yet.
  EXPECT_FALSE(channel_->InsertDtmf(0, 1, 100, 2));
  ASSERT_TRUE(channel_->SetSendCodecs(
      {Pcmu(), AudioCodec(126, "telephone-event", 8000, 0, 1, 0)}));
  // Permission comes from the list alone; there is still no send stream, which is why the next
  // insert fails.
  EXPECT_TRUE(channel_->CanInsertDtmf());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(channel_->InsertDtmf(0, 1, 100, 2));
  EXPECT_TRUE(log.Contains("InsertDtmf - The specified ssrc 0 is not in use."));
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  // The list was set before the stream existed, so this shows that AddSendStream applies the
  // stored codecs.
  EXPECT_EQ(126, ch(def()).te_pt);
  // SSRC 0 selects the default send stream. Flags 3 has both bits set, so the event is sent to the
  // far end and also played locally, as the two call counts show.
  EXPECT_TRUE(channel_->InsertDtmf(0, 5, 160, 3));
  EXPECT_EQ(1, h_.voe.CountOf("SendTelephoneEvent(" + std::to_string(def()) +
                              ", 5, 1, 160, 10)"));
  EXPECT_EQ(1, h_.voe.CountOf("PlayDtmfTone(5, 160, 10)"));
}

TEST_F(VoiceChannelTest, OutputScalingTable) {
  // The larger side becomes the overall scale and each pan is relative to it: 2.0 and 1.0 give
  // scale 2.0 with pans 1.0 and 0.5. Two zeros must give zero throughout, with no division by
  // zero.
  const struct {
    double left, right;
    float scale, pan_left, pan_right;
  } cases[] = {{0.5, 1.0, 1.0f, 0.5f, 1.0f},
               {0, 0, 0, 0, 0},
               {2.0, 1.0, 2.0f, 1.0f, 0.5f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(channel_->SetOutputScaling(0, c.left, c.right));
    EXPECT_FLOAT_EQ(c.scale, ch(def()).scaling);
    EXPECT_FLOAT_EQ(c.pan_left, ch(def()).pan_left);
    EXPECT_FLOAT_EQ(c.pan_right, ch(def()).pan_right);
    double left = -1, right = -1;
    // Reading back multiplies scale and pan, which restores the values given.
    ASSERT_TRUE(channel_->GetOutputScaling(0, &left, &right));
    EXPECT_NEAR(c.left, left, 1e-6);
    EXPECT_NEAR(c.right, right, 1e-6);
  }
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(channel_->SetOutputScaling(kSsrc3, 1, 1));
  EXPECT_TRUE(log.Contains("Cannot find channel for ssrc:151"));
  // Null outputs are refused instead of written to.
  EXPECT_FALSE(channel_->GetOutputScaling(0, nullptr, nullptr));
}

TEST_F(VoiceChannelTest, ErrorCodesMapAndTypingFlagFollows) {
  // Pairs of engine code and expected channel error. Success maps to 0, and the last row shows an
  // unlisted code falling back to 1.
  const int cases[][2] = {{0, 0},       {9002, 100}, {9004, 100}, {9006, 100},
                          {10012, 100}, {8108, 103}, {10023, 104}, {8099, 105},
                          {10020, 105}, {8107, 108}, {9003, 200}, {9005, 200},
                          {9007, 200},  {10029, 200}, {8098, 203}, {10019, 203},
                          {1234, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(c[1], WebRtcVoiceMediaChannel::ChannelErrorFromEngineError(c[0]))
        << c[0];
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  // Engine code 8107 raises the typing flag that the sender statistics report; 8116 further down
  // clears it.
  channel_->OnError(kSsrc1, 8107);
  VoiceMediaInfo info;
  // This test sets no codec list, so the fake is told directly that it has a send codec.
  ch(def()).has_send_codec = true;
  ASSERT_TRUE(channel_->GetStats(&info));
  ASSERT_EQ(1u, info.senders.size());
  EXPECT_TRUE(info.senders[0].typing_noise_detected);
  channel_->OnError(kSsrc1, 8116);
  ASSERT_TRUE(channel_->GetStats(&info));
  EXPECT_FALSE(info.senders[0].typing_noise_detected);
  // Channel -1 is the sending channel's while sending.
  uint32_t ssrc = 7;
  // Nothing is being sent yet, so -1 matches no stream.
  EXPECT_FALSE(channel_->FindSsrc(-1, &ssrc));
  ASSERT_TRUE(channel_->SetSend(true));
  EXPECT_TRUE(channel_->FindSsrc(-1, &ssrc));
  // The 7 was overwritten, so the result really came from the lookup.
  EXPECT_EQ(0u, ssrc);
}

TEST_F(VoiceChannelTest, WantedStatesSurviveAPause) {
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  ASSERT_TRUE(channel_->SetSend(true));
  ASSERT_TRUE(channel_->SetPlayout(true));
  // Pausing stops the engine channel but keeps the wanted state, so the resume calls need no
  // argument to know what to restore.
  ASSERT_TRUE(channel_->PauseSend());
  ASSERT_TRUE(channel_->PausePlayout());
  EXPECT_FALSE(ch(def()).send);
  EXPECT_FALSE(ch(def()).playout);
  ASSERT_TRUE(channel_->ResumeSend());
  ASSERT_TRUE(channel_->ResumePlayout());
  EXPECT_TRUE(ch(def()).send);
  EXPECT_TRUE(ch(def()).playout);
}

TEST_F(VoiceChannelTest, RingbackStopsOnIncomingMedia) {
  const char tone[] = "0123456789";
  // Fails because no tone has been loaded yet.
  EXPECT_FALSE(channel_->PlayRingbackTone(0, true, true));
  // sizeof counts the terminating zero too, so the tone is 11 bytes long.
  ASSERT_TRUE(channel_->SetRingbackTone(tone, sizeof(tone)));
  ASSERT_TRUE(channel_->PlayRingbackTone(0, true, true));
  EXPECT_TRUE(ch(def()).playing_locally);
  EXPECT_EQ(1, h_.voe.CountOf("StartPlayingFileLocally(" +
                              std::to_string(def()) + ", stream, 7, 1, 0, 0)"));
  // The packet's SSRC has no stream, so it goes to the default channel, where the tone is playing.
  rtc::Buffer rtp = Rtp(kSsrc2);
  channel_->OnPacketReceived(&rtp, rtc::PacketTime());
  EXPECT_FALSE(ch(def()).playing_locally);
  // There is no receive stream with this SSRC to play the tone on.
  EXPECT_FALSE(channel_->PlayRingbackTone(kSsrc3, true, false));
}

// Codecs -------------------------------------------------------------------

TEST_F(VoiceChannelTest, OpusSettingsFromParameters) {
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  // The first row gives 32000 * 2 = 64000 for explicit stereo. The others give no "stereo"
  // parameter, so their defaults are not doubled although Opus() has two channels; the second and
  // third rows hit the rate bounds.
  const struct {
    const char* params;  // "key=value;..."
    int channels, rate;
    bool fec, dtx;
    int max_playback;
  } cases[] = {
      {"useinbandfec=1;stereo=1", 2, 64000, true, false, 48000},
      {"maxaveragebitrate=600000", 2, 510000, false, false, 48000},
      {"maxaveragebitrate=100", 2, 6000, false, false, 48000},
      {"maxplaybackrate=8000", 2, 12000, false, false, 8000},
      {"maxplaybackrate=16000;usedtx=1", 2, 20000, false, true, 16000},
      {"useinbandfec=0;usedtx=2", 2, 32000, false, false, 48000},
  };
  for (const auto& c : cases) {
    // A fresh codec per row keeps parameters from leaking into the next one.
    AudioCodec opus = Opus();
    std::string text = c.params;
    size_t start = 0;
    // Splits the text at semicolons and each piece at its equals sign. A missing final semicolon
    // ends the last piece at the end of the text.
    while (start < text.size()) {
      size_t end = text.find(';', start);
      if (end == std::string::npos)
        end = text.size();
      std::string kv = text.substr(start, end - start);
      size_t eq = kv.find('=');
      opus.params[kv.substr(0, eq)] = kv.substr(eq + 1);
      start = end + 1;
    }
    ASSERT_TRUE(channel_->SetSendCodecs({opus})) << c.params;
    // Every row reuses the same engine channel, so the false values also prove that FEC and DTX of
    // an earlier row are switched off.
    const auto& chan = ch(def());
    EXPECT_EQ(111, chan.send_codec.pltype) << c.params;
    EXPECT_EQ(c.channels, chan.send_codec.channels) << c.params;
    EXPECT_EQ(c.rate, chan.send_codec.rate) << c.params;
    EXPECT_EQ(c.fec, chan.fec) << c.params;
    EXPECT_EQ(c.dtx, chan.opus_dtx) << c.params;
    EXPECT_EQ(c.max_playback, chan.opus_max_playback_rate) << c.params;
  }
}

TEST_F(VoiceChannelTest, PacketTimePicksTheTablesSize) {
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  AudioCodec g722(9, "G722", 8000, 0, 1, 0);
  g722.params["ptime"] = "30";
  ASSERT_TRUE(channel_->SetSendCodecs({g722}));
  // Signalled as 8000 Hz but run by the engine at 16000 Hz, so 30 ms is 16 * 30 = 480 samples.
  EXPECT_EQ(16000, ch(def()).send_codec.plfreq);
  EXPECT_EQ(480, ch(def()).send_codec.pacsize);
  AudioCodec opus30 = Opus();
  opus30.params["ptime"] = "30";
  ASSERT_TRUE(channel_->SetSendCodecs({opus30}));
  // 960 samples at 48000 Hz are 20 ms: a request for 30 falls back to the largest table size below
  // it.
  EXPECT_EQ(960, ch(def()).send_codec.pacsize);
}

TEST_F(VoiceChannelTest, RedPrimaryChoice) {
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  AudioCodec red(127, "red", 8000, 0, 1, 0);
  // Primary and redundant data are both payload type 0, which is PCMU in the list below.
  red.params[""] = "0/0";
  ASSERT_TRUE(channel_->SetSendCodecs({red, Pcmu()}));
  EXPECT_TRUE(ch(def()).red);
  EXPECT_EQ(127, ch(def()).red_pt);
  EXPECT_STREQ("PCMU", ch(def()).send_codec.plname);

  red.params[""] = "0/8";
  rtc::LogCapture log(rtc::LS_WARNING);
  // The list is still accepted: RED is skipped and PCMU is sent without it. RED was on before, so
  // this also checks the reset.
  ASSERT_TRUE(channel_->SetSendCodecs({red, Pcmu()}));
  EXPECT_FALSE(ch(def()).red);
  EXPECT_STREQ("PCMU", ch(def()).send_codec.plname);
  EXPECT_TRUE(log.Contains("RED params 0/8 not supported."));

  // Without parameters the second codec is the primary.
  AudioCodec bare(127, "red", 8000, 0, 1, 0);
  AudioCodec pcma(8, "PCMA", 8000, 64000, 1, 0);
  // RED is first, so the entry after it becomes the primary.
  ASSERT_TRUE(channel_->SetSendCodecs({bare, pcma}));
  EXPECT_TRUE(ch(def()).red);
  EXPECT_STREQ("PCMA", ch(def()).send_codec.plname);
}

TEST_F(VoiceChannelTest, ComfortNoiseVadAndNack) {
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  ASSERT_TRUE(channel_->SetSendCodecs(
      {Pcmu(), AudioCodec(13, "CN", 8000, 0, 1, 0),
       AudioCodec(126, "telephone-event", 8000, 0, 1, 0)}));
  // PCMU is mono at 8000 Hz, equal to the comfort noise rate.
  EXPECT_TRUE(ch(def()).vad);
  EXPECT_EQ(126, ch(def()).te_pt);
  EXPECT_TRUE(ch(def()).cn_pts.empty());  // 8 kHz never registered

  // Wide-band CN registers its type; a stereo send codec gets no VAD.
  AudioCodec isac(103, "ISAC", 16000, 0, 1, 0);
  ASSERT_TRUE(channel_->SetSendCodecs(
      {isac, AudioCodec(105, "CN", 16000, 0, 1, 0),
       AudioCodec(106, "CN", 32000, 0, 1, 0)}));
  EXPECT_EQ(105, ch(def()).cn_pts[16000]);
  EXPECT_EQ(106, ch(def()).cn_pts[32000]);
  // Came from the 16000 Hz entry, which equals the ISAC rate; the 32000 Hz one is registered but
  // does not affect VAD.
  EXPECT_TRUE(ch(def()).vad);
  // A comfort noise rate of 48000 is not among the supported ones, so the entry is skipped with a
  // warning before the stereo check, and the VAD turned on above is cleared by the reset.
  ASSERT_TRUE(channel_->SetSendCodecs({Opus(), AudioCodec(106, "CN", 48000, 0, 1, 0)}));
  EXPECT_FALSE(ch(def()).vad);

  AudioCodec nack_opus = Opus();
  nack_opus.AddFeedbackParam(FeedbackParam(kRtcpFbParamNack, ""));
  // Outside conference mode this stream takes the default channel, so the NACK state checked below
  // serves both directions.
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(kSsrc2)));
  AudioOptions conf;
  ASSERT_TRUE(channel_->SetSendCodecs({nack_opus}));
  EXPECT_TRUE(ch(def()).nack);
  EXPECT_EQ(250, ch(def()).nack_max);

  rtc::LogCapture log(rtc::LS_WARNING);
  // The engine may know comfort noise, yet it cannot serve as the send codec, so nothing is left
  // to choose.
  EXPECT_FALSE(channel_->SetSendCodecs({AudioCodec(13, "CN", 8000, 0, 1, 0)}));
  EXPECT_TRUE(log.Contains("Received empty list of codecs."));
}

TEST_F(VoiceChannelTest, MaxSendBandwidth) {
  // No send codec exists yet, so the call succeeds by storing the value.
  EXPECT_TRUE(channel_->SetMaxSendBandwidth(16000));  // applied later
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  ASSERT_TRUE(channel_->SetSendCodecs({Opus()}));
  // Opus would default to 32000 here; the stored limit replaced that as soon as the codec was set.
  EXPECT_EQ(16000, ch(def()).send_codec.rate);
  EXPECT_TRUE(channel_->SetMaxSendBandwidth(24000));
  // A variable-rate codec moves up as well as down with the limit.
  EXPECT_EQ(24000, ch(def()).send_codec.rate);
  // Accepted although the stored limit of 24000 is below the 64000 of PCMU: a limit that does not
  // fit does not fail the codec list.
  ASSERT_TRUE(channel_->SetSendCodecs({Pcmu()}));
  rtc::LogCapture log(rtc::LS_INFO);
  EXPECT_FALSE(channel_->SetMaxSendBandwidth(16000));
  EXPECT_TRUE(log.Contains(
      "Failed to set codec PCMU to bitrate 16000 bps, requires at least 64000 "
      "bps."));
  // A limit equal to the fixed rate is enough.
  EXPECT_TRUE(channel_->SetMaxSendBandwidth(64000));
}

TEST_F(VoiceChannelTest, ReceiveCodecsPayloadTypeChangeRefusedWhole) {
  ASSERT_TRUE(channel_->SetRecvCodecs({Opus(), Pcmu()}));
  // No receive stream exists, so the codecs are registered on the default channel.
  EXPECT_EQ(111, ch(def()).rec_pts.at("opus/48000/2"));
  // Forgets the first registration, so the zero below counts just the repeated list.
  h_.voe.ClearCalls();
  ASSERT_TRUE(channel_->SetRecvCodecs({Opus(), Pcmu()}));
  EXPECT_EQ(0, h_.voe.CountOf("SetRecPayloadType"));
  AudioCodec moved = Opus();
  moved.id = 120;
  rtc::LogCapture log(rtc::LS_ERROR);
  // PCMA would be new, but the changed Opus payload type stops the call before it is registered.
  EXPECT_FALSE(channel_->SetRecvCodecs({moved, AudioCodec(8, "PCMA", 8000, 0, 1, 0)}));
  EXPECT_TRUE(log.Contains("opus payload type changed."));
  EXPECT_EQ(0, h_.voe.CountOf("SetRecPayloadType"));
  EXPECT_FALSE(channel_->SetRecvCodecs({AudioCodec(102, "ILBC", 8000, 0, 1, 0)}));
}

// Statistics ---------------------------------------------------------------

TEST_F(VoiceChannelTest, StatsDefaultsAndConversions) {
  // There is no receive stream, so the default channel supplies both the sender and the receiver
  // entry below.
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(kSsrc1)));
  ASSERT_TRUE(channel_->SetSendCodecs({Opus()}));
  auto& c = ch(def());
  c.stats.rttMs = 0;
  c.stats.bytesSent = 1000;
  c.stats.packetsSent = 10;
  // At 48000 Hz these 960 samples are 960 / 48 = 20 ms; the loss of 64 below is 64 / 256 = 0.25.
  c.stats.jitterSamples = 960;
  c.stats.fractionLost = 64;
  c.remote_ssrc = 0x777;
  c.has_rec_codec = true;
  c.rec_codec = h_.voe.codecs_[0];  // opus 48 kHz
  c.neteq.expand_rate = 1 << 13;     // 0.5 in Q14
  c.neteq.current_buffer_size_ms = 60;
  h_.voe.ec_metrics_ = false;  // echo metrics off: the fixed defaults

  VoiceMediaInfo info;
  ASSERT_TRUE(channel_->GetStats(&info));
  ASSERT_EQ(1u, info.senders.size());
  const VoiceSenderInfo& s = info.senders[0];
  EXPECT_EQ(kSsrc1, s.local_ssrcs.at(0).ssrc);
  // A measured round trip of 0 is reported as unknown.
  EXPECT_EQ(-1, s.rtt_ms);
  // No report block has arrived, so what the remote side would tell stays at -1.
  EXPECT_EQ(-1, s.packets_lost);
  EXPECT_FLOAT_EQ(-1.0f, s.fraction_lost);
  EXPECT_EQ(-1, s.jitter_ms);
  EXPECT_EQ(-1, s.ext_seqnum);
  EXPECT_EQ(-100, s.echo_return_loss);
  EXPECT_EQ(-1, s.echo_delay_median_ms);
  EXPECT_EQ(1000, s.bytes_sent);
  EXPECT_EQ("opus", s.codec_name);

  // Reported from the default channel, without AddRecvStream ever being called.
  ASSERT_EQ(1u, info.receivers.size());
  const VoiceReceiverInfo& r = info.receivers[0];
  EXPECT_EQ(0x777u, r.local_ssrcs.at(0).ssrc);
  EXPECT_EQ(20, r.jitter_ms);
  EXPECT_FLOAT_EQ(0.25f, r.fraction_lost);
  EXPECT_FLOAT_EQ(0.5f, r.expand_rate);
  EXPECT_EQ(60, r.jitter_buffer_ms);
  EXPECT_EQ(50, r.delay_estimate_ms);

  // A report block about our SSRC fills the remote view.
  webrtc::ReportBlock block;
  block.sourceSSRC = kSsrc1;
  block.fractionLost = 128;
  block.cumulativeLost = 5;
  block.extendedHighSeqNum = 1000;
  // Divided by 48 ticks per millisecond, this gives the 10 ms expected below; the fraction 128 /
  // 256 gives 0.5.
  block.jitter = 480;
  webrtc::ReportBlock other;
  other.sourceSSRC = 0x1;
  // The foreign block comes first, so the right one has to be found by SSRC and not by position.
  c.blocks = {other, block};
  c.stats.rttMs = 33;
  h_.voe.ec_metrics_ = true;
  h_.voe.erl_ = 12;
  h_.voe.delay_median_ = 7;
  // Passes the filled record in again on purpose; without the clearing step it would end up with
  // two entries per list.
  ASSERT_TRUE(channel_->GetStats(&info));
  ASSERT_EQ(1u, info.senders.size());  // a second call gives one entry
  ASSERT_EQ(1u, info.receivers.size());
  EXPECT_FLOAT_EQ(0.5f, info.senders[0].fraction_lost);
  EXPECT_EQ(5, info.senders[0].packets_lost);
  EXPECT_EQ(10, info.senders[0].jitter_ms);
  EXPECT_EQ(33, info.senders[0].rtt_ms);
  EXPECT_EQ(12, info.senders[0].echo_return_loss);
  EXPECT_EQ(7, info.senders[0].echo_delay_median_ms);

  // A stream whose basics cannot be read is left out.
  h_.voe.Fail("GetRTCPStatistics");
  ASSERT_TRUE(channel_->GetStats(&info));
  EXPECT_TRUE(info.senders.empty());
  EXPECT_TRUE(info.receivers.empty());
}

}  // namespace
}  // namespace cricket
