#include "src/nyxbase/signalchannal/kcp.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcbase {
namespace {

const uint32_t kConv = 0x123456;

// The header as the wire carries it, written out field by field.
std::string Header(uint32_t conv, uint8_t cmd, uint8_t frg, uint16_t wnd,
                   uint32_t ts, uint32_t sn, uint32_t una, uint32_t len) {
  std::string h;
  auto u32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      h.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  u32(conv);
  h.push_back(static_cast<char>(cmd));
  h.push_back(static_cast<char>(frg));
  h.push_back(static_cast<char>(wnd & 0xff));
  h.push_back(static_cast<char>(wnd >> 8));
  u32(ts);
  u32(sn);
  u32(una);
  u32(len);
  return h;
}

struct Segment {
  uint32_t conv, cmd, frg, wnd, ts, sn, una, len;
};

// Reads back the segments of a datagram, independently of the code.
std::vector<Segment> Segments(const std::string& d) {
  std::vector<Segment> out;
  size_t p = 0;
  auto u32 = [&d](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<uint8_t>(d[at + i]);
    return v;
  };
  while (d.size() - p >= 24) {
    Segment s;
    s.conv = u32(p);
    s.cmd = static_cast<uint8_t>(d[p + 4]);
    s.frg = static_cast<uint8_t>(d[p + 5]);
    s.wnd = static_cast<uint8_t>(d[p + 6]) | (static_cast<uint8_t>(d[p + 7]) << 8);
    s.ts = u32(p + 8);
    s.sn = u32(p + 12);
    s.una = u32(p + 16);
    s.len = u32(p + 20);
    out.push_back(s);
    p += 24 + s.len;
  }
  return out;
}

// A control block whose datagrams are kept.
class Endpoint {
 public:
  explicit Endpoint(uint32_t conv = kConv) : kcp_(kcp_create(conv, this)) {
    kcp_set_output(kcp_, &Endpoint::Out);
  }
  ~Endpoint() { kcp_release(kcp_); }
  KcpControlBlock* kcp() { return kcp_; }
  std::vector<std::string> sent;
  std::vector<uint32_t> sent_at;
  uint32_t now = 0;

  std::vector<Segment> AllSegments() const {
    std::vector<Segment> all;
    for (const std::string& d : sent) {
      auto s = Segments(d);
      all.insert(all.end(), s.begin(), s.end());
    }
    return all;
  }

