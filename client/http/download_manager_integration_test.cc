// The download manager against the fake service's site files over HTTPS:
// what is saved where, what is refused, redirects, certificates, the size
// limit, and the one end signal.

#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "gtest/gtest.h"
#include "http/download_manager.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/qt_log_capture.h"

namespace {

using rtcimp::testing::RestServiceFixture;
using rtcimp::testing::ServiceRequest;

// Runs this thread's event loop in slices of up to 20 ms, since the manager's replies arrive on
// the thread that made it. The last call of done() decides the result, so a condition met in the
// final slice still counts.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// What the fake service sends for a site file of |size| bytes at |path|.
QByteArray siteFile(const QString& path, int size) {
  // The path and a line feed are repeated, then cut to size. For "/a" and 5 the unit has 3 bytes,
  // the body grows to 6 and "/a\n/a" is returned.
  const QByteArray unit = (path + "\n").toUtf8();
  QByteArray body;
  while (body.size() < size)
    body += unit;
  return body.left(size);
}

// The marker tells a file that is not there from one that is empty.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Collects what the process writes to its standard error while it lives.
class StderrCapture {
 public:
  // Works on descriptor 2 rather than on the stream object, so output is caught however it is
  // written. The flush first sends text buffered earlier to the old target, and the duplicate is
  // what restore() puts back.
  StderrCapture() {
    fflush(stderr);
    file_.open();
    saved_ = dup(2);
    dup2(file_.handle(), 2);
  }
  ~StderrCapture() { restore(); }
  // Ends the capture: what is written to standard error after this call goes to the real one
  // again.
  QString text() {
    restore();
    file_.seek(0);
    return QString::fromLocal8Bit(file_.readAll());
  }

