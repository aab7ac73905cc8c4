/*
 * Checks crash handling from its helpers up to real crashes. Dump names, zone offsets and the
 * module filter are tested in process, while crashes, kills and exits happen in death-test
 * children. The fixtures choose the threadsafe style, so a child starts the test program afresh
 * and runs SetUp and the test body again up to EXPECT_EXIT. The parent then judges by the child's
 * exit status and by what it left under the data root. A child that finds its own setup wrong
 * leaves with an exit code the expectation does not accept.
 */
#include "shell/crash_handler.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "gtest/gtest.h"
#include "nyx_os/testing/stack_overflow.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/engine_face.h"
#include "shell/setting_manager.h"
#include "testing/recording_engine_face.h"

namespace {

using platform::DumpCallbackInput;
using platform::DumpCallbackOutput;
using platform::DumpCallbackType;

// The times are UTC because formatDumpName knows no zone: it splits the seconds it gets as they
// are. A null version counts as an empty one. In the last case both slashes and the line feed
// become '_' while the dots stay, so the name cannot lead out of the dump folder.
TEST(CrashDumpNameTest, StampsTheLocalTimeAndTheVersion) {
  const struct {
    QDateTime time;
    const char* version;
    const char* name;
  } cases[] = {
      {QDateTime(QDate(2026, 3, 5), QTime(14, 30, 7), Qt::UTC), "2.5.1",
       "2026_03_05_14_30_07_v2.5.1_core.dmp"},
      {QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0), Qt::UTC), "",
       "2024_02_29_00_00_00_v_core.dmp"},
      {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC), nullptr,
       "1999_12_31_23_59_59_v_core.dmp"},
      {QDateTime(QDate(2026, 1, 1), QTime(9, 5, 0), Qt::UTC), "../../x\ny",
       "2026_01_01_09_05_00_v.._.._x_y_core.dmp"},
  };
  for (const auto& c : cases) {
    char out[128];
    const size_t n =
        formatDumpName(out, sizeof(out), c.time.toSecsSinceEpoch(), c.version);
    EXPECT_EQ(strlen(c.name), n);
    EXPECT_STREQ(c.name, out);
  }
  // Version "1" needs 19 + 2 + 1 + 9 = 31 characters and a closing zero, 32 bytes. With 20 the
  // function returns 0 before writing, rather than cutting the name short.
  char tiny[20];
  EXPECT_EQ(0u, formatDumpName(tiny, sizeof(tiny), 0, "1"));
}

// A dump is named by the local time of the crash: after a change to or
// from summer time since start-up too.
TEST(CrashDumpNameTest, TheLocalOffsetIsTheOneAtTheCrash) {
  const QByteArray oldZone = qgetenv("TZ");
  // Central Europe's rules (no zone files needed): summer time from the
  // last Sunday of March, 01:00 UTC, to the last Sunday of October.
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  auto utc = [](int month, int day, int hour) {
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC).toSecsSinceEpoch();
  };
  prepareZoneOffsets(utc(3, 1, 0));
  // The pairs sit on both sides of each change: on 29 March 00:00 UTC is still one hour ahead and
  // 01:00 already two, and on 25 October the same hours go back from two to one. This holds only
  // if the search in prepareZoneOffsets stops at the exact first second of the new offset.
  const struct {
    int64_t at;
    int offsetHours;
  } cases[] = {
      {utc(3, 1, 12), 1},  {utc(3, 29, 0), 1},  {utc(3, 29, 1), 2},
      {utc(7, 1, 0), 2},   {utc(10, 25, 0), 2}, {utc(10, 25, 1), 1},
      {utc(12, 24, 0), 1}, {utc(2, 1, 0), 1},  // before the preparation
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.at + c.offsetHours * 3600, localDumpSeconds(c.at)) << c.at;
  // A variable that was not set has to be removed again, since an empty TZ is not the same as
  // none.
  if (oldZone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldZone);
  // Makes the C library take up the restored zone. The offsets prepared above stay in the process,
  // but the crash tests get their own when the child calls installCrashHandler.
  tzset();
}

