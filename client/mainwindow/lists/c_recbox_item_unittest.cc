// The local-recording row: when its convert button shows, opening through
// the desktop, and deleting that asks first, uses the trash and stays
// inside the recording folder.

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "mainwindow/lists/c_recbox_item.h"
#include "shell/setting_manager.h"
#include "testing/recording_box_presenter.h"
#include "ui_recbox_item.h"

namespace {

// The folder must exist already, since opening for write creates the file but no directories. A
// failed open marks the test as failed but returns only from this helper, so the caller runs on.
// The file closes on return, which flushes its content before the row reads it.
void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// Sent directly and handled before the call returns, so a check on the next line sees the result
// without a real pointer or an event loop.
void hover(QWidget* w, bool in) {
  QEvent e(in ? QEvent::Enter : QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

// Points the process-wide recordings path at a fresh temporary root for each test. The destructor
// puts the old path back before home_ is destroyed and removes the directory, so the setting does
// not keep a path that is gone.
class RecboxItemTest : public testing::Test {
 protected:
  RecboxItemTest() {
    // The root lies two levels below home_, so "/../.." from it leads back to home_; the refusal
    // test builds one of its paths on that.
    root_ = home_.path() + "/custom/Recboxs";
    QDir().mkpath(root_);
    oldRoot_ = CSettingManager::instance()->getScRecordedFilesPath();
    CSettingManager::instance()->setScRecordedFilesPath(root_);
  }
  ~RecboxItemTest() override { CSettingManager::instance()->setScRecordedFilesPath(oldRoot_); }

  // A recording folder with |files| (name -> content) under the root.
  QString folder(const QString& name, const QMap<QString, QByteArray>& files) {
    // Names must differ within a test: mkpath also succeeds on an existing folder, whose old files
    // would then stay beside the new ones.
    const QString path = root_ + "/" + name;
    QDir().mkpath(path);
    for (auto it = files.begin(); it != files.end(); ++it)
      writeFile(path + "/" + it.key(), it.value());
    return path;
  }

  // The row in a list, as the main window holds it.
  CRecboxItem* addRow(const QString& path) {
    // The constructor appends the item to list_, which owns it, and setItemWidget hands the row
    // over as well. Tests therefore do not delete what addRow returns.
    auto* item = new QListWidgetItem(&list_);
    auto* row = new CRecboxItem(QFileInfo(path).fileName(), "2026/01/02 03:04:05", path, item);
    list_.setItemWidget(item, row);
    return row;
  }

  QTemporaryDir home_;
  QString root_, oldRoot_;
  QListWidget list_;
  // Tests set the answer in |result| and read what was asked from |boxes|. Entries add up over a
  // test, so loops clear them before each case.
  RecordingBoxPresenter boxes_;
};

TEST_F(RecboxItemTest, ConvertButtonShowsWhileARecordingIsNotListed) {
  // Only .kvf files count, and one of them missing from trans.txt is enough to show the button. In
  // the first case a.kvf is listed and b.kvf is not, so it shows. Lines are compared whole: "a.kvf
  // " with its trailing space and "xa.kvf" do not list a.kvf, while a CRLF ending is no part of
  // the name.
  struct Case {
    const char* name;
    QMap<QString, QByteArray> files;
    bool shown;
  } cases[] = {
      {"one of two listed", {{"a.kvf", "x"}, {"b.kvf", "x"}, {"trans.txt", "a.kvf\n"}}, true},
      {"both listed", {{"a.kvf", "x"}, {"b.kvf", "x"}, {"trans.txt", "a.kvf\nb.kvf\n"}}, false},
      {"no trans.txt", {{"a.kvf", "x"}}, true},
      {"only mp4", {{"a.mp4", "x"}, {"b.mp4", "x"}}, false},
      {"mp4 and nothing listed", {{"a.mp4", "x"}, {"trans.txt", ""}}, false},
      {"blank lines and extra names",
       {{"a.kvf", "x"}, {"b.kvf", "x"}, {"trans.txt", "\nother.kvf\na.kvf\n\n\nb.kvf\n\n"}},
       false},
      {"a name is matched whole", {{"a.kvf", "x"}, {"trans.txt", "a.kvf \nxa.kvf\na.kv\n"}}, true},
      {"suffix is exact", {{"a.KVF", "x"}, {"b.kvf.mp4", "x"}}, false},
      {"CRLF lines", {{"a.kvf", "x"}, {"trans.txt", "a.kvf\r\n"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder(QString(c.name).replace(' ', '_'), c.files);
    CRecboxItem* row = addRow(path);
    // The list is not shown, so isVisible would be false for every button. isHidden reads the
    // button's own flag and works without a window.
    EXPECT_TRUE(row->form()->btn_convert->isHidden());
    EXPECT_TRUE(row->form()->btn_openDir->isHidden());
    hover(row, true);
    EXPECT_FALSE(row->form()->btn_openDir->isHidden());
    EXPECT_FALSE(row->form()->btn_delDir->isHidden());
    EXPECT_EQ(c.shown, !row->form()->btn_convert->isHidden());
    // The free function has to agree with the button for the same folder.
    EXPECT_EQ(c.shown, recordingNeedsConversion(path));
    hover(row, false);
    EXPECT_TRUE(row->form()->btn_convert->isHidden());
    EXPECT_TRUE(row->form()->btn_delDir->isHidden());
  }
  // A path that is no folder never offers conversion, and emits nothing.
  CRecboxItem* gone = addRow(root_ + "/missing");
  hover(gone, true);
  EXPECT_TRUE(gone->form()->btn_convert->isHidden());
  QSignalSpy spy(gone, &CRecboxItem::sig_convert_recbox);
  // Called directly because the button is hidden here; the slot has to check the folder itself.
  gone->slot_convert();
  EXPECT_EQ(0, spy.count());
}

TEST_F(RecboxItemTest, RowShowsNameTimeAndElidedPath) {
  // 120 letters make the path too long for its label, while the subject must still carry the whole
  // name.
  const QString path = folder(QString("r").repeated(120), {});
  CRecboxItem* row = addRow(path);
  EXPECT_EQ(QString("r").repeated(120), row->form()->label_subject->text());
  EXPECT_EQ("2026/01/02 03:04:05", row->form()->label_time->text());
  const QString shown = row->form()->label_path->text();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // Without its last character, the ellipsis, the text must be the start of the path: the elision
  // cuts on the right.
  EXPECT_TRUE(path.startsWith(shown.left(shown.size() - 1)));
}

TEST_F(RecboxItemTest, ConvertHandsTheFolderOn) {
  const QString path = folder("conv", {{"a.kvf", "x"}});
  CRecboxItem* row = addRow(path);
  QSignalSpy spy(row, &CRecboxItem::sig_convert_recbox);
  // a.kvf has no trans.txt beside it, so hovering brings up the convert button, and the click
  // covers its connection as well as the signal.
  hover(row, true);
  QTest::mouseClick(row->form()->btn_convert, Qt::LeftButton);
  ASSERT_EQ(1, spy.count());
  EXPECT_EQ(path, spy.at(0).at(0).toString());
}

// The offscreen platform has no desktop services: the file scheme's handler
// stands in for the desktop's opener and receives what it would be handed.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  void open(const QUrl& url) { urls.append(url); }
};

TEST_F(RecboxItemTest, OpenHandsTheFolderToTheDesktop) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  // The space, the non-ASCII letters and above all the '#' test the conversion to a URL: in a URL
  // parsed from the raw path, '#' would start a fragment and toLocalFile would lose the "2".
  const QString path = folder(QString::fromUtf8("会议 1#2"), {});
  CRecboxItem* row = addRow(path);
  QTest::mouseClick(row->form()->btn_openDir, Qt::LeftButton);
  // Unset before the assertion, which may return early, so that no handler is left pointing at the
  // destroyed catcher.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(1, catcher.urls.size());
  EXPECT_EQ(path, catcher.urls[0].toLocalFile());
}

// Under X the desktop's opener is xdg-open, found on PATH: the test runs
// itself again on an Xvfb display with a fake one that logs its arguments.
TEST_F(RecboxItemTest, OpenRunsTheDesktopOpenerOnItsPath) {
  // Only the second run has this variable set, so it tells the child from the parent that starts
  // it.
  const QByteArray log = qgetenv("RECBOX_OPEN_LOG");
  if (!log.isEmpty()) {
    // The child, on the display.
    const QString path = QString::fromLocal8Bit(qgetenv("RECBOX_OPEN_PATH"));
    CRecboxItem row("r", "", path, nullptr);
    row.slot_openDir();
    // Waits up to 400 times 25 ms, ten seconds, because the opener is a separate process that may
    // finish after the slot has returned.
    for (int i = 0; i < 400 && !QFileInfo::exists(QString::fromLocal8Bit(log)); ++i)
      QTest::qWait(25);
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(log)));
    return;
  }
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  NYX_REQUIRE_TOOL(!xvfb.isEmpty(), "Xvfb");
  QProcess server;
  // Keeps the server's messages on stderr out of the display number read from stdout.
  server.setProcessChannelMode(QProcess::SeparateChannels);
  // With -displayfd the server picks a free display itself and writes its number to descriptor 1,
  // so parallel runs do not compete for a fixed one.
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                      "640x480x24"});
  ASSERT_TRUE(server.waitForStarted(10000));
  QByteArray display;
  // The number may arrive in pieces; the newline marks it complete. A server that stays silent for
  // ten seconds or exits ends the loop as well.
  while (!display.contains('\n') && server.waitForReadyRead(10000))
    display += server.readAllStandardOutput();
  ASSERT_FALSE(display.trimmed().isEmpty());

