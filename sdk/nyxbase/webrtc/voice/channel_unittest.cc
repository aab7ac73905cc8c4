/*
 * Drives two channels joined by a ChannelPair through sending, receiving, playout, settings and
 * statistics, and checks the channel flags, the loss weighting and the loss smoothing on their
 * own. A test passes 10 ms microphone frames to Step, two of which make one 20 ms packet, reads
 * what A sent from sent_rtp(0), and pulls B's playout itself with GetAudioFrame, normally one
 * frame per Step. Index 0 is A and index 1 is B wherever the pair is asked for statistics or
 * packets. Failures are checked twice, by the return value and by LastError, which keeps its value
 * until it is overwritten, so some tests clear it first.
 */
#include "webrtc/voice/channel.h"
#include "webrtc/voice/channel_state.h"

#include <string.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/memory_streams.h"
#include "webrtc/voice/channel_rtcp_observer.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/testing/channel_pair.h"

namespace webrtc {
namespace voe {
namespace {

using testing::ChannelPair;

// The sequence number sits in bytes 2 and 3 of the RTP header, high byte first: 0x12, 0x34 gives
// 0x1234.
uint16_t Seq(const std::vector<uint8_t>& p) {
  return static_cast<uint16_t>((p[2] << 8) | p[3]);
}
uint32_t Ts(const std::vector<uint8_t>& p) {
  // The first byte is widened before the shift, because as a promoted int a value of 0x80 or more
  // shifted by 24 would run into the sign bit.
  return (static_cast<uint32_t>(p[4]) << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
}
uint8_t Pt(const std::vector<uint8_t>& p) {
  // The top bit of byte 1 is the marker, so it is masked off: 0xE9 gives payload type 105.
  return p[1] & 0x7f;
}
// The payload of a plain 12-byte-header packet.
std::vector<uint8_t> Payload(const std::vector<uint8_t>& p) {
  // Needs at least 12 bytes. With a header extension the extension bytes would be taken for
  // payload, so the extension tests index the packet directly.
  return std::vector<uint8_t>(p.begin() + 12, p.end());
}

// Each flag is set and cleared on its own: the others keep their values.
TEST(ChannelStateTest, EachSetterChangesOnlyItsFlag) {
  using State = ChannelState::State;
  // Pairs each setter with the field it should change, as member pointers, so that one loop can
  // check a flag against its neighbours. A new flag needs a row here to be covered.
  struct Flag {
    const char* name;
    void (ChannelState::*set)(bool);
    bool State::*field;
  } const flags[] = {
      {"rx_apm_is_enabled", &ChannelState::SetRxApmIsEnabled,
       &State::rx_apm_is_enabled},
      {"input_external_media", &ChannelState::SetInputExternalMedia,
       &State::input_external_media},
      {"output_file_playing", &ChannelState::SetOutputFilePlaying,
       &State::output_file_playing},
      {"input_file_playing", &ChannelState::SetInputFilePlaying,
       &State::input_file_playing},
      {"playing", &ChannelState::SetPlaying, &State::playing},
      {"sending", &ChannelState::SetSending, &State::sending},
      {"receiving", &ChannelState::SetReceiving, &State::receiving},
  };
  // Two backgrounds are needed: with the others clear a setter that sets too many bits shows, with
  // the others set one that clears too many.
  for (bool others : {false, true}) {
    for (const Flag& flag : flags) {
      SCOPED_TRACE(std::string(flag.name) + (others ? ", others set" : ""));
      ChannelState state;
      for (const Flag& other : flags)
        (state.*other.set)(others);
      // Goes away from the background, back and away again, so both directions are tested. With
      // the others set this is false, true, false.
      for (bool value : {!others, others, !others}) {
        (state.*flag.set)(value);
        const State got = state.Get();
        for (const Flag& other : flags) {
          // Comparing addresses picks out the flag under test. It must hold the new value while
          // the rest keep the background.
          EXPECT_EQ(&other == &flag ? value : others, got.*other.field)
              << other.name;
        }
      }
      // At least one flag is set at this point: with a clear background the loop above ended by
      // setting the flag under test. Reset therefore has something to clear.
      state.Reset();
      for (const Flag& other : flags)
        EXPECT_FALSE(state.Get().*other.field) << other.name;
    }
  }
}

// Nothing is configured before the codec is read, so the values are the defaults a channel has
// right after its setup.
TEST(ChannelTest, InitMakesMonoPcmuTheSendCodecAndOffersTheTable) {
  ChannelPair pair;
  CodecInst codec;
  ASSERT_EQ(0, pair.a()->GetSendCodec(codec));
  EXPECT_STREQ("PCMU", codec.plname);
  EXPECT_EQ(0, codec.pltype);
  EXPECT_EQ(1, codec.channels);
  // Every send frame goes out as one PCMU packet of 20 ms.
  pair.a()->StartSend();
  // Four 10 ms frames fill two 20 ms packets.
  for (int i = 0; i < 4; ++i)
    pair.Step(&pair.ToneFrame(8000, 1000, 3000), 8000);
  ASSERT_EQ(2u, pair.sent_rtp(0).size());
  EXPECT_EQ(0, Pt(pair.sent_rtp(0)[0]));
  // A 12-byte header and one byte per sample: 8 samples per ms for 20 ms is 160.
  EXPECT_EQ(12u + 160, pair.sent_rtp(0)[0].size());
}

// The mute stays on through the whole test. That is what shows the order of the steps: a tone
// written before the mute would be silenced with the microphone.
TEST(ChannelTest, SendPathMutesThenWritesInbandToneAndStampsTimestamps) {
  ChannelPair pair;
  pair.a()->StartSend();
  pair.a()->SetMute(true);
  for (int i = 0; i < 4; ++i)
    pair.Step(&pair.ToneFrame(8000, 1000, 8000), 8000);
  ASSERT_EQ(2u, pair.sent_rtp(0).size());
  // Muted: µ-law silence (0xFF or 0x7F) everywhere.
  for (uint8_t b : Payload(pair.sent_rtp(0)[1]))
    EXPECT_TRUE(b == 0xFF || b == 0x7F) << static_cast<int>(b);
  // Timestamps advance by the samples of the frames sent.
  EXPECT_EQ(160u, Ts(pair.sent_rtp(0)[1]) - Ts(pair.sent_rtp(0)[0]));
  // The in-band tone is written after the mute, so it is heard.
  ASSERT_EQ(0, pair.a()->SendTelephoneEventInband(5, 100, 0));
  for (int i = 0; i < 4; ++i)
    pair.Step(&pair.ToneFrame(8000, 1000, 8000), 8000);
  int loud = 0;
  // µ-law codes are stored inverted, so a smaller value in the low seven bits is a louder sample
  // and silence is 0x7F. Codes below 0x60 are counted as loud, and more than 40 of the 160 samples
  // must be.
  for (uint8_t b : Payload(pair.sent_rtp(0)[3]))
    loud += (b & 0x7F) < 0x60;
  EXPECT_GT(loud, 40);
}

// The file runs out while the channel is sending, playing and receiving, and its end must stop all
// three, not just the file.
TEST(ChannelTest, MicrophoneFileReplacesTheSignalAndItsEndStopsTheChannel) {
  ChannelPair pair;
  Channel* a = pair.a();
  a->StartSend();
  a->StartPlayout();
  a->StartReceiving();
  // 40 ms of a constant 8 kHz PCM file.
  std::vector<uint8_t> pcm;
  // 320 samples at 8 kHz are 40 ms. The low byte goes first: 0x10, 0x27 is 0x2710, which is 10000.
  for (int i = 0; i < 320; ++i) {
    pcm.push_back(0x10);
    pcm.push_back(0x27);  // 10000
  }
  testing::MemoryInStream file(pcm);
  ASSERT_EQ(0, a->StartPlayingFileAsMicrophone(&file, kFileFormatPcm8kHzFile, 0,
                                               1.0f, 0, nullptr));
  // A second start while one plays is a warning, not a failure.
  testing::MemoryInStream other(pcm);
  EXPECT_EQ(0, a->StartPlayingFileAsMicrophone(&other, kFileFormatPcm8kHzFile, 0,
                                               1.0f, 0, nullptr));
  // The return value alone cannot show the refusal, as it is 0 for both starts. Only the recorded
  // error tells them apart.
  EXPECT_EQ(VE_ALREADY_PLAYING, pair.stats(0).LastError());
  // 20 ms, which makes one packet and uses half of the file.
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ConstantFrame(8000, 0), 8000);
  ASSERT_EQ(1u, pair.sent_rtp(0).size());
  const std::vector<uint8_t> payload = Payload(pair.sent_rtp(0)[0]);
  // The file's 10000 replaced the silent microphone: one µ-law code.
  for (uint8_t b : payload)
    EXPECT_EQ(payload[0], b);
  // 0xFF is the µ-law code of a zero sample, which the packet would hold if the silent microphone
  // had been encoded.
  EXPECT_NE(0xFF, payload[0]);
  // 40 ms more, 60 ms in all, which takes the channel past the end of the 40 ms file.
  for (int i = 0; i < 4; ++i)
    pair.Step(&pair.ConstantFrame(8000, 0), 8000);
  EXPECT_FALSE(a->IsPlayingFileAsMicrophone());
  EXPECT_FALSE(a->Sending());
  EXPECT_FALSE(a->Playing());
  EXPECT_FALSE(a->Receiving());
}

// Capture enters through Demultiplex at another rate and channel count than the codec uses, so
// both have to be converted before encoding.
TEST(ChannelTest, RawCaptureIsBroughtToTheSendCodecFormat) {
  ChannelPair pair;
  pair.a()->StartSend();
  // 10 ms of 16 kHz stereo for mono 8 kHz PCMU: one 20 ms packet every two.
  std::vector<int16_t> stereo(320, 0);
  // The three send calls are made by hand and in this order: take the capture, prepare it, encode
  // it. Step gets no frame here, so it does not supply audio of its own.
  for (int i = 0; i < 4; ++i) {
    pair.a()->Demultiplex(stereo.data(), 16000, 160, 2);
    pair.a()->PrepareEncodeAndSend(8000);
    pair.a()->EncodeAndSend();
    pair.Step(nullptr);
  }
  ASSERT_EQ(2u, pair.sent_rtp(0).size());
  EXPECT_EQ(12u + 160, pair.sent_rtp(0)[1].size());
  // The timestamp counts samples at the codec's 8 kHz, not at the 16 kHz of the capture, where 20
  // ms would be 320.
  EXPECT_EQ(160u, Ts(pair.sent_rtp(0)[1]) - Ts(pair.sent_rtp(0)[0]));
}

// A receiver would take a jump in the sequence numbers for loss, so a restart has to go on from
// the last number used.
TEST(ChannelTest, SequenceNumbersContinueAcrossStopAndStartSend) {
  ChannelPair pair;
  pair.a()->StartSend();
  // Six frames make three packets, and the four after the restart make two more, five in all.
  for (int i = 0; i < 6; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
  ASSERT_EQ(0, pair.a()->StopSend());
  ASSERT_EQ(0, pair.a()->StopSend());  // not sending: still 0
  ASSERT_EQ(0, pair.a()->StartSend());
  for (int i = 0; i < 4; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
  const auto& sent = pair.sent_rtp(0);
  ASSERT_EQ(5u, sent.size());
  // The cast wraps 65535 + 1 to 0, so the check holds wherever the numbering starts.
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_EQ(static_cast<uint16_t>(Seq(sent[i - 1]) + 1), Seq(sent[i])) << i;
}

// Runs A sending a constant to B until B's jitter buffer is steady.
void WarmUp(ChannelPair* pair, int16_t value, AudioFrame* out) {
  pair->a()->StartSend();
  pair->b()->StartReceiving();
  pair->b()->StartPlayout();
  // 600 ms with exactly one playout pull per step. Other tests count on the 60 pulls for their
  // number of frames and recorded bytes, so a change here has to be carried over to them.
  for (int i = 0; i < 60; ++i) {
    pair->Step(&pair->ConstantFrame(8000, value), 8000);
    out->sample_rate_hz_ = 8000;
    // In a helper a failed ASSERT only leaves the helper. The calling test runs on with whatever
    // the frame holds.
    ASSERT_EQ(0, pair->b()->GetAudioFrame(0, out));
  }
}

// Each case changes gain and pan on a running stream and looks at the very next frame, so a new
// setting has to act at once.
TEST(ChannelTest, OutputGainAndPan) {
  ChannelPair pair;
  AudioFrame frame;
  WarmUp(&pair, 8000, &frame);
  ASSERT_EQ(1, frame.num_channels_);
  // Sample 40 is the middle of an 80-sample mono frame. The decoded value is used as the base
  // because µ-law does not give back exactly 8000.
  const int16_t base = frame.data_[40];
  EXPECT_NEAR(8000, base, 300);
  // For one channel only expected_left is compared. The gain of 5 would give about 40000, so it
  // must stop at 32767.
  struct {
    float gain, left, right;
    int channels;
    int expected_left;
    int expected_right;
  } cases[] = {
      {1.005f, 1.0f, 1.0f, 1, base, base},         // inside 0.99..1.01: untouched
      {2.0f, 1.0f, 1.0f, 1, 2 * base, 2 * base},
      {5.0f, 1.0f, 1.0f, 1, 32767, 32767},        // saturates
      {1.0f, 0.5f, 1.0f, 2, base / 2, base},      // pan makes stereo
  };
  for (const auto& c : cases) {
    pair.b()->SetChannelOutputVolumeScaling(c.gain);
    pair.b()->SetOutputVolumePan(c.left, c.right);
    pair.Step(&pair.ConstantFrame(8000, 8000), 8000);
    frame.sample_rate_hz_ = 8000;
    ASSERT_EQ(0, pair.b()->GetAudioFrame(0, &frame));
    ASSERT_EQ(c.channels, frame.num_channels_) << c.gain;
    if (c.channels == 1) {
      EXPECT_NEAR(c.expected_left, frame.data_[40], 2) << c.gain;
    } else {
      // Stereo samples are interleaved, so sample 40 of the left channel is at 80 and that of the
      // right at 81.
      EXPECT_NEAR(c.expected_left, frame.data_[80], 2);
      EXPECT_NEAR(c.expected_right, frame.data_[81], 2);
    }
  }
  // Negative saturation too.
  pair.b()->SetOutputVolumePan(1.0f, 1.0f);
  // With the pan equal on both sides the frame is mono again, so index 40 is right below.
  pair.b()->SetChannelOutputVolumeScaling(5.0f);
  // Packets with the positive constant may still be queued, so ten steps are run to let the
  // negative one through. Five times -8000 is -40000, which must stop at -32768.
  for (int i = 0; i < 10; ++i) {
    pair.Step(&pair.ConstantFrame(8000, -8000), 8000);
    frame.sample_rate_hz_ = 8000;
    pair.b()->GetAudioFrame(0, &frame);
  }
  EXPECT_EQ(-32768, frame.data_[40]);
}

// Receiving without playout is a state of its own: packets are accepted and counted as discarded.
// Ten frames make five packets, hence the count of 5.
TEST(ChannelTest, PacketsWhileNotPlayingAreCountedAndStartReceivingResets) {
  ChannelPair pair;
  pair.a()->StartSend();
  pair.b()->StartReceiving();
  for (int i = 0; i < 10; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
  unsigned int avg = 0, max = 0, discarded = 0;
  pair.b()->GetRTPStatistics(avg, max, discarded);
  EXPECT_EQ(5u, discarded);
  // The count belongs to one receiving period, so stopping and starting again must bring it back
  // to zero.
  pair.b()->StopReceiving();
  pair.b()->StartReceiving();
  pair.b()->GetRTPStatistics(avg, max, discarded);
  EXPECT_EQ(0u, discarded);
}

// An RTX packet: the media header with the RTX payload type and SSRC, then
// the original sequence number, then the media payload.
std::vector<uint8_t> MakeRtx(const std::vector<uint8_t>& media, uint8_t rtx_pt,
                             uint32_t rtx_ssrc, uint16_t rtx_seq) {
  // Only the fixed 12-byte header is copied, so the media packet must have no header extension.
  std::vector<uint8_t> rtx(media.begin(), media.begin() + 12);
  // Keeps the marker bit of the media packet and replaces the seven bits of the payload type.
  rtx[1] = static_cast<uint8_t>((rtx[1] & 0x80) | rtx_pt);
  rtx[2] = static_cast<uint8_t>(rtx_seq >> 8);
  rtx[3] = static_cast<uint8_t>(rtx_seq);
  // Writes the SSRC high byte first, with shifts of 24, 16, 8 and 0.
  for (int i = 0; i < 4; ++i)
    rtx[8 + i] = static_cast<uint8_t>(rtx_ssrc >> (24 - 8 * i));
  // The original sequence number goes between header and payload. The receiver needs it to restore
  // the packet, since the header now carries the RTX number.
  rtx.push_back(media[2]);
  rtx.push_back(media[3]);
  rtx.insert(rtx.end(), media.begin() + 12, media.end());
  return rtx;
}

// B receives but does not play, so every media packet that gets through adds one to the discarded
// count. That count is how the test sees whether an RTX packet was restored and passed on.
TEST(ChannelTest, RtxPacketsAreUnwrappedAndBadOnesDropped) {
  ChannelPair pair;
  // SSRC and payload type match those given to MakeRtx below, so B recognises its packets as RTX.
  pair.b()->SetLocalReceiver(true, 0x33333333u, 96, 0);
  pair.a()->StartSend();
  pair.b()->StartReceiving();
  for (int i = 0; i < 4; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
  unsigned int avg, max, discarded = 0;
  pair.b()->GetRTPStatistics(avg, max, discarded);
  ASSERT_EQ(2u, discarded);
  const std::vector<uint8_t> media = pair.sent_rtp(0)[0];
  std::vector<uint8_t> rtx = MakeRtx(media, 96, 0x33333333u, 7);
  EXPECT_EQ(0, pair.b()->ReceivedRTPPacket(rtx.data(), rtx.size()));
  pair.b()->GetRTPStatistics(avg, max, discarded);
  EXPECT_EQ(3u, discarded);  // restored and handed on like the original
  // Longer than 1500 bytes: dropped.
  std::vector<uint8_t> big = rtx;
  // One byte over the limit. The header is still that of the accepted packet, so the size is the
  // only reason to refuse it.
  big.resize(1501, 0);
  EXPECT_EQ(-1, pair.b()->ReceivedRTPPacket(big.data(), big.size()));
  // Shorter than its header plus the original sequence number: dropped.
  std::vector<uint8_t> cut(rtx.begin(), rtx.begin() + 13);
  // 13 bytes hold the header and one of the two bytes of the original sequence number.
  EXPECT_EQ(-1, pair.b()->ReceivedRTPPacket(cut.data(), cut.size()));
  // An RTX packet inside an RTX packet would reuse the restore buffer.
  pair.b()->SetLocalReceiver(true, 0x11111111u, 96, 0);
  // The inner packet is a complete RTX packet, and the outer one wraps it again with the same SSRC
  // and type, so unwrapping once gives RTX again.
  std::vector<uint8_t> inner = MakeRtx(media, 96, 0x11111111u, 8);
  std::vector<uint8_t> nested = MakeRtx(inner, 96, 0x11111111u, 9);
  EXPECT_EQ(-1, pair.b()->ReceivedRTPPacket(nested.data(), nested.size()));
  pair.b()->GetRTPStatistics(avg, max, discarded);
  // Still 3: none of the refused packets reached the media path.
  EXPECT_EQ(3u, discarded);
}

TEST(ChannelTest, UnparsableRtcpRecords10034) {
  ChannelPair pair;
  // Version 1, and a length past the end.
  const uint8_t junk[] = {0x40, 0xc8, 0x00, 0x40, 1, 2, 3, 4};
  // The top two bits of 0x40 give version 1 where RTCP uses 2. The length field 0x0040 stands for
  // 65 words, or 260 bytes, against the 8 that are there.
  EXPECT_EQ(-1, pair.b()->ReceivedRTCPPacket(junk, sizeof(junk)));
  EXPECT_EQ(VE_INVALID_RTCP_PACKET, pair.stats(1).LastError());
}

// The calls build on each other, because the average and the previous timestamp carry over from
// one to the next.
TEST(ChannelTest, TrackPacketDelayCases) {
  ChannelPair pair;
  Channel* b = pair.b();
  // Playout at 16 kHz (the jitter buffer's rate before any decoding).
  b->SetJitterBufferPlayoutTimestampForTesting(1000);
  // At 16 samples per ms this is 640 ahead of playout. The first delay is taken as the average
  // without smoothing, and the spacing to the earlier timestamp, still 0, is too large to be used.
  b->TrackPacketDelay(1000 + 16 * 40, 0);  // 40 ms ahead, spacing huge
  EXPECT_EQ(40000u, b->AverageJitterBufferDelayUs());
  EXPECT_EQ(20u, b->ReceivePacketDelayMs());
  b->TrackPacketDelay(1000 + 16 * 60, 1);  // 60 ms ahead, spacing 20 ms
  // A new delay counts for one eighth, with 500 added before the division: (280000 + 60000 + 500)
  // / 8 = 42562 µs.
  EXPECT_EQ((7 * 40000u + 60000 + 500) / 8, b->AverageJitterBufferDelayUs());
  EXPECT_EQ(20u, b->ReceivePacketDelayMs());
  const uint32_t avg = b->AverageJitterBufferDelayUs();
  // The timestamp moves from 1960 to 2440, and 480 samples at 16 kHz are 30 ms.
  b->TrackPacketDelay(1000 + 16 * 60 + 16 * 30, 2);  // spacing 30 ms
  EXPECT_EQ(30u, b->ReceivePacketDelayMs());
  // From 2440 to 3560 is 1120 samples, or 70 ms. That is outside the spacings taken over, so the
  // 30 stays, while the delay still enters the average.
  b->TrackPacketDelay(1000 + 16 * 90 + 16 * 70, 3);  // spacing 70: kept
  EXPECT_EQ(30u, b->ReceivePacketDelayMs());
  // Older than the playout timestamp: nothing changes.
  const uint32_t before = b->AverageJitterBufferDelayUs();
  b->TrackPacketDelay(500, 4);
  EXPECT_EQ(before, b->AverageJitterBufferDelayUs());
  // Shows that the average did move with the last two accepted packets, so the unchanged value
  // after the old one means something.
  EXPECT_NE(avg, before);
}

// The network thread tracks packet delays while the video sync reads the
// estimate on the process thread: every reading is a whole one.
TEST(ChannelTest, DelayEstimateIsReadWhilePacketsArrive) {
  ChannelPair pair;
  Channel* b = pair.b();
  std::atomic<bool> done(false);
  std::thread network([b, &done] {
    // Each packet 40 ms ahead of playout, 20 ms after the one before
    // (16 kHz playout).
    for (uint32_t i = 0; i < 2000; ++i) {
      // Playout and packets advance together by 320 samples, so the delay stays at 640 samples, or
      // 40 ms. By the formula checked in TrackPacketDelayCases the rounding lifts the average from
      // 40000 to at most 40493 µs, which is still 40 whole ms.
      const uint32_t playout = 1000 + 320 * i;
      b->SetJitterBufferPlayoutTimestampForTesting(playout);
      b->TrackPacketDelay(playout + 640, static_cast<uint16_t>(i));
    }
    done.store(true);
  });
  while (!done.load()) {
    int jitter_ms = -1;
    int playout_ms = -1;
    // The reader may run before the first packet is tracked, so a reading is checked only when the
    // call says there is one.
    if (b->GetDelayEstimate(&jitter_ms, &playout_ms)) {
      // The average delay of 40 ms plus the packet spacing of 20 ms.
      EXPECT_EQ(40 + 20, jitter_ms);
    }
    EXPECT_GE(b->LeastRequiredDelayMs(), 0);
  }
  network.join();
  int jitter_ms = -1;
  int playout_ms = -1;
  // All packets are tracked once the thread is joined, so an estimate is now required, even if the
  // loop above never got one.
  ASSERT_TRUE(b->GetDelayEstimate(&jitter_ms, &playout_ms));
  EXPECT_EQ(60, jitter_ms);
}

TEST(LossWeightingTest, PacketWeightedFractionLost) {
  // The -1 means that the sink was not called, which is different from a reported loss of 0.
  struct Sink : ChannelRtcpObserver::LossSink {
    void OnIncomingFractionLoss(int f) override { last = f; }
    int last = -1;
  } sink;
  ChannelRtcpObserver observer(&sink);
  RtcpReportBlock a, b;
  a.sourceSSRC = 1;
  a.extendedHighSeqNum = 100;
  a.fractionLost = 0;
  b.sourceSSRC = 2;
  b.extendedHighSeqNum = 300;
  b.fractionLost = 128;
  // A source without an earlier report is weighted by its whole sequence number, here 100 and 300.
  // The sum 38600 divided by 400 is cut to 96.
  observer.OnReceiverReports({a, b}, 0, 0);
  EXPECT_EQ(96, sink.last);  // (0 + 300 * 128 + 200) / 400
  // Next reports cover only the packets since the previous ones.
  a.extendedHighSeqNum = 200;  // 100 more at 255
  a.fractionLost = 255;
  b.extendedHighSeqNum = 300;  // none more
  // Only the first source has new packets, so the second one's loss of 128 gets no weight: (100 *
  // 255 + 50) / 100 = 255.
  observer.OnReceiverReports({a, b}, 0, 0);
  EXPECT_EQ(255, sink.last);
  // Back to the mark for "not called", because an empty batch must not reach the sink at all.
  sink.last = -1;
  observer.OnReceiverReports({}, 0, 0);
  EXPECT_EQ(-1, sink.last);
  // The weights add up to 0 here. The sink is still called, with 0, so this case must be kept away
  // from the division.
  observer.OnReceiverReports({a}, 0, 0);  // no new packets
  EXPECT_EQ(0, sink.last);
}

TEST(LossWeightingTest, PredictorSmoothsOverTime) {
  SimulatedClock clock(1000000);
  LossRatePredictor predictor(&clock);
  EXPECT_EQ(0, predictor.GetLossRate());
  clock.AdvanceTimeMilliseconds(1000);
  // The first value is taken over as it is, since there is nothing to smooth it with.
  predictor.UpdatePacketLossRate(200);
  EXPECT_EQ(200, predictor.GetLossRate());
  // alpha^1000 of 0.9999 keeps about 90 % of the old value.
  clock.AdvanceTimeMilliseconds(1000);
  // The weight of the old value depends on the time since the last update: 0.9999 to the power of
  // 1000 is about 0.905, and 200 times that is about 181.
  predictor.UpdatePacketLossRate(0);
  EXPECT_NEAR(181, predictor.GetLossRate(), 1);
}

// The state a channel is brought into before the operation of a case runs.
enum class Given { kIdle, kSending, kPlaying, kReceiving };

// Result and error are separate because they do not always agree: stopping a microphone file that
// is not playing answers 0 but records an error, and stopping a recording that is not running
// answers -1 and records none.
struct SettingCase {
  const char* name;
  Given state;
  std::function<int(Channel*)> op;
  int result;
  int error;  // 0: no error recorded
};

TEST(ChannelSettingsTest, OperationByStateTable) {
  const CodecInst pcma = {8, "PCMA", 8000, 160, 1, 64000};
  const SettingCase cases[] = {
      {"ssrc idle", Given::kIdle, [](Channel* c) { return c->SetLocalSSRC(5); }, 0, 0},
      {"ssrc sending", Given::kSending, [](Channel* c) { return c->SetLocalSSRC(5); },
       -1, VE_ALREADY_SENDING},
      {"init ts sending", Given::kSending,
       [](Channel* c) { return c->SetInitTimestamp(5); }, -1, VE_SENDING_ALREADY_ACTIVE},
      {"init seq sending", Given::kSending,
       [](Channel* c) { return c->SetInitSequenceNumber(5); }, -1,
       VE_SENDING_ALREADY_ACTIVE},
      {"init seq idle", Given::kIdle,
       [](Channel* c) { return c->SetInitSequenceNumber(5); }, 0, 0},
      {"rec pt playing", Given::kPlaying,
       [&](Channel* c) { return c->SetRecPayloadType(pcma); }, -1, VE_ALREADY_PLAYING},
      {"rec pt receiving", Given::kReceiving,
       [&](Channel* c) { return c->SetRecPayloadType(pcma); }, -1, VE_ALREADY_LISTENING},
      {"red pt 128", Given::kIdle,
       [](Channel* c) { return c->SetREDStatus(true, 128); }, -1,
       VE_INVALID_RED_PAYLOAD_TYPE},
      {"red pt 127", Given::kIdle,
       [](Channel* c) { return c->SetREDStatus(true, 127); }, 0, 0},
      {"remote cname null", Given::kIdle,
       [](Channel* c) { return c->GetRemoteRTCP_CNAME(nullptr); }, -1,
       VE_INVALID_ARGUMENT},
      {"remote cname none yet", Given::kIdle,
       [](Channel* c) {
         // Room for the longest name RTCP can carry, 255 bytes, and the closing zero.
         char name[256];
         return c->GetRemoteRTCP_CNAME(name);
       },
       -1, VE_CANNOT_RETRIEVE_CNAME},
      {"playout timestamp none yet", Given::kIdle,
       [](Channel* c) {
         uint32_t ts;
         return c->GetPlayoutTimestamp(ts);
       },
       -1, VE_CANNOT_RETRIEVE_VALUE},
      {"rec pt idle", Given::kIdle,
       [&](Channel* c) { return c->SetRecPayloadType(pcma); }, 0, 0},
      {"external mixing playing", Given::kPlaying,
       [](Channel* c) { return c->SetExternalMixing(true); }, -1, VE_INVALID_OPERATION},
      {"external mixing idle", Given::kIdle,
       [](Channel* c) { return c->SetExternalMixing(true); }, 0, 0},
      {"initial delay 1500", Given::kIdle,
       [](Channel* c) { return c->SetInitialPlayoutDelay(1500); }, 0, 0},
      // In range for the channel, but the jitter buffer holds 2000 ms.
      {"initial delay 10000", Given::kIdle,
       [](Channel* c) { return c->SetInitialPlayoutDelay(10000); }, -1,
       VE_AUDIO_CODING_MODULE_ERROR},
      {"initial delay 10001", Given::kIdle,
       [](Channel* c) { return c->SetInitialPlayoutDelay(10001); }, -1,
       VE_INVALID_ARGUMENT},
      {"initial delay -1", Given::kIdle,
       [](Channel* c) { return c->SetInitialPlayoutDelay(-1); }, -1, VE_INVALID_ARGUMENT},
      {"event pt 127", Given::kIdle,
       [](Channel* c) { return c->SetSendTelephoneEventPayloadType(127); }, 0, 0},
      {"event pt 128", Given::kIdle,
       [](Channel* c) { return c->SetSendTelephoneEventPayloadType(128); }, -1,
       VE_INVALID_ARGUMENT},
      {"report blocks null", Given::kIdle,
       [](Channel* c) { return c->GetRemoteRTCPReportBlocks(nullptr); }, -1,
       VE_INVALID_ARGUMENT},
      {"stop mic file not playing", Given::kIdle,
       [](Channel* c) { return c->StopPlayingFileAsMicrophone(); }, 0,
       VE_INVALID_OPERATION},
      {"stop recording not recording", Given::kIdle,
       [](Channel* c) { return c->StopRecordingPlayout(); }, -1, 0},
      {"mic file null stream", Given::kIdle,
       [](Channel* c) {
         // The cast selects the stream overload. A bare nullptr would fit the file name overload
         // as well.
         return c->StartPlayingFileAsMicrophone(static_cast<InStream*>(nullptr),
                                                kFileFormatWavFile, 0, 1.0f, 0,
                                                nullptr);
       },
       -1, VE_BAD_FILE},
      {"mic file unknown format", Given::kIdle,
       [](Channel* c) {
         return c->StartPlayingFileAsMicrophone("x", false,
                                                kFileFormatPassThroughStream, 0,
                                                1.0f, 0, nullptr);
       },
       -1, VE_INVALID_ARGUMENT},
      {"local file missing", Given::kIdle,
       [](Channel* c) {
         return c->StartPlayingFileLocally("/nonexistent/x.wav", false,
                                           kFileFormatWavFile, 0, 1.0f, 0, nullptr);
       },
       -1, VE_BAD_FILE},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pair for each case, so neither the state nor the last error of one case reaches the
    // next.
    ChannelPair pair;
    Channel* ch = pair.a();
    if (c.state == Given::kSending)
      ch->StartSend();
    if (c.state == Given::kPlaying)
      ch->StartPlayout();
    if (c.state == Given::kReceiving)
      ch->StartReceiving();
    EXPECT_EQ(c.result, c.op(ch));
    // Also covers the start calls above: where 0 is expected, they must not have recorded an error
    // either.
    EXPECT_EQ(c.error, pair.stats(0).LastError());
  }
}

// Both ends move PCMA to payload type 0. If B had kept PCMU there it would still decode without
// failing, so the test asks B which codec it received.
TEST(ChannelSettingsTest, ReceivePayloadRegistrationRetriesOnce) {
  ChannelPair pair;
  // Payload type 0 carries PCMU after Init; PCMA takes it over after one
  // deregistration, and B then decodes what A sends as PCMA on type 0.
  const CodecInst pcma0 = {0, "PCMA", 8000, 160, 1, 64000};
  ASSERT_EQ(0, pair.b()->SetRecPayloadType(pcma0));
  ASSERT_EQ(0, pair.a()->SetSendCodec(pcma0));
  pair.a()->StartSend();
  pair.b()->StartReceiving();
  pair.b()->StartPlayout();
  AudioFrame frame;
  // 200 ms, or ten packets, so that B has decoded something before its receive codec is read.
  for (int i = 0; i < 20; ++i) {
    pair.Step(&pair.ConstantFrame(8000, 1000), 8000);
    frame.sample_rate_hz_ = 8000;
    pair.b()->GetAudioFrame(0, &frame);
  }
  CodecInst rec;
  ASSERT_EQ(0, pair.b()->GetRecCodec(rec));
  EXPECT_STREQ("PCMA", rec.plname);
  EXPECT_EQ(0, rec.pltype);
}

class CountingSink : public AudioFrameOutStream {
 public:
  void Write(const AudioFrame&) override { ++frames; }
  int frames = 0;
};

// The frame counts show which sink is in place, because the second start answers 0 although it is
// ignored.
TEST(ChannelSettingsTest, OneFrameSinkAtATime) {
  ChannelPair pair;
  AudioFrame frame;
  CountingSink first, second;
  EXPECT_EQ(-1, pair.b()->StopRemoteAudioFrameCallback(&first));
  ASSERT_EQ(0, pair.b()->StartRemoteAudioFrameCallback(&first));
  // While one sink is there a second call changes nothing.
  EXPECT_EQ(0, pair.b()->StartRemoteAudioFrameCallback(&second));
  WarmUp(&pair, 1000, &frame);
  // One frame for each of the 60 pulls in WarmUp.
  EXPECT_EQ(60, first.frames);
  EXPECT_EQ(0, second.frames);
  // The first sink has to be taken out before another one is accepted.
  pair.b()->StopRemoteAudioFrameCallback(&first);
  ASSERT_EQ(0, pair.b()->StartRemoteAudioFrameCallback(&second));
  frame.sample_rate_hz_ = 8000;
  pair.b()->GetAudioFrame(0, &frame);
  EXPECT_EQ(60, first.frames);
  EXPECT_EQ(1, second.frames);
}

TEST(ChannelSettingsTest, PlayoutRecordingWritesWhatIsPlayed) {
  ChannelPair pair;
  testing::MemoryOutStream out;
  // Rate and packet size match the mono case, so the two channels are what gets it refused.
  const CodecInst stereo = {110, "PCMU", 8000, 160, 2, 64000};
  // A stereo codec is refused for a stream.
  EXPECT_EQ(-1, pair.b()->StartRecordingPlayout(&out, &stereo));
  EXPECT_EQ(VE_BAD_SAMPLE_RATE, pair.stats(1).LastError());
  // The same rate and channel count as the playout, so samples are written without conversion, two
  // bytes each: 80 samples are 160 bytes per frame.
  const CodecInst l16 = {-1, "L16", 8000, 80, 1, 128000};
  ASSERT_EQ(0, pair.b()->StartRecordingPlayout(&out, &l16));
  AudioFrame frame;
  WarmUp(&pair, 1000, &frame);
  ASSERT_EQ(0, pair.b()->StopRecordingPlayout());
  // Pass-through: 60 frames of 80 samples.
  EXPECT_EQ(60u * 160, out.bytes().size());
}

// A PCMU packet of 20 ms from SSRC 0x22222222.
std::vector<uint8_t> PcmuPacket(uint16_t seq, uint32_t ts) {
  // 0xFF is µ-law silence. The twelve header bytes are overwritten below.
  std::vector<uint8_t> p(12 + 160, 0xFF);
  // Version 2 with no padding, extension or contributing sources, so the payload starts right at
  // byte 12.
  p[0] = 0x80;
  p[1] = 0;
  p[2] = static_cast<uint8_t>(seq >> 8);
  p[3] = static_cast<uint8_t>(seq);
  for (int i = 0; i < 4; ++i) {
    p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
    p[8 + i] = 0x22;
  }
  return p;
}

TEST(ChannelStatisticsTest, JitterIsConvertedByThePlayoutRate) {
  // Packets 20 ms apart in RTP time; every second one arrives 10 ms late, so
  // each transit difference is 80 samples at 8 kHz. The interarrival jitter
  // (J += (|D| - J) / 16) of that, taken independently of the code:
  const int kPackets = 60;
  // The expected value is worked out here in RTP samples. It rises from 0 towards 80 and is about
  // 78.2 after 59 steps, which is 9.8 ms at 8 kHz and 4.9 ms at 16 kHz.
  double j = 0, j_max = 0;
  for (int i = 1; i < kPackets; ++i) {
    j += (80.0 - j) / 16.0;
    j_max = std::max(j_max, j);
  }
  // The same packets give a different number of ms in each case, because the jitter is divided by
  // the playout rate and that rate depends on whether anything has been decoded.
  struct {
    const char* name;
    bool playing;  // decoding PCMU: playout at 8 kHz, else the 16 kHz default
    double rate_khz;
  } cases[] = {{"decoding", true, 8.0}, {"not decoding", false, 16.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelPair pair;
    Channel* b = pair.b();
    // With RTCP off the statistics are read on demand.
    ASSERT_EQ(0, b->SetRTCPStatus(false));
    b->StartReceiving();
    if (c.playing)
      b->StartPlayout();
    AudioFrame frame;
    for (int i = 0; i < kPackets; ++i) {
      // Odd packets wait one step more before they arrive and are followed by one step less, so a
      // pair of packets takes 40 ms. Arrivals are at 0, 30, 40, 70, 80 ms and so on, and the
      // lateness does not add up.
      if (i % 2 == 1)
        pair.Step(nullptr);  // 10 ms late
      std::vector<uint8_t> p = PcmuPacket(static_cast<uint16_t>(100 + i), 160u * i);
      b->ReceivedRTPPacket(p.data(), p.size());
      for (int k = 0; k < (i % 2 == 1 ? 1 : 2); ++k) {
        pair.Step(nullptr);
        frame.sample_rate_hz_ = 8000;
        b->GetAudioFrame(0, &frame);
      }
    }
    unsigned int avg = 0, max = 0, discarded = 0;
    ASSERT_EQ(0, b->GetRTPStatistics(avg, max, discarded));
    // The reported values are whole ms, so up to 1 ms of difference is allowed.
    EXPECT_NEAR(j / c.rate_khz, avg, 1.0);
    EXPECT_NEAR(j_max / c.rate_khz, max, 1.0);
    // Without playout all the packets count as discarded, though they still feed the jitter.
    EXPECT_EQ(c.playing ? 0u : static_cast<unsigned>(kPackets), discarded);
  }
}

TEST(ChannelStatisticsTest, CallStatisticsCountBothDirections) {
  ChannelPair pair;
  // Takes out packets 5, 10 and so on up to 45, nine of the 49, which leaves 40 received.
  pair.SetLossEvery(0, 5);  // every fifth of A's packets is lost
  pair.a()->StartSend();
  pair.b()->StartReceiving();
  pair.b()->StartPlayout();
  AudioFrame frame;
  // The run must not end on a lost packet. The receiver knows of a loss only from a later sequence
  // number, and the last number is compared below.
  for (int i = 0; i < 98; ++i) {  // 49 packets; the last lost one is #45
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
    frame.sample_rate_hz_ = 8000;
    pair.b()->GetAudioFrame(0, &frame);
  }
  const auto& sent = pair.sent_rtp(0);
  ASSERT_EQ(49u, sent.size());
  // With RTCP off the statistics are worked out when asked for, so they include the last packets
  // and not only those up to the latest report.
  ASSERT_EQ(0, pair.b()->SetRTCPStatus(false));
  CallStatistics rx;
  ASSERT_EQ(0, pair.b()->GetRTPStatistics(rx));
  EXPECT_EQ(40, rx.packetsReceived);
  EXPECT_EQ(9u, rx.cumulativeLost);
  // The upper half counts wraps of the sequence number, so only the lower 16 bits are compared
  // with the packet.
  EXPECT_EQ(Seq(sent.back()), rx.extendedMax & 0xFFFF);
  EXPECT_GT(rx.bytesReceived, 40u * 160 - 1);
  EXPECT_EQ(0, pair.stats(1).LastError());
  CallStatistics tx;
  ASSERT_EQ(0, pair.a()->GetRTPStatistics(tx));
  EXPECT_EQ(49, tx.packetsSent);
  EXPECT_GE(tx.bytesSent, 49u * 160);
  // 172 is the payload with its 12-byte header. The two limits accept a byte count with or without
  // headers.
  EXPECT_LE(tx.bytesSent, 49u * 172);
  // A receives nothing: no statistician for its remote stream.
  EXPECT_EQ(0, tx.packetsReceived);
  EXPECT_EQ(0u, tx.cumulativeLost);
  // Missing receive statistics do not make the call fail: it answered 0 above, with the receive
  // fields at zero and the reason left here.
  EXPECT_EQ(VE_CANNOT_RETRIEVE_RTP_STAT, pair.stats(0).LastError());
}

// B reads what A reported, so A must send to have sender reports and must receive from B to have a
// report block about B's stream.
TEST(ChannelStatisticsTest, RemoteRtcpDataTakesTheSenderReportAndItsBlock) {
  ChannelPair pair;
  unsigned int ntp_high = 0, ntp_low = 0, ts = 0, playout_ts = 0, jitter = 0;
  unsigned short fraction = 0;
  // No sender report yet.
  EXPECT_EQ(-1, pair.b()->GetRemoteRTCPData(ntp_high, ntp_low, ts, playout_ts,
                                            nullptr, nullptr));
  EXPECT_EQ(VE_RTP_RTCP_MODULE_ERROR, pair.stats(1).LastError());
  // The loss is on B's packets because the fraction that B reads describes its own stream as A
  // received it.
  pair.SetLossEvery(1, 4);  // a quarter of B's packets never reach A
  for (int i = 0; i < 2; ++i) {
    pair.channel(i)->StartSend();
    pair.channel(i)->StartReceiving();
    pair.channel(i)->StartPlayout();
  }
  AudioFrame frame;
  for (int i = 0; i < 800; ++i) {  // 8 s: several reports each way
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
    for (int k = 0; k < 2; ++k) {
      frame.sample_rate_hz_ = 8000;
      pair.channel(k)->GetAudioFrame(0, &frame);
    }
  }
  ASSERT_EQ(0, pair.b()->GetRemoteRTCPData(ntp_high, ntp_low, ts, playout_ts,
                                           &jitter, &fraction));
  EXPECT_NE(0u, ntp_high);
  // A's sender report carries A's media time: within what A sent.
  const uint32_t first_ts = Ts(pair.sent_rtp(0).front());
  // Both sides are taken relative to the first timestamp in unsigned arithmetic, so a wrap does no
  // harm, and a time before the first packet would give a huge number and fail.
  EXPECT_LE(ts - first_ts, Ts(pair.sent_rtp(0).back()) + 160 - first_ts);
  // A's block about B's stream: a quarter lost, 64 of 256.
  EXPECT_NEAR(64, fraction, 2);
  EXPECT_EQ(0u, jitter);
  // Report blocks are appended to what the list holds.
  std::vector<RtcpReportBlock> blocks(1);
  ASSERT_EQ(0, pair.b()->GetRemoteRTCPReportBlocks(&blocks));
  // One entry was there before the call and one was added, so the new block is at index 1.
  ASSERT_EQ(2u, blocks.size());
  // The source is the stream reported on, B's, and the remote SSRC is the reporter, A.
  EXPECT_EQ(0x22222222u, blocks[1].sourceSSRC);
  EXPECT_EQ(0x11111111u, blocks[1].remoteSSRC);
}

TEST(ChannelSettingsTest, GettersGiveBackWhatWasSet) {
  ChannelPair pair;
  Channel* a = pair.a();
  unsigned char event_pt = 0;
  ASSERT_EQ(0, a->GetSendTelephoneEventPayloadType(event_pt));
  EXPECT_EQ(106, event_pt);
  ASSERT_EQ(0, a->SetSendTelephoneEventPayloadType(101));
  ASSERT_EQ(0, a->GetSendTelephoneEventPayloadType(event_pt));
  EXPECT_EQ(101, event_pt);
  // Receive payload types by name, frequency, channels and rate.
  CodecInst pcmu = {-1, "pcmu", 8000, 160, 1, 64000};
  // The name is given in lower case, so it must be matched without regard to case.
  ASSERT_EQ(0, a->GetRecPayloadType(pcmu));
  EXPECT_EQ(0, pcmu.pltype);
  CodecInst nothing = {-1, "nothing", 8000, 160, 1, 0};
  EXPECT_EQ(-1, a->GetRecPayloadType(nothing));
  EXPECT_EQ(VE_RTP_RTCP_MODULE_ERROR, pair.stats(0).LastError());
  const CodecInst pcma97 = {97, "PCMA", 8000, 160, 1, 64000};
  ASSERT_EQ(0, a->SetRecPayloadType(pcma97));
  CodecInst pcma = {-1, "PCMA", 8000, 160, 1, -5};  // negative rate counts as 0
  pcma.rate = 64000;
  ASSERT_EQ(0, a->GetRecPayloadType(pcma));
  EXPECT_EQ(97, pcma.pltype);
  // Payload type -1 removes the codec again.
  pcma.pltype = -1;
  ASSERT_EQ(0, a->SetRecPayloadType(pcma));
  // The lookup of an unknown codec has already left the same error, so it is cleared to show that
  // the next call records it anew.
  pair.stats(0).SetLastError(0);
  EXPECT_EQ(-1, a->GetRecPayloadType(pcma));
  EXPECT_EQ(VE_RTP_RTCP_MODULE_ERROR, pair.stats(0).LastError());
  float left = 0, right = 0, gain = 0;
  a->SetOutputVolumePan(0.25f, 0.75f);
  a->SetChannelOutputVolumeScaling(1.5f);
  a->GetOutputVolumePan(left, right);
  a->GetChannelOutputVolumeScaling(gain);
  // Exact comparison works because 0.25, 0.75 and 1.5 have exact float values and are given back
  // unchanged.
  EXPECT_EQ(0.25f, left);
  EXPECT_EQ(0.75f, right);
  EXPECT_EQ(1.5f, gain);
}

TEST(ChannelSettingsTest, AbsoluteSendTimeExtensionOnSentPackets) {
  ChannelPair pair;
  ASSERT_EQ(0, pair.a()->SetSendAbsoluteSenderTimeStatus(true, 3));
  ASSERT_EQ(0, pair.b()->SetReceiveAbsoluteSenderTimeStatus(true, 3));
  pair.a()->StartSend();
  pair.b()->StartReceiving();
  pair.b()->StartPlayout();
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
  ASSERT_EQ(1u, pair.sent_rtp(0).size());
  const std::vector<uint8_t> p = pair.sent_rtp(0)[0];
  // One-byte header extension (RFC 8285): id 3, three bytes of 6.18 seconds.
  ASSERT_TRUE(p[0] & 0x10);
  // The extension follows the 12-byte header: two bytes of profile, two of length, and from byte
  // 16 the element itself.
  EXPECT_EQ(0xBE, p[12]);
  EXPECT_EQ(0xDE, p[13]);
  // The length field holds the number of data bytes minus one, so three bytes are written as 2.
  EXPECT_EQ((3 << 4) | 2, p[16]);
  // The extension adds 8 bytes: its 4-byte header, one byte for id and length, and three of data.
  EXPECT_EQ(12u + 8 + 160, p.size());
  // B parses the packet with the extension and decodes it.
  unsigned int avg, max, discarded = 0;
  pair.b()->GetRTPStatistics(avg, max, discarded);
  EXPECT_EQ(0u, discarded);
  // Switched off: plain packets again.
  ASSERT_EQ(0, pair.a()->SetSendAbsoluteSenderTimeStatus(false, 3));
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
  ASSERT_EQ(2u, pair.sent_rtp(0).size());
  // 0x10 in the first byte is the flag for a header extension.
  EXPECT_FALSE(pair.sent_rtp(0)[1][0] & 0x10);
  // Ids outside 1..14 are refused by the receive side.
  EXPECT_EQ(-1, pair.b()->SetReceiveAbsoluteSenderTimeStatus(true, 15));
}

TEST(ChannelSettingsTest, VoiceActivityFollowsTheEncodersDecision) {
  ChannelPair pair;
  Channel* a = pair.a();
  // Detection has to be on, as the indicator follows the encoder's decision and not the signal
  // itself.
  ASSERT_EQ(0, a->SetVADStatus(true, VADNormal, false));
  a->StartSend();
  int activity = -1;
  ASSERT_EQ(0, a->VoiceActivityIndicator(activity));
  EXPECT_EQ(0, activity);
  for (int i = 0; i < 20; ++i)
    pair.Step(&pair.ToneFrame(8000, 500, 8000), 8000);
  a->VoiceActivityIndicator(activity);
  EXPECT_EQ(1, activity);
  // A full second of zeros, five times as long as the tone, gives the decision time to fall back.
  for (int i = 0; i < 100; ++i)
    pair.Step(&pair.ConstantFrame(8000, 0), 8000);
  a->VoiceActivityIndicator(activity);
  EXPECT_EQ(0, activity);
}

TEST(ChannelSettingsTest, SpeechOutputLevelOnTheZeroToNineScale) {
  ChannelPair pair;
  AudioFrame frame;
  // Starts off the scale, so a call that leaves it untouched cannot pass for a level of 0.
  uint32_t level = 99;
  ASSERT_EQ(0, pair.b()->GetSpeechOutputLevel(level));
  EXPECT_EQ(0u, level);
  // A full-scale constant decodes to about 32124 (µ-law's top step), the
  // top of the bar.
  WarmUp(&pair, 32767, &frame);
  pair.b()->GetSpeechOutputLevel(level);
  EXPECT_EQ(9u, level);
  uint32_t full = 0;
  pair.b()->GetSpeechOutputLevelFullRange(full);
  EXPECT_GT(full, 30000u);
}

TEST(ChannelTest, AudioLevelExtensionCarriesTheSentLevel) {
  ChannelPair pair;
  Channel* a = pair.a();
  ASSERT_EQ(0, a->SetSendAudioLevelIndicationStatus(true, 1));
  a->StartSend();
  // The level byte of a packet with only the audio-level extension, id 1.
  auto level = [](const std::vector<uint8_t>& p) {
    // These are EXPECT and not ASSERT because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(p[0] & 0x10);
    EXPECT_EQ(0xBE, p[12]);
    EXPECT_EQ(0xDE, p[13]);
    // Id 1 in the upper half. The length field 0 stands for one byte.
    EXPECT_EQ(1 << 4, p[16]);
    // The top bit is the voice flag. The other seven hold the level in dB below full scale, so
    // larger means quieter.
    return p[17] & 0x7F;
  };
  // A sine of amplitude 8000: -20 log10(8000 / sqrt(2) / 32768) = 15.26.
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ToneFrame(8000, 1000, 8000), 8000);
  // Half scale: 6.02.
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ConstantFrame(8000, 16384), 8000);
  // Muted: silence.
  a->SetMute(true);
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ConstantFrame(8000, 16384), 8000);
  a->SetMute(false);
  // Off: no extension.
  ASSERT_EQ(0, a->SetSendAudioLevelIndicationStatus(false, 1));
  for (int i = 0; i < 2; ++i)
    pair.Step(&pair.ConstantFrame(8000, 16384), 8000);
  // Each pair of steps above made one packet: the tone, half scale, muted, and without the
  // extension.
  const auto& sent = pair.sent_rtp(0);
  ASSERT_EQ(4u, sent.size());
  EXPECT_EQ(15, level(sent[0]));
  EXPECT_EQ(6, level(sent[1]));
  // 127 is the lowest level the seven bits can state, so the level is measured after the mute.
  EXPECT_EQ(127, level(sent[2]));
  EXPECT_FALSE(sent[3][0] & 0x10);
  EXPECT_EQ(12u + 160, sent[3].size());
}

TEST(ChannelRxProcessingTest, ModesMapToTheProcessorsSettings) {
  ChannelPair pair;
  Channel* b = pair.b();
  // Starts as the opposite of what is expected, so the call has to write it.
  bool enabled = true;
  int mode = -1;
  // After Init: off, adaptive digital gain and moderate suppression ready.
  b->GetRxAgcStatus(enabled, mode);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(3, mode);
  b->GetRxNsStatus(enabled, mode);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(4, mode);
  // The rows depend on their order. Mode 0 keeps the mode set before it and a refused mode leaves
  // it alone, so read_mode follows from the rows above.
  struct {
    bool agc;  // else noise suppression
    int set_mode;
    int result;
    int error;
    int read_mode;
  } cases[] = {
      {true, 4, 0, 0, 4},    // fixed digital
      {true, 0, 0, 0, 4},    // 0 keeps it
      {true, 1, 0, 0, 3},    // adaptive digital
      {true, 4, 0, 0, 4},
      {true, 3, 0, 0, 3},    // adaptive digital too
      {true, 2, -1, VE_INVALID_ARGUMENT, 3},  // analog: refused, unchanged
      {true, 7, -1, VE_INVALID_ARGUMENT, 3},
      {false, 6, 0, 0, 6},   // very high
      {false, 0, 0, 0, 6},   // kept
      {false, 3, 0, 0, 3},   // low
      {false, 2, 0, 0, 5},   // high
      {false, 5, 0, 0, 5},
      {false, 9, 0, 0, 4},   // anything else: moderate
      {false, 1, 0, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.agc ? "agc " : "ns ") << c.set_mode);
    // Otherwise the error of a refused row would still be there for the next accepted one.
    pair.stats(1).SetLastError(0);
    EXPECT_EQ(c.result, c.agc ? b->SetRxAgcStatus(true, c.set_mode)
                              : b->SetRxNsStatus(true, c.set_mode));
    EXPECT_EQ(c.error, pair.stats(1).LastError());
    if (c.agc)
      b->GetRxAgcStatus(enabled, mode);
    else
      b->GetRxNsStatus(enabled, mode);
    // Holds for the refused rows too, since an earlier row switched gain control on and a refusal
    // does not switch it off.
    EXPECT_TRUE(enabled);
    EXPECT_EQ(c.read_mode, mode);
  }
}

TEST(ChannelRxProcessingTest, AgcConfigIsSetInOrderUntilOneIsRefused) {
  ChannelPair pair;
  Channel* b = pair.b();
  int target = 0, gain = 0;
  bool limiter = false;
  b->GetRxAgcConfig(target, gain, limiter);
  EXPECT_EQ(3, target);
  EXPECT_EQ(9, gain);
  EXPECT_TRUE(limiter);
  ASSERT_EQ(0, b->SetRxAgcConfig(6, 20, false));
  b->GetRxAgcConfig(target, gain, limiter);
  EXPECT_EQ(6, target);
  EXPECT_EQ(20, gain);
  EXPECT_FALSE(limiter);
  // Target levels reach to 31 dBov and compression gains to 90 dB.
  EXPECT_EQ(-1, b->SetRxAgcConfig(32, 9, true));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, pair.stats(1).LastError());
  b->GetRxAgcConfig(target, gain, limiter);
  EXPECT_EQ(6, target);
  // The 9 of the refused call did not get in: the target is set first, and its refusal ends the
  // call.
  EXPECT_EQ(20, gain);
  // The target goes in before the gain is refused; the limiter is not
  // reached.
  EXPECT_EQ(-1, b->SetRxAgcConfig(10, 91, true));
  // 10 is in range and was applied, 91 is over 90 and was not, so the call fails with a part of
  // its settings changed.
  b->GetRxAgcConfig(target, gain, limiter);
  EXPECT_EQ(10, target);
  EXPECT_EQ(20, gain);
  EXPECT_FALSE(limiter);
}

TEST(ChannelRxProcessingTest, GainControlRaisesTheQuietPlayoutAndOffRestoresIt) {
  ChannelPair pair;
  Channel* b = pair.b();
  AudioFrame frame;
  // Peak of a quiet 500 Hz tone over the last 20 frames of |n|.
  auto run = [&](int n) {
    int peak = 0;
    for (int i = 0; i < n; ++i) {
      pair.Step(&pair.ToneFrame(8000, 500, 1000), 8000);
      frame.sample_rate_hz_ = 8000;
      EXPECT_EQ(0, b->GetAudioFrame(0, &frame));
      // With n at 60 only frames 40 to 59 count, so the start of the stream and the settling of
      // the gain do not affect the peak.
      if (i >= n - 20) {
        for (size_t k = 0; k < frame.samples_per_channel_; ++k)
          peak = std::max(peak, std::abs(static_cast<int>(frame.data_[k])));
      }
    }
    return peak;
  };
  pair.a()->StartSend();
  b->StartReceiving();
  b->StartPlayout();
  const int plain = run(60);
  EXPECT_NEAR(1000, plain, 100);
  // Fixed digital gain of 20 dB: about ten times louder, below full scale.
  ASSERT_EQ(0, b->SetRxAgcConfig(3, 20, true));
  ASSERT_EQ(0, b->SetRxAgcStatus(true, 4));
  const int raised = run(100);
  // 20 dB is a factor of ten, but only four is asked for, as the processing need not reach the
  // exact gain.
  EXPECT_GT(raised, 4 * plain);
  EXPECT_LT(raised, 32767);
  ASSERT_EQ(0, b->SetRxAgcStatus(false, 0));
  EXPECT_NEAR(plain, run(60), 100);
}

// Keeps the calls in order as pairs of channel and decision, so that repeats can be found
// afterwards.
class VadRecorder : public RxVadObserver {
 public:
  void OnRxVad(int channel, int decision) override {
    calls.push_back({channel, decision});
  }
  std::vector<std::pair<int, int>> calls;
};

// The observer hears of changes only, so steady speech must add no calls and neighbouring entries
// must differ.
TEST(ChannelObserverTest, RxVadReportsEachChangeOnce) {
  ChannelPair pair;
  Channel* b = pair.b();
  VadRecorder first, second;
  ASSERT_EQ(0, b->RegisterRxVadObserver(first));
  // The slot is not handed over: the second observer is refused while the first is in place.
  EXPECT_EQ(-1, b->RegisterRxVadObserver(second));
  EXPECT_EQ(VE_INVALID_OPERATION, pair.stats(1).LastError());
  AudioFrame frame;
  pair.a()->StartSend();
  b->StartReceiving();
  b->StartPlayout();
  auto play = [&](int n, bool send) {
    for (int i = 0; i < n; ++i) {
      // Without a frame the step only lets time pass, and playout goes on with nothing new to
      // decode.
      pair.Step(send ? &pair.ToneFrame(8000, 500, 4000) : nullptr, 8000);
      frame.sample_rate_hz_ = 8000;
      b->GetAudioFrame(0, &frame);
    }
  };
  play(50, true);
  ASSERT_FALSE(first.calls.empty());
  // The first number is the channel, 1 for B, and the second the decision.
  EXPECT_EQ(std::make_pair(1, 1), first.calls.back());
  const size_t while_talking = first.calls.size();
  play(50, true);
  EXPECT_EQ(while_talking, first.calls.size());  // steady: no repeats
  // The sender goes quiet: concealment fades into comfort noise.
  pair.a()->StopSend();
  // Three seconds, because the playout does not turn to noise at once when the packets stop.
  play(300, false);
  EXPECT_EQ(std::make_pair(1, 0), first.calls.back());
  for (size_t i = 1; i < first.calls.size(); ++i)
    EXPECT_NE(first.calls[i - 1].second, first.calls[i].second);
  // Dropped: no more calls; a second deregistration warns and answers 0.
  ASSERT_EQ(0, b->DeRegisterRxVadObserver());
  // Speech starts again after this, which is a change that would have been reported had the
  // observer stayed.
  const size_t before = first.calls.size();
  pair.a()->StartSend();
  play(50, true);
  EXPECT_EQ(before, first.calls.size());
  pair.stats(1).SetLastError(0);
  EXPECT_EQ(0, b->DeRegisterRxVadObserver());
  EXPECT_EQ(VE_INVALID_OPERATION, pair.stats(1).LastError());
  // Another observer may come in now.
  EXPECT_EQ(0, b->RegisterRxVadObserver(second));
}

TEST(ChannelSettingsTest, ComfortNoiseTakesTheGivenPayloadType) {
  // Both rates are tried on a channel of their own, apart from the sending test below.
  struct {
    int frequency;
    int result;
    int error;
  } cases[] = {{16000, 0, 0}, {32000, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    ChannelPair pair;
    EXPECT_EQ(c.result, pair.a()->SetSendCNPayloadType(105, c.frequency));
    EXPECT_EQ(c.error, pair.stats(0).LastError());
  }
  // Silence from a 16 kHz sender with VAD goes out as comfort noise on 105.
  ChannelPair pair;
  Channel* a = pair.a();
  // Comfort noise is chosen by the codec's rate, so the sender runs at 16 kHz to match the payload
  // type registered for 16000.
  const CodecInst l16 = {108, "L16", 16000, 160, 1, 256000};
  ASSERT_EQ(0, a->SetSendCodec(l16));
  ASSERT_EQ(0, a->SetSendCNPayloadType(105, 16000));
  ASSERT_EQ(0, a->SetVADStatus(true, VADNormal, false));
  a->StartSend();
  for (int i = 0; i < 100; ++i)
    pair.Step(&pair.ConstantFrame(16000, 0), 16000);
  int cn = 0;
  for (const auto& p : pair.sent_rtp(0)) {
    // Speech packets are accepted as well, since detection may take a while to decide on silence.
    // No other type may appear.
    EXPECT_TRUE(Pt(p) == 105 || Pt(p) == 108) << static_cast<int>(Pt(p));
    cn += Pt(p) == 105;
  }
  EXPECT_GT(cn, 0);
}

TEST(ChannelTest, LocalFileFromAStreamIsMixedIntoThePlayout) {
  ChannelPair pair;
  Channel* b = pair.b();
  // The cast picks the stream overload, as a bare nullptr would also fit the file name.
  EXPECT_EQ(-1, b->StartPlayingFileLocally(static_cast<InStream*>(nullptr),
                                           kFileFormatPcm8kHzFile, 0, 1.0f, 0,
                                           nullptr));
  EXPECT_EQ(VE_BAD_FILE, pair.stats(1).LastError());
  // 30 ms of a constant 8 kHz PCM file.
  std::vector<uint8_t> pcm;
  // 240 samples at 8 kHz are 30 ms, or three playout frames, with 0x2710 stored low byte first.
  for (int i = 0; i < 240; ++i) {
    pcm.push_back(0x10);
    pcm.push_back(0x27);  // 10000
  }
  testing::MemoryInStream file(pcm);
  ASSERT_EQ(0, b->StartPlayingFileLocally(&file, kFileFormatPcm8kHzFile, 0, 1.0f,
                                          0, nullptr));
  testing::MemoryInStream other(pcm);
  // A second local file is an error, unlike a second microphone file, which answers 0.
  EXPECT_EQ(-1, b->StartPlayingFileLocally(&other, kFileFormatPcm8kHzFile, 0,
                                           1.0f, 0, nullptr));
  EXPECT_EQ(VE_ALREADY_PLAYING, pair.stats(1).LastError());
  EXPECT_TRUE(b->IsPlayingFileLocally());
  AudioFrame frame;
  frame.sample_rate_hz_ = 8000;
  ASSERT_EQ(0, b->GetAudioFrame(0, &frame));
  // Nothing received: the file alone is heard.
  EXPECT_NEAR(10000, frame.data_[40], 2);
  // Four pulls after the first make 50 ms, which is past the end of the 30 ms file. No Step is
  // needed, as pulling playout is what moves the file on.
  for (int i = 0; i < 4; ++i) {
    frame.sample_rate_hz_ = 8000;
    b->GetAudioFrame(0, &frame);
  }
  EXPECT_FALSE(b->IsPlayingFileLocally());
}

// Overwrites every sample with |value| and records how it was called.
class ConstantProcessor : public ExternalMediaProcessor {
 public:
  explicit ConstantProcessor(int16_t value) : value_(value) {}
  void Process(int channel, int type, int16_t audio[], size_t length,
               int sampling_freq, bool is_stereo) override {
    last_channel = channel;
    last_type = type;
    last_length = length;
    last_rate = sampling_freq;
    last_stereo = is_stereo;
    ++calls;
    // The length counts samples per channel, so an interleaved stereo buffer holds twice as many.
    for (size_t i = 0; i < length * (is_stereo ? 2 : 1); ++i)
      audio[i] = value_;
  }
  // The starting values differ from what the test expects of a call, so checks on them fail if no
  // call came.
  int calls = 0, last_channel = -1, last_type = -1, last_rate = 0;
  size_t last_length = 0;
  bool last_stereo = true;

 private:
  const int16_t value_;
};

TEST(ChannelSettingsTest, ExternalMediaWorksOnSentAndPlayedAudio) {
  ChannelPair pair;
  Channel* a = pair.a();
  Channel* b = pair.b();
  ConstantProcessor record(10000), playback(1234), spare(0);
  // In this test type 2 works on the captured audio before encoding and type 0 on the frame about
  // to be played.
  ASSERT_EQ(0, a->RegisterExternalMediaProcessing(2, record));
  // Type 2 is taken, so the spare is refused. It then goes in as type 1, which neither the send
  // nor the playout calls, and its count stays 0.
  EXPECT_EQ(-1, a->RegisterExternalMediaProcessing(2, spare));
  EXPECT_EQ(VE_INVALID_OPERATION, pair.stats(0).LastError());
  EXPECT_EQ(0, a->RegisterExternalMediaProcessing(1, spare));  // the mixer's
  ASSERT_EQ(0, b->RegisterExternalMediaProcessing(0, playback));
  a->StartSend();
  b->StartReceiving();
  b->StartPlayout();
  AudioFrame frame;
  // Two frames, so each processor is called twice, and A sends one packet.
  for (int i = 0; i < 2; ++i) {
    pair.Step(&pair.ConstantFrame(8000, 0), 8000);
    frame.sample_rate_hz_ = 8000;
    ASSERT_EQ(0, b->GetAudioFrame(0, &frame));
  }
  // The silent microphone was replaced before encoding.
  ASSERT_EQ(1u, pair.sent_rtp(0).size());
  const std::vector<uint8_t> payload = Payload(pair.sent_rtp(0)[0]);
  for (uint8_t byte : payload)
    EXPECT_EQ(payload[0], byte);
  EXPECT_NE(0xFF, payload[0]);
  EXPECT_EQ(2, record.calls);
  EXPECT_EQ(0, record.last_channel);
  EXPECT_EQ(2, record.last_type);
  // 80 samples are 10 ms at 8 kHz: the processor gets each frame, not the whole 20 ms packet.
  EXPECT_EQ(80u, record.last_length);
  EXPECT_EQ(8000, record.last_rate);
  EXPECT_FALSE(record.last_stereo);
  // The played frame is the processor's.
  EXPECT_EQ(1234, frame.data_[40]);
  EXPECT_EQ(1, playback.last_channel);
  EXPECT_EQ(0, playback.last_type);
  EXPECT_EQ(0, spare.calls);
  // Dropped: no more calls; dropping again warns and answers 0.
  ASSERT_EQ(0, a->DeRegisterExternalMediaProcessing(2));
  ASSERT_EQ(0, b->DeRegisterExternalMediaProcessing(0));
  // One more frame each way. The counts below stay at 2, so neither processor was called again.
  pair.Step(&pair.ConstantFrame(8000, 0), 8000);
  frame.sample_rate_hz_ = 8000;
  b->GetAudioFrame(0, &frame);
  EXPECT_EQ(2, record.calls);
  EXPECT_EQ(2, playback.calls);
  EXPECT_EQ(0, a->DeRegisterExternalMediaProcessing(2));
  EXPECT_EQ(VE_INVALID_OPERATION, pair.stats(0).LastError());
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