 private:
  void restore() {
    // text() and the destructor both come here, and -1 marks that the descriptor was already put
    // back.
    if (saved_ < 0)
      return;
    // Flushed before the switch, or text still in the buffer would miss the file.
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

class DownloadManagerServiceTest : public ::testing::Test {
 protected:
  DownloadManagerServiceTest() : service_(RestServiceFixture::kHttps) {}

  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
    ASSERT_TRUE(service_.ok()) << service_.error();
    ASSERT_TRUE(root_.isValid());
    // Two levels below the root, and not made here: the manager has to make it. The refusal test
    // lists both levels above it for stray files.
    folder_ = root_.path() + "/images/3";
  }

  QUrl url(const QString& path) const {
    return QUrl(QString::fromStdString(service_.url()) + path);
  }
  // Hidden entries are listed too, so a temporary file left behind would show up.
  QStringList entries() const {
    return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // Starts |paths| on a manager with the service's CA and waits for its
  // end; the number of end signals.
  int download(const QStringList& paths, const std::string& ca) {
    // A manager of its own for each call, so no connection or count carries over from an earlier
    // one in the same test.
    DownloadManager manager(folder_);
    manager.setCaFile(QString::fromStdString(ca));
    QSignalSpy finished(&manager, &DownloadManager::sig_downloadFinished);
    QList<QUrl> urls;
    for (const QString& path : paths)
      urls << url(path);
    manager.startDownloads(urls);
    // On a time-out 0 is returned, which fails the callers' expectation of exactly one signal.
    if (!waitFor([&] { return finished.size() > 0; }))
      return 0;
    // One more round of events gives a surplus second signal the chance to be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(0, manager.runningCount());
    // The service's request lines, read so that its pipe never fills.
    while (service_.HasRequest(0)) {
    }
    return finished.size();
  }
  int download(const QStringList& paths) { return download(paths, service_.ca()); }

  RestServiceFixture service_;
  QTemporaryDir root_;
  QString folder_;
};

// The second address ends in "/", so its last segment is empty and the body is saved as
// "download". In the third, %20 becomes a space and the three bytes E5 9B BE become one character.
TEST_F(DownloadManagerServiceTest, BodiesAreSavedUnderTheLastSegment) {
  ASSERT_EQ(1, download({"/site/files/1000/a/logo.png", "/site/files/64/dir/",
                         "/site/files/70/a%20b%E5%9B%BE.css"}));
  EXPECT_EQ(siteFile("/site/files/1000/a/logo.png", 1000), contents(folder_ + "/logo.png"));
  EXPECT_EQ(siteFile("/site/files/64/dir/", 64), contents(folder_ + "/download"));
  // The service repeats the path as it was sent, still encoded, while the file name is the decoded
  // one.
  EXPECT_EQ(siteFile("/site/files/70/a%20b%E5%9B%BE.css", 70),
            contents(folder_ + QString::fromUtf8("/a b\xE5\x9B\xBE.css")));
  EXPECT_EQ(3, entries().size()) << entries().join(",").toStdString();
}

// The slow address is started first and ends last. Its body must win, which shows that the order
// of ending decides and not the order of starting.
TEST_F(DownloadManagerServiceTest, TheLaterFinishedOfOneNameIsKept) {
  ASSERT_TRUE(service_.SetReply("/slow/same.txt", 200, "slow and later", 400));
  ASSERT_EQ(1, download({"/slow/same.txt", "/site/files/20/fast/same.txt"}));
  EXPECT_EQ("slow and later", contents(folder_ + "/same.txt"));
  EXPECT_EQ(QStringList{"same.txt"}, entries());
}

TEST_F(DownloadManagerServiceTest, RedirectsAndFailuresSaveNothingAndStillEnd) {
  QtLogCapture log;
  StderrCapture err;
  ASSERT_EQ(1, download({"/site/redirect/302/moved.png", "/site/redirect/301/gone.png",
                         "/site/nothing/here.png"}));
  // Taking the text ends the capture, so messages of the expectations below reach the terminal.
  const QString text = err.text();
  EXPECT_EQ(2, text.count("Request was redirected.\n")) << text.toStdString();
  EXPECT_EQ(1, log.count("Download of " + url("/site/nothing/here.png").toString() +
                         " failed:"))
      << log.all().toStdString();
  EXPECT_TRUE(entries().isEmpty()) << entries().join(",").toStdString();
}

// The third reply is held by the service until it is released. That gives a steady state with two
// files saved and one download running, in which the absence of the signal can be checked.
TEST_F(DownloadManagerServiceTest, ThreeDownloadsEndWithOneSignalAfterTheThird) {
  DownloadManager manager(folder_);
  manager.setCaFile(QString::fromStdString(service_.ca()));
  QStringList seen;
  int ends = 0;
  QObject::connect(&manager, &DownloadManager::sig_downloadFinished, [&] {
    ++ends;
    // Read inside the handler, so it shows what was on disk at the moment of the signal: the third
    // file has to be saved before the end is announced.
    seen = entries();
    EXPECT_EQ(0, manager.runningCount());
  });
  ASSERT_TRUE(service_.SetReply("/held/third.txt", 200, "third", 0, /*hold=*/true));
  manager.startDownload(url("/site/files/10/first.txt"));
  manager.startDownload(url("/site/files/10/second.txt"));
  manager.startDownload(url("/held/third.txt"));
  // Waits for the files and not for a signal, since none may come yet.
  ASSERT_TRUE(waitFor([&] { return entries().size() == 2; }));
  EXPECT_EQ(0, ends);
  EXPECT_EQ(1, manager.runningCount());
  ASSERT_TRUE(service_.Release("/held/third.txt"));
  ASSERT_TRUE(waitFor([&] { return ends > 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(1, ends);
  EXPECT_EQ((QStringList{"first.txt", "second.txt", "third.txt"}), seen);
}

TEST_F(DownloadManagerServiceTest, NamesThatWouldLeaveTheFolderAreRefused) {
  QtLogCapture log;
  // The network manager sends "y/x/.." as "y/" (still a site file): the name
  // is taken from the address as given.
  const QStringList hostile = {"/site/files/10/y/x/..", "/site/files/10/y/x/%2E%2E",
                               "/site/files/10/..%2Fescape", "/site/files/10/a%2Fb",
                               "/site/files/10/a%5Cb", "/site/files/10/a%00b",
                               "/site/files/10/a%0Ab", "/site/files/10/a%1Bb"};
  // Decoded, the names are "..", "../escape", "a/b", "a\b" and names holding a zero byte, a line
  // feed or an escape character. The single end signal shows that refused addresses still count as
  // ended.
  ASSERT_EQ(1, download(hostile));
  EXPECT_TRUE(entries().isEmpty()) << entries().join(",").toStdString();
  // The folder itself is expected, because the manager makes it; anything beside it would be a
  // body that got out. The next expectation repeats this one level higher.
  EXPECT_EQ(QStringList{"3"}, QDir(root_.path() + "/images").entryList(
                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(QStringList{"images"}, QDir(root_.path()).entryList(
                                       QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(hostile.size(), log.count("its file name would leave")) << log.all().toStdString();
}

// The limit is inclusive: 33554432 bytes are saved and 33554433 are not. The two larger bodies
// differ in whether their size is known beforehand, so both the announced length and the bytes
// received have to be watched.
TEST_F(DownloadManagerServiceTest, BodiesOverThirtyTwoMegabytesAreDropped) {
  QtLogCapture log;
  const int limit = int(DownloadManager::kMaxBodyBytes);
  const QString exact = "/site/files/" + QString::number(limit) + "/exact.bin";
  ASSERT_EQ(1, download({exact, "/site/files/" + QString::number(limit + 1) + "/announced.bin",
                         "/site/stream/" + QString::number(limit + 1) + "/unannounced.bin"}));
  EXPECT_EQ(QStringList{"exact.bin"}, entries());
  EXPECT_EQ(siteFile(exact, limit), contents(folder_ + "/exact.bin"));
  EXPECT_EQ(2, log.count("failed: the body is larger than 33554432 bytes"))
      << log.all().toStdString();
}

TEST_F(DownloadManagerServiceTest, AnUnannouncedBodyEndsWithTheConnection) {
  ASSERT_EQ(1, download({"/site/stream/300000/streamed.bin"}));
  EXPECT_EQ(siteFile("/site/stream/300000/streamed.bin", 300000),
            contents(folder_ + "/streamed.bin"));
}

// Two ways to fail are tried on one target: a transfer cut short, then a write that runs out of
// room. Neither may touch the file that was there before.
TEST_F(DownloadManagerServiceTest, AFailedBodyLeavesTheEarlierFileWhole) {
  ASSERT_TRUE(QDir().mkpath(folder_));
  QFile old(folder_ + "/keep.bin");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the earlier file");
  old.close();
  // A connection that ends halfway through the body.
  ASSERT_EQ(1, download({"/site/cut/400000/keep.bin"}));
  EXPECT_EQ("the earlier file", contents(folder_ + "/keep.bin"));
  // A write that fails halfway: the process may write no file past
  // 100 kB while the body is saved.
  struct rlimit before;
  // The old limits are kept and only the soft one is lowered, as a process may raise that again up
  // to its hard limit.
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
  struct rlimit small = before;
  small.rlim_cur = 100000;
  // Writing past the limit raises this signal, whose default action ends the process. Ignored, it
  // leaves the write to fail with an error.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  StderrCapture err;
  // The count is stored and asserted only after the limit and the signal handler are put back,
  // because a failed ASSERT leaves the function at once.
  const int ends = download({"/site/files/400000/keep.bin"});
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  ASSERT_EQ(1, ends);
  EXPECT_TRUE(err.text().contains("Could not write " + folder_ + "/keep.bin"));
  EXPECT_EQ("the earlier file", contents(folder_ + "/keep.bin"));
  // The half-written temporary file must be gone as well.
  EXPECT_EQ(QStringList{"keep.bin"}, entries());
}

TEST_F(DownloadManagerServiceTest, AnUnknownCaFailsWithAnSslError) {
  QtLogCapture log;
  StderrCapture err;
  // The service's certificate does not chain to this CA, so the handshake fails and no body is
  // ever received.
  ASSERT_EQ(1, download({"/site/files/10/a.png"}, service_.other_ca()));
  EXPECT_TRUE(err.text().contains("SSL error: ")) << err.text().toStdString();
  EXPECT_EQ(1, log.count("Download of " + url("/site/files/10/a.png").toString() +
                         " failed:"))
      << log.all().toStdString();
  EXPECT_TRUE(entries().isEmpty());
}

}  // namespace
