/*
 * The tests drive SrtpFilter through offer and answer exchanges and through directly set keys,
 * then push packets through the result and check state, lengths, log text and error signals. Small
 * builders produce keys, crypto records and packets from a seed or a sequence number, so equal
 * arguments give equal bytes and two filters can be keyed alike. DriveTo brings a filter to a
 * wanted state, and SrtpPairTest supplies two filters that can be negotiated with each other. The
 * last groups use SrtpSession directly. Packets are transformed in place, so a test that needs the
 * same wire bytes twice has to copy them before the first use.
 */
#include "talk/session/media/srtpfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "webrtc/base/base64.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

typedef SrtpFilter F;

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. Two different seeds
// differ in every position, and the same seed gives the same leading bytes at any length. The
// length tests and the log test rely on that.
std::string KeyBytes(uint8_t seed, size_t len = kSrtpMasterKeyLen) {
  std::string key(len, '\0');
  for (size_t i = 0; i < len; ++i)
    key[i] = static_cast<char>(seed + i * 7);
  return key;
}

std::string Inline(const std::string& bytes) {
  return "inline:" + rtc::Base64::Encode(bytes);
}

// The last argument, the session parameters, stays empty. The key field is the Base64 form behind
// the inline prefix.
CryptoParams Crypto(int tag, const std::string& suite, uint8_t seed) {
  return CryptoParams(tag, suite, Inline(KeyBytes(seed)), "");
}

// Tags 1 and 2 carry different suites and different keys, so an answer can be wrong in its tag
// alone or in its suite alone.
std::vector<CryptoParams> Offer() {
  return {Crypto(1, kCsAesCm128HmacSha1_80, 1),
          Crypto(2, kCsAesCm128HmacSha1_32, 2)};
}
// The defaults accept the first record of Offer(): same tag and suite, but a key of the answerer's
// own, seed 9 against seed 1.
std::vector<CryptoParams> Answer(
    int tag = 1,
    const std::string& suite = kCsAesCm128HmacSha1_80,
    uint8_t seed = 9) {
  return {Crypto(tag, suite, seed)};
}

// An RTP packet of |payload| bytes in a buffer with room for any tag.
std::vector<uint8_t> RtpPacket(uint16_t seq,
                               uint32_t ssrc = 0x11223344,
                               size_t payload = 20) {
  // The 12 bytes are the fixed RTP header. With the default payload the packet itself is 32 bytes
  // in a 96-byte buffer, so callers pass 32 as the length and p.size() as the capacity.
  std::vector<uint8_t> p(12 + payload + 64, 0);
  // Version 2 without padding, extension or contributing sources, which keeps the header at
  // exactly 12 bytes.
  p[0] = 0x80;
  p[1] = 111;
  // RTP fields are big-endian: sequence number 0x0102 is stored as 01 then 02. The timestamp in
  // bytes 4 to 7 stays zero.
  p[2] = seq >> 8;
  p[3] = seq & 0xFF;
  p[8] = ssrc >> 24;
  p[9] = (ssrc >> 16) & 0xFF;
  p[10] = (ssrc >> 8) & 0xFF;
  p[11] = ssrc & 0xFF;
  for (size_t i = 0; i < payload; ++i)
    p[12 + i] = static_cast<uint8_t>(i);
  return p;
}

std::vector<uint8_t> RtcpPacket() {
  // A receiver report without blocks.
  std::vector<uint8_t> p(8 + 64, 0);
  // Version 2 with a report count of zero.
  p[0] = 0x80;
  p[1] = 201;
  // The RTCP length field counts 32-bit words minus one, so 1 means two words, the 8 bytes that
  // callers pass as the length.
  p[3] = 1;
  p[4] = 0x55;
  return p;
}