  const QString bin = home_.path() + "/bin";
  QDir().mkpath(bin);
  const QString logPath = home_.path() + "/xdg-open.log";
  // The arguments go to a .part file that is then renamed. The child waits only for the log to
  // exist, so it must not appear half written.
  writeFile(bin + "/xdg-open",
            ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + logPath + ".part'\nmv '" + logPath +
             ".part' '" + logPath + "'\n")
                .toUtf8());
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString path = folder(QString::fromUtf8("会议 1"), {});

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
  // Put first, so the fake is found before an installed xdg-open.
  env.insert("PATH", bin + ":" + env.value("PATH"));
  // The child must not inherit which desktop the test was started from.
  env.remove("XDG_CURRENT_DESKTOP");
  env.remove("DESKTOP_SESSION");
  env.remove("KDE_FULL_SESSION");
  env.remove("GNOME_DESKTOP_SESSION_ID");
  env.insert("RECBOX_OPEN_LOG", logPath);
  env.insert("RECBOX_OPEN_PATH", path);
  QProcess child;
  child.setProcessEnvironment(env);
  // The filter limits the child to this one test, which takes the branch at the top.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=RecboxItemTest.OpenRunsTheDesktopOpenerOnItsPath"});
  const bool ended = child.waitForFinished(30000);
  if (!ended)
    child.kill();
  // Reaps a killed child; after a normal end it returns at once. The server is stopped next, ahead
  // of the assertions, so a failure does not skip its orderly shutdown.
  child.waitForFinished();
  server.terminate();
  server.waitForFinished(5000);
  ASSERT_TRUE(ended);
  EXPECT_EQ(0, child.exitCode()) << child.readAllStandardOutput().toStdString();
  QFile f(logPath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(f.readAll()).trimmed();
  // Compared as URLs, so an escaped and an unescaped spelling of the path are equal. A second
  // argument would add a line to the log and break the match.
  EXPECT_EQ(QUrl::fromLocalFile(path), QUrl(logged)) << logged.toStdString();
}

