// The feedback archive read by unzip: exactly today's logs and dumps, and
// no secret the command line gave.

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/engine_face.h"
#include "shell/launch_args.h"
#include "shell/log_handle.h"
#include "testing/recording_engine_face.h"

namespace {

using nyx_os::test_tools::OnPath;

// Gives no output when unzip cannot be started or takes over 30 seconds; the checks for expected
// entries then fail.
QByteArray unzip(const QStringList& args) {
  QProcess p;
  p.start("unzip", args);
  if (!p.waitForFinished(30000))
    return QByteArray();
  return p.readAllStandardOutput();
}

TEST(LogHandleArchiveTest, UnzipListsTodaysFilesAndNoSecret) {
  NYX_REQUIRE_TOOL(OnPath("unzip"), "unzip");
  // Static, so the pointer handed to setEngineFace stays valid after the test returns.
  static RecordingEngineFace face;
  setEngineFace(&face);
  const QString crash = getDataPath() + "custom/crash/";
  ASSERT_TRUE(QDir().mkpath(crash));
  {
    // The date in the name plays no part: the file is packed because it was last changed today.
    // The block closes it before the packing starts.
    QFile dump(crash + "2026_03_05_14_30_00_v2.5.1_core.dmp");
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write("NYXDUMP 1\n");
  }
  {
    QFile sdk(logFolderPath() + "nyx_demo_2026-03-05_143000.log");
    QDir().mkpath(logFolderPath());
    ASSERT_TRUE(sdk.open(QIODevice::WriteOnly));
    sdk.write("sdk line\n");
  }
  // While this handler is installed, qDebug lines go to the client log that is packed below.
  QtMessageHandler previous = qInstallMessageHandler(&logMessageHandler);
  QStringList lines;
  parseLaunchArgs({"id=8801", "pwd=hunter2-secret", "sessionId=sess-secret-77"},
                  &lines);
  // noquote keeps the quotation marks in the line unescaped, so the search for the masked "pwd"
  // line can match.
  for (const QString& line : lines)
    qDebug().noquote() << line;
  qInstallMessageHandler(previous);
  const QString clientFile = QFileInfo(clientLog().currentPath()).fileName();
  ASSERT_FALSE(clientFile.isEmpty());

  LogHandle handle;
  QSignalSpy done(&handle, &LogHandle::sig_compress_logs_done);
  // Called directly, the slot runs on this thread, and the outcome has been emitted when it
  // returns.
  handle.slot_compress_logs(17);
  ASSERT_EQ(1, done.size());
  ASSERT_TRUE(done[0][0].toBool());
  const QString archive = done[0][1].toString();
  EXPECT_TRUE(QFileInfo(archive).fileName().startsWith("logs"));
  EXPECT_EQ(getDataPath() + "custom/", QFileInfo(archive).absolutePath() + "/");

  // "-Z1" prints one entry name a line; "-p" further down prints the contents of all entries
  // together, so the secrets are looked for in every packed file.
  QStringList entries =
      QString::fromUtf8(unzip({"-Z1", archive})).split('\n', Qt::SkipEmptyParts);
  entries.sort();
  QStringList expected{clientFile, "nyx_demo_2026-03-05_143000.log",
                       "2026_03_05_14_30_00_v2.5.1_core.dmp"};
  expected.sort();
  EXPECT_EQ(expected, entries);
  const QByteArray contents = unzip({"-p", archive});
  EXPECT_TRUE(contents.contains("key: \"pwd\" value: \"***\""));
  EXPECT_TRUE(contents.contains("sdk line"));
  for (const char* secret : {"hunter2-secret", "sess-secret-77"})
    EXPECT_FALSE(contents.contains(secret)) << secret;
  closeLogFile();
}

}  // namespace
