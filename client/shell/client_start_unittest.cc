#include "shell/client_start.h"

#include <stdlib.h>

#include <thread>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMetaType>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "gtest/gtest.h"
#include "login/loginframe.h"
#include "nyx_os/single_instance.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/engine_face.h"
#include "shell/meta_types.h"
#include "shell/string_vars.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "updatecontroller.h"

namespace {

// The process's threads by id, each with its name.
QMap<QString, QString> liveThreads() {
  QMap<QString, QString> threads;
  for (const QString& id : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + id + "/comm");
    if (comm.open(QIODevice::ReadOnly))
      threads.insert(id, QString::fromUtf8(comm.readLine()).trimmed());
  }
  return threads;
}

// What the start-up did with the login window, and what held when.
struct Journal {
  std::vector<std::string> events;
  bool shown = false;
  bool joined = false;
  QMap<QString, QString> params;
  bool metaTypesBeforeWindow = false;
  bool logOpenAtDelete = false;
};

class RecordingLoginWindow : public QObject {
 public:
  explicit RecordingLoginWindow(Journal* journal) : journal_(journal) {}
  ~RecordingLoginWindow() override {
    journal_->logOpenAtDelete = !clientLog().currentPath().isEmpty();
    journal_->events.push_back("window deleted");
  }

 private:
  Journal* journal_;
};

class ClientStartTest : public testing::Test {
 protected:
  void SetUp() override {
    static RecordingEngineFace face;
    setEngineFace(&face);
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
  }

  // Writes the settings file before the store's first (and only) load.
  void writeSettings(const QByteArray& body) {
    QDir().mkpath(getDataPath() + "custom");
    QFile f(getDataPath() + "custom/setting.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[setting]\n" + body);
  }

  int run(const QStringList& arguments) {
    std::vector<QByteArray> bytes{"Corvala"};
    for (const QString& a : arguments)
      bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
      argv.push_back(b.data());
    argv.push_back(nullptr);
    ClientStartParts parts;
    parts.openLoginWindow = [this](bool show,
                                   const QMap<QString, QString>& params) {
      journal_.events.push_back("window made");
      journal_.shown = show;
      journal_.joined = !show;
      journal_.params = params;
      int count = 0;
      const char* const* names = clientMetaTypeNames(&count);
      journal_.metaTypesBeforeWindow = true;
      for (int i = 0; i < count; ++i)
        journal_.metaTypesBeforeWindow &= QMetaType::type(names[i]) != 0;
      // The room's and the audio page's queued types among them, before
      // any room window or page registers its own.
      for (const char* name :
           {"vexo::nyx::AudioInfo", "vexo::nyx::ConnectionStatus", "vexo::nyx::Message",
            "vexo::nyx::OutgoingInviteType", "vexo::nyx::OutgoingStatus"})
        journal_.metaTypesBeforeWindow &= QMetaType::type(name) != 0;
      QTimer::singleShot(0, [this] {
        journal_.events.push_back("quit");
        qApp->quit();
      });
      return new RecordingLoginWindow(&journal_);
    };
    return runClient(*qApp, int(argv.size() - 1), argv.data(), parts);
  }

