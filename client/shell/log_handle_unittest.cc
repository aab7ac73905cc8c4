/*
 * Checks which files LogHandle packs, how it names the archive and what it reports when there is
 * nothing to pack. The cases work in the data root's own log and crash folders, which the fixture
 * empties first, and in a temporary working folder. Files count by their time of last change, so
 * old ones are made by setting a new file back a day. The packing cases take the outcome from
 * sig_compress_logs_done and compare the names inside the ZIP. The last one packs on one thread
 * while four others write to the client log.
 */
#include "shell/log_handle.h"

#include <JlCompress.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPair>

#include "gtest/gtest.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/engine_face.h"
#include "testing/recording_engine_face.h"

namespace {

// Creates the parent folders too, since SetUp has removed the log and crash folders.
void makeFile(const QString& path, const QByteArray& body = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(body);
}

void touchYesterday(const QString& path) {
  // The path stands in single quotes for the shell, so it may hold spaces but no single quote.
  const QString command = QString("touch -d 'yesterday' '%1'").arg(path);
  ASSERT_EQ(0, system(command.toLocal8Bit().constData()));
}

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// The data root's log and crash folders and a working folder of the test's
// own, emptied before each case.
class LogHandleTest : public testing::Test {
 protected:
  void SetUp() override {
    // The SDK's log is the engine's business, not these archives'.
    static RecordingEngineFace face;
    setEngineFace(&face);
    // The log is closed before its folder is removed, so no open log file is left from an earlier
    // case.
    closeLogFile();
    QDir(logFolderPath()).removeRecursively();
    QDir(crash()).removeRecursively();
    for (const QString& zip :
         QDir(getDataPath() + "custom").entryList({"logs*.zip"}, QDir::Files))
      QFile::remove(getDataPath() + "custom/" + zip);
    // The working folder belongs to the whole process, so TearDown puts it back; that happens
    // before cwd_ is destroyed and its folder deleted.
    previousCwd_ = QDir::currentPath();
    QDir::setCurrent(cwd_.path());
  }
  void TearDown() override { QDir::setCurrent(previousCwd_); }

  QString logs() const { return logFolderPath(); }
  QString crash() const { return getDataPath() + "custom/crash/"; }

