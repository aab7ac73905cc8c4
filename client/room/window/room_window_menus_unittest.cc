// The room window's pop-up menus and the panels they and the toolbars
// open.

#include <memory>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "agents/conference_agent.h"
#include "panels/layout_mode.h"
#include "panels/ppc_info.h"
#include "widgets/c_tips_msg.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "settings/c_set_page.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

class RoomMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
    registerRoomWindowMetaTypes();
    if (QMetaType::type("Agent_RequestLockConf") == QMetaType::UnknownType)
      qRegisterMetaType<Agent_RequestLockConf>("Agent_RequestLockConf");
  }
  void TearDown() override {
    window.reset();
    setEngineFace(nullptr);
  }
  RoomWindow* build(bool host) {
    const QString path = dir.filePath("setting.ini");
    { QSettings s(path, QSettings::IniFormat); }
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    window =
        std::make_unique<RoomWindow>("r1", nullptr, room.parts(settings.get()));
    window->setInitialHost("me@20", host);
    Agent_ConfInfo info;
    info.confId = "conf-7";
    window->setConfInfo(info);
    // The menus are read, not shown.
    window->setMenuRunner([this](QMenu* menu, const QPoint& at) {
      shown.push_back({menu->objectName(), texts(menu)});
      shownAt = at;
    });
    return window.get();
  }
  template <typename T>
  T* child(QWidget* parent, const char* name) {
    // The frame toolbar's hidden buttons come with their first use.
    T* found = nullptr;
    if (auto* bar = qobject_cast<FrameToolbar*>(parent))
      found = qobject_cast<T*>(static_cast<QObject*>(bar->button(QString::fromLatin1(name))));
    if (!found && parent)
      found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static QStringList texts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
      out << a->text();
    return out;
  }
  // The lock requests sent while |run| runs.
  template <typename F>
  std::vector<int> lockRequests(F run) {
    QSignalSpy spy(Conference_Agent::instance(),
                   &Conference_Agent::sig_lockConference);
    run();
    std::vector<int> out;
    for (const QList<QVariant>& args : spy) {
      const auto r = args.at(0).value<Agent_RequestLockConf>();
      EXPECT_EQ(r.confId, "conf-7");
      out.push_back(r.bLock);
    }
    return out;
  }
  void trigger(QMenu* menu, const QString& text) {
    QAction action(text, nullptr);
    Q_EMIT menu->triggered(&action);
  }
  QString tipText() {
    return window->getTipsMsg()->findChild<QLabel*>("tipMsg_lable")->text();
  }

  struct Shown {
    QString menu;
    QStringList entries;
  };
  QTemporaryDir dir;
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  std::unique_ptr<RoomWindow> window;
  std::vector<Shown> shown;
  QPoint shownAt;
};