// The name is what follows the last slash of either kind, cut at its last dot, and must be exactly
// five characters long. So "ntdll32" fails by length, a folder called ntdll does not count, and a
// path ending in a separator leaves an empty name.
TEST(CrashFilterCallbackTest, IsNtdllComparesTheBareFileName) {
  const struct {
    const char* path;
    bool ntdll;
  } cases[] = {{nullptr, false},
               {"", false},
               {"ntdll", true},
               {"NTDLL.DLL", true},
               {"C:\\Windows\\System32\\ntdll.dll", true},
               {"C:/Windows/System32/NtDll.Dll", true},
               {"/usr/lib/ntdll.so", true},
               {"ntdll32.dll", false},
               {"C:\\ntdll\\kernel32.dll", false},
               {"myntdll.dll", false},
               {"ntdll.dll\\", false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.ntdll, isNtdllModule(c.path)) << (c.path ? c.path : "null");
}

// A module is included in any case; what changes is the data section bit, cleared unless the path
// names ntdll, so a null path loses it too. IncludeModule leaves the flags alone, and types
// without a case of their own, such as Memory and Cancel, are answered with false.
TEST(CrashFilterCallbackTest, KeepsDataSectionsOfNtdllOnly) {
  const uint32_t all = platform::kModuleWriteModule |
                       platform::kModuleWriteDataSeg |
                       platform::kModuleWriteCodeSegs;
  const struct {
    DumpCallbackType type;
    const char* path;
    uint32_t flags;
    bool included;
    uint32_t flagsAfter;
  } cases[] = {
      {DumpCallbackType::Module, "/opt/Corvala", all, true,
       all & ~platform::kModuleWriteDataSeg},
      {DumpCallbackType::Module, "C:\\Windows\\ntdll.dll", all, true, all},
      {DumpCallbackType::Module, nullptr, all, true,
       all & ~platform::kModuleWriteDataSeg},
      {DumpCallbackType::Module, "/opt/Corvala", platform::kModuleWriteModule,
       true, platform::kModuleWriteModule},
      {DumpCallbackType::Thread, nullptr, 0, true, 0},
      {DumpCallbackType::ThreadEx, nullptr, 0, true, 0},
      {DumpCallbackType::IncludeThread, nullptr, 0, true, 0},
      {DumpCallbackType::IncludeModule, "/opt/Corvala", all, true, all},
      {DumpCallbackType::Memory, nullptr, 0, false, 0},
      {DumpCallbackType::Cancel, nullptr, 0, false, 0},
  };
  for (const auto& c : cases) {
    DumpCallbackInput in;
    in.type = c.type;
    in.modulePath = c.path;
    DumpCallbackOutput out;
    out.moduleWriteFlags = c.flags;
    EXPECT_EQ(c.included, dumpFilterCallback(nullptr, &in, &out))
        << int(c.type);
    EXPECT_EQ(c.flagsAfter, out.moduleWriteFlags) << int(c.type);
  }
  // The callback checks both pointers before it reads the type, so what these two hold does not
  // matter.
  DumpCallbackInput in;
  DumpCallbackOutput out;
  EXPECT_FALSE(dumpFilterCallback(nullptr, nullptr, &out));
  EXPECT_FALSE(dumpFilterCallback(nullptr, &in, nullptr));
  EXPECT_FALSE(dumpFilterCallback(nullptr, nullptr, nullptr));
}

// Writes no dump and starts no reporter, so the LaterFilter case would miss both if this filter
// ever replaced crashFilter.
long otherFilter(platform::ExceptionPointers*) {
  return platform::kExceptionContinueSearch;
}

// ThreadOverflow: a thread the client prepared as it starts uses up its
// stack.
enum class Setup { Plain, LaterFilter, NoFolder, ThreadOverflow };

class OverflowingThread : public QThread {
  void run() override { nyx_os::overflowStack(); }
};

// The signal is at once the way the child crashes, the status the parent expects and the number
// the dump must carry.
struct CrashCase {
  int signal;
  const char* version;
  Setup setup;
};

// A child of the test program crashes with the client's handler in
// force; the dump goes to the data root of the test program, the reporter
// is the built crashkite beside the test program.
class ClientCrashTest : public testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Leftovers of an earlier case would pass for results of this one. The child clears them again
    // in its own SetUp, which does no harm because that comes before the crash.
    QDir(crash()).removeRecursively();
    QFile::remove(calls());
    if (GetParam().setup != Setup::NoFolder) {
      ASSERT_TRUE(QDir().mkpath(crash()));
    }
  }
  static QString crash() { return getDataPath() + "custom/crash/"; }
  static QString calls() { return getDataPath() + "custom/crashkite.calls"; }

  // The null store is deliberate: an undefined-behaviour checker must let
  // it reach the processor.
  __attribute__((no_sanitize("undefined"))) static void crashNow(
      const CrashCase& c) {
    installCrashHandler();
    setCrashVersion(c.version);
    // installCrashHandler has already locked the filter, so setting another must return null and
    // change nothing; exit code 3 reports that it did not.
    if (c.setup == Setup::LaterFilter &&
        platform::setUnhandledExceptionFilter(&otherFilter) != nullptr)
      _exit(3);
    if (c.setup == Setup::ThreadOverflow) {
      OverflowingThread thread;
      // Has to come before start: the stack is set up by a direct connection to the thread's
      // started signal. Exit code 4 below means the overflow did not end the process.
      prepareCrashStackOnStart(&thread);
      thread.start();
      thread.wait();
      _exit(4);
    }
    // This signal comes from a real fault, a store to address zero; the others are sent with
    // raise. The exit below is reached only if the signal did not kill the child, and then fails
    // the expectation.
    if (c.signal == SIGSEGV) {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    ::raise(c.signal);
    _exit(0);
  }

  // The reporter runs on its own; its record appears soon after.
  static QByteArray reporterRecord() {
    // Polls every 10 ms for up to 20 seconds. A record counts only once it ends in a line feed, so
    // a half-written one is read again; on timeout the empty result fails the comparison.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
      QFile f(calls());
      if (f.open(QIODevice::ReadOnly)) {
        const QByteArray text = f.readAll();
        if (text.endsWith('\n'))
          return text;
      }
      QThread::msleep(10);
    }
    return QByteArray();
  }
};

