#include "webrtc/modules/video_coding/main/source/vcm_periodic_timer.h"

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/testing/mock_vcm_callbacks.h"

namespace webrtc {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgPointee;

TEST(VCMPeriodicTimerTest, CountsDownFromCreationAndFromEachProcessed) {
  SimulatedClock clock(123456789);  // t = 123456 ms and some µs
  VCMPeriodicTimer timer(1000, &clock);
  EXPECT_EQ(1000, timer.Period());
  EXPECT_EQ(1000, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(400);
  EXPECT_EQ(600, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(600);
  EXPECT_EQ(0, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(5000);
  EXPECT_EQ(0, timer.TimeUntilProcess());  // late work is due at once
  timer.Processed();
  EXPECT_EQ(1000, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(999);
  EXPECT_EQ(1, timer.TimeUntilProcess());
}

TEST(VideoCodingDefinesTest, ProtectionMethodsAreNumberedZeroToSeven) {
  const VCMProtectionMethodEnum methods[] = {
      kProtectionNone,         kProtectionNack,        kProtectionNackSender,
      kProtectionNackReceiver, kProtectionFEC,         kProtectionNackFEC,
      kProtectionKeyOnLoss,    kProtectionKeyOnKeyLoss};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(i, methods[i]);
}

TEST(VideoCodingDefinesTest, ProtectionCallbackReportsThroughItsOutputs) {
  MockVCMProtectionCallback callback;
  FecParameters delta = {10, true, 1, kFecMaskRandom};
  FecParameters key = {20, false, 1, kFecMaskRandom};
  EXPECT_CALL(callback, ProtectionRequest(&delta, &key, _, _, _))
      .WillOnce(DoAll(SetArgPointee<2>(500000u), SetArgPointee<3>(20000u),
                      SetArgPointee<4>(30000u), Return(0)));
  uint32_t video = 0, nack = 0, fec = 0;
  VCMProtectionCallback* as_interface = &callback;
  EXPECT_EQ(0,
            as_interface->ProtectionRequest(&delta, &key, &video, &nack, &fec));
  EXPECT_EQ(500000u, video);
  EXPECT_EQ(20000u, nack);
  EXPECT_EQ(30000u, fec);
}

}  // namespace
}  // namespace webrtc