 private:
  static int Out(const char* data, int len, KcpControlBlock*, void* user) {
    Endpoint* e = static_cast<Endpoint*>(user);
    e->sent.emplace_back(data, len);
    e->sent_at.push_back(e->now);
    return 0;
  }
  KcpControlBlock* kcp_;
};

TEST(KcpTest, GoldenEncodingsOfTheFourCommands) {
  Endpoint a, b;
  ASSERT_EQ(0, kcp_send(a.kcp(), "hi", 2));
  kcp_flush(a.kcp());
  EXPECT_TRUE(a.sent.empty());  // nothing before the first update
  kcp_update(a.kcp(), 1000);  // congestion window still 0: opens to 1
  kcp_update(a.kcp(), 1100);
  ASSERT_EQ(1u, a.sent.size());
  EXPECT_EQ(Header(kConv, 81, 0, 32, 1100, 0, 0, 2) + "hi", a.sent[0]);

  kcp_update(b.kcp(), 1130);
  ASSERT_EQ(0, kcp_input(b.kcp(), a.sent[0].data(), a.sent[0].size()));
  kcp_update(b.kcp(), 1230);
  ASSERT_EQ(1u, b.sent.size());
  // The message waits in b's receive queue: window 31.
  EXPECT_EQ(Header(kConv, 82, 0, 31, 1100, 0, 1, 0), b.sent[0]);

  // A window ask makes the next flush tell the window.
  const std::string ask = Header(kConv, 83, 0, 32, 0, 0, 0, 0);
  ASSERT_EQ(0, kcp_input(b.kcp(), ask.data(), ask.size()));
  kcp_update(b.kcp(), 1330);
  ASSERT_EQ(2u, b.sent.size());
  EXPECT_EQ(Header(kConv, 84, 0, 31, 0, 0, 1, 0), b.sent[1]);

  // A zero window seen at a flush brings a window ask 7000 ms later.
  Endpoint c;
  const std::string tell0 = Header(kConv, 84, 0, 0, 0, 0, 0, 0);
  kcp_update(c.kcp(), 5000);
  ASSERT_EQ(0, kcp_input(c.kcp(), tell0.data(), tell0.size()));
  kcp_update(c.kcp(), 5100);
  kcp_update(c.kcp(), 12100);
  ASSERT_EQ(1u, c.sent.size());
  EXPECT_EQ(Header(kConv, 83, 0, 32, 0, 0, 0, 0), c.sent[0]);
}

TEST(KcpTest, FragmentsAtTheMssAndRefusesMoreThan255) {
  struct Case {
    int len;
    int result;
    std::vector<uint32_t> fragments;
  };
  const Case cases[] = {
      {0, 0, {0}},
      {1376, 0, {0}},
      {1377, 0, {1, 0}},
      {2 * 1376 + 1, 0, {2, 1, 0}},
      {255 * 1376, 0, {}},
      {255 * 1376 + 1, -2, {}},
      {-1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    Endpoint a;
    kcp_set_window(a.kcp(), 512, 512);
    kcp_set_nodelay(a.kcp(), -1, -1, -1, 1);  // no congestion window
    std::string msg(c.len > 0 ? c.len : 0, 'm');
    EXPECT_EQ(c.result, kcp_send(a.kcp(), msg.data(), c.len));
    if (c.result != 0) {
      EXPECT_EQ(0u, kcp_stats(a.kcp()).send_queue);
      continue;
    }
    if (c.fragments.empty()) {
      EXPECT_EQ(255u, kcp_stats(a.kcp()).send_queue);
      continue;
    }
    kcp_update(a.kcp(), 0);
    std::vector<uint32_t> frg;
    uint32_t bytes = 0;
    for (const Segment& s : a.AllSegments()) {
      EXPECT_EQ(81u, s.cmd);
      frg.push_back(s.frg);
      bytes += s.len;
    }
    EXPECT_EQ(c.fragments, frg);
    EXPECT_EQ(static_cast<uint32_t>(c.len), bytes);
    for (const std::string& d : a.sent)
      EXPECT_LE(d.size(), 1400u);
  }
}

TEST(KcpTest, FirstRoundTripOf50MsGivesRto150) {
  Endpoint a;
  kcp_set_nodelay(a.kcp(), 0, 10, 0, 0);
  kcp_send(a.kcp(), "x", 1);
  kcp_update(a.kcp(), 1000);
  kcp_update(a.kcp(), 1010);
  ASSERT_EQ(1u, a.sent.size());
  kcp_update(a.kcp(), 1060);  // 50 ms after the push
  const std::string ack = Header(kConv, 82, 0, 32, 1010, 0, 0, 0);
  ASSERT_EQ(0, kcp_input(a.kcp(), ack.data(), ack.size()));
  const KcpStats s = kcp_stats(a.kcp());
  EXPECT_EQ(50, s.srtt);
  EXPECT_EQ(25, s.rtt_var);
  EXPECT_EQ(150, s.rto);
  EXPECT_EQ(1u, s.send_unacked);
  EXPECT_EQ(0u, s.send_buffer);
}

// A segment that timed out waits longer each time, but the wait is its own:
// once it is acknowledged, the next segment starts from the estimate of
// the round trip again, and the window that the timeout shrank grows back
// with the acknowledgements. A back-off kept in the control block would
// leave a lossy link slower after every loss.
TEST(KcpTest, ATimeoutLeavesLaterSegmentsTheEstimatedTimeout) {
  Endpoint a;
  kcp_set_nodelay(a.kcp(), 0, 10, 0, 0);
  // When sn |sn| goes out again, stepping the clock by 10 ms from |from|.
  const auto resent_at = [&a](uint32_t sn, uint32_t from) {
    for (uint32_t t = from; t <= from + 2000; t += 10) {
      a.sent.clear();
      kcp_update(a.kcp(), t);
      for (const Segment& s : a.AllSegments()) {
        if (s.cmd == 81 && s.sn == sn)
          return t;
      }
    }
    return 0u;
  };
  kcp_send(a.kcp(), "x", 1);
  // The window opens at the second flush. The first transmission is lost:
  // rto 200 + 200 / 8 later it goes again, and after another 400 (twice
  // the time-out) once more.
  EXPECT_EQ(1010u, resent_at(0, 1000));
  EXPECT_EQ(1240u, resent_at(0, 1020));
  EXPECT_EQ(1640u, resent_at(0, 1250));
  EXPECT_EQ(1u, kcp_stats(a.kcp()).cwnd);
  // The third one is acknowledged 10 ms later: rto = max(100, 10 + 20),
  // and the window grows again.
  kcp_update(a.kcp(), 1650);
  const std::string ack = Header(kConv, 82, 0, 128, 1640, 0, 1, 0);
  ASSERT_EQ(0, kcp_input(a.kcp(), ack.data(), ack.size()));
  EXPECT_EQ(100, kcp_stats(a.kcp()).rto);
  EXPECT_EQ(2u, kcp_stats(a.kcp()).cwnd);
  // A new segment, lost too, goes again after 100 + 100 / 8, not after a
  // time-out grown by the first one's losses.
  kcp_send(a.kcp(), "y", 1);
  EXPECT_EQ(1660u, resent_at(1, 1660));
  EXPECT_EQ(1780u, resent_at(1, 1670));
}

TEST(KcpTest, WindowAskScheduleUnderAZeroWindow) {
  Endpoint a;
  kcp_set_nodelay(a.kcp(), 0, 10, 0, 0);
  const std::string tell0 = Header(kConv, 84, 0, 0, 0, 0, 0, 0);
  kcp_update(a.kcp(), 0);
  ASSERT_EQ(0, kcp_input(a.kcp(), tell0.data(), tell0.size()));
  // A flush every millisecond, so every ask leaves when it falls due.
  for (uint32_t t = 1; t <= 600000; ++t) {
    a.now = t;
    kcp_update(a.kcp(), t);
    kcp_flush(a.kcp());
  }
  std::vector<uint32_t> gaps;
  uint32_t last = 1;  // the zero window was first seen at the flush of 1 ms
  for (size_t i = 0; i < a.sent.size(); ++i) {
    for (const Segment& s : Segments(a.sent[i])) {
      if (s.cmd == 83) {
        gaps.push_back(a.sent_at[i] - last);
        last = a.sent_at[i];
      }
    }
  }
  const std::vector<uint32_t> expected = {7000,  10500, 15750,  23625,
                                          35437, 53155, 79732,  119598,
                                          120000, 120000};
  ASSERT_GE(gaps.size(), expected.size());
  gaps.resize(expected.size());
  EXPECT_EQ(expected, gaps);
}

TEST(KcpTest, ClockJumpsResynchroniseTheFlushSchedule) {
  struct Case {
    int64_t jump;
    bool flushes_now;
    uint32_t next_flush;
  };
  const Case cases[] = {
      {10000, true, 60010},   // forward jump: flush now, schedule from now
      {-10001, true, 40009},  // backward jump: the same
      // The schedule stands at 50010: 10001 ms before it resynchronises,
      // 10000 ms before it does not, and nothing is due yet.
      {-9991, true, 40019},
      {-9990, false, 50010},
      {25, true, 50035},      // late: flush now, next one interval on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jump);
    Endpoint a;
    kcp_set_nodelay(a.kcp(), 0, 10, 0, 0);
    kcp_update(a.kcp(), 50000);  // first flush: the window opens to 1
    kcp_send(a.kcp(), "x", 1);
    kcp_update(a.kcp(), static_cast<uint32_t>(50000 + c.jump));
    EXPECT_EQ(c.flushes_now, !a.sent.empty());
    EXPECT_EQ(c.next_flush, kcp_stats(a.kcp()).next_flush);
  }
}

TEST(KcpTest, TwentiethTransmissionMarksTheLinkDeadAndGoesOn) {
  Endpoint a;
  kcp_set_nodelay(a.kcp(), 0, 10, 0, 0);
  kcp_send(a.kcp(), "lost", 4);
  int transmissions = 0;
  uint32_t t = 0;
  for (; t < 400000 && transmissions < 22; t += 10) {
    a.sent.clear();
    kcp_update(a.kcp(), t);
    for (const Segment& s : a.AllSegments())
      transmissions += s.cmd == 81;
    if (transmissions == 19) {
      EXPECT_EQ(0u, kcp_state(a.kcp()));
    }
    if (transmissions == 20) {
      EXPECT_EQ(kKcpDeadLinkState, kcp_state(a.kcp()));
    }
  }
  EXPECT_EQ(22, transmissions);  // still retransmitted after
  EXPECT_EQ(kKcpDeadLinkState, kcp_state(a.kcp()));
}

// Three one-byte messages leave at 1000 ms; the peer acknowledges the
// second and third but not the first. Only a positive fast-resend threshold
// retransmits it before its timeout at 1225 ms (rto 200 + rto / 8).
TEST(KcpTest, FastRetransmissionAndTimeoutAdjustTheWindow) {
  struct Case {
    int resend;
    uint32_t resent_at;  // when sn 0 goes out again
    uint32_t ssthresh, cwnd;
  };
  const Case cases[] = {
      // fast: ssthresh = 3 in flight / 2, at least 2; cwnd = ssthresh + 2
      {2, 1030, 2, 4},
      // off: the timeout does it; ssthresh = window 32 / 2, cwnd 1
      {0, 1230, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resend);
    Endpoint a;
    kcp_set_nodelay(a.kcp(), 0, 10, c.resend, 1);
    for (int i = 0; i < 3; ++i)
      kcp_send(a.kcp(), "m", 1);
    kcp_update(a.kcp(), 1000);
    ASSERT_EQ(3u, a.AllSegments().size());
    const std::string ack1 = Header(kConv, 82, 0, 32, 1000, 1, 0, 0);
    const std::string ack2 = Header(kConv, 82, 0, 32, 1000, 2, 0, 0);
    kcp_update(a.kcp(), 1010);
    kcp_input(a.kcp(), ack1.data(), ack1.size());
    kcp_update(a.kcp(), 1020);
    kcp_input(a.kcp(), ack2.data(), ack2.size());
    uint32_t resent_at = 0;
    for (uint32_t t = 1030; t <= 1300 && !resent_at; t += 10) {
      a.sent.clear();
      kcp_update(a.kcp(), t);
      for (const Segment& s : a.AllSegments()) {
        if (s.cmd == 81 && s.sn == 0)
          resent_at = t;
      }
    }
    EXPECT_EQ(c.resent_at, resent_at);
    EXPECT_EQ(c.ssthresh, kcp_stats(a.kcp()).ssthresh);
    EXPECT_EQ(c.cwnd, kcp_stats(a.kcp()).cwnd);
  }
}

struct InputCase {
  const char* name;
  std::string datagram;
  int result;
  uint32_t receive_next;  // after the call
};

TEST(KcpTest, InputTable) {
  const std::string push0 = Header(kConv, 81, 0, 32, 1, 0, 0, 3) + "abc";
  const std::string push1 = Header(kConv, 81, 0, 32, 1, 1, 0, 1) + "d";
  const InputCase cases[] = {
      {"empty", "", -1, 0},
      {"short", push0.substr(0, 23), -1, 0},
      {"one push", push0, 0, 1},
      {"two pushes", push0 + push1, 0, 2},
      {"foreign conversation", Header(7, 81, 0, 32, 1, 0, 0, 0), -1, 0},
      {"second segment foreign",
       push0 + Header(7, 81, 0, 32, 1, 1, 0, 1) + "d", -1, 1},
      {"length past the end", Header(kConv, 81, 0, 32, 1, 0, 0, 4) + "abc",
       -2, 0},
      {"huge length", Header(kConv, 81, 0, 32, 1, 0, 0, 0xffffffff), -2, 0},
      {"unknown command", Header(kConv, 80, 0, 32, 1, 0, 0, 0), -3, 0},
      {"command 85", push0 + Header(kConv, 85, 0, 32, 1, 1, 0, 0), -3, 1},
      {"trailing bytes ignored", push0 + "xyz", 0, 1},
      {"beyond the window", Header(kConv, 81, 0, 32, 1, 32, 0, 1) + "z", 0, 0},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Endpoint b;
    EXPECT_EQ(c.result, kcp_input(b.kcp(), c.datagram.data(),
                                  static_cast<int>(c.datagram.size())));
    EXPECT_EQ(c.receive_next, kcp_stats(b.kcp()).receive_next);
  }
  Endpoint b;
  EXPECT_EQ(-1, kcp_input(b.kcp(), nullptr, 30));
}

TEST(KcpTest, ReceiveEdgeCases) {
  Endpoint b;
  char buf[16];
  EXPECT_EQ(-1, kcp_recv(b.kcp(), buf, sizeof(buf)));
  const std::string zero = Header(kConv, 81, 0, 32, 1, 0, 0, 0);
  const std::string five = Header(kConv, 81, 0, 32, 1, 1, 0, 5) + "12345";
  ASSERT_EQ(0, kcp_input(b.kcp(), zero.data(), zero.size()));
  ASSERT_EQ(0, kcp_input(b.kcp(), five.data(), five.size()));
  EXPECT_EQ(0, kcp_recv(b.kcp(), buf, sizeof(buf)));  // the empty message
  EXPECT_EQ(-3, kcp_recv(b.kcp(), buf, 4));          // one byte short
  EXPECT_EQ(5, kcp_recv(b.kcp(), buf, -5));          // peek
  EXPECT_EQ(5, kcp_peek_size(b.kcp()));
  EXPECT_EQ(5, kcp_recv(b.kcp(), buf, 5));
  EXPECT_EQ(0, memcmp(buf, "12345", 5));
  EXPECT_EQ(-1, kcp_recv(b.kcp(), buf, 5));

  // A duplicate below receive_next is acknowledged again, not delivered.
  kcp_update(b.kcp(), 10);
  b.sent.clear();
  ASSERT_EQ(0, kcp_input(b.kcp(), five.data(), five.size()));
  kcp_update(b.kcp(), 110);
  auto acks = b.AllSegments();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(82u, acks[0].cmd);
  EXPECT_EQ(1u, acks[0].sn);
  EXPECT_EQ(-1, kcp_recv(b.kcp(), buf, 5));

  // A first fragment alone is incomplete.
  const std::string part = Header(kConv, 81, 1, 32, 1, 2, 0, 1) + "p";
  ASSERT_EQ(0, kcp_input(b.kcp(), part.data(), part.size()));
  EXPECT_EQ(-1, kcp_peek_size(b.kcp()));
  EXPECT_EQ(-2, kcp_recv(b.kcp(), buf, 5));
}

TEST(KcpTest, MessageWiderThanTheReceiveWindowIsNeverDelivered) {
  Endpoint a, b;
  kcp_set_window(b.kcp(), 0, 4);
  kcp_set_nodelay(a.kcp(), 0, 10, 0, 1);
  std::string big(5 * 1376, 'w');
  ASSERT_EQ(0, kcp_send(a.kcp(), big.data(), big.size()));
  std::vector<char> buf(big.size());
  for (uint32_t t = 0; t < 3000; t += 10) {
    a.sent.clear();
    b.sent.clear();
    kcp_update(a.kcp(), t);
    for (const std::string& d : a.sent)
      kcp_input(b.kcp(), d.data(), d.size());
    kcp_update(b.kcp(), t);
    for (const std::string& d : b.sent)
      kcp_input(a.kcp(), d.data(), d.size());
    EXPECT_LT(kcp_recv(b.kcp(), buf.data(), buf.size()), 0);
  }
}

// A seeded link: loss, duplication and reordering by random delays.
class LossyLink {
 public:
  LossyLink(uint32_t seed, double loss, double dup)
      : rng_(seed), loss_(loss), dup_(dup) {}
  void Send(const std::string& d, uint32_t now) {
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int> delay(5, 80);
    if (u(rng_) < loss_)
      return;
    queue_.push_back({now + delay(rng_), d});
    if (u(rng_) < dup_)
      queue_.push_back({now + delay(rng_), d});
  }
  // Datagrams due at |now|, in the order of their due time.
  std::vector<std::string> Due(uint32_t now) {
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const Item& a, const Item& b) { return a.at < b.at; });
    std::vector<std::string> out;
    while (!queue_.empty() && queue_.front().at <= now) {
      out.push_back(queue_.front().data);
      queue_.pop_front();
    }
    return out;
  }

