// Whole-stream runs of the jitter buffer through the trace simulator: every
// run pulls one 10 ms block per call and must never underrun.

#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_encoder_aac.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/audio_coding/neteq/testing/neteq_simulator.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace test {
namespace {

// Plays synthetic RTP streams through a real NetEq on a simulated clock and judges the audio,
// operation counts and statistics that come out. The fixture tests follow one path: Make builds
// the decoder, a packet list is encoded from a known signal, ApplyNetworkModel sets its arrival
// times, and Run plays it and returns a SimResult to check. Changes to arrival times by hand come
// after ApplyNetworkModel and before Run. Where bits can't be compared, Goertzel power at the sent
// frequency is weighed against another frequency. A separate test writes packets to a capture
// file, reads them back as a trace and plays that.
class NetEqSimulationTest : public ::testing::Test {
 protected:
  NetEqSimulationTest() : clock_(1000000) {}
  // Replaces the NetEq of a former call, and its registrations go with it. Tests that need further
  // payload types, such as 127 or 100, therefore register them after Make. The numbers given here
  // are the ones the tests put into their packet headers.
  void Make(int rate = 8000) {
    NetEqConfig config;
    config.sample_rate_hz = rate;
    neteq_.reset(NetEq::Create(config));
    neteq_->RegisterPayloadType(kDecoderPCMu, 0);
    neteq_->RegisterPayloadType(kDecoderCNGnb, 13);
    neteq_->RegisterPayloadType(kDecoderPCM16B, 96);
    neteq_->RegisterPayloadType(kDecoderPCM16Bwb, 97);
    neteq_->RegisterPayloadType(kDecoderAVT, 101);
    neteq_->RegisterPayloadType(kDecoderOpus, 111);
    neteq_->RegisterPayloadType(kDecoderOpus_2ch, 112);
  }
  // Needs Make first, since neteq_ starts out null. The checks are EXPECTs, so a failed one is
  // recorded while the result still reaches the caller. A run of 6000 ms must give 600 blocks. The
  // simulator lives for one run, but neteq_ and clock_ outlast it.
  SimResult Run(const std::vector<SimPacket>& packets, int64_t duration_ms) {
    NetEqSimulator sim(neteq_.get(), &clock_);
    SimResult r = sim.Run(packets, duration_ms);
    EXPECT_EQ(duration_ms / 10, r.blocks);
    EXPECT_EQ(0, r.wrong_size_blocks);
    EXPECT_EQ(0, r.underruns);
    return r;
  }
  // Prints only and checks nothing. The noise count adds three operations: noise made inside the
  // codec, blocks started from a noise packet, and blocks that continue without a new one.
  static void Report(const char* name, const SimResult& r) {
    printf("[sim] %s: expand rate %.4f, accelerate %.4f, preemptive %.4f, "
           "mean buffer %.1f ms, expand blocks %d, noise blocks %d\n",
           name, r.MeanRate(&NetEqNetworkStatistics::expand_rate),
           r.MeanRate(&NetEqNetworkStatistics::accelerate_rate),
           r.MeanRate(&NetEqNetworkStatistics::preemptive_rate),
           r.mean_buffer_ms, r.CountOperation(kOpExpand),
           r.CountOperation(kOpCodecInternalCng) + r.CountOperation(kOpCngPacket) +
               r.CountOperation(kOpCngNoPacket));
  }

