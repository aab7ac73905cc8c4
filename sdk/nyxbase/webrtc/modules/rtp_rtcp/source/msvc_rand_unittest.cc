#include "webrtc/modules/rtp_rtcp/source/msvc_rand.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

std::vector<int> Draw(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i)
    v.push_back(MsvcRand());
  return v;
}

// The well-known first values of the Microsoft C runtime's rand(), and the
// recurrence worked by hand for seed 0: 2531011 >> 16 = 38, then
// (2531011 * 214013 + 2531011) mod 2^32 = 505908858, >> 16 = 7719 (& 0x7FFF).
TEST(MsvcRandTest, FollowsTheRuntimeRecurrence) {
  MsvcSrand(1);
  EXPECT_EQ((std::vector<int>{41, 18467, 6334, 26500, 19169}), Draw(5));
  MsvcSrand(0);
  EXPECT_EQ((std::vector<int>{38, 7719}), Draw(2));
  MsvcSrand(0xFFFFFFFFu);
  for (int v : Draw(1000)) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, kMsvcRandMax);
  }
}

TEST(MsvcRandTest, EachThreadStartsAsIfSeededWithOne) {
  MsvcSrand(12345);
  std::vector<int> other;
  std::thread t([&] { other = Draw(2); });
  t.join();
  EXPECT_EQ((std::vector<int>{41, 18467}), other);
}

}  // namespace
}  // namespace webrtc
