// The main window on its own: its form, its pages and entries, the name
// label, the clock and the room openings it hands to its room seam.

#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"

#include "settings/c_self_edit.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <QTemporaryDir>

#include <memory>

#include "gtest/gtest.h"
#include "mainwindow/c_wait_tip_widget.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_frame_registry.h"
#include "room/window/room_window.h"
#include "shell/app_dir.h"
#include "shell/gb_bytes.h"
#include "settings/c_set_page_simple.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

// Stands in for the browser. QDesktopServices finds the handler by slot name, so `open` has to be
// a slot of a moc-processed class, which is why the .moc file is included at the end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  void open(const QUrl& url) { urls.append(url); }
};

// Drives a bare window whose room openings and record conversions go to seams that only note what
// they receive. `boxes_` is declared before `window_`, so the box presenter is in place while the
// window is built and until it is gone.
class HubclientTest : public testing::Test {
 protected:
  HubclientTest() {
    // Every opening is noted first, whether or not a frame is handed back, so tests can check
    // room, host flag and mode alone.
    window_.setRoomOpener([this](const QString& room, bool host, int mode) -> QWidget* {
      opened_.push_back({room, host, mode});
      // Without a frame the window has no room to show or close. Tests of join results and closing
      // set `giveFrames_` before they open anything.
      if (!giveFrames_)
        return nullptr;
      auto* frame = new QWidget;
      frame->resize(400, 300);
      // The property is the frame's record text: room "990001" gives "/rec/990001", which the
      // first record seam reads back and the closing test expects.
      frame->setProperty("records", "/rec/" + room);
      return frame;
    });
    // The first function gets the record text out of a frame, the second receives that text for
    // conversion. Both sides stay in memory, so nothing is converted on disk.
    window_.setRecordSeam(
        [](QWidget* frame) { return frame->property("records").toString(); },
        [this](const QString& records) { converted_ << records; });
  }
  struct Opening {
    QString room;
    bool host;
    int mode;
  };
  Ui_hubclientClass* ui() { return window_.form(); }
  RecordingBoxPresenter boxes_;
  hubclient window_;
  // Openings in call order; the tests index into it.
  std::vector<Opening> opened_;
  bool giveFrames_ = false;
  QStringList converted_;
};

// Pins the object names, promoted classes and nesting of the generated form, because the other
// tests and the window reach widgets through them.
TEST_F(HubclientTest, TheFormsTreeNamesClassesAndTexts) {
  // The fixture's window is the one that `instance()` returns.
  EXPECT_EQ(&window_, hubclient::instance());
  struct Case {
    const char* name;
    const char* cls;
    const char* parent;
  } cases[] = {
      {"centralWidget", "QWidget", "hubclient"},
      {"widget_2", "QWidget", "widget"},
      {"label_flag", "QLabel", "widget_2"},
      {"toolButton_setting", "QToolButton", "widget_2"},
      {"frame", "QFrame", "widget"},
      {"conf_main_title", "QWidget", "frame"},
      {"title_line_1", "QFrame", "frame"},
      {"stackedWidget", "QStackedWidget", "frame"},
      {"unstartListView", "ConfInfoListView", "page_unstart"},
      {"canceledListView", "ConfInfoListView", "page_canceled"},
      {"toolButton_mymetting", "QToolButton", "my_meeting"},
      {"listWidget_record", "QListWidget", "page_record"},
      {"confAllMemberListWgt", "ConfMemberListWgt", "qt_scrollarea_viewport"},
      {"lineEdit_confTopic2", "QLineEdit", "tpc_wgt02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The search is recursive, so a widget is found at any depth and its direct parent is checked
    // separately below.
    auto* w = window_.findChild<QWidget*>(c.name);
    // A missing widget has to end the test here, since the next lines dereference it.
    ASSERT_TRUE(w);
    // The meta-object gives the real class, so a list promoted to ConfInfoListView that came out
    // as a plain list view would fail.
    EXPECT_STREQ(c.cls, w->metaObject()->className());
    ASSERT_TRUE(w->parentWidget());
    EXPECT_EQ(c.parent, w->parentWidget()->objectName().toStdString());
  }
  // The position in this list is the page number used with `switchPage()` and `currentPage()`: 0
  // is the main page, 2 the conference details, 4 the page that creating a meeting opens.
  // Reordering the form would shift them all.
  const QStringList pages = {"main_page", "my_meeting", "page_confDetailInfo",
                             "create_meeting_page", "reserve_page_page"};
  ASSERT_EQ(5, ui()->stackedWidget->count());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(pages[i], ui()->stackedWidget->widget(i)->objectName());
  EXPECT_EQ(5, ui()->stackedWidget_confList->count());
  EXPECT_EQ(QString::fromUtf8("\n\n\n创建会议"), ui()->toolButton_video->text());
  EXPECT_EQ(QString::fromUtf8("\n\n\n无线投屏"), ui()->toolButton_WirelessSharing->text());
  EXPECT_EQ(QSize(148, 111), ui()->toolButton_join_meeting->maximumSize());
  EXPECT_EQ(QSize(99, 99), ui()->toolButton_join_meeting->iconSize());
  // The reserve button has this size as its minimum only, while the join button has it as its
  // maximum, so the two are checked in different ways.
  EXPECT_EQ(QSize(148, 111), ui()->toolButton_reserveConf->minimumSize());
  EXPECT_NE(QSize(148, 111), ui()->toolButton_reserveConf->maximumSize());
  EXPECT_EQ(Qt::ToolButtonIconOnly, ui()->toolButton_reserveConf->toolButtonStyle());
  for (QPushButton* b : {ui()->btn_confTopic1, ui()->btn_confTopic2, ui()->btn_confTopic3})
    EXPECT_EQ(QSize(14, 14), b->maximumSize());
  // The form sets the lists' scroll policies after their own constructor.
  EXPECT_EQ(Qt::ScrollBarAsNeeded, ui()->endedListView->verticalScrollBarPolicy());
  EXPECT_EQ(QAbstractItemView::ScrollPerItem, ui()->endedListView->verticalScrollMode());
}

// Checks the page indexes right after construction and that exactly one of the four conference
// state buttons is checked at a time.
TEST_F(HubclientTest, InitialPagesAndOneStateTab) {
  EXPECT_EQ(0, ui()->stackedWidget->currentIndex());
  EXPECT_EQ(4, ui()->stackedWidget_confList->currentIndex());
  EXPECT_EQ(1, ui()->stackedWidget_empty_tip->currentIndex());
  // The window puts its record page first once built.
  EXPECT_EQ(0, ui()->stackedWidget_info->currentIndex());
  QButtonGroup* group = ui()->confBtnGrp;
  ASSERT_EQ(4, group->buttons().size());
  EXPECT_TRUE(group->exclusive());
  EXPECT_EQ(ui()->toolButton_confStarted, group->checkedButton());
  window_.show();
  // The end button comes twice on purpose of the check: a second click on the checked button of an
  // exclusive group must leave it checked, not clear it.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui()->toolButton_confEnd),
                             static_cast<QAbstractButton*>(ui()->toolButton_confEnd),
                             static_cast<QAbstractButton*>(ui()->toolButton_confUnstart)}) {
    b->click();
    EXPECT_EQ(b, group->checkedButton());
    // Counting the checked buttons shows that the former one was released; `checkedButton()` alone
    // would not.
    int checked = 0;
    for (QAbstractButton* each : group->buttons())
      checked += each->isChecked();
    EXPECT_EQ(1, checked);
  }
}

