#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

#include <string.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

typedef ForwardErrorCorrection Fec;

const uint32_t kMediaSsrc = 0x11223344;

// An RTP packet: version 2, payload type 96, the given number and payload
// length, timestamp and payload bytes derived from the number.
Fec::PacketPtr MediaPacket(uint16_t seq, size_t payload_length, bool marker = false) {
  Fec::PacketPtr p(new Fec::Packet);
  p->data[0] = 0x80;
  p->data[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | 96);
  p->data[2] = static_cast<uint8_t>(seq >> 8);
  p->data[3] = static_cast<uint8_t>(seq);
  const uint32_t ts = 90000u + 3000u * seq;
  for (int i = 0; i < 4; ++i) {
    p->data[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
    p->data[8 + i] = static_cast<uint8_t>(kMediaSsrc >> (24 - 8 * i));
  }
  for (size_t i = 0; i < payload_length; ++i)
    p->data[12 + i] = static_cast<uint8_t>(seq * 7 + i * 13);
  p->length = 12 + payload_length;
  return p;
}

std::string Hex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < length; ++i) {
    s += kDigits[data[i] >> 4];
    s += kDigits[data[i] & 15];
  }
  return s;
}

TEST(ForwardErrorCorrectionTest, MaskTablesHoldTheInteroperableRowsAndCoverEveryPacket) {
  struct Row {
    Fec::FecMaskType type;
    int k, m;
    const char* masks;
  } rows[] = {
      {Fec::kFecMaskRandom, 1, 1, "8000"},
      {Fec::kFecMaskRandom, 2, 1, "c000"},
      {Fec::kFecMaskRandom, 2, 2, "c0008000"},
      {Fec::kFecMaskRandom, 3, 2, "c000a000"},
      {Fec::kFecMaskRandom, 3, 3, "c000a0006000"},
      {Fec::kFecMaskRandom, 4, 4, "c000a00030005000"},
      {Fec::kFecMaskRandom, 12, 2, "ecc093b0"},
      {Fec::kFecMaskRandom, 16, 1, "ffff"},
      {Fec::kFecMaskRandom, 17, 1, "ffff80000000"},
      {Fec::kFecMaskRandom, 48, 1, "ffffffffffff"},
      {Fec::kFecMaskBursty, 2, 2, "8000c000"},
      {Fec::kFecMaskBursty, 3, 3, "8000c0006000"},
      {Fec::kFecMaskBursty, 4, 4, "8000c00060003000"},
      {Fec::kFecMaskBursty, 12, 2, "aaa0d550"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.masks);
    const std::vector<uint8_t> masks = Fec::GenerateMasks(r.k, r.m, r.type);
    EXPECT_EQ(r.masks, Hex(masks.data(), masks.size()));
  }
  for (Fec::FecMaskType type : {Fec::kFecMaskRandom, Fec::kFecMaskBursty}) {
    for (int k = 1; k <= 48; ++k) {
      for (int m = 1; m <= k; ++m) {
        const std::vector<uint8_t> masks = Fec::GenerateMasks(k, m, type);
        const size_t size = k > 16 ? 6 : 2;
        ASSERT_EQ(size * m, masks.size());
        std::vector<int> cover(size * 8, 0);
        for (int j = 0; j < m; ++j) {
          for (size_t bit = 0; bit < size * 8; ++bit)
            cover[bit] += (masks[j * size + bit / 8] >> (7 - bit % 8)) & 1;
        }
        for (size_t bit = 0; bit < size * 8; ++bit) {
          if (static_cast<int>(bit) < k)
            EXPECT_GT(cover[bit], 0) << "k=" << k << " m=" << m << " bit " << bit;
          else
            EXPECT_EQ(0, cover[bit]) << "k=" << k << " m=" << m << " bit " << bit;
        }
      }
    }
  }
}

