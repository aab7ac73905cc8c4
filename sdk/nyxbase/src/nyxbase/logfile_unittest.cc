#include "src/nyxbase/logfile.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace rtcbase {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

// Status texts seen while a test runs.
class StatusRecorder {
 public:
  StatusRecorder() {
    LogFile::setStatusHookForTesting([this](const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(text);
    });
  }
  ~StatusRecorder() { LogFile::setStatusHookForTesting(nullptr); }
  size_t Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (const std::string& t : texts_)
      count += t == text ? 1 : 0;
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

bool AnyContains(const std::vector<std::string>& records,
                 const std::string& needle) {
  for (const std::string& record : records) {
    if (record.find(needle) != std::string::npos)
      return true;
  }
  return false;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/rtlog_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    dir_ = templ;
  }
  void TearDown() override {
    // setLogFile switches the process-wide prefixes on; later tests of this
    // process expect them off.
    rtc::LogMessage::LogTimestamps(false);
    rtc::LogMessage::LogThreads(false);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

struct OptionCase {
  const char* options;
  int threshold;
  const char* level;
  uint32_t trace_filter;
  bool append;
  bool server;
  // The server address as text; "" for an empty address.
  const char* address;
};

const OptionCase kOptionCases[] = {
    {"info server=10.0.0.5:9000 append", 2, "info", 0x103E, true, true,
     "10.0.0.5:9000"},
    {"server:loghost", 4, "error", 0x000C, false, true, "loghost:8081"},
    {"server=loghost:", 4, "error", 0x000C, false, true, "loghost:8081"},
    {"server", 4, "error", 0x000C, false, true, ""},
    {"server 10.0.0.1:5", 4, "error", 0x000C, false, true, ""},
    {"warning verbose", 3, "warning", 0x103F, false, false, ""},
    {"", 4, "error", 0x000C, false, false, ""},
    {"stats trace error", 4, "error", 0x000C, false, false, ""},
    {"sensitive", 0, "sensitive", 0xFFFF, false, false, ""},
    {"verbose  info", 1, "verbose", 0x103F, false, false, ""},
    // A port that does not fit 16 bits must not wrap to another one.
    {"server=10.0.0.5:70000", 4, "error", 0x000C, false, true, ""},
};

class LogFileOptionsTest : public LogFileTest,
                           public ::testing::WithParamInterface<OptionCase> {};

TEST_P(LogFileOptionsTest, ParsesThresholdTraceFilterAndServer) {
  const OptionCase& c = GetParam();
  const std::string path = Path("sub/dir/sdk.log");
  std::filesystem::create_directories(Path("sub/dir"));
  {
    std::ofstream old(path);
    old << "old content\n";
  }
  LogFile log;
  ASSERT_TRUE(log.setLogFile(c.options, path));
  EXPECT_EQ(c.threshold, log.minSeverity());
  EXPECT_EQ(c.level, log.currLoglevel());
  EXPECT_EQ(c.trace_filter, log.traceFilter());
  EXPECT_EQ(c.server, log.serverConfigured());
  if (*c.address) {
    EXPECT_EQ(c.address, log.serverAddress().ToString());
  } else {
    EXPECT_TRUE(log.serverAddress().IsNil()) << log.serverAddress().ToString();
  }
  EXPECT_EQ(c.append, ReadFile(path).find("old content") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         LogFileOptionsTest,
                         ::testing::ValuesIn(kOptionCases));

TEST_F(LogFileTest, BeforeAnyOptionsTheLevelIsSensitive) {
  LogFile log;
  EXPECT_EQ("sensitive", log.currLoglevel());
  EXPECT_FALSE(log.fileConfigured());
  EXPECT_FALSE(log.serverConfigured());
}

TEST_F(LogFileTest, FileStartsWithTheIndexLineAndHoldsPrefixedRedactedLines) {
  const std::string path = Path("new/folder/sdk.log");
  LogFile log;
  ASSERT_TRUE(log.setSdkInfo("guid-1", "3.2.1", "20240102 03:04:05.006",
                             "vexa nyx sdk"));
  ASSERT_TRUE(log.setLogFile("info", path));
  EXPECT_EQ(path, log.filePath());

  RTLOG_F(LS_INFO) << "hello token=abc123 this=" << this;
  RTLOG_F(LS_VERBOSE) << "below the threshold";
  RTLOG_F(LS_ERROR) << "say \"bye\"";

  const std::vector<std::string> lines = SplitLines(ReadFile(path));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(
      "  nyx_log_idx logid=\"guid-1\",ver=\"3.2.1\",tsbeg=\"20240102 "
      "03:04:05.006\",extend=\"vexa nyx sdk\" ",
      lines[0]);
  // "[seconds:ms] [thread id] " before the statement's text.
  const std::regex hello(
      R"(^\[\d{3,}:\d{3}\] \[[0-9a-f]+\] .*LogFileTest.*: hello token=\*\*\* this=0x[0-9a-f]+$)");
  const std::regex bye(R"(^\[\d{3,}:\d{3}\] \[[0-9a-f]+\] .*: say "bye"$)");
  size_t hellos = 0, byes = 0;
  for (const std::string& line : lines) {
    hellos += std::regex_match(line, hello) ? 1 : 0;
    byes += std::regex_match(line, bye) ? 1 : 0;
    EXPECT_EQ(std::string::npos, line.find("below the threshold"));
    EXPECT_EQ(std::string::npos, line.find("abc123"));
  }
  EXPECT_EQ(1u, hellos) << ReadFile(path);
  EXPECT_EQ(1u, byes) << ReadFile(path);
}

TEST_F(LogFileTest, SwitchingFilesMovesTheSinkAndHonoursAppend) {
  LogFile log;
  ASSERT_TRUE(log.setSdkInfo("id-a", "1", "t", "x"));
  const std::string a = Path("a.log");
  const std::string b = Path("b.log");

  log.openLogFile(a, "info");
  RTLOG(LS_INFO) << "one";
  log.openLogFile(b, "warning");
  EXPECT_EQ(3, log.minSeverity());
  RTLOG(LS_INFO) << "quiet";
  RTLOG(LS_WARNING) << "two";
  log.openLogFile(a, "info append");
  RTLOG(LS_INFO) << "three";

  const std::string text_a = ReadFile(a);
  const std::string text_b = ReadFile(b);
  EXPECT_NE(std::string::npos, text_a.find("one\n"));
  EXPECT_NE(std::string::npos, text_a.find("three\n"));
  EXPECT_EQ(std::string::npos, text_a.find("two\n"));
  EXPECT_NE(std::string::npos, text_b.find("two\n"));
  EXPECT_EQ(std::string::npos, text_b.find("quiet"));
  EXPECT_EQ(std::string::npos, text_b.find("three"));
  // Every file opened starts with the index line; appending adds another.
  EXPECT_EQ(0u, text_b.find("  nyx_log_idx logid=\"id-a\""));
  EXPECT_NE(text_a.rfind("  nyx_log_idx"), text_a.find("  nyx_log_idx"));

  // Without "append" the file is emptied.
  log.openLogFile(a, "info");
  RTLOG(LS_INFO) << "four";
  const std::string emptied = ReadFile(a);
  EXPECT_EQ(std::string::npos, emptied.find("one\n"));
  EXPECT_NE(std::string::npos, emptied.find("four\n"));
}

TEST_F(LogFileTest, EmptyLogIdIsRefusedAndKeepsTheIndexLine) {
  LogFile log;
  ASSERT_TRUE(log.setSdkInfo("first", "1", "t", "x"));
  EXPECT_FALSE(log.setSdkInfo("", "2", "u", "y"));
  log.openLogFile(Path("c.log"), "error");
  EXPECT_EQ(0u, ReadFile(Path("c.log")).find("  nyx_log_idx logid=\"first\""));
}

TEST_F(LogFileTest, SensitiveLinesReachTheFileButNoRecord) {
  const std::string path = Path("s.log");
  LogFile log;
  log.openLogFile(path, "sensitive");
  log.setLogServer(rtc::SocketAddress("127.0.0.1", 1), "sensitive");
  RTLOG(LS_SENSITIVE) << "sensitive-line";
  RTLOG(LS_VERBOSE) << "verbose-line";

  const std::string text = ReadFile(path);
  EXPECT_NE(std::string::npos, text.find("sensitive-line"));
  EXPECT_NE(std::string::npos, text.find("verbose-line"));
  const std::vector<std::string> records = log.queuedRecords();
  EXPECT_FALSE(AnyContains(records, "sensitive-line"));
  EXPECT_TRUE(AnyContains(records, "verbose-line"));
  // Each line once, though two sinks are registered.
  size_t verbose_records = 0;
  for (const std::string& record : records)
    verbose_records += record.find("verbose-line") != std::string::npos;
  EXPECT_EQ(1u, verbose_records);
}

TEST_F(LogFileTest, ServerWithoutFileTakesInfoAtLeast) {
  LogFile log;
  ASSERT_TRUE(log.setLogFile("verbose server=127.0.0.1:1", ""));
  EXPECT_EQ(2, log.minSeverity());
  RTLOG(LS_VERBOSE) << "verbose-line";
  RTLOG(LS_INFO) << "info-line";
  const std::vector<std::string> records = log.queuedRecords();
  EXPECT_FALSE(AnyContains(records, "verbose-line"));
  ASSERT_TRUE(AnyContains(records, "info-line"));
  EXPECT_FALSE(std::filesystem::exists(Path("verbose server=127.0.0.1:1")));
}

TEST_F(LogFileTest, RecordsAreNumberedFromOneAfterEachServerSetting) {
  LogFile log;
  ASSERT_TRUE(log.setSdkInfo("L1", "1", "t", "x"));
  log.setLogServer(rtc::SocketAddress("127.0.0.1", 1), "info");
  RTLOG(LS_INFO) << "first";
  RTLOG(LS_INFO) << "second";
  std::vector<std::string> records = log.queuedRecords();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("nyx_log_msg logid=\"L1\",index=1,msg=\"first\n\" ",
            records[0].substr(2));
  EXPECT_EQ("nyx_log_msg logid=\"L1\",index=2,msg=\"second\n\" ",
            records[1].substr(2));

  // A log id set after the server reaches records after the next setting.
  ASSERT_TRUE(log.setSdkInfo("L2", "1", "t", "x"));
  log.setLogServer(rtc::SocketAddress("127.0.0.1", 2), "info");
  RTLOG(LS_INFO) << "third";
  records = log.queuedRecords();
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ("nyx_log_msg logid=\"L2\",index=1,msg=\"third\n\" ",
            records[2].substr(2));
}

TEST_F(LogFileTest, FullQueueDropsTheOldestRecords) {
  StatusRecorder status;
  LogFile log;
  log.setLogServer(rtc::SocketAddress("127.0.0.1", 1), "info");
  char text[16];
  for (int i = 1; i <= 1030; ++i) {
    snprintf(text, sizeof(text), "q%04d", i);
    RTLOG(LS_INFO) << text;
  }
  const std::vector<std::string> records = log.queuedRecords();
  ASSERT_EQ(LogFile::kMaxQueuedRecords + 1, records.size());
  EXPECT_NE(std::string::npos, records.front().find("msg=\"q0006\n"));
  EXPECT_NE(std::string::npos, records.back().find("msg=\"q1030\n"));
  for (size_t i = 0; i < records.size(); ++i) {
    snprintf(text, sizeof(text), "q%04d", static_cast<int>(i + 6));
    ASSERT_NE(std::string::npos, records[i].find(text)) << i;
  }
  EXPECT_EQ(1u, status.Count("Log2Server msgsbuff_ out of 1024, drop "
                             "oldest. \n"));
}

TEST_F(LogFileTest, TraceRecordsGoToTheFileWithALineEnd) {
  const std::string path = Path("t.log");
  LogFile log;
  log.openLogFile(path, "warning trace");
  EXPECT_EQ(0x000Eu, log.traceFilter());
  WEBRTC_TRACE(webrtc::kTraceWarning, webrtc::kTraceVoice, 1,
               "trace-marker %d password=hunter2", 7);
  WEBRTC_TRACE(webrtc::kTraceInfo, webrtc::kTraceVoice, 1, "filtered-out");
  const std::string text = ReadFile(path);
  EXPECT_NE(std::string::npos, text.find("trace-marker 7 password=***\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("filtered-out"));
}

TEST_F(LogFileTest, SetLogFileTurnsOnTimestampsAndThreadIds) {
  const std::string path = Path("p.log");
  LogFile log;
  ASSERT_TRUE(log.setLogFile("info", path));
  rtc::LogCapture capture(rtc::LS_INFO);
  RTLOG(LS_INFO) << "prefixed";
  ASSERT_EQ(1u, capture.Lines().size());
  EXPECT_TRUE(std::regex_match(
      capture.Lines()[0],
      std::regex(R"(^\[\d{3,}:\d{3}\] \[[0-9a-f]+\] prefixed$)")))
      << capture.Lines()[0];
}

}  // namespace
}  // namespace rtcbase