// Drives a filter into each of its ten states the way a negotiation does.
void DriveTo(F* f, F::State state) {
  switch (state) {
    case F::ST_INIT:
      break;
    case F::ST_SENTOFFER:
      ASSERT_TRUE(f->SetOffer(Offer(), CS_LOCAL));
      break;
    case F::ST_RECEIVEDOFFER:
      ASSERT_TRUE(f->SetOffer(Offer(), CS_REMOTE));
      break;
    case F::ST_SENTPRANSWER_NO_CRYPTO:
      // An answer comes from the side that did not make the offer. A provisional answer we send
      // therefore needs a remote offer first, and one we receive needs a local offer.
      ASSERT_TRUE(f->SetOffer(Offer(), CS_REMOTE));
      ASSERT_TRUE(f->SetProvisionalAnswer({}, CS_LOCAL));
      break;
    case F::ST_RECEIVEDPRANSWER_NO_CRYPTO:
      ASSERT_TRUE(f->SetOffer(Offer(), CS_LOCAL));
      ASSERT_TRUE(f->SetProvisionalAnswer({}, CS_REMOTE));
      break;
    case F::ST_ACTIVE:
      ASSERT_TRUE(f->SetOffer(Offer(), CS_LOCAL));
      ASSERT_TRUE(f->SetAnswer(Answer(), CS_REMOTE));
      break;
    case F::ST_SENTUPDATEDOFFER:
      // An updated offer exists only on top of a finished negotiation, so the filter is first made
      // active by the same function.
      DriveTo(f, F::ST_ACTIVE);
      ASSERT_TRUE(f->SetOffer(Offer(), CS_LOCAL));
      break;
    case F::ST_RECEIVEDUPDATEDOFFER:
      DriveTo(f, F::ST_ACTIVE);
      ASSERT_TRUE(f->SetOffer(Offer(), CS_REMOTE));
      break;
    case F::ST_SENTPRANSWER:
      ASSERT_TRUE(f->SetOffer(Offer(), CS_REMOTE));
      ASSERT_TRUE(f->SetProvisionalAnswer(Answer(), CS_LOCAL));
      break;
    case F::ST_RECEIVEDPRANSWER:
      ASSERT_TRUE(f->SetOffer(Offer(), CS_LOCAL));
      ASSERT_TRUE(f->SetProvisionalAnswer(Answer(), CS_REMOTE));
      break;
  }
  ASSERT_EQ(state, f->state());
}

// Every state against offers, provisional and final answers with and
// without crypto, from either side. -1: refused, state kept.
TEST(SrtpFilterTest, StateTable) {
  // Each event name gives the kind (o offer, p provisional answer, f final answer), the side (L
  // local, R remote) and, for answers, c with a crypto record or 0 with none. The order must match
  // the table's columns.
  enum Ev { oL, oR, pLc, pRc, pL0, pR0, fLc, fRc, fL0, fR0, kEvents };
  const int x = -1;
  // The row is the starting state and the cell the state afterwards, both as numeric values of
  // F::State, so reordering that enum breaks the table. Row 1 with pRc reads 9: after our own
  // offer, a remote provisional answer with crypto leads to ST_RECEIVEDPRANSWER. Row 6 with fR0
  // reads 0: refusing crypto in a re-offer does not return to ST_ACTIVE but drops to ST_INIT.
  const int table[10][kEvents] = {
      //        oL oR pLc pRc pL0 pR0 fLc fRc fL0 fR0
      /* 0 */ {1, 2, x, x, x, x, x, x, x, x},
      /* 1 */ {1, x, x, 9, x, 4, x, 5, x, 0},
      /* 2 */ {x, 2, 8, x, 3, x, 5, x, 0, x},
      /* 3 */ {x, x, 8, x, 3, x, 5, x, 0, x},
      /* 4 */ {x, x, x, 9, x, 4, x, 5, x, 0},
      /* 5 */ {6, 7, x, x, x, x, x, x, x, x},
      /* 6 */ {6, x, x, 9, x, 4, x, 5, x, 0},
      /* 7 */ {x, 7, 8, x, 3, x, 5, x, 0, x},
      /* 8 */ {x, x, 8, x, 3, x, 5, x, 0, x},
      /* 9 */ {x, x, x, 9, x, 4, x, 5, x, 0},
  };
  for (int from = 0; from < 10; ++from) {
    for (int ev = 0; ev < kEvents; ++ev) {
      // A new filter for each of the 100 cells, since an accepted event changes the state for
      // good.
      F f;
      DriveTo(&f, static_cast<F::State>(from));
      const ContentSource src =
          (ev == oL || ev == pLc || ev == pL0 || ev == fLc || ev == fL0)
              ? CS_LOCAL
              : CS_REMOTE;
      bool ok = false;
      switch (ev) {
        case oL:
        case oR:
          ok = f.SetOffer(Offer(), src);
          break;
        case pLc:
        case pRc:
          ok = f.SetProvisionalAnswer(Answer(), src);
          break;
        case pL0:
        case pR0:
          ok = f.SetProvisionalAnswer({}, src);
          break;
        case fLc:
        case fRc:
          ok = f.SetAnswer(Answer(), src);
          break;
        case fL0:
        case fR0:
          ok = f.SetAnswer({}, src);
          break;
      }
      const int want = table[from][ev];
      // The return value and the state are checked separately: a refused event has to return false
      // and also leave the filter in the state it started from.
      EXPECT_EQ(want != x, ok) << "from " << from << " event " << ev;
      EXPECT_EQ(want != x ? want : from, static_cast<int>(f.state()))
          << "from " << from << " event " << ev;
    }
  }
}