TEST(ForwardErrorCorrectionTest, NumberOfFecPackets) {
  struct Case {
    int media, factor, expected;
  } cases[] = {{2, 255, 2}, {10, 0, 0}, {1, 1, 1}, {10, 26, 1}, {10, 128, 5},
               {48, 255, 48}, {3, 50, 1}, {4, 96, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Fec::GetNumberOfFecPackets(c.media, c.factor))
        << c.media << " " << c.factor;
  EXPECT_EQ(18u, Fec::PacketOverhead());
}

TEST(ForwardErrorCorrectionTest, TwoPacketsAtFullProtection) {
  Fec fec;
  Fec::PacketList media = {MediaPacket(100, 10), MediaPacket(101, 20, true)};
  std::list<Fec::Packet*> out;
  ASSERT_EQ(0, fec.GenerateFec(media, 255, Fec::kFecMaskRandom, &out));
  ASSERT_EQ(2u, out.size());
  const Fec::Packet* f0 = out.front();
  const Fec::Packet* f1 = out.back();
  // E = 0, L = 0; SN base 100; masks c000 and 8000.
  EXPECT_EQ(0, f0->data[0] & 0xc0);
  EXPECT_EQ("0064", Hex(&f0->data[2], 2));
  EXPECT_EQ("0064", Hex(&f1->data[2], 2));
  EXPECT_EQ("c000", Hex(&f0->data[12], 2));
  EXPECT_EQ("8000", Hex(&f1->data[12], 2));
  EXPECT_EQ("0014", Hex(&f0->data[10], 2));  // protection length 20
  EXPECT_EQ("000a", Hex(&f1->data[10], 2));  // 10
  EXPECT_EQ(14u + 20u, f0->length);
  EXPECT_EQ(14u + 10u, f1->length);
  // FEC 0: XOR of both. Byte 1: 0x60 ^ 0xe0 (marker); length recovery 10^20.
  EXPECT_EQ(0x80, f0->data[1]);
  EXPECT_EQ("001e", Hex(&f0->data[8], 2));
  const uint32_t ts = (90000u + 3000u * 100) ^ (90000u + 3000u * 101);
  EXPECT_EQ(ts, (uint32_t(f0->data[4]) << 24) | (f0->data[5] << 16) | (f0->data[6] << 8) |
                    f0->data[7]);
  for (size_t i = 0; i < 20; ++i) {
    const uint8_t a = i < 10 ? media.front()->data[12 + i] : 0;
    EXPECT_EQ(a ^ media.back()->data[12 + i], f0->data[14 + i]) << i;
  }
  // FEC 1: packet 100 alone.
  EXPECT_EQ(0, memcmp(&f1->data[14], &media.front()->data[12], 10));
  EXPECT_EQ("000a", Hex(&f1->data[8], 2));
}

TEST(ForwardErrorCorrectionTest, GapsSpreadTheMaskAndRecoverTheLostPacket) {
  Fec encoder;
  Fec::PacketList media = {MediaPacket(100, 30), MediaPacket(101, 50),
                           MediaPacket(103, 40)};
  std::list<Fec::Packet*> out;
  ASSERT_EQ(0, encoder.GenerateFec(media, 50, Fec::kFecMaskRandom, &out));
  ASSERT_EQ(1u, out.size());
  const Fec::Packet& f = *out.front();
  EXPECT_EQ("d000", Hex(&f.data[12], 2));
  for (size_t i = 0; i < 50; ++i) {
    uint8_t x = 0;
    for (const Fec::PacketPtr& p : media)
      x ^= (12 + i < p->length) ? p->data[12 + i] : 0;
    EXPECT_EQ(x, f.data[14 + i]) << i;
  }

  // 101 is lost: media 100 and 103 and the FEC packet (its own SSRC is the
  // media's, as the video sender sends it) rebuild it.
  Fec decoder;
  Fec::ReceivedPacketList received;
  Fec::RecoveredPacketList recovered;
  for (uint16_t seq : {100, 103}) {
    std::unique_ptr<Fec::ReceivedPacket> rx(new Fec::ReceivedPacket);
    rx->seq_num = seq;
    rx->pkt = seq == 100 ? media.front() : media.back();
    received.push_back(std::move(rx));
  }
  std::unique_ptr<Fec::ReceivedPacket> rx(new Fec::ReceivedPacket);
  rx->seq_num = 104;
  rx->is_fec = true;
  rx->ssrc = kMediaSsrc;
  rx->pkt.reset(new Fec::Packet(f));
  received.push_back(std::move(rx));
  EXPECT_EQ(0, decoder.DecodeFec(&received, &recovered));
  EXPECT_TRUE(received.empty());
  ASSERT_EQ(3u, recovered.size());
  auto it = std::next(recovered.begin());
  EXPECT_EQ(101, (*it)->seq_num);
  EXPECT_TRUE((*it)->was_recovered);
  EXPECT_FALSE((*it)->returned);
  const Fec::PacketPtr& original = *std::next(media.begin());
  ASSERT_EQ(original->length, (*it)->pkt->length);
  EXPECT_EQ(Hex(original->data, original->length), Hex((*it)->pkt->data, original->length));
}

// Builds the FEC of |media| and decodes with the packets at |lost| left
// out; returns the sequence numbers recovered.
std::vector<uint16_t> RecoverWithLoss(const Fec::PacketList& media, uint8_t factor,
                                      Fec::FecMaskType type, const std::set<size_t>& lost,
                                      bool fec_first = false) {
  Fec encoder, decoder;
  std::list<Fec::Packet*> out;
  EXPECT_EQ(0, encoder.GenerateFec(media, factor, type, &out));
  Fec::ReceivedPacketList received;
  uint16_t next_seq = 0;
  size_t i = 0;
  for (const Fec::PacketPtr& p : media) {
    next_seq = static_cast<uint16_t>(((p->data[2] << 8) | p->data[3]) + 1);
    if (lost.count(i++))
      continue;
    std::unique_ptr<Fec::ReceivedPacket> rx(new Fec::ReceivedPacket);
    rx->seq_num = static_cast<uint16_t>(next_seq - 1);
    rx->pkt = p;
    received.push_back(std::move(rx));
  }
  Fec::ReceivedPacketList fec_inputs;
  for (Fec::Packet* f : out) {
    std::unique_ptr<Fec::ReceivedPacket> rx(new Fec::ReceivedPacket);
    rx->seq_num = next_seq++;
    rx->is_fec = true;
    rx->ssrc = kMediaSsrc;
    rx->pkt.reset(new Fec::Packet(*f));
    fec_inputs.push_back(std::move(rx));
  }
  if (fec_first)
    received.splice(received.begin(), fec_inputs);
  else
    received.splice(received.end(), fec_inputs);
  Fec::RecoveredPacketList recovered;
  decoder.DecodeFec(&received, &recovered);
  std::vector<uint16_t> seqs;
  for (const auto& r : recovered) {
    if (!r->was_recovered)
      continue;
    seqs.push_back(r->seq_num);
    // The rebuilt packet equals the lost one.
    for (const Fec::PacketPtr& p : media) {
      if (((p->data[2] << 8) | p->data[3]) == r->seq_num) {
        EXPECT_EQ(p->length, r->pkt->length);
        EXPECT_EQ(0, memcmp(p->data, r->pkt->data, p->length)) << r->seq_num;
      }
    }
  }
  return seqs;
}

TEST(ForwardErrorCorrectionTest, RecoversEverySingleLossAcrossTheWrap) {
  for (size_t k : {1u, 4u, 12u, 17u, 48u}) {
    Fec::PacketList media;
    for (size_t i = 0; i < k; ++i)
      media.push_back(MediaPacket(static_cast<uint16_t>(65530 + i), 20 + 37 * i % 400));
    for (size_t lost = 0; lost < k; ++lost) {
      SCOPED_TRACE(::testing::Message() << "k=" << k << " lost=" << lost);
      for (bool fec_first : {false, true}) {
        EXPECT_EQ(std::vector<uint16_t>{static_cast<uint16_t>(65530 + lost)},
                  RecoverWithLoss(media, 1, Fec::kFecMaskRandom, {lost}, fec_first));
      }
    }
  }
}

TEST(ForwardErrorCorrectionTest, RecoveryLoopRestartsAfterASuccess) {
  // Random masks c000 (0, 1) and a000 (0, 2): with 0 and 1 lost the older
  // FEC packet misses two; the newer one rebuilds 0, after which the older
  // one rebuilds 1.
  Fec::PacketList media = {MediaPacket(500, 10), MediaPacket(501, 20), MediaPacket(502, 30)};
  EXPECT_EQ((std::vector<uint16_t>{500, 501}),
            RecoverWithLoss(media, 170, Fec::kFecMaskRandom, {0, 1}));
  // Two losses under one mask alone stay lost.
  EXPECT_TRUE(RecoverWithLoss(media, 1, Fec::kFecMaskRandom, {0, 1}).empty());
}

TEST(ForwardErrorCorrectionTest, PositionsFrom48OnAreNotCovered) {
  Fec fec;
  Fec::PacketList media;
  for (uint16_t seq = 0; seq < 47; ++seq)
    media.push_back(MediaPacket(seq, 10));
  media.push_back(MediaPacket(60, 200));
  std::list<Fec::Packet*> out;
  ASSERT_EQ(0, fec.GenerateFec(media, 1, Fec::kFecMaskRandom, &out));
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(0x40, out.front()->data[0] & 0xc0);  // L = 1
  EXPECT_EQ("fffffffffffe", Hex(&out.front()->data[12], 6));
  EXPECT_EQ(18u + 10u, out.front()->length);  // the 200-byte packet is not in
}

TEST(ForwardErrorCorrectionTest, RefusesGroupsItCannotProtect) {
  rtc::LogCapture log(rtc::LS_WARNING);
  Fec fec;
  std::list<Fec::Packet*> out;
  Fec::PacketList many;
  for (uint16_t seq = 0; seq < 49; ++seq)
    many.push_back(MediaPacket(seq, 10));
  EXPECT_EQ(-1, fec.GenerateFec(many, 255, Fec::kFecMaskRandom, &out));
  EXPECT_TRUE(log.Contains("Can't protect 49 media packets per frame. Max is 48"));
  Fec::PacketList tiny = {MediaPacket(1, 0)};
  tiny.front()->length = 11;
  EXPECT_EQ(-1, fec.GenerateFec(tiny, 255, Fec::kFecMaskRandom, &out));
  EXPECT_TRUE(log.Contains("Media packet 11 bytes is smaller than RTP header."));
  Fec::PacketList big = {MediaPacket(1, 1400)};
  EXPECT_EQ(0, fec.GenerateFec(big, 255, Fec::kFecMaskRandom, &out));
  EXPECT_TRUE(log.Contains("Media packet 1412 bytes with overhead is larger than 1450"));
  // A packet whose FEC would not fit its buffer is refused.
  Fec::PacketList too_big = {MediaPacket(1, 1438)};
  EXPECT_EQ(-1, fec.GenerateFec(too_big, 255, Fec::kFecMaskRandom, &out));
  EXPECT_TRUE(out.size() == 1);
  EXPECT_EQ(0, fec.GenerateFec(Fec::PacketList(), 255, Fec::kFecMaskRandom, &out));
}

TEST(ForwardErrorCorrectionTest, DropsBadFecPacketsAndDuplicates) {
  rtc::LogCapture log(rtc::LS_WARNING);
  Fec encoder;
  Fec::PacketList media = {MediaPacket(10, 40), MediaPacket(11, 40)};
  std::list<Fec::Packet*> out;
  ASSERT_EQ(0, encoder.GenerateFec(media, 1, Fec::kFecMaskRandom, &out));
  const Fec::Packet good = *out.front();

  struct Case {
    const char* name;
    void (*mangle)(Fec::Packet*);
    const char* warning;
  } cases[] = {
      {"all-zero mask", [](Fec::Packet* p) { p->data[12] = p->data[13] = 0; },
       "FEC packet has an all-zero packet mask."},
      {"protection length beyond the packet",
       [](Fec::Packet* p) { p->data[11] = static_cast<uint8_t>(p->data[11] + 1); },
       "Incorrect FEC protection length, dropping."},
      {"protection length beyond the buffer",
       [](Fec::Packet* p) { p->data[10] = 0x10; },
       "Incorrect FEC protection length, dropping."},
      {"recovered length beyond the protected bytes",
       [](Fec::Packet* p) { p->data[8] ^= 0x01; },
       "Incorrect FEC length recovery, dropping."},
      {"protection length short of the packet it recovers",
       [](Fec::Packet* p) {
         p->data[11] = static_cast<uint8_t>(p->data[11] - 1);
         --p->length;
       },
       "Incorrect FEC length recovery, dropping."},
      {"truncated", [](Fec::Packet* p) { p->length = 13; },
       "Truncated FEC packet doesn't contain room for ULP header."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Fec decoder;
    Fec::ReceivedPacketList received;
    Fec::RecoveredPacketList recovered;
    std::unique_ptr<Fec::ReceivedPacket> m(new Fec::ReceivedPacket);
    m->seq_num = 10;
    m->pkt = media.front();
    received.push_back(std::move(m));
    std::unique_ptr<Fec::ReceivedPacket> f(new Fec::ReceivedPacket);
    f->seq_num = 12;
    f->is_fec = true;
    f->pkt.reset(new Fec::Packet(good));
    c.mangle(f->pkt.get());
    received.push_back(std::move(f));
    EXPECT_EQ(0, decoder.DecodeFec(&received, &recovered));
    EXPECT_EQ(1u, recovered.size());
    EXPECT_EQ(1u, log.Count(c.warning));
  }

  // Duplicates of media and FEC change nothing; a later copy of the FEC
  // packet after recovery does not recover twice.
  Fec decoder;
  Fec::RecoveredPacketList recovered;
  for (int round = 0; round < 2; ++round) {
    Fec::ReceivedPacketList received;
    for (int copy = 0; copy < 2; ++copy) {
      std::unique_ptr<Fec::ReceivedPacket> m(new Fec::ReceivedPacket);
      m->seq_num = 10;
      m->pkt = media.front();
      received.push_back(std::move(m));
      std::unique_ptr<Fec::ReceivedPacket> f(new Fec::ReceivedPacket);
      f->seq_num = 12;
      f->is_fec = true;
      f->pkt.reset(new Fec::Packet(good));
      received.push_back(std::move(f));
    }
    decoder.DecodeFec(&received, &recovered);
  }
  ASSERT_EQ(2u, recovered.size());
  EXPECT_TRUE(recovered.back()->was_recovered);
  EXPECT_EQ(11, recovered.back()->seq_num);
}

}  // namespace
}  // namespace webrtc
