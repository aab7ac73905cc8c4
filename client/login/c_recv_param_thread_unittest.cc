#include "login/c_recv_param_thread.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/qt_log_capture.h"
#include "testing/tool_run.h"

namespace {

using Params = QMap<QString, QString>;

// The pair split, one table: what a writer sends and what reaches the
// login window.
TEST(PipeMessageSplit, PairsOfTheMessage) {
  const struct {
    const char* message;
    Params expected;
  } cases[] = {
      {"id=1&&name=a", {{"id", "1"}, {"name", "a"}}},
      {"a=b=c", {}},
      {"a=b=c&id=2", {{"id", "2"}}},
      {"", {}},
      {"noequals&&&", {}},
      {"id=1&id=2", {{"id", "2"}}},
      {"id=&=x", {{"id", ""}, {"", "x"}}},
      {"uninstall=TRUE&id=7", {{"uninstall", "TRUE"}, {"id", "7"}}},
      {"id=5&isOpenVideo=true&pwd=p w", {{"id", "5"}, {"isOpenVideo", "true"}, {"pwd", "p w"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CRecvParamThread::parseMessage(c.message), c.expected) << c.message;
}

TEST(PipeMessageSplit, LogsKeysNeverValues) {
  QtLogCapture log;
  CRecvParamThread::parseMessage("sessionId=S3CR3T&pwd=hunter2");
  EXPECT_EQ(log.count("sessionId"), 1);
  EXPECT_EQ(log.count("pwd"), 1);
  EXPECT_FALSE(log.all().contains("S3CR3T"));
  EXPECT_FALSE(log.all().contains("hunter2"));
}

// A listener on a real socket in a temporary runtime folder; messages
// are collected straight from the listener's thread.
class PipeServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    QObject::connect(&listener_, &CRecvParamThread::sig_joinMeetingParams, &listener_,
                     [this](const Params& p) {
                       std::lock_guard<std::mutex> lock(mutex_);
                       got_.push_back(p);
                     },
                     Qt::DirectConnection);
  }
  void TearDown() override {
    listener_.stop();
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
  }
  void start() {
    listener_.start();
    QElapsedTimer t;
    t.start();
    while (!listener_.isListening() && t.elapsed() < 5000)
      QThread::msleep(1);
    ASSERT_TRUE(listener_.isListening());
  }
  // Connects, sends |data| (nothing when null) and closes. A writer the
  // listener refuses may find its connection closed before it sends
  // (|refusable|): that send may fail.
  void send(const QByteArray* data, bool refusable = false) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(CRecvParamThread::socketPath());
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << errno;
    if (data) {
      const ssize_t sent = ::send(fd, data->constData(), size_t(data->size()), MSG_NOSIGNAL);
      if (!refusable)
        ASSERT_EQ(sent, data->size()) << errno;
    }
    ::close(fd);
  }
  void send(const QByteArray& data, bool refusable = false) { send(&data, refusable); }
  // Waits for the |n|-th message.
  bool waitFor(size_t n) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (got_.size() >= n)
          return true;
      }
      QThread::msleep(1);
    }
    return false;
  }
  std::vector<Params> got() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }

  QTemporaryDir runtime_;
  QByteArray oldRuntime_;
  CRecvParamThread listener_;
  std::mutex mutex_;
  std::vector<Params> got_;
};

TEST_F(PipeServiceTest, SocketAndFolderAreTheUsersOnly) {
  start();
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(runtime_.path() + "/corvala").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(CRecvParamThread::socketPath()).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PipeServiceTest, TwoMessagesTheSecondShorterAreDecodedApart) {
  start();
  send("id=123456&name=longer-name");
  send("id=9");
  ASSERT_TRUE(waitFor(2));
  const auto g = got();
  EXPECT_EQ(g[0], (Params{{"id", "123456"}, {"name", "longer-name"}}));
  EXPECT_EQ(g[1], (Params{{"id", "9"}}));
}