// Answers that cannot be selected or applied leave the state.
TEST(SrtpFilterTest, AnswersThatFail) {
  // The neighbours of the 30-byte master key, one byte short and one byte long. Both are
  // well-formed Base64, so the decoded length is what makes them fail.
  const std::string key29 = Inline(KeyBytes(3, 29));
  const std::string key31 = Inline(KeyBytes(3, 31));
  const std::string good = Inline(KeyBytes(3));
  // The expected log text tells the two stages apart. The first three answers do not match the
  // offer and fail at selection. The others name a valid tag and suite, so they pass selection and
  // fail when the key string is applied. The suite mismatch uses one that was offered, but under
  // tag 2.
  struct {
    const char* name;
    std::vector<CryptoParams> answer;
    const char* log;
  } const cases[] = {
      {"two records",
       {Crypto(1, kCsAesCm128HmacSha1_80, 3),
        Crypto(2, kCsAesCm128HmacSha1_32, 4)},
       "Invalid parameters in SRTP answer"},
      {"unknown tag", Answer(7), "Invalid parameters in SRTP answer"},
      {"suite of another tag", Answer(1, kCsAesCm128HmacSha1_32),
       "Invalid parameters in SRTP answer"},
      {"29 bytes",
       {CryptoParams(1, kCsAesCm128HmacSha1_80, key29, "")},
       "Failed to apply negotiated SRTP parameters"},
      {"31 bytes",
       {CryptoParams(1, kCsAesCm128HmacSha1_80, key31, "")},
       "Failed to apply negotiated SRTP parameters"},
      {"lifetime",
       {CryptoParams(1, kCsAesCm128HmacSha1_80, good + "|2^31", "")},
       "Failed to apply negotiated SRTP parameters"},
      {"MKI",
       {CryptoParams(1, kCsAesCm128HmacSha1_80, good + "|1:4", "")},
       "Failed to apply negotiated SRTP parameters"},
      {"no inline",
       {CryptoParams(1, kCsAesCm128HmacSha1_80, good.substr(7), "")},
       "Failed to apply negotiated SRTP parameters"},
      {"white space",
       {CryptoParams(1, kCsAesCm128HmacSha1_80, "inline: " + good.substr(7),
                     "")},
       "Failed to apply negotiated SRTP parameters"},
  };
  for (const auto& c : cases) {
    // The capture is made anew for each case, so a message logged by an earlier case cannot
    // satisfy a later one.
    rtc::LogCapture log;
    F f;
    DriveTo(&f, F::ST_SENTOFFER);
    EXPECT_FALSE(f.SetAnswer(c.answer, CS_REMOTE)) << c.name;
    // The offer stays pending after a bad answer, so the filter is neither reset nor activated.
    EXPECT_EQ(F::ST_SENTOFFER, f.state()) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
  }
}

TEST(SrtpFilterTest, ParseKeyParams) {
  uint8_t key[kSrtpMasterKeyLen];
  EXPECT_TRUE(F::ParseKeyParams(Inline(KeyBytes(5)), key, sizeof(key)));
  EXPECT_EQ(KeyBytes(5), std::string(reinterpret_cast<char*>(key), 30));
  // Standard Base64 of 30 bytes is 40 characters without padding.
  EXPECT_TRUE(F::ParseKeyParams(
      "inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz", key, sizeof(key)));
  // The prefix is matched with its case and from the first character: a capital letter or a
  // leading space is enough to refuse the string.
  EXPECT_FALSE(F::ParseKeyParams(
      "Inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz", key, sizeof(key)));
  EXPECT_FALSE(F::ParseKeyParams(
      " inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz", key, sizeof(key)));
  // One character short, 39 instead of 40, so it cannot yield the full 30 bytes.
  EXPECT_FALSE(F::ParseKeyParams(
      "inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGV", key, sizeof(key)));
  EXPECT_FALSE(F::ParseKeyParams("inline:", key, sizeof(key)));
  EXPECT_FALSE(F::ParseKeyParams("", key, sizeof(key)));
}