// Resizes the shown window and checks that the side bar and the title row keep their sizes while
// the two halves share the rest.
TEST_F(HubclientTest, SideBarTitleRowAndHalvesAtEachWidth) {
  EXPECT_EQ(QSize(1000, 660), window_.minimumSize());
  EXPECT_EQ(QSize(800, 600), ui()->centralWidget->minimumSize());
  window_.show();
  for (int width : {1000, 1400, 1920}) {
    SCOPED_TRACE(width);
    window_.resize(width, 800);
    // Layout work is posted, not done inside `resize()`, so the event loop has to run before the
    // widths are read.
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(70, ui()->widget_2->width());
    EXPECT_GE(ui()->conf_main_title->height(), 60);
    EXPECT_EQ(1, ui()->title_line_1->height());
    const int left = ui()->widget_left->width();
    const int right = ui()->widget_right->width();
    EXPECT_GE(left, 590);
    EXPECT_GE(right, 346);
    // The 3 to 2 split is checked only at the widest size; at the narrower ones the lower limits
    // of the halves are what is tested.
    if (width == 1920)
      EXPECT_NEAR(1.5, double(left) / right, 0.05);
  }
  // Qt clamps a resize to the minimum size, so asking for 500 by 300 still gives at least 1000 by
  // 660.
  window_.resize(500, 300);
  EXPECT_GE(window_.width(), 1000);
  EXPECT_GE(window_.height(), 660);
}

