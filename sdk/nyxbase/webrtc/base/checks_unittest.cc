#include "webrtc/base/checks.h"

#include <signal.h>
#include <string.h>

#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// |text| as a regular expression that matches it literally.
std::string Literal(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (strchr("\\^$.|?*+()[]{}", ch))
      out += '\\';
    out += ch;
  }
  return out;
}

// The whole framed message of a failure at |line| of this file.
std::string Framed(int line, const std::string& body) {
  return Literal("\n\n#\n# Fatal error in " + std::string(__FILE__) +
                 ", line " + std::to_string(line) + "\n# " + body + "\n#\n");
}

class ChecksDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

int Identity(int value, int* calls) {
  ++*calls;
  return value;
}

// Each failing statement stands alone on the line after |line| is taken.
TEST_F(ChecksDeathTest, FailedCheckPrintsTheFrameAndAborts) {
  const int line = __LINE__ + 1;
  auto fail = [] { RTC_CHECK(1 + 1 == 3) << "sum " << 2; };
  EXPECT_EXIT(fail(), ::testing::KilledBySignal(SIGABRT),
              Framed(line, "Check failed: 1 + 1 == 3\n# sum 2"));
}

TEST_F(ChecksDeathTest, FailedComparisonPrintsBothValues) {
  int sent = 4;
  unsigned received = 7;
  const int line = __LINE__ + 1;
  auto fail = [&] { RTC_CHECK_EQ(sent, static_cast<int>(received)) << "lost"; };
  EXPECT_EXIT(
      fail(), ::testing::KilledBySignal(SIGABRT),
      Framed(line,
             "Check failed: sent == static_cast<int>(received) (4 vs. 7)\n"
             "# lost"));
  EXPECT_EXIT({ RTC_CHECK_LT(std::string("b"), std::string("a")); },
              ::testing::KilledBySignal(SIGABRT),
              Literal("# Check failed: std::string(\"b\") < std::string(\"a\") "
                      "(b vs. a)\n# \n#\n"));
}

TEST_F(ChecksDeathTest, PercentSignsArePrintedAsData) {
  const int line = __LINE__ + 1;
  auto fail = [] { RTC_CHECK(false) << "100% %s %n %d"; };
  EXPECT_EXIT(fail(), ::testing::KilledBySignal(SIGABRT),
              Framed(line, "Check failed: false\n# 100% %s %n %d"));
}

TEST_F(ChecksDeathTest, FatalHasNoCondition) {
  const int line = __LINE__ + 1;
  auto fail = [] { FATAL() << "unreachable state " << 3; };
  EXPECT_EXIT(fail(), ::testing::KilledBySignal(SIGABRT),
              Framed(line, "unreachable state 3"));
}

TEST_F(ChecksDeathTest, DcheckIsOnInThisBuild) {
  EXPECT_EXIT({ RTC_DCHECK_GT(1, 2); }, ::testing::KilledBySignal(SIGABRT),
              Literal("# Check failed: 1 > 2 (1 vs. 2)"));
}

TEST(ChecksTest, PassingChecksEvaluateEachOperandOnce) {
  int calls = 0;
  int streamed = 0;
  RTC_CHECK(Identity(1, &calls) == 1) << Identity(0, &streamed);
  RTC_CHECK_EQ(Identity(2, &calls), 2) << Identity(0, &streamed);
  RTC_CHECK_NE(Identity(2, &calls), 3);
  RTC_CHECK_LE(2, Identity(2, &calls));
  RTC_CHECK_GE(Identity(2, &calls), 2);
  RTC_CHECK_GT(Identity(3, &calls), 2);
  RTC_DCHECK(Identity(1, &calls) == 1) << Identity(0, &streamed);
  EXPECT_EQ(7, calls);
  EXPECT_EQ(0, streamed);
}

}  // namespace
}  // namespace rtc
