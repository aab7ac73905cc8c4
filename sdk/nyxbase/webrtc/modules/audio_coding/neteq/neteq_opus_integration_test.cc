// Opus over RTP from ffmpeg on 127.0.0.1, delayed and reordered here, played
// through the jitter buffer and compared with ffmpeg's own decoding of the
// same encoding.

#include <math.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/neteq_simulator.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"
#include "webrtc/modules/audio_coding/neteq/testing/wav_writer.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

TEST(NetEqOpusIntegrationTest, FfmpegRtpStreamMatchesFfmpegDecoding) {
  const int kRate = 48000;
  const std::vector<int16_t> source =
      test::SpeechLikeBursts(kRate, kRate * 4, 9000, 21);
  testing::TempFile wav(".wav");
  testing::TempFile ogg(".ogg");
  testing::TempFile raw(".raw");
  ASSERT_TRUE(test::WriteWav(wav.path(), source, kRate, 1));

  testing::UdpReceiver receiver;
  ASSERT_TRUE(receiver.ok());
  // One ffmpeg run, two identical encoders: one paced out as RTP, one into
  // a file for the reference decoding.
  const std::string encode =
      "timeout 30 ffmpeg -hide_banner -loglevel error -nostdin -re -i " +
      wav.path() +
      " -map 0:a -c:a libopus -b:a 48k -application voip -frame_duration 20"
      " -f rtp rtp://127.0.0.1:" + std::to_string(receiver.port()) +
      " -map 0:a -c:a libopus -b:a 48k -application voip -frame_duration 20"
      " -y " + ogg.path() + " 2>&1";
  int status = -1;
  std::string ffmpeg_log;
  std::thread sender([&] { ffmpeg_log = testing::RunCommand(encode, &status); });
  std::vector<test::SimPacket> packets;
  std::vector<uint8_t> datagram;
  while (receiver.Receive(&datagram, 3000)) {
    test::SimPacket p;
    if (test::ParseRtpPacket(datagram.data(), datagram.size(), &p))
      packets.push_back(p);
  }
  sender.join();
  ASSERT_EQ(0, status) << ffmpeg_log;
  ASSERT_GT(packets.size(), 150u);

  testing::RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -c:a libopus -i " +
                          ogg.path() + " -f s16le -ac 1 -ar 48000 -y " +
                          raw.path() + " 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<int16_t> reference = testing::ReadSamples(raw.path());
  ASSERT_GT(reference.size(), static_cast<size_t>(kRate * 3));

  // 20 ms spacing, 30 ms of network delay, every seventh packet held back
  // behind its successor.
  for (size_t i = 0; i < packets.size(); ++i) {
    packets[i].send_time_ms = static_cast<int64_t>(i) * 20;
    packets[i].arrival_time_ms = packets[i].send_time_ms + 30 + (i % 7 == 3 ? 25 : 0);
  }
  NetEqConfig config;
  config.sample_rate_hz = kRate;
  std::unique_ptr<NetEq> neteq(NetEq::Create(config));
  ASSERT_EQ(0, neteq->RegisterPayloadType(kDecoderOpus, packets[0].header.payloadType));
  SimulatedClock clock(0);
  test::NetEqSimulator sim(neteq.get(), &clock);
  const test::SimResult r = sim.Run(packets, static_cast<int64_t>(packets.size()) * 20 + 200);
  EXPECT_EQ(0, r.insert_failures);
  EXPECT_EQ(0, r.underruns);
  EXPECT_EQ(0, r.wrong_size_blocks);
  const std::vector<int16_t> out = r.Channel(0);

  // 1.5 s of the reference, ending 0.3 s before the stream does, against
  // the output at the delay that fits best (start-up stretching has moved
  // the alignment by then; the tail is played without stretching).
  const size_t kLen = kRate * 3 / 2;
  const size_t ref_start = reference.size() - kLen - kRate * 3 / 10;
  const std::vector<int16_t> ref_tail(reference.begin() + ref_start,
                                      reference.begin() + ref_start + kLen);
  size_t best_delay = 0;
  double best = -100;
  for (size_t start = 0; start + kLen <= out.size(); start += 4) {
    double e = 0, s = 0;
    for (size_t i = 0; i < kLen; i += 12) {
      const double d = static_cast<double>(ref_tail[i]) - out[start + i];
      e += d * d;
      s += static_cast<double>(ref_tail[i]) * ref_tail[i];
    }
    const double snr = e == 0 ? 200 : 10 * log10(s / e);
    if (snr > best) {
      best = snr;
      best_delay = start;
    }
  }
  std::vector<int16_t> window(out.begin() + (best_delay > 8 ? best_delay - 8 : 0),
                              out.end());
  const double snr = testing::BestSnrDb(ref_tail, window, 0, 16);
  printf("[opus rtp] %zu packets, SNR %.1f dB against ffmpeg's decoding, "
         "expand rate %.4f\n",
         packets.size(), snr,
         r.MeanRate(&NetEqNetworkStatistics::expand_rate));
  // Both sides decode the same packets with libopus: the played tail is
  // the same audio.
  EXPECT_GT(test::Rms(ref_tail), 500.0);
  EXPECT_GT(snr, 30.0);
}

}  // namespace
}  // namespace webrtc