TEST_F(HubclientTest, PagesSetTheTitleAndTheBackButton) {
  // `isVisible()` is false for any child of a window that is not shown, so the back button checks
  // below need the window up.
  window_.show();
  // The order of the cases matters where the title is null. Page 1 follows page 2 and has to keep
  // its title, and page 3 follows page 0 and has to keep that one. The back button is hidden on
  // page 0 alone.
  struct Case {
    int page;
    const char* title;  // null: unchanged
    bool back;
  } cases[] = {{2, "会议详情", true}, {1, nullptr, true}, {0, "会议", false},
               {3, nullptr, true}, {4, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const QString before = ui()->label_title->text();
    window_.switchPage(c.page);
    EXPECT_EQ(c.page, window_.currentPage());
    EXPECT_EQ(c.title ? QString::fromUtf8(c.title) : before, ui()->label_title->text());
    EXPECT_EQ(c.back, ui()->confDetailBackBtn->isVisible());
  }
  // `isHidden()` tells that the button itself was hidden, whatever the state of its parents.
  EXPECT_TRUE(ui()->main_max->isHidden());
}

// Clicks each entry and checks the signal it sends. Creating and joining carry name, room id and
// user id in that order; wireless sharing and reserving carry only name and user id.
TEST_F(HubclientTest, EntriesEmitTheNameAndTheReplysIds) {
  LoginRespond rep;
  rep.name = "Alice";
  rep.user_id = "u7@20";
  rep.room_id = "990001";
  // The ids in the signals come from this reply, so it has to be set before the first click.
  window_.setLoginRespond(rep);
  window_.setUserName(rep.name);
  QSignalSpy create(&window_, &hubclient::sig_emit_create_bymainpage);
  QSignalSpy join(&window_, &hubclient::sig_emit_join_bymainpage);
  QSignalSpy share(&window_, &hubclient::sig_WirelessSharingBtn_bymainpage);
  QSignalSpy reserve(&window_, &hubclient::sig_reserveConfBtn_bymainpage);
  window_.show();
  ui()->toolButton_video->click();
  EXPECT_EQ(hubclient::kModeOwn, window_.meetingMode());
  // Creating and reserving set their own title, since switching to page 4 alone leaves the title
  // as it was.
  EXPECT_EQ(4, window_.currentPage());
  EXPECT_EQ(QString::fromUtf8("创建会议"), ui()->label_title->text());
  ui()->toolButton_reserveConf->click();
  EXPECT_EQ(QString::fromUtf8("预约会议"), ui()->label_title->text());
  ui()->toolButton_join_meeting->click();
  EXPECT_TRUE(window_.shadow()->isVisible());
  // The join entry leaves the shadow up until this slot is called; it is taken away before the
  // next entry is clicked.
  window_.slot_hideShadowwgt();
  ui()->toolButton_WirelessSharing->click();
  ASSERT_EQ(1, create.count());
  EXPECT_EQ((QVariantList{"Alice", "990001", "u7@20"}), create[0]);
  ASSERT_EQ(1, join.count());
  EXPECT_EQ((QVariantList{"Alice", "990001", "u7@20"}), join[0]);
  EXPECT_EQ((QVariantList{"Alice", "u7@20"}), share[0]);
  EXPECT_EQ((QVariantList{"Alice", "u7@20"}), reserve[0]);
  // The room id of the reply has to reach the shared settings as well, not only the signals.
  EXPECT_EQ("990001", CSettingManager::instance()->getRoomId());
  // The account menu: change of user and quit; log-off hidden.
  QSignalSpy change(&window_, &hubclient::sig_change_usr);
  QSignalSpy quit(&window_, &hubclient::sig_quit);
  const QList<QAction*> actions = window_.accountMenu()->actions();
  ASSERT_EQ(3, actions.size());
  EXPECT_FALSE(actions[1]->isVisible());
  actions[0]->trigger();
  actions[2]->trigger();
  EXPECT_EQ(1, change.count());
  EXPECT_EQ(1, quit.count());
}

// Follows the two steps of a video meeting: a slot picks mode and room, then `openMeetingByMode()`
// does the opening. The openings are collected and compared together, giving modes 2, 4 and 5 for
// own, started and joined meetings.
TEST_F(HubclientTest, OwnAndArrangedMeetingsOpenTheirRooms) {
  LoginRespond rep;
  rep.room_id = "990001";
  window_.setLoginRespond(rep);
  window_.slot_open_videometting();
  window_.openMeetingByMode();
  InviteMeetingInfo arranged;
  arranged.room_id = "770002";
  window_.slot_start_arranged_meeting(arranged);
  // The start slot only sets the mode, shows the waiting tip and disables the entries; the opening
  // comes with the next `openMeetingByMode()`.
  EXPECT_EQ(hubclient::kModeStartArranged, window_.meetingMode());
  ASSERT_TRUE(window_.waitTip());
  EXPECT_FALSE(window_.waitTip()->isHidden());
  EXPECT_FALSE(ui()->toolButton_video->isEnabled());
  window_.openMeetingByMode();
  // Joining is refused while the room is locked, and the flag lives in shared settings, so it is
  // set explicitly before the join that must succeed.
  CSettingManager::instance()->setRoomLocked(false);
  window_.slot_join_arranged_meeting(arranged);
  EXPECT_EQ(hubclient::kModeJoinArranged, window_.meetingMode());
  window_.openMeetingByMode();
  ASSERT_EQ(3u, opened_.size());
  EXPECT_EQ("990001", opened_[0].room);
  EXPECT_TRUE(opened_[0].host);
  EXPECT_EQ(2, opened_[0].mode);
  EXPECT_EQ("770002", opened_[1].room);
  EXPECT_TRUE(opened_[1].host);
  EXPECT_EQ(4, opened_[1].mode);
  EXPECT_EQ("770002", opened_[2].room);
  EXPECT_FALSE(opened_[2].host);  // a joiner is no host
  EXPECT_EQ(5, opened_[2].mode);
  // None of the three openings may have raised a box, otherwise the box counted after the locked
  // join could be an earlier one.
  EXPECT_TRUE(boxes_.boxes.empty());
  // A locked room: a box, and the waiting ends.
  CSettingManager::instance()->setRoomLocked(true);
  window_.slot_join_arranged_meeting(arranged);
  window_.openMeetingByMode();
  // The lock is lifted at once because the settings outlive this window, and a flag left on would
  // block joins in later tests.
  CSettingManager::instance()->setRoomLocked(false);
  // The count is still three, so the locked join was refused before it got to the room seam.
  EXPECT_EQ(3u, opened_.size());
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ(QString::fromUtf8("房间已经锁定，禁止加入会议！"), boxes_.boxes[0].text);
  EXPECT_TRUE(window_.waitTip()->isHidden());
  EXPECT_TRUE(ui()->toolButton_video->isEnabled());
  // The audio meeting: a room of mode 3 as host without a number.
  window_.slot_open_audiometting();
  // Unlike the video slots, the audio slot opens its room directly, with no `openMeetingByMode()`
  // after it.
  ASSERT_EQ(4u, opened_.size());
  EXPECT_EQ("", opened_[3].room.toStdString());
  EXPECT_TRUE(opened_[3].host);
  EXPECT_EQ(3, opened_[3].mode);
}

// The label shows a name whole up to 14 bytes in GB encoding, where a Chinese character takes two
// and a letter one. From 15 bytes it keeps what fits in 14 and adds dots: seven characters plus
// "a" make 15, so the "a" goes; 15 letters keep the first 14.
TEST_F(HubclientTest, NamesAreCutBelowFifteenBytesAndWrittenToTheCache) {
  const QString cache = getDataPath() + "data/cache.json";
  QDir().mkpath(getDataPath() + "data");
  struct Case {
    QString name;
    QString shown;
  } cases[] = {
      {QString::fromUtf8("一二三四五六七"), QString::fromUtf8("一二三四五六七")},  // 14
      {QString::fromUtf8("一二三四五六七a"), QString::fromUtf8("一二三四五六七...")},  // 15
      {"abcdefghijklmn", "abcdefghijklmn"},
      {"abcdefghijklmno", "abcdefghijklmn..."},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cache starts with a foreign key, so each case also shows that writing the name leaves
    // other entries alone.
    file.write("{\"keep\": \"me\"}");
    file.close();
    window_.setUserName(c.name);
    // Only the label is shortened. `userName()` and the cache keep the full name.
    EXPECT_EQ(c.name, window_.userName());
    EXPECT_EQ(c.shown, ui()->label_useName->text());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // The key is spelled this way in the cache file; existing caches are read by it, so it has to
    // match letter for letter.
    EXPECT_EQ(c.name, doc.value("regsitername").toString());
    EXPECT_EQ("me", doc.value("keep").toString());
  }
  // Confirms the byte count the cases rest on: seven characters are 14 GB bytes, though they would
  // be 21 in UTF-8.
  EXPECT_EQ(14, gbByteCount(QString::fromUtf8("一二三四五六七")));
  // A file that is not JSON stays as it was; the label is set all the same.
  for (const QByteArray& bytes : {QByteArray("not json"), QByteArray("[1, 2]")}) {
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    window_.setUserName("Bob");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, file.readAll());
    EXPECT_EQ("Bob", ui()->label_useName->text());
  }
  // With no cache file present, setting a name must not create one.
  QFile::remove(cache);
  window_.setUserName("Carol");
  EXPECT_FALSE(QFile::exists(cache));
}

