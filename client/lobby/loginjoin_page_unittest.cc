// The join page as a whole, inside a real login window: its construction
// from the remembered login data, the main window's entries (page, title,
// size, own title bar, placement), the join entry during a meeting, the
// number field's limits and validators, the name field's byte limit,
// closing, and the open flags from a conference's media flags.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

#include "core/keep_data.h"
#include "gtest/gtest.h"
#include "lobby/c_pass_validate_dlg.h"
#include "lobby/loginjoin.h"
#include "lobby/testing/recording_face_once.h"
#include "login/loginframe.h"
#include "login/testing/held_sdk_agent.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "widgets/c_tips_msg.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/gb_bytes.h"
#include "shell/setting_manager.h"
#include "testing/fake_init_engine.h"
#include "testing/fake_room.h"
#include "testing/recording_box_presenter.h"
#include "ui_joinpage.h"

namespace {

// The arguments are UTF-8 literals with Chinese text, so they are decoded explicitly. The name is
// an ordinary identifier: u8 acts as a literal prefix only when a quote follows it directly, so
// u8("...") is a call.
QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Each test gets a fresh login window and works on the join page that window hands out. The member
// order matters: members are built from top to bottom and destroyed in reverse, so the engine, the
// box presenter and the held agent exist before window_ and outlive it.
class JoinPageTest : public ::testing::Test {
 protected:
  // recordingFaceOnce() runs before the window is built, because face_ is declared first. The
  // lambda gives the window the address of engine_, which is already constructed and stays valid
  // as long as the window does.
  JoinPageTest()
      : face_(recordingFaceOnce()), window_(nullptr, [this] { return &engine_; }) {}

  void SetUp() override {
    join_ = window_.joinPage();
    ASSERT_NE(join_, nullptr);
    // Room windows opened from here on are built from the fake room's parts. TearDown puts default
    // parts back, so nothing of this fixture's room_ stays installed after the test.
    setRoomWindowParts(room_.parts(CSettingManager::instance()));
  }
  void TearDown() override {
    // The frame goes first, while the room parts it was built with are still installed; then the
    // room is drained, and only then are the parts reset. In a test that opened no room the
    // pointer is null and the delete does nothing.
    delete loginjoin::roomFrame();
    room_.drain();
    setRoomWindowParts(RoomWindowParts());
  }
  Ui::joinpage* ui() const { return join_->form(); }

