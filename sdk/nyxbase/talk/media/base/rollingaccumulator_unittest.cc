#include "talk/media/base/rollingaccumulator.h"

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(RollingAccumulatorTest, WindowStatistics) {
  RollingAccumulator<int> acc(3);
  EXPECT_EQ(0.0, acc.ComputeMean());
  EXPECT_EQ(0.0, acc.ComputeVariance());
  acc.AddSample(5);
  acc.AddSample(1);
  acc.AddSample(3);
  EXPECT_EQ(3u, acc.count());
  EXPECT_EQ(5, acc.ComputeMax());
  EXPECT_EQ(1, acc.ComputeMin());
  EXPECT_DOUBLE_EQ(3.0, acc.ComputeMean());
  EXPECT_DOUBLE_EQ((25 + 1 + 9) / 3.0 - 9.0, acc.ComputeVariance());
  // 5 leaves: the maximum is found again over {1, 3, 2}.
  acc.AddSample(2);
  EXPECT_EQ(3u, acc.count());
  EXPECT_EQ(3, acc.ComputeMax());
  EXPECT_DOUBLE_EQ(2.0, acc.ComputeMean());
  // 1 leaves: the minimum is found again over {3, 2, 4}.
  acc.AddSample(4);
  EXPECT_EQ(2, acc.ComputeMin());
  acc.Reset();
  EXPECT_EQ(0u, acc.count());
}

}  // namespace
}  // namespace rtc
