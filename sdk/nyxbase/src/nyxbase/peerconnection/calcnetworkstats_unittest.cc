#include "src/nyxbase/peerconnection/calcnetworkstats.h"

#include <stdint.h>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

struct Counters {
  int64_t recvBytes, sendBytes, lost, recvLost, sendLost, recvPkts, sendPkts;
};

void Put(vexo::nyx::NetworkStats* s, const Counters& c) {
  s->recvBytes = c.recvBytes;
  s->sendBytes = c.sendBytes;
  s->lostPackets = c.lost;
  s->recvLostPackets = c.recvLost;
  s->sendLostPackets = c.sendLost;
  s->recvPackets = c.recvPkts;
  s->sendPackets = c.sendPkts;
}

struct RateCase {
  const char* name;
  Counters before;
  Counters after;
  int64_t intervalMs;
  int32_t recvBitrate, sendBitrate, lostRate, recvLostRate, sendLostRate;
};

class CalcNetworkStatsRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(CalcNetworkStatsRateTest, RatesComeFromTheGrowthSinceTheSnapshot) {
  const RateCase& c = GetParam();
  SCOPED_TRACE(c.name);
  MediaStatsImp record;
  Put(&record, c.before);
  record.CalcNetworkStats::reset();  // snapshot only
  EXPECT_EQ(c.before.recvBytes, record.recvBytes);
  Put(&record, c.after);
  record.calculate(c.intervalMs);
  EXPECT_EQ(c.recvBitrate, record.recvBitrate);
  EXPECT_EQ(c.sendBitrate, record.sendBitrate);
  EXPECT_EQ(c.lostRate, record.lostRate);
  EXPECT_EQ(c.recvLostRate, record.recvLostRate);
  EXPECT_EQ(c.sendLostRate, record.sendLostRate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    CalcNetworkStatsRateTest,
    ::testing::Values(
        // name, counters before and after (recv bytes, sent bytes, lost,
        // recv lost, send lost, recv packets, sent packets), interval, and
        // the rates: recv, send bit rate, lost, recv lost, send lost rate.
        RateCase{"1000 bytes over 2 s", {0, 0, 0, 0, 0, 0, 0},
                 {1000, 500, 0, 0, 0, 0, 0}, 2000, 4000, 2000, 0, 0, 0},
        RateCase{"1999 ms is not 1 s", {0, 0, 0, 0, 0, 0, 0},
                 {1000, 0, 0, 0, 0, 0, 0}, 1999, 4002, 0, 0, 0, 0},
        RateCase{"truncated toward zero", {0, 0, 0, 0, 0, 0, 0},
                 {1, 0, 0, 0, 0, 0, 0}, 3000, 2, 0, 0, 0, 0},
        RateCase{"100 recv, 100 sent, 10 lost", {0, 0, 0, 0, 0, 0, 0},
                 {0, 0, 10, 0, 0, 100, 100}, 2000, 0, 0, 4, 0, 0},
        RateCase{"50 lost on receive, none received", {0, 0, 0, 0, 0, 0, 0},
                 {0, 0, 0, 50, 0, 0, 0}, 2000, 0, 0, 0, 100, 0},
        RateCase{"send loss", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 3},
                 2000, 0, 0, 0, 0, 25},
        RateCase{"counters that fell give nothing",
                 {900, 900, 9, 9, 9, 90, 90}, {100, 100, 1, 1, 1, 10, 10},
                 2000, 0, 0, 0, 0, 0},
        RateCase{"counters that stood still give nothing",
                 {900, 900, 9, 9, 9, 90, 90}, {900, 900, 9, 9, 9, 90, 90},
                 2000, 0, 0, 0, 0, 0},
        RateCase{"only the growth counts", {1000, 0, 0, 0, 0, 100, 0},
                 {3000, 0, 5, 5, 0, 195, 0}, 2000, 8000, 0, 5, 5, 0},
        RateCase{"no interval computes nothing", {0, 0, 0, 0, 0, 0, 0},
                 {1000, 1000, 1, 1, 1, 0, 0}, 0, 0, 0, 0, 0, 0}));

TEST(CalcNetworkStatsTest, TheFirstCalculationMeasuresTheWholeCounters) {
  RoomStatsImp room;
  room.recvBytes = 250;
  room.calculate(1000);
  EXPECT_EQ(2000, room.recvBitrate);
}

TEST(CalcNetworkStatsTest, ResetOfARecordSnapshotsBeforeItZeroes) {
  MediaStatsImp record(true);
  record.mediaType = "video";
  record.recvBytes = 1000;
  record.frameWidth = 640;
  vexo::nyx::NetworkStats* base = &record;
  base->reset();  // the record's one reset, through either base
  EXPECT_EQ(0, record.recvBytes);
  EXPECT_EQ(0, record.frameWidth);
  EXPECT_EQ("", record.mediaType);
  EXPECT_TRUE(record.isLocal);
  record.recvBytes = 1500;
  record.calculate(1000);
  EXPECT_EQ(4000, record.recvBitrate);  // 500 bytes since the snapshot

  RoomStatsImp room;
  room.sendBytes = 100;
  room.transportType = "udp";
  CalcNetworkStats* calc = &room;
  calc->reset();
  EXPECT_EQ(0, room.sendBytes);
  EXPECT_EQ("", room.transportType);
  room.sendBytes = 350;
  room.calculate(1000);
  EXPECT_EQ(2000, room.sendBitrate);
}

TEST(CalcNetworkStatsTest, ACopyMeasuresItsOwnCounters) {
  MediaStatsImp source(true);
  source.recvBytes = 1000;
  source.CalcNetworkStats::reset();
  source.lastTimestamp = 123.5;
  source.codecName = "VP8";

  MediaStatsImp copy(source);
  copy.recvBytes = 2000;
  copy.calculate(1000);
  EXPECT_EQ(8000, copy.recvBitrate);  // from the copied snapshot
  EXPECT_EQ(0, source.recvBitrate);   // the source is untouched
  EXPECT_EQ(1000, source.recvBytes);
  EXPECT_EQ(123.5, copy.lastTimestamp);
  EXPECT_TRUE(copy.isLocal);
  EXPECT_EQ("VP8", copy.codecName);

  MediaStatsImp assigned;
  assigned = source;
  assigned.recvBytes = 1250;
  assigned.calculate(1000);
  EXPECT_EQ(2000, assigned.recvBitrate);
  EXPECT_EQ(0, source.recvBitrate);
  EXPECT_TRUE(assigned.isLocal);

  MediaStatsImp& self = assigned;
  assigned = self;  // changes nothing
  EXPECT_EQ(1250, assigned.recvBytes);
  assigned.recvBytes = 1500;
  assigned.calculate(1000);
  EXPECT_EQ(4000, assigned.recvBitrate);

  RoomStatsImp room;
  room.sendBytes = 10;
  room.CalcNetworkStats::reset();
  RoomStatsImp roomCopy = room;
  roomCopy.sendBytes = 20;
  roomCopy.calculate(1000);
  EXPECT_EQ(80, roomCopy.sendBitrate);
  EXPECT_EQ(0, room.sendBitrate);
}

}  // namespace
}  // namespace rtcimp