  EngineFace* face_;
  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  HeldSdkAgent heldAgent_;
  loginframe window_;
  loginjoin* join_ = nullptr;
  FakeRoom room_{"900100"};
};

TEST_F(JoinPageTest, ConstructionTakesTheHistoryAndTheJoinNameFromTheRememberedLogin) {
  CKeepData* kept = window_.keepData();
  kept->recentRooms = QStringList({"111", "sip:222", "333"});
  kept->joinName = u8("安妮");
  // The page reads the setting while it is constructed, so the setting is written first and a new
  // page is built in each round. The stored join name stays the same in both rounds; only the
  // setting decides whether it shows.
  for (bool keepName : {true, false}) {
    SCOPED_TRACE(keepName);
    CSettingManager::instance()->setIsUserNext(keepName);
    loginjoin page;
    Ui::joinpage* f = page.form();
    QStringList items;
    for (int i = 0; i < f->comboBox_roomId->count(); ++i)
      items << f->comboBox_roomId->itemText(i);
    EXPECT_EQ(items, QStringList({"333", "sip:222", "111"}));  // newest first
    // One sip entry anywhere in the history is enough for the long limit: the newest entry here is
    // the plain number 333, yet the limit is 50. With 111 alone, further down, it is 13.
    EXPECT_EQ(f->comboBox_roomId->lineEdit()->maxLength(), 50);
    // Qt gives an editable combo box a completer by default, so null here means that the page took
    // it away.
    EXPECT_EQ(f->comboBox_roomId->completer(), nullptr);
    EXPECT_EQ(f->checkBox_use_curname->isChecked(), keepName);
    EXPECT_EQ(f->comboBox_userName->currentText(), keepName ? u8("安妮") : QString());
    EXPECT_EQ(f->comboBox_userName->lineEdit()->placeholderText(),
              u8("请输入您的参会名(姓名或昵称)"));
    EXPECT_EQ(f->comboBox_roomId->lineEdit()->placeholderText(), u8("请输入会议号"));
    EXPECT_TRUE(f->checkBox_con_audio->isChecked());
    EXPECT_TRUE(f->checkBox_con_video->isChecked());
    EXPECT_EQ(page.page(), loginjoin::kPageJoin);
    EXPECT_EQ(page.m_pendingOp, loginjoin::kOpNone);
    EXPECT_EQ(page.m_pickMode, loginjoin::kPickNone);
    EXPECT_EQ(page.m_nContinueMin, 30);
    EXPECT_TRUE(page.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(page.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(page.windowModality(), Qt::WindowModal);
    EXPECT_FALSE(page.passValidateDlg()->isVisible());
  }
  // The history is read at construction, so the shorter list needs another new page to show its
  // effect.
  kept->recentRooms = QStringList({"111"});
  loginjoin plain;
  EXPECT_EQ(plain.form()->comboBox_roomId->lineEdit()->maxLength(), 13);
}

TEST_F(JoinPageTest, EachEntryShowsItsPageTitleSizeTitleBarAndPlace) {
  hubclient* main = window_.mainWindow();
  main->setGeometry(100, 60, 1000, 660);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* entry;
    int page;
    const char* title;
    QSize size;
    bool titleBar;
    const char* place;  // "main", "screen" (no room frame) or "kept"
  } cases[] = {
      {"join", 0, "快速入会", {440, 300}, true, "main"},
      {"create", 2, "开始会议", {910, 578}, false, "kept"},
      {"reserve", 4, "预约会议", {910, 578}, false, "kept"},
      {"wireless", 3, "无线投屏", {440, 300}, true, "main"},
      {"invite", 6, "邀请", {1000, 660}, true, "screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Clears what the previous entry left behind: visibility, the fixed size and the position. The
    // odd spot (7, 9) is one that centring would not give, so a page still there was not moved by
    // its entry.
    join_->hide();
    join_->setMinimumSize(0, 0);
    join_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    join_->move(7, 9);
    const QString entry = c.entry;
    if (entry == "join")
      join_->slot_join_room_bymainpage("Ann", "900100", "ann@20");
    else if (entry == "create")
      join_->slot_create_room_bymainpage("Ann", "900100", "ann@20");
    else if (entry == "reserve")
      join_->slot_reserveConfBtn_bymainpage("Ann", "ann@20");
    else if (entry == "wireless")
      join_->slot_WirelessSharingBtn_bymainpage("Ann", "ann@20");
    else
      join_->slot_Invite_onConference();
    EXPECT_TRUE(join_->isVisible());
    EXPECT_EQ(join_->page(), c.page);
    EXPECT_EQ(ui()->joinpage_title_lab->text(), u8(c.title));
    EXPECT_EQ(join_->size(), c.size);
    // Equal minimum and maximum sizes mean that the user can't resize the page.
    EXPECT_EQ(join_->minimumSize(), join_->maximumSize());
    EXPECT_EQ(ui()->title_widget->isVisible(), c.titleBar);
    // Dragging goes together with the page's own title bar: the two 910 x 578 pages have neither.
    EXPECT_EQ(join_->dragEnabled(), c.titleBar);
    const QString place = c.place;
    QPoint want(7, 9);
    // Centred on the main window. For the 440 x 300 pages this gives x = 100 + 560 / 2 = 380 and y
    // = 60 + 360 / 2 = 240.
    if (place == "main")
      want = QPoint(100 + (1000 - c.size.width()) / 2, 60 + (660 - c.size.height()) / 2);
    else if (place == "screen")
      want = QPoint(screen.x() + (screen.width() - c.size.width()) / 2,
                    screen.y() + (screen.height() - c.size.height()) / 2);
    EXPECT_EQ(join_->pos(), want);
  }
  // The invite case ran last, so its pick mode is the one still set.
  EXPECT_EQ(join_->m_pickMode, loginjoin::kPickInvite);
}

TEST_F(JoinPageTest, TheJoinEntrySignsThePageInAndLimitsTheNumberBySip) {
  QSignalSpy status(join_, &loginjoin::sig_update_status);
  struct Case {
    const char* room;
    int maxLength;
  } cases[] = {{"900100", 13}, {"sip:alice@example.org", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    status.clear();
    // Starts from the opposite of what the entry should leave: signed out, an old number in the
    // field and a disabled button. A step the entry skipped would then show up in the checks
    // below.
    join_->setLoginState(false);
    ui()->lineEdit_roomId->setText("555");
    ui()->pushButton_join->setEnabled(false);
    join_->slot_join_room_bymainpage("Ann", c.room, "ann@20");
    EXPECT_TRUE(join_->loginState());
    EXPECT_EQ(join_->m_ownRoomId, c.room);
    EXPECT_EQ(join_->m_userId, "ann@20");
    EXPECT_EQ(ui()->comboBox_userName->currentText(), "Ann");
    // The limit has to be raised before the text is set, since a line edit cuts its text to the
    // maximum length. Under the 13 left by the first case, the sip address would end up as
    // "sip:alice@exa".
    EXPECT_EQ(ui()->comboBox_roomId->lineEdit()->maxLength(), c.maxLength);
    EXPECT_EQ(ui()->comboBox_roomId->lineEdit()->text(), c.room);
    EXPECT_TRUE(ui()->lineEdit_roomId->text().isEmpty());
    EXPECT_TRUE(ui()->pushButton_join->isEnabled());
    EXPECT_TRUE(ui()->checkBox_use_curname->isHidden());
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0].at(0).toInt(), 516);
    EXPECT_EQ(status[0].at(1).toInt(), 258);
  }
  // A history entry chosen in the box sets the limit the same way.
  ui()->comboBox_roomId->addItem("sip:bob");
  ui()->comboBox_roomId->setCurrentText("sip:bob");
  EXPECT_EQ(ui()->comboBox_roomId->lineEdit()->maxLength(), 50);
}

TEST_F(JoinPageTest, TheJoinEntryDuringAMeetingOnlyBringsTheRoomFrameUp) {
  join_->setLoginState(true);
  // enterRoom() works from the page's fields, so the room, the name and a result of 0 are put in
  // place first. It creates the frame that roomFrame() returns, and TearDown deletes it.
  join_->_joinRoomId = "900100";
  join_->m_userName = "Ann";
  join_->m_roomParams.ret = 0;
  join_->enterRoom();
  CWndManger* frame = loginjoin::roomFrame();
  ASSERT_NE(frame, nullptr);
  frame->show();
  join_->setInMeeting(true);
  // These values differ from the arguments passed to the entry below, so an overwrite would be
  // noticed.
  join_->m_ownRoomId = "own";
  join_->m_userId = "kept@20";
  ui()->lineEdit_roomId->setText("777");
  ui()->pushButton_join->setEnabled(false);
  QSignalSpy status(join_, &loginjoin::sig_update_status);
  join_->slot_join_room_bymainpage("Other", "123", "other@20");
  // The number field and the join button are reset even during a meeting. The identity, the name
  // box and the page's visibility are left alone, and no status is sent.
  EXPECT_TRUE(ui()->lineEdit_roomId->text().isEmpty());
  EXPECT_TRUE(ui()->pushButton_join->isEnabled());
  EXPECT_EQ(join_->m_ownRoomId, "own");
  EXPECT_EQ(join_->m_userId, "kept@20");
  EXPECT_EQ(ui()->comboBox_userName->currentText(), QString());
  EXPECT_FALSE(join_->isVisible());
  EXPECT_EQ(status.size(), 0);
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(JoinPageTest, TheFieldsValidatorsTakeDigitsAndCodes) {
  struct Case {
    QLineEdit* field;
    const char* text;
    bool acceptable;
  } cases[] = {
      {ui()->lineEdit_roomId, "900100", true},  {ui()->lineEdit_roomId, "90a", false},
      {ui()->lineEdit_roomId, "9-1", false},    {ui()->lineEdit_roomId, " 9", false},
      {ui()->connectCodeLet, "Ab12", true},     {ui()->connectCodeLet, "a b", false},
      {ui()->connectCodeLet, "码1", false},     {ui()->connectCodeLet, "a_1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The validator is asked directly because setText() does not run it. The cast gives null if
    // the field has no validator or one of another class, and the assertion stops the test there.
    const auto* v = qobject_cast<const QRegularExpressionValidator*>(c.field->validator());
    ASSERT_NE(v, nullptr);
    QString text = u8(c.text);
    int pos = 0;
    // Anything but Acceptable counts as a refusal, including Intermediate, which a line edit would
    // still let the user type.
    EXPECT_EQ(v->validate(text, pos) == QValidator::Acceptable, c.acceptable);
  }
}

// The limit counts GB-encoded bytes, not characters: an ASCII letter takes 1, a Chinese character
// 2 and the emoji 4. Eight Chinese characters therefore fill the 16 bytes, and a ninth character
// of any kind is dropped.
TEST_F(JoinPageTest, TheNameIsCutToSixteenBytesByWholeCharacters) {
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"abcdefghijklmnop", "abcdefghijklmnop"},      // 16 bytes
      {"abcdefghijklmnopq", "abcdefghijklmnop"},     // 17: the last goes
      {"abcdefghijklmno中", "abcdefghijklmno"},      // 15 + 2: 中 goes whole
      {"一二三四五六七八", "一二三四五六七八"},      // 8 x 2
      {"一二三四五六七八a", "一二三四五六七八"},
      {"abcdefghijklmn😀", "abcdefghijklmn"},        // 14 + 4: the pair goes whole
      {"abcdefghijkl😀", "abcdefghijkl😀"},          // 12 + 4
  };
  QLineEdit* name = ui()->comboBox_userName->lineEdit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    name->setText(u8(c.typed));
    EXPECT_EQ(name->text(), u8(c.kept));
    EXPECT_LE(gbByteCount(name->text()), 16);
    // QString stores the emoji as two UTF-16 units, a high and a low surrogate. A name that ends
    // in a high surrogate was cut through the middle of a pair; a kept emoji ends in the low one
    // and passes.
    for (const QChar ch : name->text())
      EXPECT_FALSE(ch.isHighSurrogate() && name->text().endsWith(ch));
  }
}

TEST_F(JoinPageTest, ClosingResetsThePickersAndTellsTheSignInState) {
  for (bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn);
    join_->setLoginState(signedIn);
    // The close at the end of a round hides the page, so each round shows it again and refills the
    // lists, searches and pick state that closing has to clear.
    join_->show();
    join_->setPage(loginjoin::kPageReserve);
    ui()->listWidgetUsers->addItem("a");
    ui()->listWidget_reserve->addItem("b");
    ui()->listWidget_invite->addItem("c");
    ui()->lineEdit_Search->setText("x");
    ui()->lineEdit_invite_search->setText("y");
    join_->m_pickMode = loginjoin::kPickReserve;
    join_->m_pickedCount = 3;
    // A spy records only from its construction on, so a new one in each round sees just that
    // round's close.
    QSignalSpy closed(join_, &loginjoin::sig_close_wnd);
    ui()->main_close->click();
    ASSERT_EQ(closed.size(), 1);
    // The signal carries the sign-in state, so the receiver can tell a close by a signed-in user
    // from one without a login.
    EXPECT_EQ(closed[0].at(0).toBool(), signedIn);
    EXPECT_FALSE(join_->isVisible());
    EXPECT_EQ(join_->page(), loginjoin::kPageJoin);
    EXPECT_EQ(join_->m_pickMode, loginjoin::kPickNone);
    EXPECT_EQ(join_->m_pickedCount, 0);
    EXPECT_EQ(ui()->listWidgetUsers->count(), 0);
    EXPECT_EQ(ui()->listWidget_reserve->count(), 0);
    EXPECT_EQ(ui()->listWidget_invite->count(), 0);
    EXPECT_TRUE(ui()->lineEdit_Search->text().isEmpty());
    EXPECT_TRUE(ui()->lineEdit_invite_search->text().isEmpty());
  }
}

