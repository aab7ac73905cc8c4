#include "src/nyxbase/rtlogmessage.h"

#include <regex>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcbase {

// Named outside the anonymous namespace so that its log line shows a plain
// qualified name.
class RtLogProbe {
 public:
  void Run() { RTLOG_F(LS_INFO) << "probe text this=" << this; }
};

namespace {

TEST(RtLogMessageTest, StatementWritesTheQualifiedFunctionName) {
  rtc::LogCapture capture(rtc::LS_INFO);
  RtLogProbe probe;
  probe.Run();
  ASSERT_EQ(1u, capture.Lines().size());
  EXPECT_TRUE(std::regex_match(
      capture.Lines()[0],
      std::regex(R"(rtcbase::RtLogProbe::Run: probe text this=0x[0-9a-f]+)")))
      << capture.Lines()[0];
}

TEST(RtLogMessageTest, CopiesShareOneLineThatEndsWithTheLastCopy) {
  rtc::LogCapture capture(rtc::LS_INFO);
  {
    RtLogMessage first(__FILE__, __LINE__, LS_INFO);
    first.stream() << "shared";
    {
      RtLogMessage copy(first);
      copy.stream() << "-tail";
      RtLogMessage assigned(__FILE__, __LINE__, LS_INFO);
      assigned.stream() << "replaced";
      // The line |assigned| had ends here; it now shares |first|'s.
      assigned = first;
      EXPECT_EQ(1u, capture.Lines().size());
    }
    // Two copies gone, one left: nothing more written yet.
    EXPECT_EQ(1u, capture.Lines().size());
  }
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("replaced", lines[0]);
  EXPECT_EQ("shared-tail", lines[1]);
}

TEST(RtLogMessageTest, LoggableFollowsTheLowestSinkThreshold) {
  // The debug output is off, so that the capture below is the only sink.
  const rtc::LoggingSeverity debug = rtc::LogMessage::GetLogToDebug();
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  // Nothing registered: no severity gets through.
  for (int sev = LS_SENSITIVE; sev <= LS_ERROR; ++sev)
    EXPECT_FALSE(RtLogMessage::Loggable(static_cast<LoggingSeverity>(sev)));
  {
    rtc::LogCapture capture(rtc::LS_WARNING);
    EXPECT_FALSE(RtLogMessage::Loggable(LS_INFO));
    EXPECT_TRUE(RtLogMessage::Loggable(LS_WARNING));
    EXPECT_TRUE(RtLogMessage::Loggable(LS_ERROR));

    // A statement below the gate evaluates nothing; one above, everything.
    int evaluated = 0;
    RTLOG(LS_VERBOSE) << ++evaluated;
    EXPECT_EQ(0, evaluated);
    RTLOG(LS_ERROR) << ++evaluated;
    EXPECT_EQ(1, evaluated);
  }
  rtc::LogMessage::LogToDebug(debug);
}

TEST(RtLogMessageTest, EmptyLogIdIsRefused) {
  EXPECT_FALSE(RtLogMessage::setSdkInfo("", "1.0", "t", "vexa nyx sdk"));
}

}  // namespace
}  // namespace rtcbase