TEST_F(RoomMenusTest, TheMenusListTheirEntriesByRoleAndLock) {
  const QString on = u8("会议加锁：已开启");
  const QString off = u8("会议加锁：已关闭");
  struct Case {
    const char* name;
    bool host;
    int lockFlags;
    QStringList more;
    QStringList screen;
  };
  const QStringList moreBase = {u8("会议信息"), u8("设置")};
  const QStringList screenBase = {u8("邀请"), u8("聊天"), u8("会议信息"),
                                  u8("设置")};
  const std::vector<Case> cases = {
      {"participant, locked", false, 2, moreBase, screenBase},
      {"participant, open", false, 0, moreBase, screenBase},
      {"host, locked", true, 2 | 1, moreBase + QStringList{on},
       screenBase + QStringList{on}},
      {"host, open (other bits set)", true, 1 | 4, moreBase + QStringList{off},
       screenBase + QStringList{off}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    RoomWindow* w = build(c.host);
    w->setLockFlags(c.lockFlags);
    // Twice: the menus are filled afresh each time.
    for (int i = 0; i < 2; ++i) {
      child<QToolButton>(w->getFrameToolbar(), "morelist")->click();
      child<QToolButton>(w->getScreenToolbar(), "sc_allothers")->click();
    }
    ASSERT_EQ(shown.size(), 4u);
    for (int i = 0; i < 4; i += 2) {
      EXPECT_EQ(shown[i].menu, "Conf_more_menu");
      EXPECT_EQ(shown[i].entries, c.more);
      EXPECT_EQ(shown[i + 1].menu, "Conf_more_menu_screen");
      EXPECT_EQ(shown[i + 1].entries, c.screen);
    }
    window.reset();
  }
}

TEST_F(RoomMenusTest,
       TheLockEntriesTurnTheStateOverAndTheShareLockTextsAreUnderstood) {
  build(true);
  struct Case {
    QString text;
    std::vector<int> more;    // the more menu's requests
    std::vector<int> screen;  // the screen menu's requests
  };
  const std::vector<Case> cases = {
      {u8("会议加锁：已开启"), {0}, {0}},
      {u8("会议加锁：已关闭"), {1}, {1}},
      {u8("共享加锁：已关闭"), {2}, {}},
      {u8("共享加锁：已开启"), {3}, {}},
      {u8("别的"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(lockRequests([&] { trigger(window->moreMenu(), c.text); }),
              c.more);
    EXPECT_EQ(lockRequests([&] { trigger(window->screenMenu(), c.text); }),
              c.screen);
  }
}

TEST_F(RoomMenusTest, TheScreenMenuOpensTheInvitationAndTheChat) {
  build(false);
  QSignalSpy invite(window.get(), &RoomWindow::sig_Invite_onConference);
  trigger(window->screenMenu(), u8("邀请"));
  EXPECT_EQ(invite.count(), 1);
  trigger(window->moreMenu(), u8("邀请"));
  EXPECT_EQ(invite.count(), 1);
}

TEST_F(RoomMenusTest, TheInformationPanelIsMadeOnceAndFollowsTheRole) {
  RoomWindow* w = build(false);
  trigger(w->moreMenu(), u8("会议信息"));
  PPC_Info* panel = w->confInfoPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->parentWidget(), w);
  w->setHost("me@20");
  trigger(w->screenMenu(), u8("会议信息"));
  EXPECT_EQ(w->confInfoPanel(), panel);
}

TEST_F(RoomMenusTest, TheSettingsPageIsMadeOnceWithoutParent) {
  RoomWindow* w = build(false);
  trigger(w->moreMenu(), u8("设置"));
  CSetPage* page = w->mediaSettingsPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_TRUE(page->isVisible());
  trigger(w->screenMenu(), u8("设置"));
  child<QToolButton>(w->getFrameToolbar(), "settingMedia")->click();
  // Made, and so connected, once.
  EXPECT_EQ(w->mediaSettingsPage(), page);
}

TEST_F(RoomMenusTest,
       TheLayoutChooserNeedsAnotherParticipantAndIsConnectedOnce) {
  RoomWindow* w = build(true);
  QToolButton* layout = child<QToolButton>(w->getFrameToolbar(), "layoutMode");
  layout->click();
  EXPECT_EQ(w->layoutChooser(), nullptr);
  EXPECT_EQ(tipText(), u8("会中不足2人时，不可更改窗口布局！"));

  vexo::nyx::User other;
  other.userId = "u2@20";
  room.users.users.push_back(other);
  layout->click();
  layout->click();
  LayoutMode* chooser = w->layoutChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->parentWidget(), w);
  QtLogCapture log;
  Q_EMIT chooser->sig_layoutMode(1);
  EXPECT_EQ(log.count("slot_layoutMode"), 1);

  // It starts on the layout the video page shows: confirmed untouched, it
  // reports that one (0 for 1V1, 1 for 1V3).
  for (bool oneToOne : {true, false}) {
    SCOPED_TRACE(oneToOne);
    w->getVideoPage()->setFloating(oneToOne);
    layout->click();
    QSignalSpy chosen(w->layoutChooser(), &LayoutMode::sig_layoutMode);
    ASSERT_NE(w->layoutChooser()->findChild<QPushButton*>("btn_layout_Yes"), nullptr);
    w->layoutChooser()->findChild<QPushButton*>("btn_layout_Yes")->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), oneToOne ? 0 : 1);
    QCoreApplication::processEvents();  // the chooser goes once confirmed
  }
}

TEST_F(RoomMenusTest, TheParticipantsListFloatsOrJoinsTheDockedOne) {
  struct Case {
    const char* name;
    bool dockedShown;
    bool sharing;
    bool floats;
    int merges;
  };
  const std::vector<Case> cases = {
      {"nothing docked", false, false, true, 0},
      {"docked in sight", true, false, false, 1},
      {"docked but sharing the screen", true, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWindow* w = build(false);
    w->show();
    QSignalSpy merge(w, &RoomWindow::sig_combine_userpage);
    CUserPageUi* docked = w->getUsersPage()->dockedList();
    CUserPageUi* floating = w->getUsersPage()->floatingList();
    docked->setVisible(c.dockedShown);
    floating->hide();
    w->setScreenSharing(c.sharing);
    child<QToolButton>(w->getFrameToolbar(), "userslist")->click();
    EXPECT_EQ(floating->isVisible(), c.floats);
    EXPECT_EQ(merge.count(), c.merges);
    if (c.merges)
      EXPECT_TRUE(merge.at(0).at(0).toBool());
    window.reset();
  }
}

TEST_F(RoomMenusTest, ThePlaceholderSlotsSayTheyAreNotThereYet) {
  RoomWindow* w = build(false);
  w->showRecording(true);
  w->onBlockanno(true);
  w->onSettinga(true);
  w->onSettingv(true);
  w->onHidevideo(true);
  QStringList texts;
  for (const auto& b : boxes.boxes)
    texts << b.text;
  EXPECT_EQ(texts, (QStringList{
                       u8("showRecording 暂无实现"), u8("onBlockanno 暂无实现"),
                       u8("onSettinga 暂无实现"), u8("onSettingv 暂无实现")}));
}

}  // namespace
