// The log server traffic of LogFile against a TCP sink on 127.0.0.1 that
// reads frames as the log server does. The SDK thread is a thread of the
// test; delays follow the fake clock.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/logfile.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/thread.h"

namespace rtcbase {
namespace {

const int kTimeoutMs = 5000;
// Long enough to see that nothing happens.
const int kQuietMs = 30;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A listening socket that takes one connection at a time and splits what it
// receives into frames: a big-endian 16-bit length and that many bytes.
class TcpSink {
 public:
  TcpSink() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~TcpSink() {
    CloseConnection();
    close(listen_fd_);
  }

  // Until then the bound port refuses connections.
  void Listen() { ASSERT_EQ(0, listen(listen_fd_, 4)); }
  int port() const { return port_; }

  bool Accept(int timeout_ms) {
    pollfd p = {listen_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1)
      return false;
    CloseConnection();
    conn_fd_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    buffer_.clear();
    return conn_fd_ >= 0;
  }

  void CloseConnection() {
    if (conn_fd_ >= 0)
      close(conn_fd_);
    conn_fd_ = -1;
  }

  // The next frame's bytes after its length; false on time-out or close.
  bool ReadFrame(std::string* body, int timeout_ms) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (buffer_.size() >= 2) {
        const size_t len = (static_cast<unsigned char>(buffer_[0]) << 8) |
                           static_cast<unsigned char>(buffer_[1]);
        if (buffer_.size() >= 2 + len) {
          *body = buffer_.substr(2, len);
          buffer_.erase(0, 2 + len);
          return true;
        }
      }
      pollfd p = {conn_fd_, POLLIN, 0};
      if (conn_fd_ < 0 || poll(&p, 1, RemainingMs(deadline)) != 1)
        return false;
      char chunk[65536];
      const ssize_t n = recv(conn_fd_, chunk, sizeof(chunk), 0);
      if (n <= 0)
        return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Reads frames until one contains |needle|; every frame read goes to
  // |frames|.
  bool ReadUntil(const std::string& needle,
                 std::vector<std::string>* frames,
                 int timeout_ms = kTimeoutMs) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string body;
    while (ReadFrame(&body, RemainingMs(deadline))) {
      frames->push_back(body);
      if (body.find(needle) != std::string::npos)
        return true;
    }
    return false;
  }

 private:
  int listen_fd_ = -1;
  int conn_fd_ = -1;
  int port_ = 0;
  std::string buffer_;
};

// Frames must stay parseable whatever the lines hold: the record's own
// syntax around an escaped text.
bool WellFormed(const std::string& body) {
  if (body.compare(0, 12, "nyx_log_msg ") != 0 &&
      body.compare(0, 12, "nyx_log_idx ") != 0) {
    return false;
  }
  if (body.size() < 2 || body.compare(body.size() - 2, 2, "\" ") != 0)
    return false;
  const size_t msg = body.find(",msg=\"");
  if (msg == std::string::npos)
    return body.compare(0, 12, "nyx_log_idx ") == 0;
  for (size_t i = msg + 6; i + 2 < body.size(); ++i) {
    if (body[i] == '\\')
      ++i;
    else if (body[i] == '"')
      return false;
  }
  return true;
}

class LogServerTest : public ::testing::Test {
 protected:
  LogServerTest() : clock_(100000), sdk_(new rtc::Thread()) {}

  void SetUp() override {
    ASSERT_TRUE(sdk_->Start());
    LogFile::setStatusHookForTesting([this](const std::string& text) {
      std::lock_guard<std::mutex> lock(status_mutex_);
      statuses_.push_back(text);
    });
    log_.reset(new LogFile([this] { return sdk_.get(); }));
  }

  void TearDown() override {
    log_.reset();
    LogFile::setStatusHookForTesting(nullptr);
    sdk_.reset();
    if (!dir_.empty())
      std::filesystem::remove_all(dir_);
  }

  rtc::SocketAddress SinkAddress() const {
    return rtc::SocketAddress("127.0.0.1", sink_.port());
  }

  // Moves the fake clock and lets the SDK thread see it.
  void Advance(uint32_t ms) {
    clock_.AdvanceMs(ms);
    sdk_->socketserver()->WakeUp();
  }

  // Returns once the SDK thread has finished what it was doing.
  void Sync() {
    sdk_->Invoke<void>([] {});
  }