// Two filters negotiated with each other: the offerer sends to the
// answerer and back.
class SrtpPairTest : public ::testing::Test {
 protected:
  // Both sides get the same two records with local and remote swapped. The offer's key (seed 1)
  // protects what a_ sends and the answer's key (seed 2) what b_ sends. Each filter must see the
  // offer before the answer, since an answer without a pending offer is refused.
  void Negotiate(const std::string& suite) {
    std::vector<CryptoParams> offer = {Crypto(1, suite, 1)};
    std::vector<CryptoParams> answer = {Crypto(1, suite, 2)};
    ASSERT_TRUE(a_.SetOffer(offer, CS_LOCAL));
    ASSERT_TRUE(b_.SetOffer(offer, CS_REMOTE));
    ASSERT_TRUE(b_.SetAnswer(answer, CS_LOCAL));
    ASSERT_TRUE(a_.SetAnswer(answer, CS_REMOTE));
    ASSERT_TRUE(a_.IsActive());
    ASSERT_TRUE(b_.IsActive());
  }
  // Protects in |from| and unprotects in |to|; answers the unprotected
  // packet or nothing.
  bool RoundTripRtp(F* from, F* to, uint16_t seq, int* wire_len = nullptr) {
    std::vector<uint8_t> p = RtpPacket(seq);
    // The plain bytes are saved first because both steps overwrite the buffer. Only the first 32
    // are compared, as the bytes of the tag may remain behind them.
    const std::vector<uint8_t> clear(p.begin(), p.begin() + 32);
    int len = 0;
    if (!from->ProtectRtp(p.data(), 32, static_cast<int>(p.size()), &len))
      return false;
    // Set as soon as protection succeeds, so a caller learns the length even if the other side
    // then refuses the packet.
    if (wire_len)
      *wire_len = len;
    int out = 0;
    if (!to->UnprotectRtp(p.data(), len, &out))
      return false;
    return out == 32 && std::equal(clear.begin(), clear.end(), p.begin());
  }
  F a_, b_;
};

TEST_F(SrtpPairTest, ProtectAndUnprotectBothSuites) {
  struct {
    const char* suite;
    int tag;
  } const suites[] = {{kCsAesCm128HmacSha1_80, 10},
                      {kCsAesCm128HmacSha1_32, 4}};
  for (const auto& s : suites) {
    // Local filters instead of the fixture's pair, so that each suite starts with fresh sessions.
    F a, b;
    std::vector<CryptoParams> offer = {Crypto(1, s.suite, 1)};
    std::vector<CryptoParams> answer = {Crypto(1, s.suite, 2)};
    ASSERT_TRUE(a.SetOffer(offer, CS_LOCAL));
    ASSERT_TRUE(b.SetOffer(offer, CS_REMOTE));
    ASSERT_TRUE(b.SetAnswer(answer, CS_LOCAL));
    ASSERT_TRUE(a.SetAnswer(answer, CS_REMOTE));
    int wire = 0;
    EXPECT_TRUE(RoundTripRtp(&a, &b, 1, &wire)) << s.suite;
    // Only the tag is added to an RTP packet: 32 + 10 = 42 bytes with the 80-bit suite and 32 + 4
    // = 36 with the 32-bit one.
    EXPECT_EQ(32 + s.tag, wire) << s.suite;
    EXPECT_TRUE(RoundTripRtp(&b, &a, 1)) << s.suite;
    // RTCP: the SRTCP index and always an 80-bit tag.
    std::vector<uint8_t> r = RtcpPacket();
    int len = 0, out = 0;
    ASSERT_TRUE(a.ProtectRtcp(r.data(), 8, static_cast<int>(r.size()), &len));
    // 8 bytes of report, 4 of index and 10 of tag make 22, with the 32-bit suite as well.
    EXPECT_EQ(8 + 4 + 10, len) << s.suite;
    ASSERT_TRUE(b.UnprotectRtcp(r.data(), len, &out));
    EXPECT_EQ(8, out);
    // Each direction has its own key.
    std::vector<uint8_t> p = RtpPacket(2);
    ASSERT_TRUE(a.ProtectRtp(p.data(), 32, static_cast<int>(p.size()), &len));
    // The packet was protected with the key of seed 1, while this filter receives with that of
    // seed 2, so it cannot open its own output.
    EXPECT_FALSE(a.UnprotectRtp(p.data(), len, &out));
  }
}

