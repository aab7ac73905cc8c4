#include "webrtc/modules/audio_coding/main/acm2/nack.h"

#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace acm2 {
namespace {

// 20 ms packets at 16 kHz.
constexpr uint32_t kStep = 320;
constexpr int kRateHz = 16000;

std::vector<uint16_t> Missing(const Nack& nack) {
  std::vector<uint16_t> out;
  for (const auto& e : nack.Elements())
    if (e.second.is_missing)
      out.push_back(e.first);
  return out;
}

std::vector<uint16_t> Late(const Nack& nack) {
  std::vector<uint16_t> out;
  for (const auto& e : nack.Elements())
    if (!e.second.is_missing)
      out.push_back(e.first);
  return out;
}

void Receive(Nack* nack, uint16_t seq, uint16_t first_seq = 0) {
  nack->UpdateLastReceivedPacket(
      seq, static_cast<uint16_t>(seq - first_seq) * kStep);
}

typedef std::vector<uint16_t> Seqs;

TEST(NackTest, GapsTurnMissingAfterThresholdPacketsArrived) {
  Nack nack(2);
  nack.UpdateSampleRate(kRateHz);
  Receive(&nack, 10);
  Receive(&nack, 14);
  EXPECT_EQ(Seqs({11}), Missing(nack));
  EXPECT_EQ(Seqs({12, 13}), Late(nack));
  Receive(&nack, 15);
  EXPECT_EQ(Seqs({11, 12}), Missing(nack));
  EXPECT_EQ(Seqs({13}), Late(nack));
  Receive(&nack, 16);
  EXPECT_EQ(Seqs({11, 12, 13}), Missing(nack));
  // An arrival, late or not, leaves the list.
  Receive(&nack, 12);
  EXPECT_EQ(Seqs({11, 13}), Missing(nack));
  // An older duplicate changes nothing else.
  Receive(&nack, 12);
  EXPECT_EQ(Seqs({11, 13}), Missing(nack));
}

TEST(NackTest, OrderWrapsAt65535) {
  Nack nack(2);
  nack.UpdateSampleRate(kRateHz);
  Receive(&nack, 65535, 65535);
  Receive(&nack, 1, 65535);
  EXPECT_EQ(Seqs({0}), Late(nack));
  Receive(&nack, 2, 65535);
  Receive(&nack, 3, 65535);
  EXPECT_EQ(Seqs({0}), Missing(nack));
  // The estimated timestamp of 0 is one step after 65535's.
  EXPECT_EQ(kStep, nack.Elements()[0].second.estimated_timestamp);
}

TEST(NackTest, TimeToPlayComesFromEstimatedTimestampsAndPlayout) {
  Nack nack(2);
  nack.UpdateSampleRate(kRateHz);
  Receive(&nack, 0);
  nack.UpdateLastDecodedPacket(0, 0);
  Receive(&nack, 10);  // 1..9 missing or late; 1 is 20 ms ahead of 0
  const auto elements = nack.Elements();
  ASSERT_EQ(9u, elements.size());
  for (size_t i = 0; i < elements.size(); ++i)
    EXPECT_EQ(static_cast<int64_t>(20 * (i + 1)), elements[i].second.time_to_play_ms);
  // Missing are 1 to 7; with an RTT of 100 ms only those played later than
  // 100 ms from now are worth asking for.
  EXPECT_EQ(Seqs({6, 7}), nack.GetNackList(100));
  EXPECT_EQ(Seqs({1, 2, 3, 4, 5, 6, 7}), nack.GetNackList(0));
  // 10 ms of the same packet played: everything comes 10 ms closer.
  nack.UpdateLastDecodedPacket(0, 0);
  EXPECT_EQ(Seqs({5, 6, 7}), nack.GetNackList(80));
  // Decoding 3 drops everything up to it.
  nack.UpdateLastDecodedPacket(3, 3 * kStep);
  EXPECT_EQ(Seqs({4, 5, 6, 7}), nack.GetNackList(0));
  EXPECT_EQ(20, nack.Elements()[0].second.time_to_play_ms);
}

TEST(NackTest, RepeatedPlayoutDropsWhatIsDueWithinTenMs) {
  Nack nack(0);
  nack.UpdateSampleRate(8000);
  nack.UpdateLastReceivedPacket(0, 0);
  nack.UpdateLastReceivedPacket(3, 3 * 80);  // 10 ms packets
  ASSERT_EQ(Seqs({1, 2}), nack.GetNackList(-1));
  nack.UpdateLastDecodedPacket(0, 0);
  nack.UpdateLastDecodedPacket(0, 0);  // 1 was due within 10 ms
  EXPECT_EQ(Seqs({2}), nack.GetNackList(-1));
  EXPECT_EQ(10, nack.Elements()[0].second.time_to_play_ms);
}

TEST(NackTest, MaxListSize) {
  Nack nack(2);
  EXPECT_EQ(-1, nack.SetMaxNackListSize(0));
  EXPECT_EQ(-1, nack.SetMaxNackListSize(501));
  EXPECT_EQ(-1, nack.SetMaxNackListSize(static_cast<size_t>(-1)));
  EXPECT_EQ(0, nack.SetMaxNackListSize(500));
  Receive(&nack, 0);
  Receive(&nack, 1000);
  // A jump past the limit keeps the newest 500 numbers.
  auto elements = nack.Elements();
  ASSERT_EQ(500u, elements.size());
  EXPECT_EQ(500, elements.front().first);
  EXPECT_EQ(999, elements.back().first);
  ASSERT_EQ(0, nack.SetMaxNackListSize(10));
  elements = nack.Elements();
  ASSERT_EQ(10u, elements.size());
  EXPECT_EQ(990, elements.front().first);  // up to 989 dropped
}

TEST(NackTest, HalfTheNumberSpaceJumpStaysOrdered) {
  Nack nack(2);
  Receive(&nack, 100);
  Receive(&nack, 400);
  Receive(&nack, static_cast<uint16_t>(400 + 0x7fff));
  const auto elements = nack.Elements();
  ASSERT_EQ(500u, elements.size());
  for (size_t i = 1; i < elements.size(); ++i)
    EXPECT_EQ(static_cast<uint16_t>(elements[i - 1].first + 1), elements[i].first);
  EXPECT_EQ(static_cast<uint16_t>(400 + 0x7fff - 1), elements.back().first);
}

TEST(NackTest, ResetForgetsTheStream) {
  Nack nack(2);
  Receive(&nack, 10);
  Receive(&nack, 20);
  ASSERT_FALSE(nack.Elements().empty());
  nack.Reset();
  EXPECT_TRUE(nack.Elements().empty());
  Receive(&nack, 500);  // first packet again: no gap from 20
  EXPECT_TRUE(nack.Elements().empty());
}

TEST(NackTest, IsNewer) {
  EXPECT_TRUE(Nack::IsNewer(1, 0));
  EXPECT_TRUE(Nack::IsNewer(0, 65535));
  EXPECT_FALSE(Nack::IsNewer(5, 5));
  EXPECT_FALSE(Nack::IsNewer(0, 1));
  EXPECT_TRUE(Nack::IsNewer(0x8000, 0));
  EXPECT_FALSE(Nack::IsNewer(0, 0x8000));
}

}  // namespace
}  // namespace acm2
}  // namespace webrtc