  // Sends the records queued within the batching interval.
  void Flush() { Advance(21); }

  bool WaitFor(const std::function<bool()>& done, int timeout_ms = kTimeoutMs) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (Clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  size_t StatusCount(const std::string& text) {
    std::lock_guard<std::mutex> lock(status_mutex_);
    size_t count = 0;
    for (const std::string& s : statuses_)
      count += s.compare(0, text.size(), text) == 0 ? 1 : 0;
    return count;
  }

  bool WaitForStatus(const std::string& text, size_t count = 1) {
    const bool seen = WaitFor([&] { return StatusCount(text) >= count; });
    Sync();
    return seen;
  }

  // A failed attempt is reported at once or by the close event that follows.
  size_t RetryCount() {
    return StatusCount("Log2Server DisConnected, delay connect \n") +
           StatusCount("Log2Server connect failed. delay connect. \n");
  }
  bool WaitForRetries(size_t count) {
    const bool seen = WaitFor([&] { return RetryCount() >= count; });
    Sync();
    return seen;
  }

  bool AnyQueued(const std::string& needle) {
    for (const std::string& record : log_->queuedRecords()) {
      if (record.find(needle) != std::string::npos)
        return true;
    }
    return false;
  }

  // Configures the server, enables it and lets the first attempt connect.
  void Connect(const std::string& options = "info") {
    log_->setLogServer(SinkAddress(), options);
    sink_.Listen();
    log_->log2ServerEnabled(true);
    EXPECT_EQ(1u, StatusCount("Log2Server enable, delay connect \n"));
    // The first attempt waits 500 ms.
    Advance(499);
    EXPECT_FALSE(sink_.Accept(kQuietMs));
    Advance(1);
    ASSERT_TRUE(sink_.Accept(kTimeoutMs));
    ASSERT_TRUE(WaitForStatus("Log2Server Connected \n"));
  }

  std::string TempDir() {
    char templ[] = "/tmp/rtlogsrv_XXXXXX";
    if (!mkdtemp(templ))
      return std::string();
    dir_ = templ;
    return dir_;
  }

  rtc::ScopedFakeClock clock_;
  std::unique_ptr<rtc::Thread> sdk_;
  TcpSink sink_;
  std::unique_ptr<LogFile> log_;
  std::mutex status_mutex_;
  std::vector<std::string> statuses_;
  std::string dir_;
};

TEST_F(LogServerTest, RecordsArriveFramedEscapedAndWithoutSensitiveLines) {
  const std::string path = TempDir() + "/sdk.log";
  ASSERT_TRUE(log_->setSdkInfo("guid-9", "2.0", "20240101 00:00:00.000",
                               "vexa nyx sdk"));
  log_->openLogFile(path, "sensitive");
  ASSERT_NO_FATAL_FAILURE(Connect("sensitive"));

  std::string body;
  ASSERT_TRUE(sink_.ReadFrame(&body, kTimeoutMs));
  EXPECT_EQ(
      "nyx_log_idx logid=\"guid-9\",ver=\"2.0\",tsbeg=\"20240101 "
      "00:00:00.000\",extend=\"vexa nyx sdk\" ",
      body);

  RTLOG(LS_SENSITIVE) << "s-marker ice-pwd:plain";
  RTLOG(LS_INFO) << "i-marker say \"hi\" c:\\dir password=pw1";
  const std::string long_line(70000, 'x');
  RTLOG(LS_INFO) << "long-marker " << long_line;
  Flush();

  std::vector<std::string> frames;
  ASSERT_TRUE(sink_.ReadUntil("long-marker", &frames));
  bool saw_info = false;
  for (const std::string& frame : frames) {
    EXPECT_TRUE(WellFormed(frame)) << frame.substr(0, 200);
    EXPECT_EQ(std::string::npos, frame.find("s-marker"));
    EXPECT_EQ(std::string::npos, frame.find("pw1"));
    if (frame.find("i-marker") != std::string::npos) {
      saw_info = true;
      EXPECT_NE(
          std::string::npos,
          frame.find("i-marker say \\\"hi\\\" c:\\\\dir password=***\n\" "))
          << frame;
      EXPECT_EQ(0u, frame.find("nyx_log_msg logid=\"guid-9\",index="));
    }
  }
  EXPECT_TRUE(saw_info);
  // Cut to the largest frame, and still closed properly.
  EXPECT_EQ(0xFFFFu, frames.back().size());
  EXPECT_EQ("xx\n\" ", frames.back().substr(frames.back().size() - 5));

  // The sensitive line is in the local file only.
  std::ifstream in(path);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(std::string::npos, file.str().find("s-marker ice-pwd:***"));
}

TEST_F(LogServerTest, LostConnectionIsRetriedAfterTheReconnectionDelay) {
  ASSERT_TRUE(log_->setSdkInfo("id", "1", "t", "x"));
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<std::string> frames;
  RTLOG(LS_INFO) << "before-close";
  Flush();
  ASSERT_TRUE(sink_.ReadUntil("before-close", &frames));

  sink_.CloseConnection();
  ASSERT_TRUE(WaitForStatus("Log2Server DisConnected, delay connect \n"));
  EXPECT_FALSE(log_->writable());
  // A successful connection reset the attempts: 0 * 5000 + 500.
  Advance(499);
  EXPECT_FALSE(sink_.Accept(kQuietMs));
  Advance(1);
  ASSERT_TRUE(sink_.Accept(kTimeoutMs));
  ASSERT_TRUE(WaitForStatus("Log2Server Connected \n", 2));

  frames.clear();
  RTLOG(LS_INFO) << "after-reconnect";
  Flush();
  ASSERT_TRUE(sink_.ReadUntil("after-reconnect", &frames));
  for (const std::string& frame : frames) {
    // The index line goes once, on the first connection.
    EXPECT_EQ(std::string::npos, frame.find("nyx_log_idx"));
    EXPECT_TRUE(WellFormed(frame));
  }
}

TEST_F(LogServerTest, FailedAttemptsBackOffByFiveSecondsEach) {
  // The port is bound but refuses connections until it listens.
  log_->setLogServer(SinkAddress(), "info");
  log_->log2ServerEnabled(true);
  Advance(500);
  ASSERT_TRUE(WaitForRetries(1));
  EXPECT_EQ(1, log_->connectionAttempts());

  // 1 * 5000 + 500.
  Advance(5499);
  Sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
  EXPECT_EQ(1, log_->connectionAttempts());
  Advance(1);
  ASSERT_TRUE(WaitForRetries(2));
  EXPECT_EQ(2, log_->connectionAttempts());

  // 2 * 5000 + 500, and this time the server is there.
  sink_.Listen();
  Advance(10499);
  EXPECT_FALSE(sink_.Accept(kQuietMs));
  Advance(1);
  ASSERT_TRUE(sink_.Accept(kTimeoutMs));
  ASSERT_TRUE(WaitForStatus("Log2Server Connected \n"));
  EXPECT_EQ(0, log_->connectionAttempts());
}

TEST_F(LogServerTest, OverflowKeepsTheNewestAndDeliversThemInOrder) {
  log_->setLogServer(SinkAddress(), "info");
  char text[16];
  for (int i = 1; i <= 1100; ++i) {
    snprintf(text, sizeof(text), "o%04d.", i);
    RTLOG(LS_INFO) << text;
  }
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<std::string> frames;
  ASSERT_TRUE(sink_.ReadUntil("o1100.", &frames));
  std::vector<int> numbers;
  for (const std::string& frame : frames) {
    const size_t at = frame.find("msg=\"o");
    if (at != std::string::npos)
      numbers.push_back(atoi(frame.c_str() + at + 6));
  }
  ASSERT_GE(numbers.size(), 1000u);
  // Only the oldest went: what is left is one unbroken run up to the end.
  EXPECT_GE(numbers.front(), 1100 - 1025 + 1);
  for (size_t i = 1; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i - 1] + 1, numbers[i]);
  EXPECT_EQ(1100, numbers.back());
}

TEST_F(LogServerTest, ShortSendsResumeWhereTheyStopped) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Far more than the socket buffers take while the sink does not read.
  const std::string filler(60000, 'f');
  char text[16];
  for (int i = 0; i < 300; ++i) {
    snprintf(text, sizeof(text), "big%03d.", i);
    RTLOG(LS_INFO) << text << filler;
  }
  Flush();
  ASSERT_TRUE(WaitForStatus("Log2Server, msg send. ret:"));