  SimulatedClock clock_;
  std::unique_ptr<NetEq> neteq_;
};

// With no loss and no jitter the decoded input comes out bit for bit, once
// the start-up adjustments are over.
TEST_F(NetEqSimulationTest, CleanStreamIsBitExact) {
  struct Case { const char* name; bool pcm16b; } cases[] = {
      {"G.711", false}, {"PCM16B", true}};
  for (const Case& c : cases) {
    // A fresh decoder for each codec keeps buffered audio and statistics of the first case out of
    // the second.
    Make();
    const std::vector<int16_t> signal = SpeechLikeBursts(8000, 8000 * 6, 9000, 3);
    StreamSpec stream_spec;
    std::vector<SimPacket> packets;
    std::vector<int16_t> reference;
    if (c.pcm16b) {
      stream_spec.payload_type = 96;
      packets = PacketizePcm16b(signal, 8000, 1, stream_spec);
      // PCM16B carries the samples unchanged, so the input itself is the reference. Mu-law is
      // lossy, so the other branch has to compare against the decoded packets instead.
      reference = signal;
    } else {
      packets = PacketizePcmu(signal, stream_spec);
      reference = DecodePcmu(packets);
    }
    NetworkModel model;
    model.base_delay_ms = 5;
    ApplyNetworkModel(model, &packets);
    const SimResult r = Run(packets, 6000);
    Report(c.name, r);
    EXPECT_EQ(0, r.insert_failures);
    // The last 3 s of input appear unchanged in the output.
    const long offset = FindExactMatch(r.output, reference, 8000 * 2, 8000 * 3);
    ASSERT_GE(offset, 0) << c.name;
    // The match starts at reference sample 16000, so whatever the output position exceeds that by
    // is the delay. An offset of 16240 gives 240 samples, or 30 ms at 8 kHz.
    const long delay = offset - 8000 * 2;
    EXPECT_GE(delay, 0);
    EXPECT_LE(delay, 8 * 120) << c.name;  // less than 120 ms of delay
    // Rounds up to the first block that starts at or after the match, because an earlier block may
    // still hold start-up adjustments. With offset 16250 this is 16329 / 80 = 204, which starts at
    // sample 16320. The final block is left out.
    for (size_t b = (offset + 79) / 80; b < r.operations.size() - 1; ++b)
      EXPECT_EQ(kOpNormal, r.operations[b]) << c.name << " block " << b;
  }
}

// Loss bursts are concealed: the expand counters follow the lost audio.
TEST_F(NetEqSimulationTest, LossBurstsAreConcealed) {
  // First single losses at 5 %, then 3 % loss in bursts averaging three packets, which makes
  // concealment run on over several packets.
  const struct { double loss; double burst; } cases[] = {{0.05, 1}, {0.03, 3}};
  for (const auto& c : cases) {
    Make();
    StreamSpec stream_spec;
    std::vector<SimPacket> packets =
        PacketizePcmu(SpeechLikeBursts(8000, 8000 * 20, 9000, 5), stream_spec);
    NetworkModel model;
    model.seed = 7;
    model.loss_probability = c.loss;
    model.mean_burst_packets = c.burst;
    const int lost = ApplyNetworkModel(model, &packets);
    const double lost_fraction = static_cast<double>(lost) / (packets.size());
    // The bounds below scale with the lost fraction, so they mean little unless a fair number of
    // packets was really dropped.
    ASSERT_GT(lost, 10);
    const SimResult r = Run(packets, 20000);
    printf("[sim] injected loss %.4f (%d packets)\n", lost_fraction, lost);
    Report("loss", r);
    const double expand = r.MeanRate(&NetEqNetworkStatistics::expand_rate);
    // Every lost packet is concealed, and little more than that.
    EXPECT_GT(expand, 0.7 * lost_fraction) << c.loss;
    // With 5 % lost, the expand rate has to lie between 0.035 and 0.09. The added 0.01 leaves room
    // for expansion not caused by loss.
    EXPECT_LT(expand, 1.6 * lost_fraction + 0.01) << c.loss;
    const double loss_rate = r.MeanRate(&NetEqNetworkStatistics::packet_loss_rate);
    // The tolerance also grows with the loss: at 0.05 the reported rate may differ by 0.03.
    EXPECT_NEAR(lost_fraction, loss_rate, 0.5 * lost_fraction + 0.005);
  }
}

// A calm network, then 60 ms of jitter: the buffer grows to hold it and
// follows the level with time stretching in both directions.
TEST_F(NetEqSimulationTest, JitterMakesTheBufferFollow) {
  Make();
  StreamSpec stream_spec;
  std::vector<SimPacket> packets =
      PacketizePcmu(SpeechLikeBursts(8000, 8000 * 30, 9000, 9), stream_spec);
  NetworkModel model;
  model.seed = 3;
  model.jitter_ms = 60;
  ApplyNetworkModel(model, &packets);
  // Overwrites the jittered arrivals of the first third with a constant 10 ms delay. It has to
  // follow ApplyNetworkModel, which would otherwise set these times again. For 30 s of audio the
  // calm part is the first 10 s.
  for (size_t i = 0; i < packets.size() / 3; ++i)
    packets[i].arrival_time_ms = packets[i].send_time_ms + 10;
  const SimResult r = Run(packets, 30000);
  Report("jitter 60 ms", r);
  EXPECT_GT(r.CountOperation(kOpPreemptiveExpand), 0);
  EXPECT_GT(r.CountOperation(kOpAccelerate), 0);
  EXPECT_LT(r.MeanRate(&NetEqNetworkStatistics::expand_rate), 0.06);
  // Averages entries 4 to 9 for the calm part and 15 to 29 for the jittery part, hence the
  // divisors 6 and 15. The entries before each range are skipped so that the buffer level can
  // settle. The run must yield at least 30 entries.
  double calm = 0;
  for (size_t i = 4; i < 10; ++i) calm += r.stats[i].current_buffer_size_ms;
  double jittery = 0;
  for (size_t i = 15; i < 30; ++i) jittery += r.stats[i].current_buffer_size_ms;
  printf("[sim] buffer calm %.1f ms, with jitter %.1f ms\n", calm / 6, jittery / 15);
  EXPECT_LT(calm / 6, 45);
  // The growth is measured against the calm level of the same run: a calm mean of 30 ms requires
  // more than 45 ms under jitter.
  EXPECT_GT(jittery / 15, calm / 6 + 15);
}

// Late and repeated packets must be absorbed without insert errors and with hardly any
// concealment. Phase breaks or wrongly ordered frames would spread the tone's energy to other
// frequencies, which the final power check would show.
TEST_F(NetEqSimulationTest, ReorderingAndDuplicates) {
  Make();
  StreamSpec stream_spec;
  const std::vector<int16_t> signal = Tone(8000, 440, 8000, 8000 * 10);
  std::vector<SimPacket> packets = PacketizePcmu(signal, stream_spec);
  const std::vector<int16_t> reference = DecodePcmu(packets);
  NetworkModel model;
  model.seed = 11;
  model.base_delay_ms = 40;
  model.reorder_probability = 0.1;
  // The extra delay is longer than the 20 ms packet spacing, so a held packet falls behind its
  // successor: sent at 0 ms it arrives at 65 ms, while the one sent at 20 ms arrives at 60 ms.
  model.reorder_delay_ms = 25;
  model.duplicate_probability = 0.1;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 10000);
  Report("reorder+dup", r);
  EXPECT_EQ(0, r.insert_failures);
  EXPECT_LT(r.MeanRate(&NetEqNetworkStatistics::expand_rate), 0.02);
  // A steady tone stays a tone.
  const std::vector<int16_t> out = r.Channel(0);
  const std::vector<int16_t> tail(out.end() - 8000, out.end());
  // A factor of 100 in power is 20 dB, measured over the last second of output.
  EXPECT_GT(GoertzelPower(tail.data(), tail.size(), 8000, 440),
            100 * GoertzelPower(tail.data(), tail.size(), 8000, 1000));
}