// The tip is centred by its own size, 218 x 43, with halves rounded down to 109 and 21. On the
// main window that gives (299 - 109, 189 - 21) = (190, 168), and on the invite page (219 - 109,
// 149 - 21) = (110, 128). Positions are in page coordinates.
TEST_F(JoinPageTest, ATipSitsOnTheMainWindowOrOnTheInvitePage) {
  // The main window's centre (599, 389) is (299, 189) on the page; the
  // page's own centre is (219, 149).
  window_.mainWindow()->setGeometry(100, 60, 1000, 660);
  join_->setFixedSize(440, 300);
  join_->move(300, 200);
  join_->show();
  struct Case {
    int pickMode;
    QPoint topLeft;
  } cases[] = {{loginjoin::kPickNone, {190, 168}},
               {loginjoin::kPickCreate, {190, 168}},
               {loginjoin::kPickReserve, {190, 168}},
               {loginjoin::kPickInvite, {110, 128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pickMode);
    join_->m_pickMode = c.pickMode;
    join_->showTip(u8("提示"), 2000);
    CTipsMsg* tip = join_->tips();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->size(), QSize(218, 43));
    EXPECT_EQ(tip->pos(), c.topLeft);
  }
}

// For a user who is not the host, 0x40 opens the audio and 0x04 the video, while 0x80 alone opens
// neither; 0xC4 holds all three bits, so both open. A host gets both whatever the flags say, even
// with 0.
TEST_F(JoinPageTest, TheOpenFlagsFollowTheMediaFlagsUnlessTheUserHosts) {
  struct Case {
    int flags;
    bool host;
    bool audio;
    bool video;
  } cases[] = {
      {0x40, false, true, false}, {0x04, false, false, true}, {0xC4, false, true, true},
      {0x80, false, false, false}, {0, true, true, true},     {0x40, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    join_->m_isConfHost = c.host;
    // Both flags start as the reverse of the expected result, so a call that left one untouched
    // would fail. For 0x40 without host, audio starts closed and video open, and both must change.
    join_->m_openAudio = !c.audio;
    join_->m_openVideo = !c.video;
    join_->setMediaFlags(c.flags);
    EXPECT_EQ(join_->m_openAudio, c.audio);
    EXPECT_EQ(join_->m_openVideo, c.video);
  }
}

}  // namespace