TEST_F(RecboxItemTest, DeleteAsksThenTrashesOrKeeps) {
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  // The desktop's trash lives in Trash under this directory, so the test fills one inside home_
  // and not the user's own.
  qputenv("XDG_DATA_HOME", (home_.path() + "/share").toLocal8Bit());
  QDir().mkpath(home_.path() + "/share");
  struct Case {
    const char* name;
    int answer;
    bool trashed;
  } cases[] = {{"yes", 1, true}, {"no", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder(QString("del_") + c.name, {{"a.kvf", "x"}});
    // Turns null when the row is destroyed, which the last check of the loop reads.
    QPointer<CRecboxItem> row = addRow(path);
    // Counted anew for each case: "yes" goes from 1 row to 0, then "no" starts at 1 and stays
    // there.
    const int rows = list_.count();
    boxes_.boxes.clear();
    boxes_.result = c.answer;
    QTest::mouseClick(row->form()->btn_delDir, Qt::LeftButton);
    ASSERT_EQ(1u, boxes_.boxes.size());
    EXPECT_TRUE(boxes_.boxes[0].text.contains(QString("del_") + c.name));
    EXPECT_EQ(!c.trashed, QFileInfo::exists(path));
    EXPECT_EQ(c.trashed, QFileInfo::exists(home_.path() + "/share/Trash/files/del_" + c.name));
    EXPECT_EQ(c.trashed ? rows - 1 : rows, list_.count());
    // No event loop runs here, so a row waiting for its deferred delete would live on until these
    // events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c.trashed, row.isNull());
  }
  // The trash's record of where the folder was, which the desktop's trash
  // tools list.
  QFile info(home_.path() + "/share/Trash/info/del_yes.trashinfo");
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  const QString record = QString::fromUtf8(info.readAll());
  EXPECT_TRUE(record.startsWith("[Trash Info]")) << record.toStdString();
  // The path may be recorded plain or percent-encoded with its slashes kept; either is accepted.
  EXPECT_TRUE(record.contains("Path=" + root_ + "/del_yes") ||
              record.contains("Path=" + QUrl::toPercentEncoding(root_ + "/del_yes", "/")))
      << record.toStdString();
  qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(RecboxItemTest, DeleteRefusesFoldersOutsideTheRecordings) {
  const QString outside = home_.path() + "/elsewhere";
  QDir().mkpath(outside);
  // A folder elsewhere, the root itself, a path that begins with the root but resolves to
  // home_/elsewhere, and one that does not exist. The third shows that comparing the text of the
  // path is not enough.
  const QString cases[] = {outside, root_, root_ + "/../../elsewhere", root_ + "/missing"};
  for (const QString& path : cases) {
    SCOPED_TRACE(path.toStdString());
    CRecboxItem* row = addRow(path);
    const int rows = list_.count();
    boxes_.boxes.clear();
    row->slot_delDir();
    // The refusal comes before the question, so no box appears.
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(rows, list_.count());
  }
  // A link inside the root that points out is refused too.
  ASSERT_TRUE(QFile::link(outside, root_ + "/link"));
  CRecboxItem* row = addRow(root_ + "/link");
  row->slot_delDir();
  EXPECT_TRUE(boxes_.boxes.empty());
  // Neither the link's target nor the root may be touched by the refused deletes.
  EXPECT_TRUE(QFileInfo::exists(outside));
  EXPECT_TRUE(QFileInfo::exists(root_));
}

TEST_F(RecboxItemTest, WithoutAListItemDeleteDoesNothing) {
  const QString path = folder("loose", {});
  // The folder exists inside the root and would qualify, so the null list item is the only reason
  // nothing happens.
  CRecboxItem row("loose", "", path, nullptr);
  row.slot_delDir();
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_TRUE(QFileInfo::exists(path));
}

}  // namespace

#include "c_recbox_item_unittest.moc"