  QByteArray logText() const {
    QByteArray all;
    for (const QString& name : QDir(logFolderPath()).entryList({"*.txt"}))
      all += [&] {
        QFile f(logFolderPath() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }();
    return all;
  }

  QTemporaryDir runtime_;
  Journal journal_;
  RecordingBoxPresenter boxes_;
};

TEST_F(ClientStartTest, WithoutArgumentsTheWindowIsShown) {
  EXPECT_EQ(0, run({}));
  EXPECT_TRUE(journal_.shown);
  EXPECT_TRUE(journal_.params.isEmpty());
}

TEST_F(ClientStartTest, ArgumentsGiveADirectJoinWithTheirPairs) {
  const struct {
    QStringList arguments;
    QMap<QString, QString> params;
  } cases[] = {
      {{"x"}, {}},
      {{"a=b", "a=c", "k=", "u=v=w"}, {{"a", "c"}, {"k", ""}}},
      {{"id=8801", "name=张三", "isOpenVideo=TRUE"},
       {{"id", "8801"}, {"name", QString::fromUtf8("张三")}, {"isOpenVideo", "TRUE"}}},
  };
  for (const auto& c : cases) {
    journal_ = Journal();
    // Each run holds its instance lock for the rest of the process.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(0, run(c.arguments));
    EXPECT_TRUE(journal_.joined);
    EXPECT_EQ(c.params, journal_.params) << c.arguments.join(' ').toStdString();
  }
}

TEST_F(ClientStartTest, MetaTypesComeBeforeTheWindowAndShutdownRunsInOrder) {
  // An installation's program folder has its plugins; the working folder's
  // are never looked at.
  ASSERT_TRUE(QDir().mkpath(getAppDir() + "plugins"));
  QTemporaryDir cwd;
  ASSERT_TRUE(QDir().mkpath(cwd.path() + "/plugins"));
  const QString previousCwd = QDir::currentPath();
  QDir::setCurrent(cwd.path());
  EXPECT_EQ(0, run({}));
  QDir::setCurrent(previousCwd);
  EXPECT_TRUE(journal_.metaTypesBeforeWindow);
  EXPECT_EQ((std::vector<std::string>{"window made", "quit", "window deleted"}),
            journal_.events);
  // The window went while the log was open; the log closed after it.
  EXPECT_TRUE(journal_.logOpenAtDelete);
  EXPECT_TRUE(clientLog().currentPath().isEmpty());
  EXPECT_EQ(QMetaType::type("vexo::nyx::MicrophoneStatus"),
            QMetaType::type("vexo::nyx::CameraStatus"));
  EXPECT_EQ(QMetaType::type("std::string"), QMetaType::type("vexo::UserId"));
  // Plugins come from the program folder, not the working one.
  const QStringList paths = qApp->libraryPaths();
  EXPECT_TRUE(paths.contains(getAppDir() + "plugins"))
      << paths.join(' ').toStdString();
  EXPECT_FALSE(paths.contains(QDir(cwd.path()).canonicalPath() + "/plugins"));
  EXPECT_FALSE(qApp->quitOnLastWindowClosed());
}

TEST_F(ClientStartTest, SecretValuesAreLoggedMasked) {
  EXPECT_EQ(0, run({"id=8801", "pwd=hunter2", "sessionId=sess-77",
                    "token=tok-99", "roomPassword=pw-55", "name=Ann"}));
  const QByteArray log = logText();
  EXPECT_TRUE(log.contains("args 1 : \"id=8801\" key: \"id\" value: \"8801\""))
      << log.toStdString();
  EXPECT_TRUE(log.contains("args 2 : \"pwd=***\" key: \"pwd\" value: \"***\""));
  EXPECT_TRUE(log.contains("value: \"Ann\""));
  for (const char* secret : {"hunter2", "sess-77", "tok-99", "pw-55"})
    EXPECT_FALSE(log.contains(secret)) << secret;
  EXPECT_EQ("hunter2", journal_.params.value("pwd"));
}

TEST_F(ClientStartTest, ASecondInstanceSaysSoAndLogsNothing) {
  ASSERT_EQ(platform::SingleInstance::Result::First,
            platform::SingleInstance::acquire("CORVALA_CLIENT"));
  EXPECT_EQ(0, run({}));
  EXPECT_TRUE(journal_.events.empty());
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ(alreadyRunningText(), boxes_.boxes[0].text);
  EXPECT_EQ(QString::fromUtf8("客户端正在运行！"), boxes_.boxes[0].text);
  EXPECT_TRUE(QDir(logFolderPath()).entryList(QDir::Files).isEmpty());
}

TEST_F(ClientStartTest, WithMultipleClientsASecondInstanceRuns) {
  writeSettings("multipleClients=true\n");
  ASSERT_EQ(platform::SingleInstance::Result::First,
            platform::SingleInstance::acquire("CORVALA_CLIENT"));
  EXPECT_EQ(0, run({}));
  EXPECT_TRUE(journal_.shown);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ClientStartTest, NoThreadOfTheRunOutlivesIt) {
  // The update check is under way when the run ends: its network
  // manager's thread must be gone before the application object goes, or
  // it delivers into a dead application.
  // A thread checker starts its own thread beside the process's first.
  std::thread([] {}).join();
  const QMap<QString, QString> before = liveThreads();
  EXPECT_EQ(0, run({}));
  // Qt's own: the pooled workers of the name lookups and the bearer
  // thread end with the application object, the bus connection's thread
  // is the process's.
  static const QStringList kQtsOwn{"Thread (pooled)", "Qt bearer threa",
                                   "QDBusConnection"};
  const auto leftOver = [&] {
    QStringList left;
    const QMap<QString, QString> after = liveThreads();
    for (auto it = after.begin(); it != after.end(); ++it) {
      if (!before.contains(it.key()) && !kQtsOwn.contains(it.value()))
        left << it.value();
    }
    return left;
  };
  // A thread Qt has let go of still takes a moment to leave the system's
  // list; one that runs on never does.
  QElapsedTimer waited;
  waited.start();
  while (!leftOver().isEmpty() && waited.elapsed() < 5000)
    QThread::msleep(1);
  EXPECT_EQ("", leftOver().join(", ").toStdString());
}

TEST_F(ClientStartTest, AnUnusableLockRunsAsTheFirst) {
  qputenv("XDG_RUNTIME_DIR", (runtime_.path() + "/missing").toLocal8Bit());
  EXPECT_EQ(0, run({}));
  EXPECT_TRUE(journal_.shown);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST(UpdaterLaunchTest, TheProgramFoldersMaintenanceToolRecordsItsCall) {
  // The tool of an installation: "./maintenancetool.exe" beside the
  // program, found without its suffix here.
  const QString calls = getDataPath() + "custom/maintenancetool.calls";
  QFile::remove(calls);
  QtAutoUpdater::UpdateController controller("./maintenancetool.exe", qApp);
  EXPECT_EQ(getAppDir() + "maintenancetool", controller.toolPath());
  ASSERT_TRUE(controller.start(QtAutoUpdater::UpdateController::InfoLevel));
  QElapsedTimer waited;
  waited.start();
  QByteArray text;
  while (!text.endsWith('\n') && waited.elapsed() < 20000) {
    QFile f(calls);
    if (f.open(QIODevice::ReadOnly))
      text = f.readAll();
    QThread::msleep(10);
  }
  EXPECT_EQ(QByteArray("--updater\n"), text);
}

TEST(LoginFrameTest, UninstallQuitsAndOtherParametersAreKept) {
  loginframe window;
  EXPECT_FALSE(window.accessibleName().isEmpty());
  EXPECT_EQ(getStringVar("nyx3.name"), window.accessibleName());
  window.directJoinMeeting({{"id", "8801"}, {"uninstall", "false"}});
  EXPECT_EQ(QString("8801"), window.pendingLaunchParams().value("id"));
  bool quit = false;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
  QTimer::singleShot(0, [&] {
    window.directJoinMeeting({{"uninstall", "true"}});
  });
  // The quit reaches the loop that runs; without it the test would hang
  // until ctest's time-out.
  qApp->exec();
  EXPECT_TRUE(quit);
}

}  // namespace