// Changes sender, sequence numbers, timestamps, codec and sample rate at the same moment, so
// nothing in the second stream continues the first. The decoder has to start over on its own,
// without an insert failure.
TEST_F(NetEqSimulationTest, SsrcAndCodecSwitchMidStream) {
  Make();
  StreamSpec a;
  std::vector<SimPacket> packets =
      PacketizePcmu(Tone(8000, 500, 8000, 8000 * 3), a);
  StreamSpec b;
  b.payload_type = 97;  // PCM16B at 16 kHz, a new sender
  b.ssrc = 0x9999;
  b.first_sequence = 50;
  b.first_timestamp = 777777;
  // Puts the new stream right behind the 3 s of the first one, so the two don't overlap in send
  // time.
  b.start_ms = 3000;
  const std::vector<SimPacket> second =
      PacketizePcm16b(Tone(16000, 1500, 8000, 16000 * 3), 16000, 1, b);
  packets.insert(packets.end(), second.begin(), second.end());
  NetworkModel model;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 6000);
  Report("switch", r);
  EXPECT_EQ(0, r.insert_failures);
  // Block 200 lies 2 s into the run, still in the 8 kHz stream, where 10 ms is 80 samples. The
  // last block belongs to the 16 kHz stream and has 160, so the output rate must have followed the
  // codec.
  EXPECT_EQ(80, r.samples_per_channel[200]);
  EXPECT_EQ(160, r.samples_per_channel.back());
  const std::vector<int16_t> out = r.Channel(0);
  const std::vector<int16_t> tail(out.end() - 16000, out.end());
  EXPECT_GT(GoertzelPower(tail.data(), tail.size(), 16000, 1500),
            100 * GoertzelPower(tail.data(), tail.size(), 16000, 500));
}