TEST_F(SrtpPairTest, CapacityMustHoldTheTag) {
  Negotiate(kCsAesCm128HmacSha1_80);
  rtc::LogCapture log;
  std::vector<uint8_t> p = RtpPacket(1);
  int len = 0;
  // One byte too few: 32 + 9 = 41 against 42. The length check comes before the library call, so
  // the packet is still plain and can be used again below with the exact capacity.
  EXPECT_FALSE(a_.ProtectRtp(p.data(), 32, 32 + 9, &len));
  EXPECT_TRUE(log.Contains(
      "Failed to protect SRTP packet: The buffer length 41 is less than the "
      "needed 42"));
  EXPECT_TRUE(a_.ProtectRtp(p.data(), 32, 32 + 10, &len));
  EXPECT_EQ(42, len);

  std::vector<uint8_t> r = RtcpPacket();
  // The same edge for RTCP, where index and tag add 14 bytes: 21 is refused and 22 is enough.
  EXPECT_FALSE(a_.ProtectRtcp(r.data(), 8, 8 + 13, &len));
  EXPECT_TRUE(log.Contains(
      "Failed to protect SRTCP packet: The buffer length 21 is less than the "
      "needed 22"));
  EXPECT_TRUE(a_.ProtectRtcp(r.data(), 8, 8 + 14, &len));

  F a32, b32;
  ASSERT_TRUE(a32.SetOffer({Crypto(1, kCsAesCm128HmacSha1_32, 1)}, CS_LOCAL));
  ASSERT_TRUE(a32.SetAnswer({Crypto(1, kCsAesCm128HmacSha1_32, 2)}, CS_REMOTE));
  // The earlier successful call encrypted the buffer in place, so a plain packet is built again.
  p = RtpPacket(1);
  // With the 4-byte tag the limit moves to 36: 35 is refused, 36 accepted.
  EXPECT_FALSE(a32.ProtectRtp(p.data(), 32, 32 + 3, &len));
  EXPECT_TRUE(a32.ProtectRtp(p.data(), 32, 32 + 4, &len));
}

TEST_F(SrtpPairTest, SameKeysAgainKeepTheSessions) {
  Negotiate(kCsAesCm128HmacSha1_80);
  std::vector<uint8_t> p = RtpPacket(7);
  int len = 0, out = 0;
  ASSERT_TRUE(a_.ProtectRtp(p.data(), 32, static_cast<int>(p.size()), &len));
  // Kept before unprotecting, which overwrites p. These 42 bytes are replayed twice below.
  const std::vector<uint8_t> wire(p.begin(), p.begin() + len);
  ASSERT_TRUE(b_.UnprotectRtp(p.data(), len, &out));

  // A re-offer with the same records, answered the same way.
  rtc::LogCapture log;
  std::vector<CryptoParams> offer = {Crypto(1, kCsAesCm128HmacSha1_80, 1)};
  std::vector<CryptoParams> answer = {Crypto(1, kCsAesCm128HmacSha1_80, 2)};
  // Only b_ negotiates again. The sending filter keeps its session, and its next packet must still
  // be readable afterwards.
  ASSERT_TRUE(b_.SetOffer(offer, CS_REMOTE));
  ASSERT_TRUE(b_.SetAnswer(answer, CS_LOCAL));
  EXPECT_TRUE(log.Contains("Applying the same SRTP parameters again. No-op."));
  EXPECT_EQ(F::ST_ACTIVE, b_.state());
  // The receiver still remembers the packet: a fresh session would take it.
  std::vector<uint8_t> again(wire);
  again.resize(wire.size() + 64);
  // Sequence number 7 was accepted before the re-offer, so refusing it now shows that the replay
  // window survived. Number 8 on the next line shows that the session still takes new packets.
  EXPECT_FALSE(b_.UnprotectRtp(again.data(), len, &out));
  EXPECT_TRUE(RoundTripRtp(&a_, &b_, 8));

  // New keys replace the sessions.
  ASSERT_TRUE(b_.SetOffer(offer, CS_REMOTE));
  // Only the answer's key changes, which is the one b_ sends with. The receiving side is replaced
  // too even though its key is the same, so its replay window is empty and the old packet number 7
  // is accepted once more.
  ASSERT_TRUE(b_.SetAnswer({Crypto(1, kCsAesCm128HmacSha1_80, 3)}, CS_LOCAL));
  EXPECT_TRUE(
      log.Contains("SRTP activated with negotiated parameters: send "
                   "cipher_suite AES_CM_128_HMAC_SHA1_80 recv "
                   "cipher_suite AES_CM_128_HMAC_SHA1_80"));
  // The wire bytes are written again so that this attempt does not depend on what the refused one
  // left in the buffer.
  std::copy(wire.begin(), wire.end(), again.begin());
  EXPECT_TRUE(b_.UnprotectRtp(again.data(), len, &out));
}