// The same user signing in again leaves a cache that holds the name as it
// is (each write waits for the disk); any other content is written.
TEST_F(HubclientTest, ACacheHoldingTheNameIsNotWrittenAgain) {
  const QString cache = getDataPath() + "data/cache.json";
  QDir().mkpath(getDataPath() + "data");
  // The last case holds the key with a number in it. That does not count as the name being there,
  // so the file is written and ends up with the string.
  struct Case {
    const char* what;
    QByteArray before;
    bool writes;
  } cases[] = {
      {"the name", "{\"regsitername\": \"Dora\", \"keep\": \"me\"}", false},
      {"another name", "{\"regsitername\": \"Eve\", \"keep\": \"me\"}", true},
      {"no name", "{\"keep\": \"me\"}", true},
      {"the name as a number", "{\"regsitername\": 7}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(cache);
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.before);
    file.close();
    // The inode tells a skipped write from a repeated one, which the content cannot when the name
    // is the same. This relies on a write putting a new file in place of the old one; writing into
    // the old file would keep its inode.
    struct stat before;
    ASSERT_EQ(0, ::stat(QFile::encodeName(cache).constData(), &before));
    window_.setUserName("Dora");
    struct stat after;
    ASSERT_EQ(0, ::stat(QFile::encodeName(cache).constData(), &after));
    // The inode must change exactly in the cases that are due a write.
    EXPECT_EQ(c.writes, after.st_ino != before.st_ino);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    EXPECT_EQ("Dora", doc.value("regsitername").toString());
  }
  QFile::remove(cache);
}

