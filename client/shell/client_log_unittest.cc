#include "shell/client_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>

#include "gtest/gtest.h"
#include "shell/engine_face.h"
#include "testing/recording_engine_face.h"

namespace {

// The pattern ends in \r because linesOf() splits at \n only and leaves the CR on each line.
const QRegularExpression kLine(
    "^\\[\\d\\d:\\d\\d:\\d\\d\\]: (Debug|Warning|Critical|Fatal|Info): - "
    "\\d+ .*\\r$");

// A file that cannot be opened reads as empty, so callers cannot tell a missing file from an empty
// one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of a log file, each still ending in its CR.
QList<QByteArray> linesOf(const QString& path) {
  // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece, which is dropped. An empty file
  // gives one empty piece and so ends as an empty list. A last line without its \n would stay and
  // count as a line.
  QList<QByteArray> lines = readFile(path).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

// Sets a file's modification time through the shell's touch. With |link| the -h option dates the
// link itself instead of its target. The path stands in single quotes, so it must not contain one.
// A failed assertion returns from this helper only; the calling test goes on.
void touchDaysAgo(const QString& path, int days, bool link = false) {
  const QString command = QString("touch %1 -d '%2 days ago' '%3'")
                              .arg(link ? "-h" : "")
                              .arg(days)
                              .arg(path);
  ASSERT_EQ(0, system(command.toLocal8Bit().constData())) << command.toStdString();
}

// The logs made here hold callables that capture the fixture, so a log must not outlive its test.
// Setting now_ moves the clock for logs that already exist.
class ClientLogTest : public testing::Test {
 protected:
  QString folder() const { return dir_.path() + "/custom/logs/"; }
  std::unique_ptr<ClientLog> makeLog(const QString& where) {
    return std::make_unique<ClientLog>(
        where, [this](const QString& f) { sdkFolders_.push_back(f); },
        [this] { return now_; });
  }
  std::unique_ptr<ClientLog> makeLog() { return makeLog(folder()); }
  // A log whose flush timer is the test's: arming is counted, and the
  // test fires the timer by flushing.
  std::unique_ptr<ClientLog> makeBufferedLog() {
    return std::make_unique<ClientLog>(
        folder(), [](const QString&) {}, [this] { return now_; },
        [this] {
          // Atomic because in the four-thread test any writer may be the one that arms the timer.
          // Returning true tells the log that a flush will come, so lines may wait in the buffer.
          ++arms_;
          return true;
        });
  }
  // The file as the system has it, without asking the log (which flushes).
  QList<QByteArray> onDisk() const {
    // The name is now_'s initial value, 14:30:00, so this finds the file only if the log opened it
    // before the test moved the clock.
    return linesOf(folder() + "2026-03-05_143000.txt");
  }

  QTemporaryDir dir_;
  QDateTime now_{QDate(2026, 3, 5), QTime(14, 30, 0)};
  QTime lineTime_{14, 30, 0};
  std::vector<QString> sdkFolders_;
  std::atomic<int> arms_{0};
};

TEST_F(ClientLogTest, NamesTheFileByTheStartTimeAndHandsTheSdkTheFolder) {
  auto log = makeLog();
  EXPECT_TRUE(log->init());
  EXPECT_EQ(folder() + "2026-03-05_143000.txt", log->currentPath());
  ASSERT_EQ(1u, sdkFolders_.size());
  EXPECT_EQ(folder(), sdkFolders_[0]);
  // A second call opens nothing new.
  now_ = now_.addSecs(5);
  // Five seconds on, a second opening would hand the folder over again, so the count staying at
  // one shows that the first file is kept.
  EXPECT_TRUE(log->init());
  EXPECT_EQ(1u, sdkFolders_.size());

  struct stat st;
  ASSERT_EQ(0, ::stat(QFile::encodeName(log->currentPath()).constData(), &st));
  // The mask strips the file type bits; what remains must be read and write for the owner and
  // nothing for anyone else.
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(ClientLogTest, EveryTypeWritesALineOfTheFormat) {
  const struct {
    QtMsgType type;
    const char* word;
  } cases[] = {{QtDebugMsg, "Debug:"},       {QtWarningMsg, "Warning:"},
               {QtCriticalMsg, "Critical:"}, {QtFatalMsg, "Fatal:"},
               {QtInfoMsg, "Info:"}};
  auto log = makeLog();
  for (const auto& c : cases)
    log->writeUtf8(formatLogLine(c.type, "text of the message", lineTime_, 4711));
  const QList<QByteArray> lines = linesOf(log->currentPath());
  ASSERT_EQ(5, lines.size());
  for (int i = 0; i < 5; ++i) {
    const QString line = QString::fromUtf8(lines[i]);
    EXPECT_TRUE(kLine.match(line).hasMatch()) << line.toStdString();
    // The formatter is given no line end; the CR comes from writing the line. Line i belongs to
    // cases[i], so this also checks that the order of writing is kept.
    EXPECT_EQ(QString("[14:30:00]: %1 - 4711 text of the message\r")
                  .arg(cases[i].word),
              line);
  }
}

TEST_F(ClientLogTest, HandlerWritesQtMessagesWithTheThreadId) {
  // The program's own log in the test program's data root; the settings
  // store it asks for the SDK's log hands it to a recording engine.
  static RecordingEngineFace face;
  setEngineFace(&face);
  QtMessageHandler previous = qInstallMessageHandler(&logMessageHandler);
  qDebug("handler debug %d", 1);
  qWarning("handler QPainter warning");
  qCritical("handler QPainter critical");
  qInfo("handler info");
  // The former handler is back before the first assertion, so a failed ASSERT, which leaves the
  // test early, cannot leave the log's handler installed.
  qInstallMessageHandler(previous);
  const QString path = clientLog().currentPath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.startsWith(logFolderPath()));
  // This log is shared by the whole process and may hold other lines, so only those with this
  // test's marker are counted.
  QStringList mine;
  for (const QByteArray& l : linesOf(path))
    if (l.contains("handler "))
      mine << QString::fromUtf8(l);
  // Four messages went in and three come out: the warning that names QPainter is dropped as noise,
  // while the critical one with the same word stays.
  ASSERT_EQ(3, mine.size()) << mine.join('\n').toStdString();
  const QString tid = QString::number(long(::gettid()));
  EXPECT_TRUE(mine[0].endsWith(" - " + tid + " handler debug 1\r"));
  EXPECT_TRUE(mine[1].contains("Critical: - " + tid + " handler QPainter"));
  EXPECT_TRUE(mine[2].contains("Info: - " + tid + " handler info"));
  for (const QString& l : mine)
    EXPECT_TRUE(kLine.match(l).hasMatch()) << l.toStdString();
}

TEST(ClientLogFormatTest, TheThreadIdIsWrittenInDecimalWhateverItsSize) {
  const long ids[] = {0, 7, 4194304, LONG_MAX};
  for (long id : ids)
    EXPECT_EQ("[09:05:01]: Debug: - " + QByteArray::number(qlonglong(id)) + " m",
              formatLogLine(QtDebugMsg, "m", QTime(9, 5, 1), id))
        << id;
}

TEST(ClientLogFilterTest, DropsQtNoiseOnlyAtDebugAndWarning) {
  // The outcome depends on type and text together: the same QPainter text is dropped as a warning
  // and kept as critical. Matching is case-sensitive and finds the word inside a longer one, as in
  // "QQPainter".
  const struct {
    QtMsgType type;
    const char* text;
    bool ignored;
  } cases[] = {
      {QtDebugMsg, "Unknown property cursor", true},
      {QtWarningMsg, "QPainter::begin: Paint device returned engine == 0", true},
      {QtWarningMsg, "QLayout: Attempting to add", true},
      {QtCriticalMsg, "QPainter::begin: Paint device returned engine == 0", false},
      {QtFatalMsg, "QLayout", false},
      {QtInfoMsg, "Unknown property", false},
      {QtWarningMsg, "qpainter in lower case", false},
      {QtDebugMsg, "an ordinary line", false},
      {QtWarningMsg, "", false},
      // The word anywhere in the line, at its very end too; parts of the
      // words are not the words.
      {QtDebugMsg, "setGeometry of a child: QLayout", true},
      {QtDebugMsg, "x Unknown property", true},
      {QtWarningMsg, "QPainte QLayou Unknown propert", false},
      {QtDebugMsg, "QQPainter", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.ignored, isIgnoredLogMessage(c.type, c.text))
        << c.type << " " << c.text;
  // A long line, the word after the first five hundred characters.
  const QString filler(600, QLatin1Char('a'));
  // The word starts at index 600 and ends with the text, so the search must reach the last
  // character. The next check cuts off the final "r" and must not match.
  EXPECT_TRUE(isIgnoredLogMessage(QtDebugMsg, filler + "QPainter"));
  EXPECT_FALSE(isIgnoredLogMessage(QtDebugMsg, filler + "QPainte"));
}

TEST_F(ClientLogTest, TwoRunsInOneSecondShareTheFile) {
  auto first = makeLog();
  auto second = makeLog();
  // Both logs have the same clock and so the same file name. The second must append: if it
  // truncated the file, the first line would be lost.
  first->write("from the first");
  second->write("from the second");
  ASSERT_EQ(first->currentPath(), second->currentPath());
  const QList<QByteArray> lines = linesOf(first->currentPath());
  ASSERT_EQ(2, lines.size());
  EXPECT_EQ("from the first\r", lines[0]);
  EXPECT_EQ("from the second\r", lines[1]);
}

TEST_F(ClientLogTest, AFileThatCannotBeMadeIsTriedAgainUnderANewName) {
  // A plain file where the log folder should be.
  QDir().mkpath(dir_.path() + "/custom");
  QFile blocker(dir_.path() + "/custom/logs");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto log = makeLog();
  EXPECT_FALSE(log->init());
  EXPECT_TRUE(log->currentPath().isEmpty());
  log->write("lost while nothing can be made");

  // With the blocker gone the third attempt succeeds; init() and the lost line were the first two.
  // The clock has moved a second, so the name ends in 143001, not 143000.
  ASSERT_TRUE(QFile::remove(blocker.fileName()));
  now_ = now_.addSecs(1);
  log->write("kept");
  EXPECT_EQ(folder() + "2026-03-05_143001.txt", log->currentPath());
  EXPECT_EQ(QList<QByteArray>{"kept\r"}, linesOf(log->currentPath()));
  // Each attempt handed the SDK a log of its own.
  EXPECT_EQ(3u, sdkFolders_.size());
}

TEST_F(ClientLogTest, AFileThatCannotBeOpenedDropsLinesAndIsNotRetried) {
  QDir().mkpath(folder());
  const QString outside = dir_.path() + "/outside.txt";
  // A link in the folder under this run's name: never followed.
  ASSERT_TRUE(QFile::link(outside, folder() + "2026-03-05_143000.txt"));
  auto log = makeLog();
  // Here the folder exists and only the opening fails, which the log treats as final, unlike the
  // missing folder in the test before.
  EXPECT_FALSE(log->init());
  log->write("dropped");
  now_ = now_.addSecs(1);
  log->write("dropped too");
  // The link's target does not exist, so an open that followed the link would have created it.
  EXPECT_FALSE(QFileInfo::exists(outside));
  EXPECT_EQ(1u, sdkFolders_.size());
  // QDir::System is needed to list a link whose target is missing. The one entry is that link; a
  // retry after the clock moved would have added 143001.
  EXPECT_EQ(1, QDir(folder()).entryList(QDir::Files | QDir::System).size());
}

TEST_F(ClientLogTest, ClosingEndsTheFileAndTheNextLineOpensAnother) {
  auto log = makeLog();
  log->write("one");
  const QString first = log->currentPath();
  log->close();
  EXPECT_TRUE(log->currentPath().isEmpty());
  // Without this step the new file would get the old name, since names resolve to one second.
  now_ = now_.addSecs(2);
  log->write("two");
  EXPECT_NE(first, log->currentPath());
  EXPECT_EQ(QList<QByteArray>{"one\r"}, linesOf(first));
}

TEST_F(ClientLogTest, RemovesRegularFilesOlderThanAWeekOnly) {
  // touch counts its days back from the system's clock, so the log's clock must show real time
  // here instead of the fixed date.
  now_ = QDateTime::currentDateTime();
  QDir().mkpath(folder() + "old_folder");
  const QString outside = dir_.path() + "/outside.log";
  for (const QString& name :
       {folder() + "six.txt", folder() + "eight.txt", folder() + "eight.zip",
        folder() + "nyx_demo_x.log", outside}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(outside, folder() + "link.log"));
  touchDaysAgo(folder() + "six.txt", 6);
  touchDaysAgo(folder() + "eight.txt", 8);
  touchDaysAgo(folder() + "eight.zip", 8);
  touchDaysAgo(folder() + "nyx_demo_x.log", 30);
  touchDaysAgo(outside, 9);
  // The link and its target are both nine days old, so age would condemn either; the link stays
  // because it is not a regular file, and the target because it lies outside the folder.
  touchDaysAgo(folder() + "link.log", 9, true);
  touchDaysAgo(folder() + "old_folder", 9);

  makeLog()->removeOld();
  QStringList left = QDir(folder()).entryList(
      QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  EXPECT_EQ((QStringList{"link.log", "old_folder", "six.txt"}), left);
  EXPECT_TRUE(QFileInfo::exists(outside));
  // A missing folder is no fault.
  makeLog(dir_.path() + "/none/")->removeOld();
}

TEST_F(ClientLogTest, TextIsUtf8WhateverTheLocaleAndEndsAtAZero) {
  QTextCodec* previous = QTextCodec::codecForLocale();
  // Latin-1 has no Chinese characters, so a conversion through the locale's codec would lose them
  // and the byte comparison below would fail.
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
  auto log = makeLog();
  log->writeUtf8(formatLogLine(QtDebugMsg, QString::fromUtf8("会议 ü"), lineTime_, 1));
  QString withZero = "before";
  // Appended as a QChar because a zero inside a literal would end it. The string keeps "after"
  // behind the zero, and the log line must stop at "before".
  withZero += QChar(0);
  withZero += "after";
  log->writeUtf8(formatLogLine(QtDebugMsg, withZero, lineTime_, 1));
  QTextCodec::setCodecForLocale(previous);
  const QList<QByteArray> lines = linesOf(log->currentPath());
  ASSERT_EQ(2, lines.size());
  EXPECT_EQ(QByteArray("[14:30:00]: Debug: - 1 \xe4\xbc\x9a\xe8\xae\xae \xc3\xbc\r"),
            lines[0]);
  EXPECT_EQ(QByteArray("[14:30:00]: Debug: - 1 before\r"), lines[1]);
}

TEST_F(ClientLogTest, EightThreadsBeforeTheFileExistsMakeOneFileOfWholeLines) {
  auto log = makeLog();
  constexpr int kThreads = 8, kLines = 200;
  // Holds the threads back until all eight exist, so that their first writes collide while there
  // is no file yet.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load())
        std::this_thread::yield();
      for (int i = 0; i < kLines; ++i)
        log->writeUtf8(formatLogLine(QtDebugMsg,
                                 QString("thread %1 line %2 ").arg(t).arg(i) +
                                     QString(40, QChar('x')),
                                 lineTime_, t));
    });
  }
  go = true;
  for (auto& th : threads)
    th.join();
  // One hand-over means one opening, although eight threads wrote first. The recorder is a plain
  // vector, so it is read only after the joins.
  EXPECT_EQ(1u, sdkFolders_.size());
  EXPECT_EQ(1, QDir(folder()).entryList(QDir::Files).size());
  const QList<QByteArray> lines = linesOf(log->currentPath());
  ASSERT_EQ(kThreads * kLines, lines.size());
  std::vector<int> next(kThreads, 0);
  for (const QByteArray& l : lines) {
    // The \1 ties the thread id in the line's head to the number in its text, so a line mixed from
    // two threads fails. Threads may interleave freely; next[t] demands only that each thread's
    // own numbers run 0, 1, 2 and so on.
    const QRegularExpressionMatch m =
        QRegularExpression("^\\[14:30:00\\]: Debug: - (\\d) thread \\1 line "
                           "(\\d+) x{40}\\r$")
            .match(QString::fromUtf8(l));
    ASSERT_TRUE(m.hasMatch()) << l.toStdString();
    const int t = m.captured(1).toInt();
    EXPECT_EQ(next[t]++, m.captured(2).toInt());
  }
}

TEST_F(ClientLogTest, BufferedLinesReachTheFileInOrderWhenTheTimerFires) {
  auto log = makeBufferedLog();
  log->write("one");
  log->write("two");
  log->write("three");
  // One timer for the batch; nothing written yet.
  EXPECT_EQ(1, arms_.load());
  EXPECT_TRUE(onDisk().isEmpty());
  log->flush();
  EXPECT_EQ((QList<QByteArray>{"one\r", "two\r", "three\r"}), onDisk());
  // The next line starts the next batch, and its own timer.
  log->write("four");
  EXPECT_EQ(2, arms_.load());
  // "four" is still waiting in the buffer, so the file holds only the first batch.
  EXPECT_EQ(3, onDisk().size());
  // Closing (the program's exit) writes what waits.
  log->close();
  EXPECT_EQ((QList<QByteArray>{"one\r", "two\r", "three\r", "four\r"}),
            onDisk());
}

TEST_F(ClientLogTest, WithoutATimerLinesAreWrittenAtOnce) {
  // A timer callable that returns false says no flush will come, so each line has to go out with
  // its own write. Reading through currentPath() would flush and hide a line left behind.
  auto log = std::make_unique<ClientLog>(
      folder(), [](const QString&) {}, [this] { return now_; },
      [] { return false; });
  log->write("at once");
  log->write("and again");
  EXPECT_EQ((QList<QByteArray>{"at once\r", "and again\r"}), onDisk());
}

TEST_F(ClientLogTest, LinesLongerThanTheBufferAndFullBuffersKeepTheirOrder) {
  auto log = makeBufferedLog();
  const QByteArray huge(100 * 1024, 'h');
  log->write("before");
  log->writeUtf8(huge);
  // With its CR and LF a line takes 109 to 111 bytes, so the loop writes 110,890 bytes in all.
  // More than half of the lines must be on disk before the flush.
  for (int i = 0; i < 1000; ++i)
    log->write(QString("line %1 ").arg(i) + QString(100, QChar('x')));
  // Full buffers went out without the timer.
  EXPECT_GT(onDisk().size(), 500);
  log->flush();
  const QList<QByteArray> lines = onDisk();
  // "before", the huge line and the 1000 numbered ones make 1002, so numbered line i stands at
  // index i + 2.
  ASSERT_EQ(1002, lines.size());
  EXPECT_EQ("before\r", lines[0]);
  EXPECT_EQ(huge + "\r", lines[1]);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(QString("line %1 ").arg(i).toUtf8() + QByteArray(100, 'x') + "\r",
              lines[i + 2]);
}

TEST_F(ClientLogTest, FourThreadsAndTheTimerLoseNoLineAndKeepEachThreadsOrder) {
  auto log = makeBufferedLog();
  constexpr int kThreads = 4, kLines = 3000;
  std::atomic<bool> done{false};
  // Flushes without pause, so that flushes fall between and during the writes of all four threads.
  std::thread timer([&] {
    while (!done.load())
      log->flush();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        log->write(QString("thread %1 line %2 ").arg(t).arg(i) +
                   QString(40, QChar('x')));
    });
  for (auto& th : threads)
    th.join();
  // The order matters: the flushing thread runs until the writers are done and is joined before
  // close(), which then writes what is left with no other thread using the log.
  done = true;
  timer.join();
  log->close();
  const QList<QByteArray> lines = onDisk();
  ASSERT_EQ(kThreads * kLines, lines.size());
  std::vector<int> next(kThreads, 0);
  // write() puts down the bare text without time or type, so the thread's number comes from the
  // text itself.
  const QRegularExpression shape("^thread (\\d) line (\\d+) x{40}\\r$");
  for (const QByteArray& l : lines) {
    const QRegularExpressionMatch m = shape.match(QString::fromUtf8(l));
    ASSERT_TRUE(m.hasMatch()) << l.toStdString();
    const int t = m.captured(1).toInt();
    ASSERT_EQ(next[t]++, m.captured(2).toInt());
  }
}

}  // namespace