TEST_F(SrtpPairTest, InactiveAndResetFilters) {
  rtc::LogCapture log;
  std::vector<uint8_t> p = RtpPacket(1);
  int len = 0;
  // No negotiation has taken place. Each of the four operations is refused by the filter with a
  // message that carries the operation's own name.
  EXPECT_FALSE(a_.ProtectRtp(p.data(), 32, 100, &len));
  EXPECT_FALSE(a_.ProtectRtcp(p.data(), 32, 100, &len));
  EXPECT_FALSE(a_.UnprotectRtp(p.data(), 32, &len));
  EXPECT_FALSE(a_.UnprotectRtcp(p.data(), 32, &len));
  for (const char* op :
       {"ProtectRtp", "ProtectRtcp", "UnprotectRtp", "UnprotectRtcp"}) {
    EXPECT_TRUE(
        log.Contains(std::string("Failed to ") + op + ": SRTP not active"));
  }
  // A final answer without crypto after our offer resets.
  ASSERT_TRUE(a_.SetOffer(Offer(), CS_LOCAL));
  // This is the cell for a sent offer and a remote final answer without crypto: the call succeeds,
  // yet the filter ends up without SRTP.
  ASSERT_TRUE(a_.SetAnswer({}, CS_REMOTE));
  EXPECT_EQ(F::ST_INIT, a_.state());
  EXPECT_TRUE(log.Contains("SRTP reset to init state"));
}

TEST(SrtpFilterTest, DtlsKeys) {
  // The strings own the key bytes and must outlive the pointers taken from them below.
  const std::string k1 = KeyBytes(1), k2 = KeyBytes(2);
  const uint8_t* key1 = reinterpret_cast<const uint8_t*>(k1.data());
  const uint8_t* key2 = reinterpret_cast<const uint8_t*>(k2.data());
  rtc::LogCapture log;
  F a, b;
  // Unsupported suites and short keys fail without activating.
  EXPECT_FALSE(a.SetRtpParams("AES_CM_256", key1, 30, "AES_CM_256", key2, 30));
  EXPECT_TRUE(log.Contains(
      "Failed to create SRTP session: unsupported cipher_suite AES_CM_256"));
  // The buffer still holds 30 bytes; only the stated length is wrong. A failed call leaves the
  // filter inactive, so the same filter can be keyed properly afterwards.
  EXPECT_FALSE(a.SetRtpParams(kCsAesCm128HmacSha1_80, key1, 29,
                              kCsAesCm128HmacSha1_80, key2, 30));
  EXPECT_TRUE(log.Contains("Failed to create SRTP session: invalid key"));
  EXPECT_FALSE(a.IsActive());

  ASSERT_TRUE(a.SetRtpParams(kCsAesCm128HmacSha1_80, key1, 30,
                             kCsAesCm128HmacSha1_80, key2, 30));
  // The keys are crossed: the first suite and key are for sending, the second for receiving, so
  // what one side sends with, the other receives with.
  ASSERT_TRUE(b.SetRtpParams(kCsAesCm128HmacSha1_80, key2, 30,
                             kCsAesCm128HmacSha1_80, key1, 30));
  EXPECT_EQ(F::ST_ACTIVE, a.state());
  // Even identical keys are refused here once the filter is active. This differs from a repeated
  // SDES answer, which is accepted and does nothing.
  EXPECT_FALSE(a.SetRtpParams(kCsAesCm128HmacSha1_80, key1, 30,
                              kCsAesCm128HmacSha1_80, key2, 30));
  EXPECT_TRUE(
      log.Contains("Tried to set SRTP Params when filter already active"));

  // RTCP with its own keys, once.
  ASSERT_TRUE(a.SetRtcpParams(kCsAesCm128HmacSha1_80, key2, 30,
                              kCsAesCm128HmacSha1_80, key1, 30));
  EXPECT_FALSE(a.SetRtcpParams(kCsAesCm128HmacSha1_80, key2, 30,
                               kCsAesCm128HmacSha1_80, key1, 30));
  EXPECT_TRUE(
      log.Contains("Tried to set SRTCP Params when filter already active"));
  std::vector<uint8_t> r = RtcpPacket();
  int len = 0, out = 0;
  ASSERT_TRUE(a.ProtectRtcp(r.data(), 8, static_cast<int>(r.size()), &len));
  // b's RTCP goes by its RTP keys, which do not match a's RTCP keys.
  EXPECT_FALSE(b.UnprotectRtcp(r.data(), len, &out));

  // SDES after DTLS keys: the filter is active, so an offer updates.
  EXPECT_TRUE(a.SetOffer(Offer(), CS_LOCAL));
  EXPECT_EQ(F::ST_SENTUPDATEDOFFER, a.state());
}