// Feeds fixed times through the clock seam. The display stays in 24-hour form, so 13:05 is not
// turned into 01:05, while the half of the day switches at 12: 12:30 is PM and 00:10 is AM.
TEST_F(HubclientTest, TheClockReadsItsSeamAndTurnsToPmAtNoon) {
  struct Case {
    QTime time;
    const char* shown;
    const char* half;
  } cases[] = {{QTime(12, 30), "12:30", "PM"},
               {QTime(13, 5), "13:05", "PM"},
               {QTime(0, 10), "00:10", "AM"},
               {QTime(11, 59), "11:59", "AM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const QDateTime at(QDate(2026, 7, 24), c.time);
    // The lambda holds its own copy of the time, because the window keeps the clock after this
    // round of the loop has ended.
    window_.setClock([at] { return at; });
    window_.slot_updateTimeShow();
    EXPECT_EQ(c.shown, ui()->showTimeLbl->text());
    EXPECT_EQ(c.half, ui()->showAmPm->text());
    EXPECT_EQ("07-24", ui()->showDayLbl->text());
    // The weekday depends on the language of the machine, so the expected text is made with the
    // same system locale instead of being spelled out.
    EXPECT_EQ(QLocale::system().toString(QDate(2026, 7, 24), "dddd"),
              ui()->showWeekLbl->text());
  }
  // The clock is refreshed each second and the meeting lists each ten seconds; the intervals are
  // in milliseconds.
  EXPECT_EQ(1000, window_.clockTimer()->interval());
  EXPECT_TRUE(window_.clockTimer()->isActive());
  EXPECT_EQ(10000, window_.listRefreshTimer()->interval());
}

// Checks that the session id goes out in the address only when the site is https, and that it does
// not show up in the log in either case.
TEST_F(HubclientTest, TheWebAdministrationOpensOnlyOverHttpsAndHidesTheSession) {
  UrlCatcher catcher;
  // Both schemes are caught, so an http address that was opened by mistake would be seen here
  // rather than reach a browser.
  for (const char* scheme : {"https", "http"})
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  CSettingManager* s = CSettingManager::instance();
  // The site is kept because the loop overwrites it in the settings; it is written back at the
  // end.
  const QString site = s->getInitSite();
  s->setSessionId("sess-secret-42");
  struct Case {
    const char* site;
    bool opened;
  } cases[] = {{"https://meet.example", true}, {"http://meet.example", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    // The operator's address as the settings file gives it.
    s->writeSetting("init_site", c.site);
    // The written value only counts once the settings are loaded again, and the line below makes
    // sure it arrived.
    ASSERT_TRUE(s->load());
    ASSERT_EQ(c.site, s->getInitSite().toStdString());
    // Set again after the load, so that the slot has a session id to put in the address and the
    // log check means something.
    s->setSessionId("sess-secret-42");
    catcher.urls.clear();
    // Capturing starts just before the slot, so the log holds what this one call wrote.
    QtLogCapture log;
    window_.slot_set_meeting();
    ASSERT_EQ(c.opened ? 1 : 0, catcher.urls.size());
    if (c.opened)
      EXPECT_EQ("https://meet.example/my_admin?sso=sess-secret-42", catcher.urls[0].toString());
    EXPECT_FALSE(log.all().contains("sess-secret-42"));
  }
  // The catcher is local to this test, so the schemes go back to their default handling before it
  // is destroyed.
  for (const char* scheme : {"https", "http"})
    QDesktopServices::unsetUrlHandler(scheme);
  s->writeSetting("init_site", site);
  s->load();
}

TEST_F(HubclientTest, ThePersonalSettingsSlotShowsItsWindow) {
  // The dialog exists from construction on, hidden; the slot shows it.
  ASSERT_NE(nullptr, window_.selfEditDialog());
  EXPECT_FALSE(window_.selfEditDialog()->isVisible());
  window_.slot_edit_self(selfinfo());
  EXPECT_TRUE(window_.selfEditDialog()->isVisible());
  window_.selfEditDialog()->hide();
}

TEST_F(HubclientTest, WaitingResetAndTheRoomWindowsSignals) {
  window_.resize(1000, 660);
  window_.show();
  window_.setWaiting(true);
  ASSERT_TRUE(window_.waitTip());
  // The position is that of a 96 by 96 widget centred in 1000 by 660: (1000 - 96) / 2 is 452 and
  // (660 - 96) / 2 is 282. The window is resized first for this reason.
  EXPECT_EQ(QPoint(452, 282), window_.waitTip()->pos());
  for (QWidget* w : {static_cast<QWidget*>(ui()->toolButton_setting),
                     static_cast<QWidget*>(ui()->toolButton_main),
                     static_cast<QWidget*>(ui()->confDetailJoinBtn)})
    EXPECT_FALSE(w->isEnabled());
  window_.resetState();
  // A reset drops the tip altogether, so `waitTip()` is null. The end of waiting after a join
  // merely hides it, and the other tests ask for `isHidden()`.
  EXPECT_FALSE(window_.waitTip());
  EXPECT_EQ(0, window_.currentPage());
  EXPECT_TRUE(ui()->toolButton_video->isEnabled());
  QSignalSpy closed(&window_, &hubclient::sig_WirelessSharingBtn_close);
  window_.slot_WirelessSharingBtn_close();
  EXPECT_EQ((QVariantList{true}), closed[0]);
  window_.showConnectTip("connecting");
  EXPECT_TRUE(ui()->label_login_status->isVisible());
  // An empty text both hides the status label and clears it, so no old message can come back with
  // the next show.
  window_.showConnectTip("");
  EXPECT_FALSE(ui()->label_login_status->isVisible());
  EXPECT_TRUE(ui()->label_login_status->text().isEmpty());
  window_.slot_hideMainWidget();
  EXPECT_FALSE(ui()->toolButton_join_meeting->isEnabled());
}

TEST_F(HubclientTest, TheSettingsPageOpensCentredOverTheWindowBehindTheShadow) {
  CSetPageSimple* page = CSetPageSimple::instance();
  // Odd sizes: the halves are integer divisions, the page's fixed size
  // included.
  const QRect windows[] = {{100, 50, 1000, 660}, {0, 0, 1001, 661}, {-300, 20, 1203, 705}};
  for (const QRect& r : windows) {
    SCOPED_TRACE(r.x());
    window_.setGeometry(r);
    window_.show();
    window_.slot_setting_page(true);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(QPoint(window_.x() + window_.width() / 2 - page->width() / 2,
                     window_.y() + window_.height() / 2 - page->height() / 2),
              page->pos());
    EXPECT_TRUE(window_.shadow()->isVisible());
    // The signal takes only the shadow away. The page is a shared instance and stays visible, so
    // the test hides it itself before the next round.
    Q_EMIT page->sig_closed();
    EXPECT_FALSE(window_.shadow()->isVisible());
    page->hide();
  }
}

// Counts the style changes a widget receives.
class StyleChanges : public QObject {
 public:
  int count = 0;
  // Returning false lets every event go on to the window, so counting does not alter what is
  // tested.
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::StyleChange;
    return false;
  }
};

TEST_F(HubclientTest, ChangeEventsReachTheBaseAndAMinimisedWindowStaysMinimised) {
  window_.resize(1000, 660);
  window_.show();
  // The base restyles the window on a theme change: a window that keeps
  // change events from its base misses new themes, fonts and languages.
  StyleChanges styles;
  // Installed after the window is shown, so the style changes of showing it are not counted.
  window_.installEventFilter(&styles);
  QEvent themeChange(QEvent::ThemeChange);
  QCoreApplication::sendEvent(&window_, &themeChange);
  EXPECT_EQ(1, styles.count);
  window_.removeEventFilter(&styles);

  // A state change while minimised keeps the window minimised and is
  // ignored; one while normal passes.
  QWindowStateChangeEvent normal(Qt::WindowMinimized);
  QCoreApplication::sendEvent(&window_, &normal);
  EXPECT_TRUE(normal.isAccepted());
  EXPECT_FALSE(window_.isMinimized());
  window_.showMinimized();
  QWindowStateChangeEvent whileMinimised(Qt::WindowNoState);
  QCoreApplication::sendEvent(&window_, &whileMinimised);
  // Events start out accepted, so this can only be false if the window ignored the event.
  EXPECT_FALSE(whileMinimised.isAccepted());
  EXPECT_TRUE(window_.isMinimized());
}

// The failed join comes first, because a successful one leaves the window in a meeting. The status
// spy spans both rounds, hence no signal after result 7 and one after result 0.
TEST_F(HubclientTest, AJoinResultMinimisesTheWindowOrClearsTheRoom) {
  giveFrames_ = true;
  LoginRespond rep;
  rep.room_id = "990001";
  window_.setLoginRespond(rep);
  window_.show();
  QSignalSpy status(&window_, &hubclient::sig_update_status);
  struct Case {
    int result;
    bool inMeeting;
  } cases[] = {{7, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    window_.showNormal();
    // Gives the settings a room id in each round, so that the failed join has something to clear.
    CSettingManager::instance()->SetRoomID("990001");
    window_.slot_open_videometting();
    window_.setWaiting(true);
    window_.openMeetingByMode();
    ASSERT_TRUE(window_.getRoomFrame());
    window_.slot_join_meeting_result(c.result);
    // The mode goes back to 0 whatever the result, so a later opening cannot reuse this one.
    EXPECT_EQ(0, window_.meetingMode());
    EXPECT_EQ(c.inMeeting, window_.inMeeting());
    EXPECT_TRUE(window_.waitTip()->isHidden());
    if (c.result != 0) {
      EXPECT_TRUE(CSettingManager::instance()->getRoomId().isEmpty());
      EXPECT_FALSE(window_.isMinimized());
      EXPECT_EQ(0, status.count());
      EXPECT_TRUE(window_.getRoomFrame());  // until the frame closes
    } else {
      EXPECT_TRUE(window_.isMinimized());
      EXPECT_EQ(0, window_.currentPage());
      // The entries stay disabled although the waiting is over, because the window is now in a
      // meeting.
      EXPECT_FALSE(ui()->toolButton_video->isEnabled());
      EXPECT_FALSE(ui()->toolButton_join_meeting->isEnabled());
      EXPECT_FALSE(ui()->toolButton_WirelessSharing->isEnabled());
      EXPECT_FALSE(ui()->confDetailJoinBtn->isEnabled());
      EXPECT_TRUE(window_.getRoomFrame()->isVisible());
      ASSERT_EQ(1, status.count());
      // The first number is 517 on entering a meeting and 513 after leaving one, as the closing
      // tests show.
      EXPECT_EQ((QVariantList{517, 258}), status[0]);
      EXPECT_TRUE(ui()->toolButton_main->isChecked());
    }
  }
  // In the meeting, the audio button only brings the frame up.
  const size_t openings = opened_.size();
  window_.slot_open_audiometting();
  EXPECT_EQ(openings, opened_.size());
}

// Reasons 200 and 404 leave meeting and frame as they are; the others end the meeting. Just 10004
// also reports the session as expired.
TEST_F(HubclientTest, ClosingTheRoomConvertsItsRecordsAndDeletesTheFrame) {
  giveFrames_ = true;
  LoginRespond rep;
  rep.room_id = "990001";
  window_.setLoginRespond(rep);
  window_.show();
  struct Case {
    int reason;
    bool closes;
    bool expired;
  } cases[] = {{200, false, false}, {404, false, false}, {10004, true, true},
               {0, true, false}, {3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    converted_.clear();
    QSignalSpy status(&window_, &hubclient::sig_update_status);
    QSignalSpy expired(&window_, &hubclient::sig_session_expired);
    // A kept frame is used again by the next case, so 404 runs on the meeting opened for 200.
    // After a closing reason a new meeting has to be joined first.
    if (!window_.getRoomFrame()) {
      window_.slot_open_videometting();
      window_.openMeetingByMode();
      window_.slot_join_meeting_result(0);
    }
    // The guarded pointer turns null when the frame is deleted, which is how the test sees the
    // deletion without touching freed memory.
    QPointer<QWidget> frame = window_.getRoomFrame();
    ASSERT_TRUE(frame);
    // Joining sends a status of its own, which must not be counted with the one from closing.
    status.clear();
    window_.slot_close_meetingroom(c.reason);
    if (!c.closes) {
      EXPECT_EQ(frame.data(), window_.getRoomFrame());
      EXPECT_TRUE(window_.inMeeting());
      EXPECT_TRUE(window_.isMinimized());
      EXPECT_TRUE(converted_.isEmpty());
      EXPECT_EQ(0, status.count());
      continue;
    }
    // Called directly, the slot has deleted the frame by the time it returns; a frame's own close
    // report is handled later, as the room frame tests show.
    EXPECT_FALSE(frame);
    EXPECT_FALSE(window_.getRoomFrame());
    EXPECT_FALSE(window_.inMeeting());
    EXPECT_FALSE(window_.isMinimized());
    EXPECT_EQ(QStringList{"/rec/990001"}, converted_);
    EXPECT_EQ(c.expired ? 1 : 0, expired.count());
    ASSERT_EQ(1, status.count());
    EXPECT_EQ((QVariantList{513, 258}), status[0]);
  }
  // A frame that goes by other means is forgotten.
  window_.slot_open_videometting();
  window_.openMeetingByMode();
  // The window must not keep a dangling pointer when its frame is deleted from outside.
  delete window_.getRoomFrame();
  EXPECT_FALSE(window_.getRoomFrame());
}

// Without a room seam the window opens its own meetings in a room frame
// dialog on a fake room.
class HubclientRoomFrameTest : public testing::Test {
 protected:
  // Settings and room parts have to be in place before the window exists, since the frames it
  // opens are built from those parts.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    settings_ = std::make_unique<CSettingManager>(dir_.filePath("setting.ini"), &engine_);
    settings_->load();
    setRoomWindowParts(room_.parts(settings_.get()));
    window_ = std::make_unique<hubclient>();
    // Only the converting side is replaced. With no reader given, the record text comes from the
    // real room window.
    window_->setRecordSeam(nullptr, [this](const QString& records) { converted_ << records; });
    LoginRespond rep;
    rep.room_id = "900100";
    rep.user_id = "alice";
    rep.name = "Alice";  // the name the window shows and joins with
    window_->setLoginRespond(rep);
    window_->show();
  }
  // The window goes first, taking its frame along, and only then are the parts the frame uses
  // withdrawn. The registry must be empty at the end, or a frame has outlived its window.
  void TearDown() override {
    window_.reset();
    setRoomWindowParts(RoomWindowParts());
    EXPECT_EQ(0, roomFrameCount());
  }
  // Opens the user's own meeting up to the point where the join result is awaited. The result is
  // null if the window holds no frame of this class, so callers assert on it.
  CWndManger* open() {
    window_->slot_open_videometting();
    window_->setWaiting(true);
    window_->openMeetingByMode();
    return qobject_cast<CWndManger*>(window_->getRoomFrame());
  }

  QTemporaryDir dir_;
  // Declared before the face and the settings that take its address, so it outlives both.
  RecordingEngineFace engine_;
  ScopedEngineFace face_{&engine_};
  std::unique_ptr<CSettingManager> settings_;
  FakeRoom room_{"900100"};
  RecordingBoxPresenter boxes_;
  std::unique_ptr<hubclient> window_;
  QStringList converted_;
};

TEST_F(HubclientRoomFrameTest, AnOwnMeetingJoinsItsFrameAndAFailureClearsTheRoom) {
  CWndManger* frame = open();
  ASSERT_TRUE(frame);
  // The frame can also be found in the registry under the room id, not only through the window.
  EXPECT_EQ(frame, findRoomFrame("900100"));
  // The fake room got one join with "alice@20", although the reply said "alice": the user id is
  // completed on the way. The name is passed as it is.
  EXPECT_EQ(1, room_.calls().filter("join(alice@20,Alice").size()) << room_.calls().join("; ").toStdString();
  EXPECT_FALSE(frame->getRoomWindow()->isVisible());
  // A failed join clears the room id and keeps the frame for its tip.
  CSettingManager::instance()->SetRoomID("900100");
  // The test sends the room window's result signal itself in place of a real join; any number but
  // 0 here stands for a failure.
  Q_EMIT frame->getRoomWindow()->sig_joinresult_notifypage(1005);
  EXPECT_TRUE(CSettingManager::instance()->getRoomId().isEmpty());
  EXPECT_FALSE(window_->inMeeting());
  EXPECT_TRUE(window_->waitTip()->isHidden());
  EXPECT_FALSE(frame->getRoomWindow()->isVisible());
  EXPECT_EQ(frame, window_->getRoomFrame());
  // Join 0 shows the room window inside its frame.
  Q_EMIT frame->getRoomWindow()->sig_joinresult_notifypage(0);
  EXPECT_TRUE(window_->inMeeting());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->getRoomWindow()->isVisible());
}

TEST_F(HubclientRoomFrameTest, TheFrameStaysOn200And404AndGoesOnOtherReasons) {
  struct Case {
    int reason;
    bool kept;
  } cases[] = {{200, true}, {404, true}, {0, false}, {10004, false}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    if (!window_->getRoomFrame()) {
      ASSERT_TRUE(open());
      Q_EMIT qobject_cast<CWndManger*>(window_->getRoomFrame())
          ->getRoomWindow()
          ->sig_joinresult_notifypage(0);
    }
    QPointer<CWndManger> frame = qobject_cast<CWndManger*>(window_->getRoomFrame());
    ASSERT_TRUE(frame);
    converted_.clear();
    QSignalSpy status(window_.get(), &hubclient::sig_update_status);
    // Sent straight from the frame to test the window's reaction alone; the following test goes
    // through the real close.
    Q_EMIT frame->sig_close_hide(c.reason);
    // The frame reports from inside its own close: handled after it.
    EXPECT_EQ(0, status.count());
    // Delivers what is queued for the window, so the effects of the signal can be checked from
    // here on.
    QCoreApplication::sendPostedEvents(window_.get());
    if (c.kept) {
      EXPECT_EQ(frame.data(), window_->getRoomFrame());
      EXPECT_EQ(frame.data(), findRoomFrame("900100"));
      EXPECT_TRUE(window_->inMeeting());
      EXPECT_TRUE(converted_.isEmpty());
      EXPECT_EQ(0, status.count());
      continue;
    }
    EXPECT_FALSE(frame);
    EXPECT_FALSE(window_->getRoomFrame());
    EXPECT_FALSE(findRoomFrame("900100"));
    EXPECT_FALSE(window_->inMeeting());
    EXPECT_EQ(1, converted_.size());  // the room window's record text
    ASSERT_EQ(1, status.count());
    EXPECT_EQ((QVariantList{513, 258}), status[0]);
  }
}

TEST_F(HubclientRoomFrameTest, AFrameClosedByItsRoomIsDeletedAfterItsClose) {
  QPointer<CWndManger> frame = open();
  ASSERT_TRUE(frame);
  Q_EMIT frame->getRoomWindow()->sig_joinresult_notifypage(0);
  QSignalSpy expired(window_.get(), &hubclient::sig_session_expired);
  // The frame leaves and reports from inside its close event; the window
  // must not delete it under that close.
  frame->slot_close_room(10004);
  // The frame is still there although it has left the room; only the queued call below deletes it.
  EXPECT_TRUE(frame);
  EXPECT_TRUE(frame->hasLeft());
  QCoreApplication::sendPostedEvents(window_.get());
  EXPECT_FALSE(frame);
  EXPECT_FALSE(window_->getRoomFrame());
  EXPECT_EQ(1, expired.count());
  EXPECT_EQ(1, converted_.size());
}

TEST_F(HubclientRoomFrameTest, TheRoomWindowsWirelessEndAndInviteReachTheJoinPagesSignals) {
  // Set before the opening, so that the room is entered with wireless sharing on.
  window_->setWirelessSharing(true);
  CWndManger* frame = open();
  ASSERT_TRUE(frame);
  RoomWindow* room = frame->getRoomWindow();
  QSignalSpy wirelessClosed(window_.get(), &hubclient::sig_WirelessSharingBtn_close);
  QSignalSpy invite(window_.get(), &hubclient::sig_Invite_onConference);
  QSignalSpy hidden(room, &RoomWindow::sig_hideMainWidget);
  Q_EMIT room->sig_WirelessSharing_close();
  ASSERT_EQ(1, wirelessClosed.count());
  EXPECT_EQ(true, wirelessClosed[0][0].toBool());
  // Showing the invitation in the room window comes out of the main window as its own signal,
  // which the join page can listen to.
  room->showInviteing(true);
  EXPECT_EQ(1, invite.count());
  Q_EMIT room->sig_hideMainWidget();
  EXPECT_TRUE(window_->isMinimized());
  // A second meeting starts without the ended wireless sharing.
  delete frame;
  frame = open();
  ASSERT_TRUE(frame);
  // The end signal has to reset the flag in the main window too, otherwise the new frame would
  // take it over.
  EXPECT_FALSE(frame->getRoomWindow()->isWirelessSharing());
}

// The window is known by the product's name, in its title and on the
// accessibility bus: the translation of "nyx3.name", else the program's.
TEST(HubclientTitleTest, TheWindowCarriesTheProductsName) {
  RecordingBoxPresenter boxes;
  // Three kinds of text file: one with the name, one that parses but lacks the key, and one that
  // does not parse. The last two have to end at the same fallback.
  const struct {
    const char* texts;
    const char* want;
  } cases[] = {
      {R"({"nyx3.name":"云会议"})", "云会议"},
      {R"({"nyx3.note":"提示"})", "Corvala"},
      {"not json", "Corvala"},
  };
  // The file of texts is a setting shared by the whole process, so the old path is put back after
  // the loop.
  const QString oldTexts = getStringVarsFile();
  QDir().mkpath(getDataPath() + "custom");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts);
    // Each case gets a file name of its own, so no case can see texts read for another.
    const QString relative = QString("custom/title_texts_%1.json").arg(++n);
    QFile file(getDataPath() + relative);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.texts);
    file.close();
    // Set before the window is built, because the title is checked right after construction.
    setStringVarsFile(relative);
    hubclient window;
    EXPECT_EQ(QString::fromUtf8(c.want), window.windowTitle());
    // Asks for the name the way a screen reader would, which shows that the title also arrives
    // there.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(QString::fromUtf8(c.want), face->text(QAccessible::Name));
  }
  setStringVarsFile(oldTexts);
}

// The login window builds the main window once, but every window that
// goes takes what it made with it: its menus and pages.
TEST(HubclientLifetimeTest, AWindowThatGoesLeavesNoWidgetBehind) {
  RecordingBoxPresenter boxes;
  // `deleteLater()` only posts an event, so pending deletions are carried out first and the count
  // holds just the widgets that really remain.
  const auto settle = [] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QApplication::allWidgets().size();
  };
  // The shared pages stay once made.
  delete new hubclient;
  const int before = settle();
  // Several rounds make a leak add up: one widget left per window would give three more than
  // before.
  for (int i = 0; i < 3; ++i)
    delete new hubclient;
  EXPECT_EQ(settle(), before);
}

}  // namespace

#include "hubclient_unittest.moc"