// Each bad writer is dropped with one log line; the next message still
// arrives.
TEST_F(PipeServiceTest, BadWritersAreDroppedAndTheServiceGoesOn) {
  QtLogCapture log;
  start();
  const QByteArray at256 = "id=1&name=" + QByteArray(256 - 10, 'x');
  const QByteArray over = at256 + "y";
  send(over);
  send(nullptr);  // connects and closes without writing
  send(at256);
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(got()[0].value("name").size(), 246);
  EXPECT_EQ(log.count("257 bytes dropped"), 1);
  EXPECT_EQ(log.count("wrote nothing"), 1);
  send("id=2");
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(got()[1], (Params{{"id", "2"}}));
  EXPECT_EQ(got().size(), 2u);
}

// A second uid cannot be had without root, so the credential check is
// seen through its seam: the uid it is handed is the writer's, and a
// refusal drops the writer only.
TEST_F(PipeServiceTest, WriterOfAnotherUserIsDropped) {
  QtLogCapture log;
  std::atomic<int> calls{0};
  std::atomic<uid_t> seen{uid_t(-1)};
  listener_.setPeerCheck([&](uid_t uid) {
    seen = uid;
    return calls++ != 0;  // the first writer counts as a stranger
  });
  start();
  send("id=1", true);
  send("id=2");
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(seen.load(), ::geteuid());
  EXPECT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0], (Params{{"id", "2"}}));
  EXPECT_EQ(log.count("dropped"), 1);
}

TEST_F(PipeServiceTest, OutsideWriterThroughSocat) {
  NYX_REQUIRE_TOOL(!QStandardPaths::findExecutable("socat").isEmpty(), "socat");
  start();
  const ToolRun r = runTool("socat", {"-", "UNIX-CONNECT:" + CRecvParamThread::socketPath() +
                                               ",type=5"},
                            10000, "id=42&isOpenAudio=TRUE");
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(got()[0], (Params{{"id", "42"}, {"isOpenAudio", "TRUE"}}));
}

TEST_F(PipeServiceTest, StopRemovesTheSocketAndARestartServesAgain) {
  start();
  listener_.stop();
  EXPECT_FALSE(QFile::exists(CRecvParamThread::socketPath()));
  start();
  send("id=3");
  ASSERT_TRUE(waitFor(1));
}

// A second client of the same user leaves the running one's socket alone;
// a socket file nobody serves is replaced.
TEST_F(PipeServiceTest, ARunningClientKeepsItsSocket) {
  start();
  {
    QtLogCapture log;
    CRecvParamThread second;
    second.start();
    second.stop();
    EXPECT_EQ(log.count("another client serves"), 1);
  }
  send("id=4");
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(got().back(), (Params{{"id", "4"}}));
}

TEST_F(PipeServiceTest, AStaleSocketFileIsReplaced) {
  ASSERT_EQ(::mkdir(QFile::encodeName(runtime_.path() + "/corvala").constData(), 0700), 0);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(CRecvParamThread::socketPath());
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);  // bound, never listened: nobody answers
  start();
  send("id=5");
  ASSERT_TRUE(waitFor(1));
}

TEST(PipeServiceNoRuntime, WithoutRuntimeFolderStopStillEnds) {
  const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  QtLogCapture log;
  CRecvParamThread listener;
  listener.start();
  listener.stop();
  qputenv("XDG_RUNTIME_DIR", old);
  EXPECT_FALSE(listener.isRunning());
  EXPECT_EQ(log.count("Create Pipe Error"), 1);
}

// Writers keep coming while the teardown stops the listener: the stop
// ends the thread, and no message is handed on after it returned.
TEST_F(PipeServiceTest, StopWhileWritersArrive) {
  start();
  std::atomic<bool> go{true};
  std::thread writer([&] {
    while (go) {
      const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
      sockaddr_un addr;
      std::memset(&addr, 0, sizeof(addr));
      addr.sun_family = AF_UNIX;
      const QByteArray path = QFile::encodeName(CRecvParamThread::socketPath());
      std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
        (void)::send(fd, "id=1", 4, 0);
      ::close(fd);
    }
  });
  ASSERT_TRUE(waitFor(3));
  listener_.stop();
  const size_t after = got().size();
  EXPECT_FALSE(listener_.isRunning());
  go = false;
  writer.join();
  EXPECT_EQ(got().size(), after);
}

}  // namespace