// Speech, then a second of comfort noise from SID frames, then speech.
TEST_F(NetEqSimulationTest, DtxWithComfortNoise) {
  Make();
  StreamSpec stream_spec;
  std::vector<int16_t> signal = Tone(8000, 300, 6000, 8000 * 4);
  std::vector<SimPacket> all = PacketizePcmu(signal, stream_spec);
  std::vector<SimPacket> packets;
  // Counts only packets that are kept. The pause then leaves no gap in the sequence numbers, which
  // would look like loss, while the untouched timestamps still show how much time passed.
  uint16_t seq = stream_spec.first_sequence;
  for (SimPacket& p : all) {
    const int64_t t = p.send_time_ms;
    if (t >= 1000 && t < 2500) {
      // One noise frame per 100 ms goes out, at 1000, 1100 and so on to 2400 ms, 15 in all. The
      // other packets of the pause are dropped by the continue below.
      if (t % 100 == 0) {
        // A SID: level byte 40 dBov down and five reflection coefficients.
        SimPacket sid = p;
        sid.header.payloadType = 13;
        sid.header.sequenceNumber = seq++;
        sid.payload = {40, 128, 128, 128, 128, 128};
        packets.push_back(sid);
      }
      continue;
    }
    p.header.sequenceNumber = seq++;
    packets.push_back(p);
  }
  NetworkModel model;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 4000);
  Report("dtx", r);
  EXPECT_EQ(0, r.insert_failures);
  EXPECT_EQ(0, r.get_audio_failures);
  EXPECT_GT(r.CountOperation(kOpCngPacket), 0);
  int cng_blocks = 0;
  // Blocks 120 to 239 cover 1.2 to 2.4 s, inside the pause on both sides so that buffering delay
  // doesn't matter. More than 100 of these 120 blocks must be marked as comfort noise.
  for (size_t b = 120; b < 240; ++b)
    cng_blocks += r.output_types[b] == kOutputCng;
  EXPECT_GT(cng_blocks, 100);
  const std::vector<int16_t> out = r.Channel(0);
  const std::vector<int16_t> noise(out.begin() + 8000 * 15 / 10, out.begin() + 8000 * 2);
  // The half second from 1.5 to 2 s must be neither dead silence nor speech. A level 40 dB below
  // full scale is an RMS of about 328, within these limits, while the tone itself lies in the
  // thousands.
  EXPECT_GT(Rms(noise), 1.0);
  EXPECT_LT(Rms(noise), 500.0);
  const std::vector<int16_t> speech(out.end() - 4000, out.end());
  EXPECT_GT(Rms(speech), 2000.0);
}

// Opus with DTX: in the pause the sender sends one-byte frames or nothing;
// the decoder's own comfort noise fills it and the tone comes back after.
TEST_F(NetEqSimulationTest, OpusDtxPause) {
  Make(48000);
  std::vector<int16_t> signal = Tone(48000, 440, 8000, 48000);
  // Two seconds of silence between two tones of one second each, so the whole signal lasts 4 s.
  const std::vector<int16_t> pause = Silence(48000 * 2);
  signal.insert(signal.end(), pause.begin(), pause.end());
  const std::vector<int16_t> again = Tone(48000, 440, 8000, 48000);
  signal.insert(signal.end(), again.begin(), again.end());
  StreamSpec stream_spec;
  stream_spec.payload_type = 111;
  std::vector<SimPacket> packets = PacketizeOpus(signal, 1, 32000, false, stream_spec, true);
  size_t short_packets = 0;
  for (const SimPacket& p : packets)
    short_packets += p.payload.size() <= 2;
  // Payloads of at most two bytes stand for DTX frames. Without any, the encoder never entered DTX
  // and the rest of the test would prove nothing.
  ASSERT_GT(short_packets, 0u);
  // At 20 ms per packet, 4 s sent in full would be 200 packets, so a lower count shows that some
  // frames were withheld.
  ASSERT_LT(packets.size(), 200u);  // the pause is mostly not sent
  NetworkModel model;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 4000);
  Report("opus dtx", r);
  EXPECT_EQ(0, r.insert_failures);
  EXPECT_GT(r.CountOperation(kOpCodecInternalCng), 0);
  const std::vector<int16_t> out = r.Channel(0);
  // Takes 1.5 to 2.5 s, the middle of a pause that runs from 1 to 3 s, which keeps both tone edges
  // out of the measurement.
  const std::vector<int16_t> mid(out.begin() + 48000 * 3 / 2, out.begin() + 48000 * 5 / 2);
  EXPECT_LT(Rms(mid), 300.0);
  const std::vector<int16_t> tail(out.end() - 24000, out.end());
  EXPECT_GT(Rms(tail), 3000.0);
  EXPECT_GT(GoertzelPower(tail.data(), tail.size(), 48000, 440),
            100 * GoertzelPower(tail.data(), tail.size(), 48000, 1000));
}

