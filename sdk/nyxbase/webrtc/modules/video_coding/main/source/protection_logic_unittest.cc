#include "webrtc/modules/video_coding/main/source/protection_logic.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/source/xor_code_rate_table.h"

namespace webrtc {
namespace {

// One stream's state, handed to the logic the way media optimisation does.
struct Stream {
  uint16_t width = 640;
  uint16_t height = 480;
  float kbps = 2000;
  float fps = 30;
  int layers = 1;
  int64_t rtt = 100;
  uint8_t loss = 25;
};

VCMProtectionMethod* Configure(VCMProtectionLogic* logic,
                         VCMProtectionMethodType type,
                         const Stream& s) {
  logic->SetMethod(type);
  logic->UpdateFrameSize(s.width, s.height);
  logic->UpdateBitRate(s.kbps);
  logic->UpdateFrameRate(s.fps);
  logic->UpdateNumLayers(s.layers);
  logic->UpdateRtt(s.rtt);
  logic->UpdateFilteredLoss(s.loss);
  EXPECT_TRUE(logic->UpdateMethod());
  return logic->SelectedMethod();
}

TEST(XorCodeRateTableTest, HoldsTheGivenCellsAndRisesWithLoss) {
  EXPECT_EQ(0, XorCodeRate(0, 0));
  EXPECT_EQ(51, XorCodeRate(0, 128));
  EXPECT_EQ(78, XorCodeRate(1, 128));
  const std::vector<std::pair<int, std::vector<int>>> rows = {
      {5, {0, 0, 0, 0, 0, 0, 0, 4, 14, 27}},
      {20, {0, 29, 29, 29, 29, 29, 56, 56, 59, 70}},
      {49, {0, 13, 27, 40, 54, 54, 67, 76, 76, 76}},
  };
  for (const auto& row : rows) {
    for (size_t l = 0; l < row.second.size(); ++l)
      EXPECT_EQ(row.second[l], XorCodeRate(row.first, l)) << row.first << "," << l;
  }
  for (int r = 5; r < 50; ++r)
    EXPECT_EQ(127, XorCodeRate(r, 128)) << r;
  for (int r = 0; r < 50; ++r) {
    for (int l = 1; l < 129; ++l)
      ASSERT_LE(XorCodeRate(r, l - 1), XorCodeRate(r, l)) << r << "," << l;
  }
}

TEST(ProtectionLogicTest, NoLossMeansNoFecForEveryMethod) {
  for (VCMProtectionMethodType type : {kProtNack, kProtFec, kProtNackFec}) {
    VCMProtectionLogic logic(0);
    Stream s;
    s.loss = 0;
    VCMProtectionMethod* m = Configure(&logic, type, s);
    EXPECT_EQ(0, m->RequiredProtectionFactorD()) << type;
    EXPECT_EQ(0, m->RequiredProtectionFactorK()) << type;
    EXPECT_EQ(0, m->RequiredPacketLossER()) << type;
  }
}

TEST(ProtectionLogicTest, MethodSelection) {
  VCMProtectionLogic logic(0);
  EXPECT_EQ(kProtNone, logic.SelectedType());
  EXPECT_FALSE(logic.UpdateMethod());
  logic.SetMethod(kProtNackFec);
  VCMProtectionMethod* first = logic.SelectedMethod();
  logic.SetMethod(kProtNackFec);  // same type: kept
  EXPECT_EQ(first, logic.SelectedMethod());
  logic.SetMethod(kProtNack);
  EXPECT_EQ(kProtNack, logic.SelectedType());
  logic.SetMethod(kProtNone);
  EXPECT_EQ(nullptr, logic.SelectedMethod());
  logic.SetMethod(kProtFec);
  logic.Reset(0);
  EXPECT_EQ(kProtNone, logic.SelectedType());
}

TEST(ProtectionLogicTest, NackAloneAddsNoFec) {
  VCMProtectionLogic logic(0);
  VCMProtectionMethod* m = Configure(&logic, kProtNack, Stream());
  EXPECT_EQ(0, m->RequiredProtectionFactorD());
  EXPECT_EQ(0, m->RequiredProtectionFactorK());
  EXPECT_EQ(1, m->MaxFramesFec());
}

TEST(ProtectionLogicTest, FecProtectsBothFrameKindsAtLeastOneInFive) {
  VCMProtectionLogic logic(0);
  Stream s;
  s.loss = 3;  // about 1 %
  VCMProtectionMethod* m = Configure(&logic, kProtFec, s);
  // At least 51 of 255 before conversion: 255 * 51 / 204 + 0.5 = 64.
  EXPECT_GE(m->RequiredProtectionFactorD(), 64);
  EXPECT_GE(m->RequiredProtectionFactorK(), m->RequiredProtectionFactorD());
  EXPECT_FALSE(m->RequiredUepProtectionD());
  EXPECT_FALSE(m->RequiredUepProtectionK());
}

TEST(ProtectionLogicTest, KeyFactorOf128ConvertsTo255) {
  VCMProtectionLogic logic(0);
  Stream s;
  s.loss = 255;  // loss index 128: the delta factor is 127
  VCMProtectionMethod* m = Configure(&logic, kProtFec, s);
  // 255 * 127 / 128 + 0.5 = 253; the key factor is min(2 x 127, 128).
  EXPECT_EQ(253, m->RequiredProtectionFactorD());
  EXPECT_EQ(255, m->RequiredProtectionFactorK());
}

TEST(ProtectionLogicTest, NackFecLeavesDeltaFramesToNackBelow20Ms) {
  struct Case {
    int64_t rtt;
    bool delta_fec;
  } cases[] = {{0, false}, {10, false}, {19, false}, {20, true}, {100, true}};
  for (const Case& c : cases) {
    VCMProtectionLogic logic(0);
    Stream s;
    s.rtt = c.rtt;
    VCMProtectionMethod* m = Configure(&logic, kProtNackFec, s);
    EXPECT_EQ(c.delta_fec, m->RequiredProtectionFactorD() > 0) << c.rtt;
    EXPECT_GT(m->RequiredProtectionFactorK(), 0) << c.rtt;
  }
}

TEST(ProtectionLogicTest, FecGroupSpansFramesOfTwoRoundTrips) {
  struct Case {
    int64_t rtt;
    float fps;
    int layers;
    int frames;
  } cases[] = {
      {100, 30, 1, 6},  // 2 x 30 x 0.1 = 6
      {40, 30, 1, 2},   // 2.4 + 0.5 -> 2
      {300, 30, 1, 6},  // never more than 6
      {5, 30, 1, 1},    // never fewer than 1
      {100, 30, 2, 3},  // base layer at 15 fps
      {100, 30, 3, 1},  // more than two layers: one frame
  };
  for (const Case& c : cases) {
    VCMProtectionLogic logic(0);
    Stream s;
    s.rtt = c.rtt;
    s.fps = c.fps;
    s.layers = c.layers;
    s.kbps = 8000;
    EXPECT_EQ(c.frames, Configure(&logic, kProtNackFec, s)->MaxFramesFec())
        << c.rtt << " " << c.layers;
  }
}

// Bits per frame are whole kbit; bytes per frame = kbit x 125.
TEST(ProtectionLogicTest, NoFecBelowBytesPerFrameLimit) {
  struct Case {
    uint16_t width, height;
    float kbps;  // at 30 fps
    int64_t rtt;
    bool protected_key;
  } cases[] = {
      {352, 288, 90, 100, false},    // 3 kbit = 375 bytes < 400
      {352, 288, 120, 100, true},    // 500 bytes
      {640, 480, 150, 100, false},   // 625 bytes < 700
      {640, 480, 180, 100, true},    // 750 bytes
      {1280, 720, 210, 100, false},  // 875 bytes < 1000
      {1280, 720, 240, 100, true},   // 1000 bytes
      {352, 288, 90, 200, true},     // long round trip: FEC anyway
  };
  for (const Case& c : cases) {
    VCMProtectionLogic logic(0);
    Stream s;
    s.width = c.width;
    s.height = c.height;
    s.kbps = c.kbps;
    s.rtt = c.rtt;
    VCMProtectionMethod* m = Configure(&logic, kProtNackFec, s);
    EXPECT_EQ(c.protected_key, m->RequiredProtectionFactorK() > 0)
        << c.width << "x" << c.height << " " << c.kbps << " " << c.rtt;
    if (!c.protected_key) {
      EXPECT_EQ(0, m->RequiredProtectionFactorD());
    }
  }
}

TEST(ProtectionLogicTest, MaxFilterKeepsTheWorstLossOfTenSeconds) {
  VCMProtectionLogic logic(0);
  EXPECT_EQ(20, logic.FilteredLoss(0, kMaxFilter, 20));
  // Within the same second: the current maximum rises, no new entry.
  EXPECT_EQ(50, logic.FilteredLoss(500, kMaxFilter, 50));
  // A second later the maximum 50 becomes an entry.
  EXPECT_EQ(50, logic.FilteredLoss(1000, kMaxFilter, 5));
  EXPECT_EQ(50, logic.FilteredLoss(9000, kMaxFilter, 5));
  // Entries older than 10 s no longer count.
  EXPECT_EQ(5, logic.FilteredLoss(12000, kMaxFilter, 5));
  EXPECT_EQ(7, logic.FilteredLoss(13000, kNoFilter, 7));
}

}  // namespace
}  // namespace webrtc