  std::vector<std::string> frames;
  ASSERT_TRUE(sink_.ReadUntil("big299.", &frames, 20000));
  int expected = 0;
  for (const std::string& frame : frames) {
    ASSERT_TRUE(WellFormed(frame)) << frame.substr(0, 100);
    const size_t at = frame.find("msg=\"big");
    if (at == std::string::npos)
      continue;
    EXPECT_EQ(expected, atoi(frame.c_str() + at + 8));
    ++expected;
  }
  EXPECT_EQ(300, expected);
}

TEST_F(LogServerTest, LinesOfSeveralThreadsAllArriveInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const int kThreads = 4;
  const int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        RTLOG(LS_INFO) << "mt" << t << "-" << i << ".";
    });
  }
  // Sends run on the SDK thread meanwhile.
  for (int i = 0; i < 5; ++i)
    Flush();
  for (std::thread& thread : threads)
    thread.join();
  RTLOG(LS_INFO) << "mt-end";
  Flush();

  std::vector<std::string> frames;
  ASSERT_TRUE(sink_.ReadUntil("mt-end", &frames));
  int next[kThreads] = {};
  for (const std::string& frame : frames) {
    ASSERT_TRUE(WellFormed(frame));
    const size_t at = frame.find("msg=\"mt");
    if (at == std::string::npos || frame[at + 7] == '-')
      continue;
    const int t = frame[at + 7] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << frame;
    EXPECT_EQ(next[t], atoi(frame.c_str() + at + 9)) << frame;
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(kLines, next[t]);
}