  QTemporaryDir cwd_;
  QString previousCwd_;
  // One fixed time for the case, used for both the archive name and the day when the test's clock
  // returns it.
  QDateTime now_ = QDateTime::currentDateTime();
};

TEST_F(LogHandleTest, PacksTodaysLogsAndDumpsOfBothFolders) {
  makeFile(logs() + "client_today.txt");
  makeFile(logs() + "nyx_demo_today.log");
  makeFile(logs() + "client_yesterday.txt");
  touchYesterday(logs() + "client_yesterday.txt");
  makeFile(logs() + "nyx_demo_yesterday.log");
  touchYesterday(logs() + "nyx_demo_yesterday.log");
  makeFile(logs() + "notes.ini");
  makeFile(crash() + "2026_03_05_14_30_00_v1.2_core.dmp");
  makeFile(crash() + "old_core.dmp");
  touchYesterday(crash() + "old_core.dmp");
  makeFile(cwd_.path() + "/cwd_core.dmp");
  makeFile(cwd_.path() + "/cwd_old.dmp");
  touchYesterday(cwd_.path() + "/cwd_old.dmp");
  // Dated today, but left out: the working folder is searched for dumps only.
  makeFile(cwd_.path() + "/cwd.txt");

  LogHandle handle;
  handle.setClock([this] { return now_; });
  QSignalSpy done(&handle, &LogHandle::sig_compress_logs_done);
  // The constructor connected this signal to the slot, and both are on this thread, so the packing
  // is over when the emit returns.
  Q_EMIT handle.sig_compress_logs(17);
  ASSERT_EQ(1, done.size());
  EXPECT_TRUE(done[0][0].toBool());
  const QString path = done[0][1].toString();
  EXPECT_EQ(getDataPath() + "custom/logs" +
                now_.toString("yy-MM-dd-hh-mm-ss_") + "17.zip",
            path);
  EXPECT_EQ(sorted({"client_today.txt", "nyx_demo_today.log",
                    "2026_03_05_14_30_00_v1.2_core.dmp", "cwd_core.dmp"}),
            sorted(JlCompress::getFileList(path)));
}

TEST_F(LogHandleTest, TwoRequestsInOneSecondGiveTwoArchives) {
  makeFile(logs() + "today.txt");
  LogHandle handle;
  handle.setClock([this] { return now_; });
  QSignalSpy done(&handle, &LogHandle::sig_compress_logs_done);
  // The fixed clock gives both requests the same time stamp, so only the ids 17 and 18 keep the
  // second archive from replacing the first.
  handle.slot_compress_logs(17);
  handle.slot_compress_logs(18);
  ASSERT_EQ(2, done.size());
  const QString stamp = now_.toString("yy-MM-dd-hh-mm-ss_");
  EXPECT_TRUE(done[0][1].toString().endsWith("custom/logs" + stamp + "17.zip"));
  EXPECT_TRUE(done[1][1].toString().endsWith("custom/logs" + stamp + "18.zip"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(done[i][0].toBool());
    EXPECT_EQ(QStringList{"today.txt"},
              JlCompress::getFileList(done[i][1].toString()));
  }
}

TEST_F(LogHandleTest, NothingOfTodayGivesFalseAndThePath) {
  makeFile(logs() + "old.txt");
  touchYesterday(logs() + "old.txt");
  LogHandle handle;
  handle.setClock([this] { return now_; });
  QSignalSpy done(&handle, &LogHandle::sig_compress_logs_done);
  handle.slot_compress_logs(5);
  ASSERT_EQ(1, done.size());
  EXPECT_FALSE(done[0][0].toBool());
  // The path is reported even though no archive was written, so a receiver has to look at the flag
  // first.
  EXPECT_EQ(LogHandle::archivePath(now_, 5), done[0][1].toString());
  EXPECT_FALSE(QFileInfo::exists(done[0][1].toString()));
}

TEST_F(LogHandleTest, LinksAreNotPacked) {
  QTemporaryDir elsewhere;
  makeFile(elsewhere.path() + "/secret.txt");
  makeFile(logs() + "today.txt");
  // The link's name fits "*.txt" and its target was changed today, so only the rule against links
  // keeps it out.
  ASSERT_TRUE(QFile::link(elsewhere.path() + "/secret.txt", logs() + "link.txt"));
  EXPECT_EQ(QStringList{QFileInfo(logs() + "today.txt").absoluteFilePath()},
            LogHandle::collectFiles(now_));
}

TEST_F(LogHandleTest, PacksOnItsThreadWhileFourThreadsLog) {
  // The log folder was just emptied, so the client log is the one file of today that each archive
  // can hold.
  ASSERT_TRUE(initLogFile());
  LogHandle handle;
  // Delivered on the packing thread itself; only that thread touches it
  // until the join.
  QList<QPair<bool, QString>> done;
  QObject::connect(&handle, &LogHandle::sig_compress_logs_done,
                   [&](bool ok, QString path) { done.append({ok, path}); });

  // Each logger writes at least 50 lines, then goes on until this is set or it has written 20000.
  std::atomic<bool> stop{false};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 4; ++t)
    loggers.emplace_back([&, t] {
      // Bounded: buffered loggers outrun the packer's read of the file
      // they keep growing.
      for (int i = 0; i < 50 || (!stop.load() && i < 20000); ++i)
        writeLogLine(QString("logger %1 line %2").arg(t).arg(i));
    });
  std::thread packer([&] {
    for (int id = 1; id <= 3; ++id)
      handle.slot_compress_logs(id);
  });
  // The packer is joined before the loggers are told to stop, so they are not cut short while it
  // works. The join also makes its entries in the list visible to this thread.
  packer.join();
  stop = true;
  for (auto& th : loggers)
    th.join();
  ASSERT_EQ(3, done.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(done[i].first);
    EXPECT_EQ(QStringList{QFileInfo(clientLog().currentPath()).fileName()},
              JlCompress::getFileList(done[i].second));
  }
  // Closed only after the loggers have been joined, so no thread is still writing lines.
  closeLogFile();
}

}  // namespace