// RFC 2198 redundancy: every packet carries the previous frame too, so
// single losses are covered by the copy in the next packet.
TEST_F(NetEqSimulationTest, RedundancyCoversSingleLosses) {
  Make();
  neteq_->RegisterPayloadType(kDecoderRED, 127);
  StreamSpec stream_spec;
  const std::vector<SimPacket> plain =
      PacketizePcmu(SpeechLikeBursts(8000, 8000 * 10, 9000, 13), stream_spec);
  std::vector<SimPacket> packets;
  // Starts at 1 because each packet needs a predecessor to copy, so frame 0 travels only as the
  // redundant block of the first packet.
  for (size_t i = 1; i < plain.size(); ++i) {
    SimPacket red = plain[i];
    red.header.payloadType = 127;
    const std::vector<uint8_t>& prev = plain[i - 1].payload;
    // Four bytes describe the redundant block: a follow bit with payload type 0, a 14-bit
    // timestamp offset and a 10-bit length. The last byte, with the follow bit clear, gives the
    // type of the primary block. With an offset of 160 and 160 bytes of payload this yields 0x80,
    // 0x02, 0x80, 0xA0, 0x00. The length must stay below 1024 to fit its field.
    red.payload = {0x80 | 0, 160 >> 6, static_cast<uint8_t>((160 & 0x3F) << 2 | (prev.size() >> 8)),
                   static_cast<uint8_t>(prev.size() & 0xFF), 0};
    // The blocks follow in the order of their headers, so the older frame comes first and the
    // primary one last.
    red.payload.insert(red.payload.end(), prev.begin(), prev.end());
    red.payload.insert(red.payload.end(), plain[i].payload.begin(), plain[i].payload.end());
    packets.push_back(red);
  }
  // Every fifth packet is lost, never two in a row.
  NetworkModel model;
  model.base_delay_ms = 10;
  ApplyNetworkModel(model, &packets);
  // An arrival time of -1 marks a packet as lost. The marks are set after ApplyNetworkModel so
  // that it can't replace them with real times.
  for (size_t i = 0; i < packets.size(); i += 5)
    packets[i].arrival_time_ms = -1;
  const SimResult r = Run(packets, 10000);
  Report("red", r);
  EXPECT_EQ(0, r.insert_failures);
  // Without the copies a fifth of the audio would be concealed.
  EXPECT_LT(r.MeanRate(&NetEqNetworkStatistics::expand_rate), 0.03);
  const std::vector<int16_t> reference = DecodePcmu(plain);
  const std::vector<int16_t> out = r.Channel(0);
  // The second of audio from 6 s on spans 50 packets, 10 of them lost. A bit-exact match is
  // possible only if the copies were decoded in their place, since concealment would alter the
  // samples.
  EXPECT_GE(FindExactMatch(out, reference, 8000 * 6, 8000), 0);
}

