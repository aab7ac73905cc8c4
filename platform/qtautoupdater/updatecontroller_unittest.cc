/*
 * Checks path resolution and launching against real files in temporary folders. A small shell
 * script serves as the maintenance tool and appends its arguments to a record file; since the tool
 * runs detached, the test polls that file instead of waiting for a process.
 */
#include "updatecontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "gtest/gtest.h"

namespace QtAutoUpdater {
namespace {

void makeTool(const QString& path, const QString& record) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QString("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(record).toUtf8());
  // Closing flushes the buffered text, so the script is complete before a start can run it.
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Only text ending in a newline counts, so a file the shell has created but not yet filled is read
// again. After 20 seconds it gives up with an empty array, which fails the caller's comparison.
QByteArray waitForRecord(const QString& path) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray text = f.readAll();
      if (text.endsWith('\n'))
        return text;
    }
    QThread::msleep(10);
  }
  return QByteArray();
}

TEST(UpdateControllerTest, ResolvesInTheProgramFolder) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  const struct {
    const char* path;
    const char* existing;
    QString resolved;
  } cases[] = {
      {"./maintenancetool.exe", nullptr, folder + "/maintenancetool.exe"},
      {"./maintenancetool.exe", "maintenancetool", folder + "/maintenancetool"},
      {"./maintenancetool.exe", "maintenancetool.exe",
       folder + "/maintenancetool.exe"},
      {"tools/../maintenancetool", nullptr, folder + "/maintenancetool"},
      {"/opt/x/maintenancetool.exe", nullptr, "/opt/x/maintenancetool.exe"},
  };
  for (const auto& c : cases) {
    // The cases share one folder, and a leftover file could change which name the next case finds.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
      QFile::remove(folder + "/" + name);
    if (c.existing) {
      QFile f(folder + "/" + c.existing);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(c.resolved, UpdateController::resolveToolPath(c.path, folder))
        << c.path;
  }
  // Relative to the program, whatever the working folder.
  UpdateController controller("./maintenancetool.exe");
  // Holds only while no bare maintenancetool lies beside the test program.
  EXPECT_EQ(QCoreApplication::applicationDirPath() + "/maintenancetool.exe",
            controller.toolPath());
}

TEST(UpdateControllerTest, StartRecordsTheLevelAndRunsThePresentTool) {
  QTemporaryDir dir;
  const QString record = dir.path() + "/calls";
  // The script lacks the suffix given to the controller, so this start also depends on the
  // fallback to the bare name.
  makeTool(dir.path() + "/maintenancetool", record);
  QObject parent;
  auto* controller =
      new UpdateController(dir.path() + "/maintenancetool.exe", &parent);
  EXPECT_EQ(&parent, controller->parent());
  EXPECT_TRUE(controller->start(UpdateController::AutomaticLevel));
  EXPECT_EQ(QByteArray("--updater\n"), waitForRecord(record));
  EXPECT_EQ(QList<int>{0}, controller->startedLevels());
}

TEST(UpdateControllerTest, AMissingToolIsRecordedButNotRun) {
  QTemporaryDir dir;
  UpdateController controller(dir.path() + "/maintenancetool.exe");
  // Both calls fail, yet both levels are kept in call order: InfoLevel is 2, AutomaticLevel 0.
  EXPECT_FALSE(controller.start(UpdateController::InfoLevel));
  EXPECT_FALSE(controller.start(UpdateController::AutomaticLevel));
  EXPECT_EQ((QList<int>{2, 0}), controller.startedLevels());
}

}  // namespace
}  // namespace QtAutoUpdater

int main(int argc, char** argv) {
  // Must exist before the tests run, because the controller's constructor asks it for the
  // program's folder.
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