// Failures signal once per (SSRC, mode, error) and silent period.
TEST_F(SrtpPairTest, ErrorsAreThrottled) {
  rtc::ScopedFakeClock clock(5000);
  a_.set_signal_silent_time(1000);
  b_.set_signal_silent_time(1000);
  Negotiate(kCsAesCm128HmacSha1_80);
  std::vector<std::tuple<uint32_t, int, int>> errors;
  // A local struct cannot reach the variables of the test body, so it gets a pointer to the
  // vector. Its has_slots base disconnects it when it goes out of scope, before the fixture's
  // filters are destroyed.
  struct Sink : sigslot::has_slots<> {
    std::vector<std::tuple<uint32_t, int, int>>* out;
    void On(uint32_t ssrc, F::Mode mode, F::Error error) {
      out->emplace_back(ssrc, mode, error);
    }
  } sink;
  sink.out = &errors;
  b_.SignalSrtpError.connect(&sink, &Sink::On);

  // Protects a packet, damages one bit and returns what the receiver says. A new sequence number
  // per call makes the failure one of authentication and not of replay. The check inside is an
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  auto flipped = [this](uint16_t seq) {
    std::vector<uint8_t> p = RtpPacket(seq);
    int len = 0, out = 0;
    EXPECT_TRUE(a_.ProtectRtp(p.data(), 32, static_cast<int>(p.size()), &len));
    // Byte 20 lies in the payload, behind the 12 header bytes, so the SSRC stays intact and the
    // error can be reported under it.
    p[20] ^= 0x01;
    return b_.UnprotectRtp(p.data(), len, &out);
  };
  const auto auth =
      std::make_tuple(0x11223344u, int(F::UNPROTECT), int(F::ERROR_AUTH));
  // The first failure of a key signals at once. The next comes 500 ms later and is silent; the
  // third comes 1500 ms after the signal and is reported. The silent failure must not restart the
  // period: the third would then be exactly 1000 ms after it, which is not more than the limit.
  EXPECT_FALSE(flipped(1));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(auth, errors[0]);
  clock.AdvanceMs(500);
  EXPECT_FALSE(flipped(2));
  EXPECT_EQ(1u, errors.size());
  clock.AdvanceMs(1000);
  EXPECT_FALSE(flipped(3));
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ(auth, errors[1]);

  // A replay is its own key.
  std::vector<uint8_t> p = RtpPacket(10);
  int len = 0, out = 0;
  ASSERT_TRUE(a_.ProtectRtp(p.data(), 32, static_cast<int>(p.size()), &len));
  // Unprotecting rewrites p, so the replay needs its own copy of the wire bytes.
  std::vector<uint8_t> copy(p);
  ASSERT_TRUE(b_.UnprotectRtp(p.data(), len, &out));
  // No time has passed since the last authentication signal, yet this one is reported, because the
  // error kind is part of the throttling key.
  EXPECT_FALSE(b_.UnprotectRtp(copy.data(), len, &out));
  ASSERT_EQ(3u, errors.size());
  EXPECT_EQ(
      std::make_tuple(0x11223344u, int(F::UNPROTECT), int(F::ERROR_REPLAY)),
      errors[2]);

  // An unauthenticated SRTCP packet reports SSRC 0.
  std::vector<uint8_t> r = RtcpPacket();
  ASSERT_TRUE(a_.ProtectRtcp(r.data(), 8, static_cast<int>(r.size()), &len));
  // The last byte belongs to the authentication tag, so the report itself is unchanged and only
  // the check fails.
  r[len - 1] ^= 0x01;
  EXPECT_FALSE(b_.UnprotectRtcp(r.data(), len, &out));
  ASSERT_EQ(4u, errors.size());
  EXPECT_EQ(std::make_tuple(0u, int(F::UNPROTECT), int(F::ERROR_AUTH)),
            errors[3]);
}