// AAC at 44.1 kHz: a rate that is not a multiple of 8 kHz (441-sample
// blocks, 1323 samples for time stretching), with jitter to make the buffer
// stretch in both directions.
TEST_F(NetEqSimulationTest, Aac44kHzWithJitter) {
  Make();
  // This type isn't among those Make registers. The ASSERT stops the test here if the decoder
  // can't be registered.
  ASSERT_EQ(0, neteq_->RegisterPayloadType(kDecoderAAC44kHz, 100));
  AudioEncoderSoftwareAac::Config config;
  config.sample_rate = 44100;
  config.num_channels = 1;
  config.bit_rate = 96000;
  config.payload_type = 100;
  AudioEncoderSoftwareAac enc(config);
  const std::vector<int16_t> pcm = Tone(44100, 1000, 12000, 441 * 1000);
  std::vector<uint8_t> buf(enc.MaxEncodedBytes());
  std::vector<SimPacket> packets;
  for (size_t b = 0; b < 1000; ++b) {
    const AudioEncoder::EncodedInfo info =
        enc.Encode(0, &pcm[b * 441], 441, buf.size(), buf.data());
    // An AAC frame holds 1024 samples but a call supplies 441, so most calls only fill the encoder
    // and return no bytes.
    if (info.encoded_bytes == 0)
      continue;
    SimPacket p;
    p.header.payloadType = 100;
    p.header.ssrc = 5;
    // Numbered by packets produced, not by input blocks, so calls without output leave no gap that
    // would count as loss.
    p.header.sequenceNumber = static_cast<uint16_t>(packets.size());
    p.header.timestamp = info.encoded_timestamp;
    p.payload.assign(buf.begin(), buf.begin() + info.encoded_bytes);
    // The send time is that of the block that completed the frame, so packets leave at uneven
    // steps of 20 or 30 ms even before jitter is added.
    p.send_time_ms = static_cast<int64_t>(b) * 10;
    packets.push_back(p);
  }
  // 441000 samples divided by 1024 make about 430 frames, so 400 allows for what stays in the
  // encoder at the end.
  ASSERT_GT(packets.size(), 400u);
  NetworkModel model;
  model.seed = 5;
  model.jitter_ms = 50;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 10000);
  Report("aac 44.1 kHz", r);
  EXPECT_EQ(0, r.insert_failures);
  EXPECT_EQ(441, r.samples_per_channel.back());
  EXPECT_LT(r.MeanRate(&NetEqNetworkStatistics::expand_rate), 0.1);
  const std::vector<int16_t> out = r.Channel(0);
  const std::vector<int16_t> tail(out.end() - 44100, out.end());
  EXPECT_GT(GoertzelPower(tail.data(), tail.size(), 44100, 1000),
            100 * GoertzelPower(tail.data(), tail.size(), 44100, 1500));
}

// Telephone events in a stream of silence are played as tones that a
// detector reads as the right keys.
TEST_F(NetEqSimulationTest, TelephoneEventsPlayAsTheirKeys) {
  Make();
  StreamSpec stream_spec;
  std::vector<SimPacket> packets =
      PacketizePcmu(Silence(8000 * 3), stream_spec);
  const int keys[] = {5, 11, 1};  // 5, #, 1
  uint16_t seq = 60000;
  for (int k = 0; k < 3; ++k) {
    // The start is given twice, as an RTP timestamp and as send time, and both must agree: 4000
    // samples are 500 ms and 6400 samples are 800 ms at 8 kHz.
    const uint32_t ts = stream_spec.first_timestamp + 4000 + 6400 * k;
    const int64_t t0 = 500 + 800 * k;
    // Six updates share one timestamp while the duration grows by 400 samples, or 50 ms, up to
    // 2400 samples. The sixth carries the end flag. A key thus lasts 300 ms, followed by 500 ms
    // before the next one starts.
    for (int i = 1; i <= 6; ++i) {
      packets.push_back(TelephoneEvent(101, stream_spec.ssrc, seq++, ts, keys[k], 10,
                                       400 * i, i == 6, t0 + 50 * i));
    }
  }
  NetworkModel model;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 3000);
  EXPECT_EQ(0, r.insert_failures);
  const std::vector<int16_t> out = r.Channel(0);
  std::vector<int> heard;
  // Reads the output in 50 ms windows and stores a value only when it changes. A pause after a key
  // is stored as -1, so windows reading 5, 5, none, 5 become 5, -1, 5 and a repeated key would
  // count twice. Silence before the first key isn't stored.
  for (size_t pos = 0; pos + 400 <= out.size(); pos += 400) {
    // The detector needs a signal: silence reads as no key here.
    const int key =
        Rms(&out[pos], 400) > 100 ? DetectDtmfEvent(&out[pos], 400, 8000) : -1;
    if (key >= 0 && (heard.empty() || heard.back() != key))
      heard.push_back(key);
    if (key < 0 && !heard.empty() && heard.back() != -1)
      heard.push_back(-1);
  }
  std::vector<int> keys_heard;
  for (int k : heard)
    if (k >= 0) keys_heard.push_back(k);
  EXPECT_EQ(std::vector<int>({5, 11, 1}), keys_heard);
}