TEST_P(ClientCrashTest, WritesTheDumpAndStartsTheReporter) {
  const CrashCase c = GetParam();
  ASSERT_TRUE(QFileInfo(getAppDir() + "crashkite").isExecutable());
  // Dump names carry whole seconds. With a start at 10.8 and a crash at 10.9 the stamp reads 10.0,
  // which would lie before the start without this second of slack.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_EXIT(crashNow(c), testing::KilledBySignal(c.signal), "");
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  EXPECT_EQ(QByteArray("Corvala\n"), reporterRecord());

  const QStringList dumps = QDir(crash()).entryList(QDir::Files);
  // The reporter's record was checked above, so this case shows that it starts even when no dump
  // can be written, and that the handler did not make the folder.
  if (c.setup == Setup::NoFolder) {
    EXPECT_FALSE(QFileInfo::exists(crash()));
    return;
  }
  ASSERT_EQ(1, dumps.size());
  const QRegularExpressionMatch m =
      QRegularExpression("^(\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d)_v(.*)_core\\.dmp$")
          .match(dumps[0]);
  ASSERT_TRUE(m.hasMatch()) << dumps[0].toStdString();
  EXPECT_EQ(QString(c.version), m.captured(2));
  const QDateTime stamp =
      QDateTime::fromString(m.captured(1), "yyyy_MM_dd_hh_mm_ss");
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);

  const QString path = crash() + dumps[0];
  struct stat st;
  ASSERT_EQ(0, ::stat(QFile::encodeName(path).constData(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  platform::CrashDump dump;
  ASSERT_TRUE(platform::parseCrashDump(f.readAll().toStdString(), &dump));
  EXPECT_EQ(c.signal, dump.signal);
  EXPECT_FALSE(dump.frames.empty());
  // On Linux the main thread's id equals the process id, so different numbers show that the dump
  // comes from the second thread.
  if (c.setup == Setup::ThreadOverflow) {
    EXPECT_NE(dump.pid, dump.tid) << "not written on the crashing thread";
  }
  // Only ntdll would keep its data sections.
  for (const auto& module : dump.modules)
    EXPECT_EQ(0u, module.second & platform::kModuleWriteDataSeg);
}

INSTANTIATE_TEST_SUITE_P(
    Signals,
    ClientCrashTest,
    testing::Values(CrashCase{SIGSEGV, "2.5.1", Setup::Plain},
                    CrashCase{SIGBUS, "2.5.1", Setup::Plain},
                    CrashCase{SIGILL, "", Setup::Plain},
                    CrashCase{SIGFPE, "2.5.1", Setup::Plain},
                    CrashCase{SIGABRT, "0.0.0", Setup::Plain},
                    CrashCase{SIGTRAP, "2.5.1", Setup::Plain},
                    CrashCase{SIGSEGV, "2.5.1", Setup::LaterFilter},
                    CrashCase{SIGSEGV, "2.5.1", Setup::NoFolder},
                    CrashCase{SIGSEGV, "2.5.1", Setup::ThreadOverflow}));

// The client log's files as the system has them, read without the log.
QByteArray clientLogFiles() {
  QByteArray all;
  const QString folder = logFolderPath();
  // Files are joined in name order, which the search for lines in order relies on when the log
  // spans several files.
  for (const QString& name : QDir(folder).entryList({"*.txt"})) {
    QFile f(folder + name);
    if (f.open(QIODevice::ReadOnly))
      all += f.readAll();
  }
  return all;
}

// Kill: SIGKILL, which no handler of the program sees.
enum class LogEnd { Crash, Exit, Kill };

class ClientLogEndTest : public testing::TestWithParam<LogEnd> {
 protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
  }
  // Lines of this run: the child (started afresh) names its parent.
  static QString marker(pid_t testProcess) {
    // For a crash in process 1234 this gives "end 0 of run 1234 line ". The log is not cleared
    // beforehand, so the process number is what keeps older lines from matching.
    return QString("end %1 of run %2 line ")
        .arg(int(GetParam()))
        .arg(testProcess);
  }
  // The child logs through the program's log (buffered: the application
  // object is there, its event loop never turns), then crashes with the
  // client's handler in force or returns from main.
  __attribute__((no_sanitize("undefined"))) void logThenEnd() {
    const QString marker_ = marker(getppid());
    static RecordingEngineFace face;
    setEngineFace(&face);
    installCrashHandler();
    const QtMessageHandler previous = qInstallMessageHandler(&logMessageHandler);
    for (int i = 0; i < kLines; ++i)
      qDebug().noquote() << marker_ + QString::number(i);
    qInstallMessageHandler(previous);
    // Still waiting in the buffer, or the end proves nothing.
    if (clientLogFiles().contains(marker_.toUtf8()))
      _exit(5);
    if (GetParam() == LogEnd::Crash) {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    // exit and not _exit: it runs the exit handlers and static destructors as a return from main
    // would, and _exit would skip them.
    exit(0);
  }

  // Few enough to stay in the buffer; if any reached the file early, the child would leave with
  // code 5.
  static constexpr int kLines = 50;
};

TEST_P(ClientLogEndTest, EveryLineLoggedBeforeTheEndIsInTheFileInOrder) {
  if (GetParam() == LogEnd::Crash)
    EXPECT_EXIT(logThenEnd(), testing::KilledBySignal(SIGSEGV), "");
  else
    EXPECT_EXIT(logThenEnd(), testing::ExitedWithCode(0), "");
  const QByteArray text = clientLogFiles();
  const QString marker_ = marker(getpid());
  int from = 0;
  for (int i = 0; i < kLines; ++i) {
    const QByteArray line =
        " " + (marker_ + QString::number(i)).toUtf8() + "\r\n";
    const int at = text.indexOf(line, from);
    ASSERT_GE(at, 0) << "line " << i << " missing or out of order";
    from = at + line.size();
  }
}

// Kill is left out: the lines are still in the process's memory, and SIGKILL gives neither the
// crash filter nor the exit handlers a chance to write them.
INSTANTIATE_TEST_SUITE_P(Ends,
                         ClientLogEndTest,
                         testing::Values(LogEnd::Crash, LogEnd::Exit));

class SettingsEndTest : public testing::TestWithParam<LogEnd> {
 protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
  }
  static QString ini() { return getDataPath() + "custom/setting.ini"; }
  // This run's values: the child (started afresh) names its parent.
  static QString room(pid_t testProcess) {
    // Process 1234 killed gives "12342", and user makes "end12342@20" of it, so values left by
    // another run or another end do not match.
    return QString::number(testProcess) + QString::number(int(GetParam()));
  }
  static QString user(pid_t testProcess) {
    return "end" + room(testProcess) + "@20";
  }
  // The child changes the program's settings (the keys a join changes
  // among them), then crashes with the client's handler in force, is
  // killed, or returns from main.
  __attribute__((no_sanitize("undefined"))) void changeThenEnd() {
    static RecordingEngineFace face;
    setEngineFace(&face);
    installCrashHandler();
    CSettingManager* settings = CSettingManager::instance();
    settings->setUserId(user(getppid()));
    settings->SetRoomID(room(getppid()));
    // Flipping the value, rather than setting a fixed one, makes sure the file has to change
    // whatever it held before.
    settings->setIsUserNext(!settings->isUserNext());
    if (GetParam() == LogEnd::Crash) {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    // Nothing can run after this signal, so the case passes only if each change was written to the
    // file when it was made.
    if (GetParam() == LogEnd::Kill)
      raise(SIGKILL);
    exit(0);
  }
};

TEST_P(SettingsEndTest, EveryChangeBeforeTheEndIsInTheFile) {
  RecordingEngineFace face;
  // Read before the child runs, through a manager that is gone again by then; the child's flip is
  // later measured against it.
  const bool keepName = [&] {
    CSettingManager before(ini(), &face);
    before.load();
    return before.isUserNext();
  }();
  if (GetParam() == LogEnd::Crash)
    EXPECT_EXIT(changeThenEnd(), testing::KilledBySignal(SIGSEGV), "");
  else if (GetParam() == LogEnd::Kill)
    EXPECT_EXIT(changeThenEnd(), testing::KilledBySignal(SIGKILL), "");
  else
    EXPECT_EXIT(changeThenEnd(), testing::ExitedWithCode(0), "");
  // A new manager loads from disk what the child left. The raw text is checked as well, so that
  // the key names and the 0 or 1 form are fixed too, not just what the manager reads back.
  CSettingManager after(ini(), &face);
  after.load();
  EXPECT_EQ(room(getpid()), after.getRoomId());
  EXPECT_EQ(user(getpid()), after.getUserId());
  EXPECT_EQ(!keepName, after.isUserNext());
  QFile file(ini());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("roomid=" + room(getpid()).toUtf8())) << text.constData();
  EXPECT_TRUE(text.contains(QByteArray("isUserNext=") + (keepName ? "0" : "1")))
      << text.constData();
}

INSTANTIATE_TEST_SUITE_P(Ends,
                         SettingsEndTest,
                         testing::Values(LogEnd::Crash, LogEnd::Exit, LogEnd::Kill));

// The crash folder decides whether dumps are written, so seeding creates it for a new root only.
// Once removed it must stay removed, or the next seeding would turn dumps on again.
TEST(DataRootCrashFolderTest, ANewDataRootHasTheCrashFolderOnlyOnce) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/root/";
  ASSERT_TRUE(seedDataRoot(getAppDir(), root));
  EXPECT_TRUE(QFileInfo(root + "custom/crash").isDir());
  ASSERT_TRUE(QDir(root + "custom/crash").removeRecursively());
  ASSERT_TRUE(seedDataRoot(getAppDir(), root));
  EXPECT_FALSE(QFileInfo::exists(root + "custom/crash"));
}

}  // namespace
