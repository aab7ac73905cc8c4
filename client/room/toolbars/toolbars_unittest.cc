/*
 * Checks the frame, switch and float toolbars and the number button's badge, mostly by reading the
 * built widgets back: layout items, child order, captions and hidden flags. The frame toolbar
 * makes some buttons and its menus only when first asked for, so the tests keep apart looking with
 * findChild(), which makes nothing, and asking with button() or menu(), which does. The
 * translations are installed once, before the first test, and captions are compared with the
 * bracketed keys. Two tests apply the client's style sheet or swap the translations file and put
 * things back before they end.
 */
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gtest/gtest.h"
#include "room/pages/made_later.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/toolbars/testing/room_texts.h"
#include "room/toolbars/testing/styled_bar.h"

namespace {

class ToolbarsTest : public testing::Test {
 protected:
  // Once for the whole suite is enough, because the translations file is a process-wide setting.
  static void SetUpTestSuite() { installRoomTexts(); }
};

// One layout slot: a button by name, or a stretch with its factor.
struct Slot {
  const char* name;  // nullptr for a stretch
  QString caption;
  // Also means that the button is not made with the bar, so it may be missing until something asks
  // for it.
  bool hidden;
  int stretch;
};

QString u(const char* text) { return QString::fromUtf8(text); }

// The buttons hidden at the start, made on their first use.
const FrameToolbar::Button kMadeLater[] = {
    FrameToolbar::MicrophoneSelect, FrameToolbar::CameraSelect,
    FrameToolbar::SettingMedia,     FrameToolbar::PauseRecord,
    FrameToolbar::RestoreRecord,    FrameToolbar::StopRecord,
    FrameToolbar::StartRecord};

// Makes every button of |bar|.
void makeEveryButton(FrameToolbar& bar) {
  // Counts through the enumerators from 0 to kButtonCount - 1, and asking for a button is what
  // makes it. Those that already exist are just returned.
  for (int i = 0; i < FrameToolbar::kButtonCount; ++i)
    bar.button(FrameToolbar::Button(i));
}

// Wherever and whenever a hidden button is made, it stands where it would
// have stood made with the bar: in the layout between its neighbours, in
// the stack and in the tab order right after the button before it.
TEST_F(ToolbarsTest, FrameToolbarButtonsInOrderWithCaptionsAndStretches) {
  // The full row has 21 places, 17 buttons and 4 stretches. Seven of the buttons are hidden ones,
  // so a bar that has made none of them holds 14 places.
  const std::vector<Slot> expected = {
      {"layoutMode", u("\n\n布局"), false, 0},
      {"fullScreen", u("\n\n全屏"), false, 0},
      {"screenshare", roomText("nyx3.meeting.share_screen"), false, 0},
      {"morelist", roomText("nyx3.more"), false, 0},
      {"microphoneSelect", QString(), true, 0},
      {"locacameraSelect", QString(), true, 0},
      {"settingMedia", u("设置"), true, 0},
      {nullptr, QString(), false, 70},
      {"room_exit", roomText("nyx3.meeting.leave"), false, 0},
      {nullptr, QString(), false, 1},
      {"locacamera", roomText("nyx3.meeting.video"), false, 0},
      {nullptr, QString(), false, 1},
      {"microphone", roomText("nyx3.meeting.mic"), false, 0},
      {"pauseRecord", u("暂停"), true, 0},
      {"restoreRecord", u("继续"), true, 0},
      {"stopRecord", u("停止"), true, 0},
      {"startRecord", roomText("nyx3.meeting.record"), true, 0},
      {nullptr, QString(), false, 80},
      {"inviteing", roomText("nyx3.meeting.invite"), false, 0},
      {"userslist", roomText("nyx3.meeting.user"), false, 0},
      {"chatslist", roomText("nyx3.meeting.chat"), false, 0},
  };
  // Which hidden buttons are made after the bar, in which order, and
  // whether the window is on screen by then.
  struct Making {
    const char* what;
    std::vector<FrameToolbar::Button> order;
    bool shownFirst;
  };
  const std::vector<FrameToolbar::Button> all(std::begin(kMadeLater),
                                              std::end(kMadeLater));
  const std::vector<FrameToolbar::Button> reversed(all.rbegin(), all.rend());
  const Making makings[] = {
      {"none", {}, false},
      {"all in order", all, false},
      {"all backwards, on screen", reversed, true},
      {"stop, then settings", {FrameToolbar::StopRecord, FrameToolbar::SettingMedia}, true},
  };
  for (const Making& m : makings) {
    SCOPED_TRACE(m.what);
    QWidget owner;
    // One widget is made before the bar and one after it. Qt's tab order follows creation, so
    // these two show whether a button made late slips out of the bar's own stretch of the order.
    auto* before = new QToolButton(&owner);
    FrameToolbar bar(&owner, false);
    auto* after = new QToolButton(&owner);
    if (m.shownFirst)
      owner.show();
    // Asking for the button is the making; its place must not depend on this order.
    for (FrameToolbar::Button b : m.order)
      ASSERT_NE(bar.button(b), nullptr);
    std::vector<Slot> made;
    // Drops the hidden buttons this round did not make: "none" keeps 14 places, "stop, then
    // settings" 16 and the two rounds with all of them 21. The lookup uses findChild(), since
    // button() would make what it looks for.
    for (const Slot& slot : expected) {
      if (!slot.name || !slot.hidden ||
          bar.findChild<QToolButton*>(slot.name, Qt::FindDirectChildrenOnly))
        made.push_back(slot);
    }
    auto* layout = qobject_cast<QHBoxLayout*>(bar.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(layout->count(), int(made.size()));
    QList<QWidget*> inLayout;
    for (int i = 0; i < layout->count(); ++i) {
      SCOPED_TRACE(i);
      const Slot& slot = made[i];
      QLayoutItem* item = layout->itemAt(i);
      EXPECT_EQ(layout->stretch(i), slot.stretch);
      // A stretch is a spacer item without a widget, so the button checks do not apply to it.
      if (!slot.name) {
        EXPECT_NE(item->spacerItem(), nullptr);
        continue;
      }
      auto* button = qobject_cast<QToolButton*>(item->widget());
      ASSERT_NE(button, nullptr);
      inLayout << button;
      EXPECT_EQ(button->objectName(), slot.name);
      EXPECT_EQ(button->text(), slot.caption);
      // isHidden() tells of the button's own flag, so it gives the same answer whether or not the
      // window is on screen.
      EXPECT_EQ(button->isHidden(), slot.hidden);
      EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
      // Just these two carry a count; any other button turning into a number button fails as well.
      const bool numbered = slot.name == QString("userslist") ||
                            slot.name == QString("chatslist");
      EXPECT_EQ(qobject_cast<CNumToolButton*>(button) != nullptr, numbered);
      // Every button carries a tool tip; the number buttons theirs.
      EXPECT_EQ(button->toolTip(),
                slot.name == QString("userslist")   ? "Users"
                : slot.name == QString("chatslist") ? "Chats"
                                                    : button->accessibleName());
    }
    // The stack: the bar's buttons from bottom to top as along the bar.
    QList<QWidget*> stacked;
    // QWidget keeps its children in stacking order, the bottom one first, so the list can be read
    // as the stack.
    for (QObject* child : bar.children()) {
      if (auto* button = qobject_cast<QToolButton*>(child))
        stacked << button;
    }
    EXPECT_EQ(stacked, inLayout);
    // The tab order: the window's widget before the bar, the bar's buttons
    // as along it, then the widget after.
    QList<QWidget*> tabbing = {before};
    tabbing << inLayout << after;
    // Compares the window's whole tab order, so a button that is missing, doubled or placed after
    // the last widget is noticed.
    EXPECT_EQ(made_later::tabStops(&owner), tabbing);
    EXPECT_EQ(bar.owner(), &owner);
    EXPECT_TRUE(bar.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(bar.recordActive());
  }
}

// What assistive tools read for each button: the caption of its key, the
// client's own words where the caption is fixed or carries the line breaks
// under its picture; never the object name.
TEST_F(ToolbarsTest, FrameToolbarButtonsAreNamedByTheirCaptionsOrOwnWords) {
  FrameToolbar bar(nullptr, false);
  const struct {
    const char* name;
    QString accessible;
  } cases[] = {
      {"layoutMode", u("布局")},
      {"fullScreen", u("全屏")},
      {"screenshare", roomText("nyx3.meeting.share_screen")},
      {"morelist", roomText("nyx3.more")},
      {"microphoneSelect", u("选择麦克风")},
      {"locacameraSelect", u("选择摄像头")},
      {"settingMedia", u("设置")},
      {"room_exit", roomText("nyx3.meeting.leave")},
      {"locacamera", roomText("nyx3.meeting.video")},
      {"microphone", roomText("nyx3.meeting.mic")},
      {"pauseRecord", u("暂停录制")},
      {"restoreRecord", u("继续录制")},
      {"stopRecord", u("停止录制")},
      {"startRecord", roomText("nyx3.meeting.record")},
      {"inviteing", roomText("nyx3.meeting.invite")},
      {"userslist", roomText("nyx3.meeting.user")},
      {"chatslist", roomText("nyx3.meeting.chat")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Asking by name makes a hidden button too, so all 17 exist once the loop is through.
    auto* button = bar.button(QString::fromLatin1(c.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), c.accessible);
  }
  // The counts agree only if the table names every button of the bar, so a new button has to get
  // its line here.
  EXPECT_EQ(bar.findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size(),
            int(std::size(cases)));
  // An unknown name gives null and makes nothing.
  EXPECT_EQ(bar.button("no_such_button"), nullptr);
}

// A translation file without the toolbar's keys: the buttons keep names.
TEST_F(ToolbarsTest, FrameToolbarButtonsKeepTheirNamesWithoutTranslations) {
  const QString old = getStringVarsFile();
  // The bar reads its captions while it is built, so the missing file needs to be current only for
  // that one line. The old file is set again before any assertion can leave the test, since later
  // tests depend on it.
  setStringVarsFile("custom/no_such_texts.json");
  FrameToolbar bar(nullptr, false);
  setStringVarsFile(old);
  const struct {
    const char* name;
    const char* accessible;
  } cases[] = {{"room_exit", "离开会议"}, {"microphone", "麦克风"},
               {"locacamera", "摄像头"},  {"chatslist", "聊天"},
               {"screenshare", "共享屏幕"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* button = bar.findChild<QToolButton*>(c.name);
    ASSERT_NE(button, nullptr);
    // The visible caption stays empty without its key; only the accessible name falls back to the
    // client's own words.
    EXPECT_EQ(button->text(), "");
    EXPECT_EQ(button->accessibleName(), u(c.accessible));
  }
}

TEST_F(ToolbarsTest, FrameToolbarMenusHoldTheirActionsInOrder) {
  for (bool show : {false, true}) {
    SCOPED_TRACE(show);
    FrameToolbar bar(nullptr, show);
    // No menu exists after construction; each is made by the first menu() call, and a later call
    // gives the same one back.
    EXPECT_EQ(bar.findChild<QMenu*>(), nullptr);
    auto* more = bar.menu(FrameToolbar::More);
    auto* mode = bar.menu(FrameToolbar::ModeSelect);
    ASSERT_NE(more, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(bar.findChild<QMenu*>("morelist"), more);
    EXPECT_EQ(bar.findChild<QMenu*>("modeSelect"), mode);
    EXPECT_EQ(bar.menu(FrameToolbar::More), more);
    QStringList names, texts;
    for (QAction* a : more->actions()) {
      names << a->objectName();
      texts << a->text();
    }
    EXPECT_EQ(names, QStringList({"confInfo", "settingMenu", "switchbitstream",
                                  "outboundcall", "liveFunciton"}));
    // The caption names what a click would do, so a bar that shows the bitstream offers to hide
    // it.
    const QString bitstream = roomText(show ? "nyx3.meeting.hide_bitstream"
                                            : "nyx3.meeting.show_bitstream");
    EXPECT_EQ(texts, QStringList({u("会议信息"), u("设置"), bitstream,
                                  u("锁定会议"), u("直播功能")}));
    EXPECT_EQ(more->actions()[2]->toolTip(), bitstream);
    ASSERT_EQ(mode->actions().size(), 2);
    EXPECT_EQ(mode->actions()[0]->text(), u("1V1模式"));
    EXPECT_EQ(mode->actions()[1]->text(), u("1V3模式"));
    EXPECT_EQ(bar.showBitstream(), show);
  }
}

TEST_F(ToolbarsTest, SpaceIsSwallowedExceptOnFullScreenAndChats) {
  FrameToolbar bar(nullptr, false);
  makeEveryButton(bar);
  SwitchToolbar switches(nullptr);
  QList<QToolButton*> buttons =
      bar.findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  buttons += switches.findChildren<QToolButton*>(QString(),
                                                 Qt::FindDirectChildrenOnly);
  // The frame toolbar's 17 buttons, made in full above, and the 2 of the switch toolbar.
  ASSERT_EQ(buttons.size(), 19);
  for (QToolButton* button : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    QSignalSpy clicked(button, &QToolButton::clicked);
    // Sends a press and a release. A tool button clicks on the release only if it saw the press,
    // so swallowing the press is enough to prevent the click.
    QTest::keyClick(button, Qt::Key_Space);
    // The names are case-sensitive: the frame toolbar's "fullScreen" lets the key through, while
    // the switch toolbar's "fullscreen" does not.
    const bool passes = button->objectName() == "fullScreen" ||
                        button->objectName() == "chatslist";
    EXPECT_EQ(clicked.count(), passes ? 1 : 0);
    // Other keys are not the toolbar's business.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Called through QObject, where eventFilter() is public. False means that the event goes on to
    // the button.
    EXPECT_FALSE(static_cast<QObject*>(&bar)->eventFilter(button, &enter));
  }
}

TEST_F(ToolbarsTest, SetMenuStateSwitchesOnlyTheNamedCaption) {
  struct Case {
    bool value;
    int which;
    bool bitstream;
    QString bitstreamText;
    QString lockText;
  };
  // 0 selects the bitstream caption and 1 the lock caption; 2 and -1 select neither, so both
  // captions keep their starting words.
  const Case cases[] = {
      {true, 0, true, roomText("nyx3.meeting.hide_bitstream"), u("锁定会议")},
      {false, 0, false, roomText("nyx3.meeting.show_bitstream"), u("锁定会议")},
      {true, 1, false, roomText("nyx3.meeting.show_bitstream"), u("解除锁定")},
      {false, 1, false, roomText("nyx3.meeting.show_bitstream"), u("锁定会议")},
      {true, 2, false, roomText("nyx3.meeting.show_bitstream"), u("锁定会议")},
      {true, -1, false, roomText("nyx3.meeting.show_bitstream"), u("锁定会议")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << "," << c.which);
    // A new bar for each case, so no case sees what the one before it switched.
    FrameToolbar bar(nullptr, false);
    // The selector comes back unchanged, even when it names nothing.
    EXPECT_EQ(bar.setMenuState(c.value, c.which), c.which);
    // The menu was not asked for here, so finding its action shows that setMenuState() makes the
    // menu itself, also for a selector it does not know.
    auto* bitstream = bar.findChild<QAction*>("switchbitstream");
    EXPECT_EQ(bar.showBitstream(), c.bitstream);
    EXPECT_EQ(bitstream->text(), c.bitstreamText);
    EXPECT_EQ(bitstream->toolTip(), c.bitstreamText);
    EXPECT_EQ(bar.findChild<QAction*>("outboundcall")->text(), c.lockText);
  }
}

TEST_F(ToolbarsTest, RecordGroupFollowsItsSlots) {
  // Visible flags of start, pause, resume, stop after each step, and the
  // record-activity flag.
  struct Step {
    const char* slot;
    bool start, pause, resume, stop, active;
  };
  // The steps run on one bar and build on each other. Starting leaves the activity flag as it was,
  // false in the first step and true in the last; pausing and resuming set it, and stopping clears
  // it. Stop appears only by starting, so resuming after a stop shows pause alone.
  const Step walk[] = {
      {"slot_click_startRecord", false, false, false, true, false},
      {"slot_click_pauseRecord", false, false, true, true, true},
      {"slot_click_restoreRecord", false, true, false, true, true},
      {"slot_click_pauseRecord", false, false, true, true, true},
      {"slot_click_stopRecord", false, false, false, false, false},
      {"slot_click_restoreRecord", false, true, false, false, true},
      {"slot_click_startRecord", false, false, false, true, true},
  };
  FrameToolbar bar(nullptr, false);
  // Shown: made (by the steps, not by this look) and not hidden.
  auto shown = [&bar](const char* name) {
    // Looks without making: button() would create the button and hide the fact that no step had
    // needed it.
    QToolButton* made = bar.findChild<QToolButton*>(name);
    return made && !made->isHidden();
  };
  for (const Step& s : walk) {
    SCOPED_TRACE(s.slot);
    ASSERT_TRUE(QMetaObject::invokeMethod(&bar, s.slot));
    EXPECT_EQ(shown("startRecord"), s.start);
    EXPECT_EQ(shown("pauseRecord"), s.pause);
    EXPECT_EQ(shown("restoreRecord"), s.resume);
    EXPECT_EQ(shown("stopRecord"), s.stop);
    EXPECT_EQ(bar.recordActive(), s.active);
  }
  // The buttons reach the slots by their clicks.
  bar.button(FrameToolbar::PauseRecord)->click();
  EXPECT_TRUE(shown("restoreRecord"));
  bar.button(FrameToolbar::StopRecord)->click();
  EXPECT_FALSE(shown("restoreRecord"));
  EXPECT_FALSE(bar.recordActive());
}

TEST_F(ToolbarsTest, SwitchToolbarWidthCountsShownButtons) {
  SwitchToolbar bar(nullptr);
  auto* gallery = bar.findChild<QToolButton*>("videlayout");
  auto* full = bar.findChild<QToolButton*>("fullscreen");
  ASSERT_NE(gallery, nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(gallery->text(), roomText("nyx3.meeting.gallery_mode"));
  EXPECT_EQ(full->text(), "");
  EXPECT_EQ(full->accessibleName(), u("全屏"));
  EXPECT_EQ(gallery->accessibleName(), roomText("nyx3.meeting.gallery_mode"));
  EXPECT_TRUE(bar.hasMouseTracking());
  EXPECT_TRUE(gallery->hasMouseTracking());
  // Fixed widths make the sums exact: 40 for the gallery switch, 26 for full screen and 66 for
  // both.
  gallery->setFixedWidth(40);
  full->setFixedWidth(26);
  bar.show();
  // The bar is on screen but both switches are still hidden, so the width is 0 and not that of an
  // empty button.
  EXPECT_EQ(bar.buttonsWidth(), 0);
  gallery->show();
  EXPECT_EQ(bar.buttonsWidth(), 40);
  full->show();
  EXPECT_EQ(bar.buttonsWidth(), 66);
  gallery->hide();
  EXPECT_EQ(bar.buttonsWidth(), 26);
}

TEST_F(ToolbarsTest, FloatToolbarHasItsThreeButtons) {
  FloatToolbar bar(nullptr);
  QStringList names;
  for (int i = 0; i < bar.layout()->count(); ++i) {
    // The stretch after the buttons has no widget and is passed over.
    if (QWidget* w = bar.layout()->itemAt(i)->widget())
      names << w->objectName() + "=" + static_cast<QToolButton*>(w)->text();
  }
  EXPECT_EQ(names, QStringList({"min=min", "normal=normal", "max=max"}));
  EXPECT_EQ(bar.layout()->spacing(), 2);
}

// The expected side of the square badge: the text's width in the badge's font plus 6 pixels. A
// text 14 wide gives a badge of 20 by 20.
int badgeSide(const QString& text) {
  QFont font(u("微软雅黑"));
  font.setPointSize(9);
  return QFontMetrics(font).horizontalAdvance(text) + 6;
}

TEST_F(ToolbarsTest, BadgeIsSizedToItsTextAndRoundedByLength) {
  CNumToolButton button(nullptr);
  auto* badge = button.findChild<QLabel*>("lab_num_tip");
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->isHidden());
  // The size before any count is set; the first setNum() replaces it.
  EXPECT_EQ(badge->size(), QSize(24, 12));
  EXPECT_EQ(button.numText(), "");
  struct Case {
    QString text;
    QString style;
  };
  const QString r5 = "background-color:red;color:white;border-radius:5px;";
  const QString r8 = "background-color:red;color:white;border-radius:8px;";
  const QString r12 = "background-color:red;color:white;border-radius:12px;";
  // A four-character count keeps the look of the one before.
  const Case cases[] = {{"7", r5},     {"12", r8},  {"999", r12},
                        {"1000", r12}, {"3", r5},   {"9999", r5},
                        {"42", r8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    button.setNum(c.text);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), c.text);
    EXPECT_EQ(button.numText(), c.text);
    // The size follows the text at any length, even where the radius stays.
    EXPECT_EQ(badge->size(), QSize(badgeSide(c.text), badgeSide(c.text)));
    EXPECT_EQ(badge->styleSheet(), c.style);
  }
}

TEST_F(ToolbarsTest, BadgeSitsThreePixelsFromTopAndRightAfterAResize) {
  CNumToolButton button(nullptr);
  auto* badge = button.findChild<QLabel*>("lab_num_tip");
  button.setNum("12");
  // Shrinks and then grows the button, so a badge that moved in one direction only would be found.
  for (const QSize size : {QSize(80, 60), QSize(45, 30), QSize(120, 70)}) {
    button.resize(size);
    // Qt holds back the resize event of a hidden widget until it is shown, so the badge can be
    // placed only after this.
    button.show();
    QApplication::processEvents();
    // right() counts from 0: a button 80 wide has its last column at 79, and the badge ends at 76.
    EXPECT_EQ(badge->geometry().right(), size.width() - 1 - 3);
    EXPECT_EQ(badge->y(), 3);
  }
}

TEST_F(ToolbarsTest, CountTextAndShowNumKeepTheBadgeAsTheyShould) {
  CNumToolButton button(nullptr);
  auto* badge = button.findChild<QLabel*>("lab_num_tip");
  button.setNum("5");
  button.setCountText(" 1 ");
  // The count is kept as given, blanks included, although the badge is emptied and hidden.
  EXPECT_EQ(button.numText(), " 1 ");
  EXPECT_EQ(badge->text(), "");
  EXPECT_TRUE(badge->isHidden());

  button.setCountText("12");
  EXPECT_EQ(badge->text(), "12");
  // Setting the count fills the badge but does not show it; showNum(true) does that.
  EXPECT_TRUE(badge->isHidden());
  button.showNum(true);
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->text(), "12");
  button.showNum(false);
  EXPECT_TRUE(badge->isHidden());
  EXPECT_EQ(badge->text(), "");
  // Hiding clears the badge's text but not the count, which can still be read afterwards.
  EXPECT_EQ(button.numText(), "12");
}

// The client's look makes the bar 60 pixels tall and draws each button's
// picture above its caption: every button the bar shows, made with it or
// later, stands the bar's whole height and no more, so that no caption is
// cut.
TEST_F(ToolbarsTest, StyledFrameToolbarButtonsStandWholeInTheBar) {
  ClientLook look;
  ASSERT_TRUE(look.loaded());
  QWidget window;
  window.resize(1054, 717);
  FrameToolbar bar(&window, false);
  // Made and shown in full, so the buttons normally hidden at the start are measured too.
  makeEveryButton(bar);
  for (QToolButton* b : bar.findChildren<QToolButton*>())
    b->show();
  window.show();
  // As the room window places it: along the bottom, at its own height.
  bar.setGeometry(0, 717 - bar.sizeHint().height(), 1054,
                  bar.sizeHint().height());
  // Lets the layout settle, because the button positions are read right after.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.height(), 60);
  for (QToolButton* b : bar.findChildren<QToolButton*>()) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_GE(b->geometry().top(), 0);
    // bottom() is the last row inside, 59 for a bar of 60, so a button of the full height just
    // passes.
    EXPECT_LE(b->geometry().bottom(), bar.rect().bottom());
  }
}

}  // namespace