TEST_F(LogServerTest, DisabledServerQueuesAndSendsAfterTheNextEnable) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  log_->log2ServerEnabled(false);
  EXPECT_EQ(1u, StatusCount("Log2Server disable \n"));
  EXPECT_FALSE(log_->connected());
  RTLOG(LS_INFO) << "while-disabled";
  Flush();
  std::string body;
  // The sink sees the connection end; nothing more arrives on it.
  while (sink_.ReadFrame(&body, kQuietMs))
    EXPECT_EQ(std::string::npos, body.find("while-disabled"));
  EXPECT_TRUE(log_->serverConfigured());

  log_->log2ServerEnabled(true);
  Advance(500);
  ASSERT_TRUE(sink_.Accept(kTimeoutMs));
  std::vector<std::string> frames;
  ASSERT_TRUE(sink_.ReadUntil("while-disabled", &frames));
}

TEST_F(LogServerTest, NewServerReplacesTheConnection) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  TcpSink second;
  second.Listen();
  log_->setLogServer(rtc::SocketAddress("127.0.0.1", second.port()), "info");
  Sync();
  Advance(500);
  ASSERT_TRUE(second.Accept(kTimeoutMs));
  RTLOG(LS_INFO) << "to-second";
  Flush();
  std::vector<std::string> frames;
  ASSERT_TRUE(second.ReadUntil("to-second", &frames));
  // Numbering starts again with the new server. Records queued before the
  // switch and not yet sent keep their numbers and may go first.
  bool renumbered = false;
  for (const std::string& frame : frames)
    renumbered = renumbered || frame.find(",index=1,") != std::string::npos;
  EXPECT_TRUE(renumbered);
}

TEST_F(LogServerTest, SdkThreadGoingAwayEndsTheTrafficSafely) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  sdk_.reset();
  EXPECT_FALSE(log_->connected());
  // Nothing is posted to the thread that is gone; lines are kept.
  RTLOG(LS_INFO) << "after-thread";
  EXPECT_TRUE(AnyQueued("after-thread"));
  std::string body;
  while (sink_.ReadFrame(&body, kQuietMs)) {
  }

  // The next enable takes the new SDK thread and delivers them.
  sdk_.reset(new rtc::Thread());
  ASSERT_TRUE(sdk_->Start());
  log_->log2ServerEnabled(true);
  Advance(500);
  ASSERT_TRUE(sink_.Accept(kTimeoutMs));
  std::vector<std::string> frames;
  ASSERT_TRUE(sink_.ReadUntil("after-thread", &frames));
}

TEST_F(LogServerTest, EnableWithoutServerOnlyReports) {
  bool asked = false;
  LogFile log([&asked]() -> rtc::Thread* {
    asked = true;
    return nullptr;
  });
  log.log2ServerEnabled(true);
  EXPECT_FALSE(asked);
  EXPECT_EQ(1u, StatusCount("Log2Server closed. \n"));
}

}  // namespace
}  // namespace rtcbase