// From 8 kHz mono to Opus stereo at 48 kHz and back.
TEST_F(NetEqSimulationTest, RateAndChannelChanges) {
  Make();
  StreamSpec a;
  std::vector<SimPacket> packets = PacketizePcmu(Tone(8000, 500, 8000, 8000 * 2), a);
  StreamSpec b;
  b.payload_type = 112;
  // The first stream has 100 packets of 20 ms, so this number follows directly on its last one.
  // The timestamp below is set independently and the SSRC stays at its default, so the payload
  // type announces the change.
  b.first_sequence = a.first_sequence + 100;
  b.first_timestamp = 100000;
  b.start_ms = 2000;
  const std::vector<int16_t> left = Tone(48000, 700, 8000, 48000 * 2);
  const std::vector<int16_t> right = Tone(48000, 1700, 8000, 48000 * 2);
  const std::vector<SimPacket> stereo =
      PacketizeOpus(Interleave({left, right}), 2, 64000, false, b);
  // 2 s in 20 ms packets. A different count would shift the timing that the checks below rely on.
  ASSERT_EQ(100u, stereo.size());
  packets.insert(packets.end(), stereo.begin(), stereo.end());
  NetworkModel model;
  ApplyNetworkModel(model, &packets);
  const SimResult r = Run(packets, 4000);
  Report("rate+channels", r);
  EXPECT_EQ(0, r.insert_failures);
  EXPECT_EQ(1, r.channels[100]);
  EXPECT_EQ(2, r.channels.back());
  EXPECT_EQ(480, r.samples_per_channel.back());
  const std::vector<int16_t> l = r.Channel(0);
  const std::vector<int16_t> rr = r.Channel(1);
  const std::vector<int16_t> lt(l.end() - 24000, l.end());
  const std::vector<int16_t> rt(rr.end() - 24000, rr.end());
  // Each side is tested for its own tone against that of the other side, so swapped or mixed
  // channels fail. The factor of 20 is about 13 dB.
  EXPECT_GT(GoertzelPower(lt.data(), lt.size(), 48000, 700),
            20 * GoertzelPower(lt.data(), lt.size(), 48000, 1700));
  EXPECT_GT(GoertzelPower(rt.data(), rt.size(), 48000, 1700),
            20 * GoertzelPower(rt.data(), rt.size(), 48000, 700));
}

}  // namespace
}  // namespace test
}  // namespace webrtc

