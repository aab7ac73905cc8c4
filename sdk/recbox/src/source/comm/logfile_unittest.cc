/*
 * Checks the option-word parsing directly and the log file through real files read back from a
 * temporary folder. The log tests configure through setLogParams or RtLogMessage, emit statements
 * and then search the file or the sink's lines. They drive the single LogFile object of the
 * process, so its registration, index header, rotation count and the global logic severity carry
 * over from one test to the next. For this reason some tests put settings back at their end.
 */
#include "comm/logfile.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "comm/logparams.h"
#include "comm/rtlogmessage.h"
#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace vexo {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + 1))
    ++n;
  return n;
}

// The first severity word in the text wins, not the most detailed one, and "infos" does not count
// as "info", so "infos warning" gives 3.
TEST(LogParamsTest, SeverityIsTheFirstWholeSeverityWord) {
  struct Case {
    const char* params;
    int severity;
  } cases[] = {
      {"", 4},
      {"file tstamp thread", 4},
      {"info", 2},
      {"verbose info", 1},
      {"infos warning", 3},
      {"sensitive", 0},
      {"trace error", 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.severity, parseLogSeverity(c.params)) << c.params;
}

// Word masks are OR-ed onto the base 0x000C: "info trace" gives 0x000C | 0x1032 = 0x103E, and
// "trace" itself adds no bits.
TEST(LogParamsTest, TraceFilterAddsTheLevelsOfEveryWord) {
  struct Case {
    const char* params;
    uint32_t filter;
    bool trace;
  } cases[] = {
      {"", 0x000C, false},
      {"error", 0x000C, false},
      {"warning", 0x000E, false},
      {"info trace", 0x103E, true},
      {"verbose", 0x103F, false},
      {"sensitive", 0xFFFF, false},
      {"traced", 0x000C, false},
  };
  for (const Case& c : cases) {
    // Starts from the opposite value, so a parser that leaves the output untouched fails.
    bool trace = !c.trace;
    EXPECT_EQ(c.filter, parseTraceFilter(c.params, &trace)) << c.params;
    EXPECT_EQ(c.trace, trace) << c.params;
  }
}

TEST(LogParamsTest, ServerWordIsRemovedUpToTheNextBlank) {
  // The blank before and the blank after the removed text both stay, hence two in a row.
  EXPECT_EQ("info  file", RemoveServerWord("info server=10.0.0.1:8081 file"));
  EXPECT_EQ("info ", RemoveServerWord("info server10.0.0.1:8081"));
  EXPECT_EQ("info file", RemoveServerWord("info file"));
  EXPECT_EQ(parseLogSeverity("info"),
            parseLogSeverity(RemoveServerWord("info serverhost:1 file")));
}

class LogFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

TEST_F(LogFileTest, FileGetsPrefixedLinesAndTheStartLine) {
  std::string path = dir_.file("sub/a.log");
  ASSERT_EQ(0, setLogParams("info", path));
  RBLOG(LS_INFO) << "hello-file";
  RBLOG(LS_VERBOSE) << "not-written";
  std::string text = ReadFile(path);
  EXPECT_NE(std::string::npos, text.find("mediacrate: ver=win_v1.4.5.1 build=\""));
  // The start line always reports stat.
  EXPECT_NE(std::string::npos, text.find(". log params=\"info stat\""));
  EXPECT_NE(std::string::npos, text.find("] hello-file\n"));
  EXPECT_EQ(std::string::npos, text.find("not-written"));
  // Elapsed time, then the thread.
  size_t line = text.find("hello-file");
  // If the line is the first in the file, rfind gives npos and adding 1 wraps to 0, the start of
  // the text.
  size_t begin = text.rfind('\n', line) + 1;
  std::string prefix = text.substr(begin, line - begin);
  // Guards the fixed positions read below; the elapsed time has three characters on each side of
  // the colon.
  ASSERT_GE(prefix.size(), 12u);
  EXPECT_EQ('[', prefix[0]);
  EXPECT_EQ(':', prefix[4]);
  EXPECT_EQ(']', prefix[8]);
}

TEST_F(LogFileTest, ConfiguringTheSameFileTwiceWritesEveryLineOnce) {
  std::string path = dir_.file("twice.log");
  setLogParams("info", path);
  // The path matches the open file, so it is not truncated; a second registration would show up as
  // a duplicate line.
  setLogParams("info", path);
  RBLOG(LS_INFO) << "only-once";
  EXPECT_EQ(1u, CountOf(ReadFile(path), "only-once"));
  EXPECT_EQ(2, rtc::LogMessage::GetLogToStream(LogFile::Instance()));
}

TEST_F(LogFileTest, ParamsWithoutSeverityRegisterAtError) {
  setLogParams("", dir_.file("err.log"));
  EXPECT_EQ(4, rtc::LogMessage::GetLogToStream(LogFile::Instance()));
  RBLOG(LS_WARNING) << "warn-dropped";
  RBLOG(LS_ERROR) << "error-kept";
  std::string text = ReadFile(dir_.file("err.log"));
  EXPECT_EQ(std::string::npos, text.find("warn-dropped"));
  EXPECT_NE(std::string::npos, text.find("error-kept"));
}

TEST_F(LogFileTest, LogicWordDecidesTheLogicSeverity) {
  enableLogicLog(true);
  EXPECT_EQ(LS_INFO, logicLogSeverity);
  // Without the word "logic" a configuration switches the logic severity back to verbose,
  // overriding enableLogicLog(true).
  setLogParams("info", dir_.file("l.log"));
  EXPECT_EQ(LS_VERBOSE, logicLogSeverity);
  RBLOG_V(logicLogSeverity) << "logic-off";
  setLogParams("info logic", dir_.file("l.log"));
  EXPECT_EQ(LS_INFO, logicLogSeverity);
  RBLOG_V(logicLogSeverity) << "logic-on";
  std::string text = ReadFile(dir_.file("l.log"));
  EXPECT_EQ(std::string::npos, text.find("logic-off"));
  EXPECT_NE(std::string::npos, text.find("logic-on"));
  enableLogicLog(false);
}

TEST_F(LogFileTest, SinkGetsLinesWithoutLineEndAndTraceBeforeFile) {
  std::string path = dir_.file("s.log");
  setLogParams("info", path);
  std::vector<std::string> got;
  std::vector<bool> in_file_when_sunk;
  // This overload installs the sink and leaves the file opened above open, so lines reach both.
  // The lambda holds references to locals of this test.
  setLogParams("info trace", [&](const std::string& line) {
    got.push_back(line);
    in_file_when_sunk.push_back(ReadFile(path).find("trace-line") !=
                                std::string::npos);
  });
  RBLOG(LS_INFO) << "to-sink";
  bool found = false;
  for (const std::string& line : got) {
    if (line.find("to-sink") != std::string::npos) {
      found = true;
      EXPECT_NE('\n', line.back());
      // A sink sees the thread prefix, not the elapsed time... unless a
      // file configured the time prefix earlier, as here.
      EXPECT_EQ('[', line[0]);
    }
  }
  EXPECT_TRUE(found);
  got.clear();
  in_file_when_sunk.clear();
  LogFile::Instance()->Print(webrtc::kTraceError, "trace-line", 11);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("trace-line", got[0]);
  EXPECT_FALSE(in_file_when_sunk[0]);
  EXPECT_NE(std::string::npos, ReadFile(path).find("trace-line\n"));
  // An empty function removes the sink, whose captured locals are about to go out of scope.
  setLogParams("info", LogSinkFunction());
}

TEST_F(LogFileTest, SdkInfoHeaderIsWrittenAtTheNextConfiguration) {
  EXPECT_FALSE(RtLogMessage::setSdkInfo("", "1", "2", "3"));
  std::string path = dir_.file("h.log");
  EXPECT_TRUE(RtLogMessage::setSdkInfo("id7", "v2", "t0", "x"));
  // setLogFile logs no start line of its own, and the header is written straight to the fresh
  // file, so it stands at offset 0.
  RtLogMessage::setLogFile("info", path);
  std::string text = ReadFile(path);
  EXPECT_EQ(0u, text.find("  nyx_log_idx logid=\"id7\",ver=\"v2\",tsbeg=\"t0\","
                          "extend=\"x\" \n"));
}

TEST_F(LogFileTest, EmptyFileNameOpensAndRegistersNothingNew) {
  // Earlier tests may have left the stream registered; LS_NONE below then proves that the empty
  // name did not add it again.
  rtc::LogMessage::RemoveLogToStream(LogFile::Instance());
  RtLogMessage::setLogFile("info", "");
  EXPECT_EQ(rtc::LS_NONE, rtc::LogMessage::GetLogToStream(LogFile::Instance()));
}

// The rotation count runs for the life of the process, so one test walks
// through the rotations in order.
TEST_F(LogFileTest, RotationAppendsTheCountToTheGrowingBaseName) {
  std::string big = dir_.file("big.log");
  {
    std::ofstream f(big);
  }
  // A file of 10240 KB, kept by "append", reaches the default limit.
  ASSERT_EQ(0, truncate(big.c_str(), 10240 * 1024));
  setLogParams("info append", big);
  // The start line and these statements together pass the 1024th write, where the size is checked.
  for (int i = 0; i < 1024; ++i)
    RBLOG(LS_INFO) << "line";
  EXPECT_EQ(dir_.file("big_1.log"), LogFile::Instance()->currentPath());

  std::string path = dir_.file("r.log");
  setLogParams("info", path);
  LogFile::Instance()->setSizeLimitKbForTesting(1);
  std::string filler(200, 'x');
  // The size is looked at once per 1024 writes, not before.
  for (int i = 0; i < 1000; ++i)
    RBLOG(LS_INFO) << filler;
  EXPECT_EQ(path, LogFile::Instance()->currentPath());
  // The start line, the 1000 lines above and the index header, if set, are fewer than 1024 writes;
  // these 100 pass that mark once.
  for (int i = 0; i < 100; ++i)
    RBLOG(LS_INFO) << filler;
  EXPECT_EQ(dir_.file("r_2.log"), LogFile::Instance()->currentPath());
  for (int i = 0; i < 1024; ++i)
    RBLOG(LS_INFO) << filler;
  EXPECT_EQ(dir_.file("r_2_3.log"), LogFile::Instance()->currentPath());
  // Earlier files stay.
  struct stat st;
  EXPECT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0, stat(dir_.file("r_2.log").c_str(), &st));
  LogFile::Instance()->setSizeLimitKbForTesting(LogFile::kDefaultSizeLimitKb);
  setLogParams("info", dir_.file("after.log"));
}

}  // namespace
}  // namespace vexo