 private:
  struct Item {
    uint32_t at;
    std::string data;
  };
  std::mt19937 rng_;
  double loss_, dup_;
  std::deque<Item> queue_;
};

TEST(KcpTest, LossyReorderingDuplicatingLinkDeliversEveryMessageOnceInOrder) {
  for (uint32_t seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE(seed);
    rtc::FakeClock clock(0xFFFFFFFFu - 20000);  // crosses the 32-bit wrap
    Endpoint a, b;
    for (Endpoint* e : {&a, &b}) {
      kcp_set_window(e->kcp(), 128, 128);
      kcp_set_nodelay(e->kcp(), 0, 10, 0, 0);
    }
    LossyLink ab(seed, 0.2, 0.1), ba(seed + 1, 0.2, 0.1);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> size(0, 5000);
    std::vector<std::string> sent_a, sent_b, got_a, got_b;
    for (int i = 0; i < 200; ++i) {
      std::string m(size(rng), '\0');
      for (size_t k = 0; k < m.size(); ++k)
        m[k] = static_cast<char>(rng());
      sent_a.push_back(m);
      ASSERT_EQ(0, kcp_send(a.kcp(), m.data(), m.size()));
      std::reverse(m.begin(), m.end());
      sent_b.push_back(m);
      ASSERT_EQ(0, kcp_send(b.kcp(), m.data(), m.size()));
    }
    std::vector<char> buf(1 << 16);
    for (int step = 0; step < 60000 && (got_a.size() < 200 || got_b.size() < 200);
         ++step) {
      clock.AdvanceMs(10);
      const uint32_t now = clock.TickMs();
      a.sent.clear();
      b.sent.clear();
      kcp_update(a.kcp(), now);
      kcp_update(b.kcp(), now);
      for (const std::string& d : a.sent)
        ab.Send(d, now);
      for (const std::string& d : b.sent)
        ba.Send(d, now);
      for (const std::string& d : ab.Due(now))
        kcp_input(b.kcp(), d.data(), d.size());
      for (const std::string& d : ba.Due(now))
        kcp_input(a.kcp(), d.data(), d.size());
      int n;
      while ((n = kcp_recv(b.kcp(), buf.data(), buf.size())) >= 0)
        got_b.emplace_back(buf.data(), n);
      while ((n = kcp_recv(a.kcp(), buf.data(), buf.size())) >= 0)
        got_a.emplace_back(buf.data(), n);
    }
    EXPECT_EQ(sent_a, got_b);
    EXPECT_EQ(sent_b, got_a);
  }
}

}  // namespace
}  // namespace rtcbase