namespace webrtc {
namespace test {
namespace {

// Writes the fixed 12-byte RTP header in network byte order: version 2, no extension, no
// contributing sources. The payload type must be below 128, as the top bit of its byte is the
// marker.
std::vector<uint8_t> SerializeRtp(const SimPacket& p, bool padding = false) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(0x80 | (padding ? 0x20 : 0)),
                            p.header.payloadType,
                            static_cast<uint8_t>(p.header.sequenceNumber >> 8),
                            static_cast<uint8_t>(p.header.sequenceNumber),
                            static_cast<uint8_t>(p.header.timestamp >> 24),
                            static_cast<uint8_t>(p.header.timestamp >> 16),
                            static_cast<uint8_t>(p.header.timestamp >> 8),
                            static_cast<uint8_t>(p.header.timestamp),
                            static_cast<uint8_t>(p.header.ssrc >> 24),
                            static_cast<uint8_t>(p.header.ssrc >> 16),
                            static_cast<uint8_t>(p.header.ssrc >> 8),
                            static_cast<uint8_t>(p.header.ssrc)};
  b.reserve(b.size() + p.payload.size() + 3);
  for (uint8_t byte : p.payload)
    b.push_back(byte);
  if (padding) {
    // The last padding byte gives the padding length including itself, hence two zeros and then 3.
    // A reader has to strip all three to get the payload back.
    b.push_back(0);
    b.push_back(0);
    b.push_back(3);
  }
  return b;
}

// A capture of a PCMU stream (with RTCP, another port's traffic and a
// padded packet mixed in) read back as a trace and played.
TEST(NetEqPcapTraceTest, ReadsRtpOfOnePortAndPlaysIt) {
  const std::string path = ::testing::TempDir() + "neteq_trace.pcap";
  StreamSpec stream_spec;
  const std::vector<SimPacket> sent =
      PacketizePcmu(Tone(8000, 600, 8000, 8000 * 2), stream_spec);
  {
    rtc::testing::PcapWriter pcap(path);
    ASSERT_TRUE(pcap.ok());
    const rtc::SocketAddress from("127.0.0.1", 5004), to("127.0.0.1", 6000);
    const rtc::SocketAddress other("127.0.0.1", 7000);
    // A sender report of 28 bytes: the length field of 6 counts 32-bit words less one. It goes to
    // the same port as the audio, so the reader can't tell it apart by port and must look at the
    // content.
    const uint8_t rtcp[] = {0x80, 200, 0, 6, 0, 0, 0x12, 0x34, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < sent.size(); ++i) {
      // Arrivals 20 ms apart after a 1 s start, the 10th packet 30 ms late.
      const int64_t t_us = 1000000 + i * 20000 + (i == 10 ? 30000 : 0);
      const std::vector<uint8_t> b = SerializeRtp(sent[i], i == 5);
      ASSERT_TRUE(pcap.WriteUdp(from, to, b.data(), b.size(), t_us));
      if (i % 25 == 0) {
        pcap.WriteUdp(from, to, rtcp, sizeof(rtcp), t_us + 1);
        pcap.WriteUdp(from, other, b.data(), b.size(), t_us + 2);
      }
    }
  }
  std::vector<SimPacket> trace = ReadPcapTrace(path, 6000);
  ASSERT_EQ(sent.size(), trace.size());
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(sent[i].header.sequenceNumber, trace[i].header.sequenceNumber);
    EXPECT_EQ(sent[i].header.timestamp, trace[i].header.timestamp);
    EXPECT_EQ(sent[i].header.ssrc, trace[i].header.ssrc);
    EXPECT_EQ(sent[i].payload, trace[i].payload) << i;  // padding removed
  }
  // Arrival times count from the first packet, so the 1 s start disappears.
  EXPECT_EQ(0, trace[0].arrival_time_ms);
  EXPECT_EQ(20 * 9, trace[9].arrival_time_ms);
  // Packet 10 arrives at 230 ms, later than packet 11 at 220 ms, yet keeps index 10. The trace is
  // in capture order, not sorted by arrival.
  EXPECT_EQ(20 * 10 + 30, trace[10].arrival_time_ms);
  // Port 0 accepts all ports, which adds the copies sent to port 7000: 100 + 4 = 104 packets. The
  // RTCP packets still don't count.
  EXPECT_EQ(sent.size() + sent.size() / 25, ReadPcapTrace(path, 0).size());

  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEq> neteq(NetEq::Create(config));
  neteq->RegisterPayloadType(kDecoderPCMu, 0);
  SimulatedClock clock(0);
  NetEqSimulator sim(neteq.get(), &clock);
  // Runs 100 ms past the 2 s of audio. The tone check below needs at least 16000 samples of
  // output, and this length gives 16800.
  const SimResult r = sim.Run(trace, 2100);
  EXPECT_EQ(0, r.underruns);
  EXPECT_EQ(0, r.insert_failures);
  const std::vector<int16_t> out = r.Channel(0);
  EXPECT_GT(GoertzelPower(&out[8000], 8000, 8000, 600),
            100 * GoertzelPower(&out[8000], 8000, 8000, 1000));

  // Files that are not captures give nothing.
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {0xd4, 0xc3, 0xb2}, std::vector<uint8_t>(24, 0x11)};
  for (const auto& b : bad) {
    // Opening for writing empties the file, so nothing from the earlier capture or the previous
    // case remains.
    FILE* f = fopen(path.c_str(), "wb");
    if (!b.empty())
      fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    EXPECT_TRUE(ReadPcapTrace(path, 0).empty());
  }
  // A capture cut inside a record keeps the whole records before it.
  {
    // The inner scope ends the writer's life before the file is measured and cut.
    rtc::testing::PcapWriter pcap(path);
    const std::vector<uint8_t> b = SerializeRtp(sent[0]);
    pcap.WriteUdp(rtc::SocketAddress("127.0.0.1", 1), rtc::SocketAddress("127.0.0.1", 2),
                  b.data(), b.size(), 0);
    pcap.WriteUdp(rtc::SocketAddress("127.0.0.1", 1), rtc::SocketAddress("127.0.0.1", 2),
                  b.data(), b.size(), 20000);
  }
  if (FILE* f = fopen(path.c_str(), "r+b")) {
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fclose(f);
    // The second record carries 172 bytes of RTP in this stream, so taking 10 bytes off the end
    // cuts into that record and leaves the first one whole.
    ASSERT_EQ(0, truncate(path.c_str(), size - 10));
  }
  EXPECT_EQ(1u, ReadPcapTrace(path, 2).size());
  unlink(path.c_str());
}

}  // namespace
}  // namespace test
}  // namespace webrtc