// The SSRCs of failures come from the network: the table stays bounded.
TEST(SrtpStatTest, FailureKeysAreBounded) {
  SrtpSession session;
  const std::string k = KeyBytes(1);
  ASSERT_TRUE(session.SetRecv(kCsAesCm128HmacSha1_80,
                              reinterpret_cast<const uint8_t*>(k.data()), 30));
  int signals = 0;
  struct Sink : sigslot::has_slots<> {
    int* n;
    void On(uint32_t, SrtpStat::Mode, SrtpStat::Error) { ++*n; }
  } sink;
  sink.n = &signals;
  session.SignalSrtpError.connect(&sink, &Sink::On);
  // Each SSRC is a new key and therefore signals, 3000 times in all, while the table stops growing
  // at its limit. Dropping old entries does not suppress any signal.
  for (uint32_t ssrc = 1; ssrc <= 3000; ++ssrc) {
    std::vector<uint8_t> p = RtpPacket(1, ssrc);
    int out = 0;
    // 42 is the length of a protected packet, but the last 10 bytes are zeros and not a computed
    // tag, so the session refuses it.
    EXPECT_FALSE(session.UnprotectRtp(p.data(), 42, &out));
  }
  EXPECT_EQ(3000, signals);
  EXPECT_EQ(SrtpStat::kMaxFailureKeys, session.stat().failure_keys());
}

TEST(SrtpSessionTest, KeyingTwiceAndWithoutKey) {
  rtc::LogCapture log;
  SrtpSession session;
  std::vector<uint8_t> p = RtpPacket(1);
  int len = 0;
  EXPECT_FALSE(session.ProtectRtp(p.data(), 32, 100, &len));
  EXPECT_TRUE(log.Contains("Failed to protect SRTP packet: no SRTP Session"));
  // A refused key leaves the session without one, so the valid call after it still succeeds. Only
  // a second keying after success is an error.
  EXPECT_FALSE(session.SetSend(kCsAesCm128HmacSha1_80, nullptr, 30));
  const std::string k = KeyBytes(1);
  const uint8_t* key = reinterpret_cast<const uint8_t*>(k.data());
  ASSERT_TRUE(session.SetSend(kCsAesCm128HmacSha1_80, key, 30));
  EXPECT_FALSE(session.SetSend(kCsAesCm128HmacSha1_80, key, 30));
  EXPECT_TRUE(log.Contains(
      "Failed to create SRTP session: SRTP session already created"));
  // The library stays up while a session lives.
  SrtpSession::ShutdownLibrary();
  EXPECT_TRUE(SrtpSession::library_initialized());
  EXPECT_TRUE(session.ProtectRtp(p.data(), 32, 100, &len));
}

// Keys never reach the log, whatever the severity.
TEST_F(SrtpPairTest, KeysStayOutOfTheLog) {
  // The lowest severity is captured, and before the first negotiation, so the messages of keying
  // are included.
  rtc::LogCapture log(rtc::LS_SENSITIVE);
  Negotiate(kCsAesCm128HmacSha1_80);
  F bad;
  ASSERT_TRUE(bad.SetOffer(Offer(), CS_LOCAL));
  // A key that fails to apply is tried as well, since an error message could quote the string it
  // rejects.
  EXPECT_FALSE(bad.SetAnswer(
      {CryptoParams(1, kCsAesCm128HmacSha1_80, Inline(KeyBytes(1, 29)), "")},
      CS_REMOTE));
  const std::string text = log.Text();
  for (uint8_t seed : {1, 2, 9}) {
    const std::string b64 = rtc::Base64::Encode(KeyBytes(seed));
    // 16 Base64 characters stand for the first 12 key bytes. The 29-byte key above shares them
    // with the 30-byte key of seed 1, so the same search covers both.
    EXPECT_EQ(std::string::npos, text.find(b64.substr(0, 16)));
  }
  EXPECT_EQ(std::string::npos, text.find("inline:"));
}

}  // namespace
}  // namespace cricket
