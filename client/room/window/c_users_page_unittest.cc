#include "room/window/c_users_page.h"

#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "panels/c_user_item.h"
#include "panels/testing/panels_test_util.h"
#include "widgets/c_tips_msg.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/window/room_window.h"
#include "settings/c_set_name_dlg.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

using vexo::nyx::User;

User user(const std::string& id, const std::string& name = std::string()) {
  User u;
  u.userId = id;
  u.userName = name;
  return u;
}

// A room that keeps the data packets its participants send.
class DataRoom : public FakeRoom {
 public:
  struct Packet {
    std::string data;
    std::string to;  // empty for the whole room
  };
  int sendPublicData(const char* data, unsigned int len) override {
    packets.push_back({std::string(data, len), std::string()});
    return 0;
  }
  int sendPrivateData(const char* data, unsigned int len,
                      const vexo::UserId& to) override {
    packets.push_back({std::string(data, len), to});
    return 0;
  }
  std::vector<Packet> packets;
};

// A room window on a DataRoom whose own user is "me@20".
class UsersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
    // No address book unless a test gives one.
    ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(
        R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
            "usersInfo":[]})"));
  }
  void TearDown() override {
    window.reset();
    setEngineFace(nullptr);
  }
  CUsersPage* build(bool avc = false, bool showText = false) {
    const QString path = dir.filePath("setting.ini");
    QFile::remove(path);
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    ParamInfo params;
    params.is_auto_avc_mode = avc;
    params.is_show_text = showText;
    settings->updateRoomParams(params);
    room.users.selfId = "me@20";
    window = std::make_unique<RoomWindow>("r1", nullptr,
                                          room.parts(settings.get()));
    window->setInitialHost("me@20", false);
    return window->getUsersPage();
  }
  // Delivers what the listener queued.
  static void settle() { QCoreApplication::processEvents(); }
  void join(const User& u) {
    room.users.fire([&](vexo::nyx::IMUserManager::IListener* l) {
      l->onUserJoinNotify(u);
    });
    settle();
  }
  void leave(const User& u) {
    room.users.fire([&](vexo::nyx::IMUserManager::IListener* l) {
      l->onUserLeaveNotify(u);
    });
    settle();
  }
  void userData(const std::string& data, const std::string& from) {
    room.users.fire([&](vexo::nyx::IMUserManager::IListener* l) {
      l->onUserDataNotify(data, from);
    });
    settle();
  }
  QString tipText() {
    return window->getTipsMsg()->findChild<QLabel*>("tipMsg_lable")->text();
  }
  static void answer(const QString& confId, const QString& member, int state) {
    Agent_RequestGetConfMemberInfo request;
    request.confId = confId;
    request.memberId = member;
    request.idType = 2;
    Agent_ConferenceMemberInfo info;
    info.memberId = member;
    info.field4 = state;
    Q_EMIT Conference_Agent::instance()->sig_onGetConferenceMemberInfo(
        request, 0, confId, info, QString());
    settle();
  }

  QTemporaryDir dir;
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
  DataRoom room;
  std::unique_ptr<RoomWindow> window;
};

// The room window's two lists make their forms on first use, not at the
// join; what was set before (the docked list's tip row, the participants
// joined) is in the form once it is made, whichever use comes first.
TEST_F(UsersPageTest, TheListsFormsWaitForTheirFirstUseAndKeepWhatCameBefore) {
  enum class FirstUse { Join, ShowDocked, ShowFloating };
  for (FirstUse use : {FirstUse::Join, FirstUse::ShowDocked, FirstUse::ShowFloating}) {
    SCOPED_TRACE(int(use));
    CUsersPage* page = build();
    CUserPageUi* docked = page->dockedList();
    CUserPageUi* floating = page->floatingList();
    for (CUserPageUi* list : {docked, floating}) {
      EXPECT_FALSE(list->isFormBuilt());
      EXPECT_EQ(list->findChild<QListWidget*>("listWidget"), nullptr);
      EXPECT_EQ(list->findChild<QWidget*>("widget_tip"), nullptr);
    }
    if (use == FirstUse::ShowDocked)
      docked->show();
    if (use == FirstUse::ShowFloating)
      floating->show();
    if (use != FirstUse::Join) {
      CUserPageUi* shown = use == FirstUse::ShowDocked ? docked : floating;
      CUserPageUi* other = shown == docked ? floating : docked;
      EXPECT_TRUE(shown->isFormBuilt());
      EXPECT_FALSE(other->isFormBuilt());
      ASSERT_NE(shown->findChild<QListWidget*>("listWidget"), nullptr);
      EXPECT_TRUE(shown->findChild<QListWidget*>("listWidget")->isVisible());
    }
    join(user("a@20", "Alice"));
    for (CUserPageUi* list : {docked, floating}) {
      SCOPED_TRACE(list == docked ? "docked" : "floating");
      ASSERT_TRUE(list->isFormBuilt());
      const QList<CUserItem*> items = list->getUserItems();
      ASSERT_EQ(items.size(), 1);
      EXPECT_EQ(items[0]->getUserId(), "a@20");
      EXPECT_EQ(items[0]->nameText(), "Alice");
      EXPECT_EQ(list->findChild<QLabel*>("lab_userpage_count")->text(),
                QString::fromUtf8("（1/1）"));
      EXPECT_EQ(list->findChild<QLabel*>("lab_userpage_title")->text(),
                QString::fromUtf8("参会人"));
      EXPECT_EQ(list->windowTitle(), QString::fromUtf8("参会人"));
      // The tip row was chosen at the page's construction.
      EXPECT_EQ(list->findChild<QWidget*>("widget_tip")->isHidden(),
                list == floating);
      EXPECT_TRUE(list->findChild<QWidget*>("pushButton_search_user")->isHidden());
      EXPECT_TRUE(list->findChild<QWidget*>("widget_search")->isHidden());
      EXPECT_TRUE(list->findChild<QWidget*>("pushButton_muteall")->isHidden());
    }
    EXPECT_EQ(page->participantCount(), 1);
    window.reset();
  }
}

TEST_F(UsersPageTest, EventSlotsOnlyLogOnceTheWindowLeaves) {
  CUsersPage* page = build();
  window->releaseRoomPanels();
  QtLogCapture log;
  join(user("a@20", "Ann"));
  userData(R"({"handup":true})", "a@20");
  leave(user("b@20", "Bob"));
  EXPECT_EQ(log.count("CUsersPage::slot_onUserJoinNotify  return; "
                      "_room_wnd.is_working()  false"),
            1);
  EXPECT_EQ(log.count("CUsersPage::slot_onUserDataNotify  return;"), 1);
  EXPECT_EQ(log.count("CUsersPage::slot_onUserLeaveNotify  return;"), 1);
  EXPECT_EQ(page->participantCount(), 0);
  EXPECT_EQ(page->dockedList()->joinedList()->count(), 0);
  EXPECT_EQ(page->pendingMemberInfo(), 0);
  // The page's questions give no own user either.
  EXPECT_TRUE(page->getSelfUserId().isEmpty());
}

// The page's count reaches the room window's toolbar: its participants
// button keeps the count of the last join or leave (the badge leaves out
// a lone "1"), and a page emptied again leaves the last count standing.
TEST_F(UsersPageTest, TheToolbarsParticipantsButtonFollowsTheCount) {
  build();
  auto* button = qobject_cast<CNumToolButton*>(
      window->getFrameToolbar()->button(FrameToolbar::Users));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->numText().isEmpty());
  join(user("ann@20", "Ann"));
  EXPECT_EQ(button->numText(), "1");
  join(user("bob@20", "Bob"));
  join(user("cy@20", "Cy"));
  EXPECT_EQ(button->numText(), "3");
  leave(user("bob@20"));
  EXPECT_EQ(button->numText(), "2");
  leave(user("ann@20"));
  leave(user("cy@20"));
  EXPECT_EQ(window->getUsersPage()->participantCount(), 0);
  EXPECT_EQ(button->numText(), "1");
}

TEST_F(UsersPageTest, JoinsAreNamedFromTheRecordTheBookOrTheIdAndCounted) {
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":5,"departId":0,"userId":"bob","name":"Bob B"}]})"));
  CUsersPage* page = build();
  struct Case {
    const char* id;
    const char* name;
    const char* listed;
  };
  const Case cases[] = {
      {"ann@20", "Ann", "Ann"},
      {"bob@1", "", "Bob B"},        // from the address book by account
      {"carl@21", "", "carl@21"},    // unknown: the whole id
  };
  int count = 0;
  for (const Case& c : cases) {
    join(user(c.id, c.name));
    ++count;
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
      CUserItem* item = list->getUserItem(c.id);
      ASSERT_NE(item, nullptr) << c.id;
      EXPECT_EQ(QString::fromStdString(item->getUser().userName), c.listed);
      EXPECT_FALSE(item->isSelf());
    }
    EXPECT_EQ(page->participantCount(), count);
  }
  EXPECT_EQ(page->getUserName("bob@1"), "Bob B");
  // A leave counts down and takes the rows of both lists.
  leave(user("bob@1"));
  EXPECT_EQ(page->participantCount(), 2);
  EXPECT_EQ(page->dockedList()->getUserItem("bob@1"), nullptr);
  EXPECT_EQ(page->floatingList()->getUserItem("bob@1"), nullptr);
}

TEST_F(UsersPageTest, TheMixerOfAnAvcRoomIsKeptApartAndListedOtherwise) {
  for (bool avc : {true, false}) {
    CUsersPage* page = build(avc);
    QtLogCapture log;
    User mixer = user("mix@0x", "nyx_media_mixer");
    mixer.nodeId = 77;
    join(mixer);
    EXPECT_EQ(page->participantCount(), avc ? 0 : 1) << avc;
    EXPECT_EQ(page->dockedList()->getUserItem("mix@0x") != nullptr, !avc);
    EXPECT_EQ(page->getMixerUser().userId, avc ? "mix@0x" : "");
    EXPECT_EQ(page->getMixerUser().nodeId, avc ? 77 : 0);
    EXPECT_EQ(log.count("avc_video.nodeId = 77"), avc ? 1 : 0);
    window.reset();
  }
}

TEST_F(UsersPageTest, TheOwnUserWithoutANameWaitsForTheAddressBook) {
  CUsersPage* page = build();
  room.users.users = {user("me@20")};
  page->addSelf(true);
  EXPECT_EQ(tipText(), QString::fromUtf8(CUsersPage::kBookPendingTip));
  EXPECT_EQ(page->participantCount(), 0);
  EXPECT_EQ(page->dockedList()->getUserItem("me@20"), nullptr);

  // With a name the own row comes first and is counted.
  room.users.users = {user("me@20", "Me")};
  page->addSelf(true);
  CUserItem* self = page->dockedList()->getUserItem("me@20");
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->isSelf());
  EXPECT_TRUE(self->isHost());
  EXPECT_EQ(page->participantCount(), 1);
  page->removeSelf();
  EXPECT_EQ(page->participantCount(), 0);
  EXPECT_EQ(page->floatingList()->getUserItem("me@20"), nullptr);
}

TEST_F(UsersPageTest, AbsentMembersGoWhenTheyJoinAndTheirLeavesCountNothing) {
  CUsersPage* page = build();
  for (CUserPageUi* list : {page->dockedList(), page->floatingList()})
    ASSERT_EQ(list->willList()->count(), 0);
  page->addAbsentMember(user("kim@0", "Kim"));
  page->addAbsentMember(user("lee@0", "Lee"));
  EXPECT_EQ(page->participantCount(), 0);
  EXPECT_EQ(page->dockedList()->willList()->count(), 2);
  EXPECT_EQ(page->floatingList()->willList()->count(), 2);

  // Kim joins on another device: the entry "kim@0" goes.
  join(user("kim@1", "Kim"));
  EXPECT_EQ(page->participantCount(), 1);
  EXPECT_EQ(page->dockedList()->willList()->count(), 1);
  EXPECT_EQ(page->floatingList()->willList()->count(), 1);
  // A leave of a member still to come only takes that entry.
  leave(user("lee@0", "Lee"));
  EXPECT_EQ(page->participantCount(), 1);
  EXPECT_EQ(page->dockedList()->willList()->count(), 0);
  EXPECT_EQ(page->floatingList()->willList()->count(), 0);
  EXPECT_NE(page->dockedList()->getUserItem("kim@1"), nullptr);
}

TEST_F(UsersPageTest, OnlyListedParticipantsAreCountedOut) {
  CUsersPage* page = build();
  room.users.users = {user("me@20", "Me")};
  window->slot_onJoinResult(0);
  join(user("ann@20", "Ann"));
  ASSERT_EQ(page->participantCount(), 2);
  // Ids the page never listed, as the conference's kick and member lists
  // name them beside the room's own leave.
  page->removeUser(user("zed@20", "Zed"));
  page->removeUser(user("ann@0", "Ann"));
  EXPECT_EQ(page->participantCount(), 2);
  page->removeUser(user("ann@20", "Ann"));
  page->removeUser(user("ann@20", "Ann"));
  EXPECT_EQ(page->participantCount(), 1);
  // A forced leave clears the lists first; the own leave then lists none.
  page->clearUsers();
  page->removeSelf();
  page->removeUser(user("me@20", "Me"));
  EXPECT_EQ(page->participantCount(), 0);
}

TEST_F(UsersPageTest, HandsFollowTheUserDataOfEachParticipant) {
  CUsersPage* page = build();
  join(user("ann@20", "Ann"));
  struct Case {
    const char* data;
    bool up;
  };
  // Any "handup" member raises the hand; text that is not JSON keeps the
  // mark as it was.
  const Case cases[] = {
      {R"({"handup":true})", true},  {"{}", false},
      {R"({"handup":false})", true}, {"not json", true},
      {"[1]", false},
      // An escape JSON does not have makes the text no JSON, though Qt's
      // reader would take it for the letter.
      {R"({"han\dup":true})", false},
      {R"({"hand\u0075p":1})", true},
      {R"({"handup":0})", true},
  };
  for (const Case& c : cases) {
    userData(c.data, "ann@20");
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()})
      EXPECT_EQ(list->getUserItem("ann@20")->isHandupShown(), c.up) << c.data;
  }

  // The own hand goes to the user manager and the own rows.
  room.users.users = {user("me@20", "Me")};
  page->addSelf(false);
  page->slot_self_handup();
  EXPECT_TRUE(page->dockedList()->getUserItem("me@20")->isHandupShown());
  EXPECT_TRUE(page->floatingList()->getUserItem("me@20")->isHandupShown());
  page->slot_self_putdown();
  EXPECT_FALSE(page->dockedList()->getUserItem("me@20")->isHandupShown());
  EXPECT_EQ(room.users.selfDataCalls(),
            (std::vector<std::string>{R"({"handup":true})", "{}"}));
}

// Decodes the Base64 |text| and prints its JSON compactly with the outside
// tools base64 and jq; empty when they are missing or the text is neither.
QByteArray decodeOutside(const std::string& text, bool* toolsPresent) {
  *toolsPresent = !QStandardPaths::findExecutable("base64").isEmpty() &&
                  !QStandardPaths::findExecutable("jq").isEmpty();
  if (!*toolsPresent)
    return QByteArray();
  QProcess shell;
  shell.start("/bin/sh", {"-c", "base64 -d | jq -cS ."});
  shell.write(QByteArray::fromStdString(text));
  shell.closeWriteChannel();
  if (!shell.waitForFinished(10000) || shell.exitCode() != 0)
    return QByteArray();
  return shell.readAllStandardOutput().trimmed();
}

TEST_F(UsersPageTest, PutDownsSendTheirCommandsAsBase64ToTheRightPeers) {
  CUsersPage* page = build();
  QString other = "ann@20";
  page->slot_putdownOhterUser(other);
  page->slot_putdownAllUsers();
  QString nobody;
  page->slot_putdownOhterUser(nobody);  // would reach the whole room
  ASSERT_EQ(room.packets.size(), 2u);
  EXPECT_EQ(room.packets[0].to, "ann@20");
  EXPECT_EQ(room.packets[1].to, "");
  // The text as the other clients expect it, byte for byte.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(room.packets[0].data)),
            R"({"cmd":100,"fromUserId":"me@20","content":{"userId":"ann@20"}})");
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(room.packets[1].data)),
            R"({"cmd":101,"content":{},"fromUserId":"me@20"})");

  // And as an outside reader decodes it.
  const char* expected[] = {
      R"({"cmd":100,"content":{"userId":"ann@20"},"fromUserId":"me@20"})",
      R"({"cmd":101,"content":{},"fromUserId":"me@20"})"};
  for (size_t i = 0; i < 2; ++i) {
    bool tools = false;
    const QByteArray json = decodeOutside(room.packets[i].data, &tools);
    if (!tools) {
      EXPECT_NE(qgetenv("CI"), "1") << "base64 and jq are needed under CI";
      continue;
    }
    EXPECT_EQ(json, expected[i]);
  }

  // An id with quotes stays one value of the command.
  room.packets.clear();
  QString odd = R"(a"b\c@20)";
  page->slot_putdownOhterUser(odd);
  ASSERT_EQ(room.packets.size(), 1u);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(room.packets[0].data)),
            R"({"cmd":100,"fromUserId":"me@20","content":{"userId":"a\"b\\c@20"}})");
}

TEST_F(UsersPageTest, ARenameTakesTheDialogsAnswer) {
  CUsersPage* page = build();
  join(user("ann@20", "Ann"));
  room.users.users = {user("ann@20", "Ann"), user("me@20", "Me")};
  struct Case {
    const char* typed;
    bool confirm;
    const char* listed;
  };
  const Case cases[] = {
      {"Anna", false, "Ann"},  // dismissed
      {"Anna", true, "Anna"},
      {"   ", true, "Anna"},   // the dialog refuses an empty name
  };
  for (const Case& c : cases) {
    page->setNameDialogRunner([&](CSetNameDlg* dialog) {
      // The dialog names the participant's current record.
      EXPECT_TRUE(dialog->findChild<QLabel*>("label")->text().contains(
          "\"Ann\""));
      dialog->findChild<QLineEdit*>("lineEdit")->setText(c.typed);
      if (!c.confirm)
        return 0;
      dialog->slot_clickOk();
      return dialog->result();
    });
    page->renameUser("ann@20");
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()})
      EXPECT_EQ(QString::fromStdString(
                    list->getUserItem("ann@20")->getUser().userName),
                c.listed)
          << c.typed << c.confirm;
  }
  EXPECT_EQ(room.users.renameCalls(),
            (std::vector<std::string>{"ann@20=Anna"}));
}

// The room window's own join and leave put the own row on and off the page.
TEST_F(UsersPageTest, TheJoinListsTheOwnUserAndTheOwnLeaveTakesItOff) {
  for (bool host : {false, true}) {
    SCOPED_TRACE(host);
    CUsersPage* page = build();
    window->setInitialHost("me@20", host);
    room.users.users = {user("me@20", "Me")};
    window->slot_onJoinResult(0);
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
      CUserItem* self = list->getUserItem("me@20");
      ASSERT_NE(self, nullptr);
      EXPECT_TRUE(self->isSelf());
      EXPECT_EQ(self->isHost(), host);
    }
    EXPECT_EQ(page->participantCount(), 1);
    window->slot_onLeaveRoom(false);  // only the conference id goes
    EXPECT_EQ(page->participantCount(), 1);
    window->slot_onLeaveRoom(true);
    EXPECT_EQ(page->participantCount(), 0);
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()})
      EXPECT_EQ(list->getUserItem("me@20"), nullptr);
  }
}

// A joined window on the page, "ann@20" listed beside the own user.
class UsersPageNoticeTest : public UsersPageTest {
 protected:
  CUsersPage* joinedWithAnn() {
    CUsersPage* page = build();
    room.users.users = {user("me@20", "Me"), user("ann@20", "Ann")};
    window->slot_onJoinResult(0);
    join(user("ann@20", "Ann"));
    return page;
  }
  // In how many of the two lists the button shows.
  int shown(CUsersPage* page, const char* name) {
    int n = 0;
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
      QWidget* b = list->findChild<QWidget*>(name);
      EXPECT_NE(b, nullptr) << name;
      n += b && !b->isHidden();
    }
    return n;
  }
  void showAll(CUsersPage* page, std::initializer_list<const char*> names) {
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
      for (const char* name : names)
        list->findChild<QWidget*>(name)->show();
    }
  }
  void notice(const char* key, const char* value) {
    window->slot_onAppDataNotify(key, value);
  }
};

TEST_F(UsersPageNoticeTest, HostNoticesMoveTheHostMarkAndTheHostsButtons) {
  CUsersPage* page = joinedWithAnn();
  notice("meeting_host", "me@20");
  EXPECT_EQ(page->masterUid(), "me@20");
  showAll(page, {"pushButton_muteall", "pushButton_unmuteall",
                 "pushButton_handup"});
  // Another host takes the host's buttons away and gets the mark.
  notice("meeting_host", "ann@20");
  EXPECT_EQ(page->masterUid(), "ann@20");
  for (const char* name :
       {"pushButton_muteall", "pushButton_unmuteall", "pushButton_handup"})
    EXPECT_EQ(shown(page, name), 0) << name;
  for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
    EXPECT_TRUE(list->getUserItem("ann@20")->isHost());
    EXPECT_FALSE(list->getUserItem("me@20")->isHost());
  }
}

TEST_F(UsersPageNoticeTest, MuteAllAndCameraBanNoticesSetTheListsButtons) {
  CUsersPage* page = joinedWithAnn();
  notice("meeting_host", "me@20");
  struct Step {
    const char* value;
    int pair;  // lists showing the mute-all pair to the host
  };
  const Step steps[] = {{"false", 2}, {"true", 0}, {"other", 0}, {"false", 2}};
  for (const Step& s : steps) {
    notice("meeting_muteAudioAll", s.value);
    EXPECT_EQ(shown(page, "pushButton_muteall"), s.pair) << s.value;
    EXPECT_EQ(shown(page, "pushButton_unmuteall"), s.pair) << s.value;
    EXPECT_EQ(page->masterUid(), "me@20");
  }
  // A participant never gets the pair, whatever the host allows.
  notice("meeting_host", "ann@20");
  for (const char* value : {"false", "true", "false"}) {
    notice("meeting_muteAudioAll", value);
    EXPECT_EQ(shown(page, "pushButton_muteall"), 0) << value;
    EXPECT_EQ(page->masterUid(), "ann@20");
  }
  for (const char* value : {"true", "false"}) {
    showAll(page, {"pushButton_forbidden_cams", "pushButton_unforbidden_cams"});
    notice("meeting_forbiddenCameraAll", value);
    EXPECT_EQ(shown(page, "pushButton_forbidden_cams"), 0) << value;
    EXPECT_EQ(shown(page, "pushButton_unforbidden_cams"), 0) << value;
  }
}

// The conference repeats the host in its notices: each one sets the
// host's buttons again once anything else showed or hid one of them, and
// a change of host sets them for the new one.
TEST_F(UsersPageNoticeTest, RepeatedHostNoticesSetTheHostsButtonsAgainAfterOtherChanges) {
  CUsersPage* page = joinedWithAnn();
  struct Step {
    const char* host;
    std::initializer_list<const char*> shownBefore;  // by other paths
    std::initializer_list<const char*> hiddenBefore;
    int pair;  // lists showing mute all and unmute all after the notice
  };
  const Step steps[] = {
      {"ann@20", {}, {}, 0},
      {"ann@20", {"pushButton_handup", "pushButton_muteall"}, {}, 0},
      {"ann@20", {"pushButton_unforbidden_cams"}, {}, 0},
      {"me@20", {}, {}, 2},
      {"me@20", {"pushButton_putdown"}, {"pushButton_muteall"}, 2},
      {"me@20", {}, {"pushButton_unmuteall"}, 2},
      {"ann@20", {}, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.host);
    showAll(page, s.shownBefore);
    for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
      for (const char* name : s.hiddenBefore)
        list->findChild<QWidget*>(name)->hide();
    }
    page->updateMaster(s.host);
    EXPECT_EQ(shown(page, "pushButton_muteall"), s.pair);
    EXPECT_EQ(shown(page, "pushButton_unmuteall"), s.pair);
    for (const char* name : {"pushButton_handup", "pushButton_putdown",
                             "pushButton_forbidden_cams",
                             "pushButton_unforbidden_cams"})
      EXPECT_EQ(shown(page, name), 0) << name;
  }
}

TEST_F(UsersPageTest, TheWindowsRenameSlotsOpenThePagesDialog) {
  CUsersPage* page = build();
  room.users.users = {user("me@20", "Me")};
  window->slot_onJoinResult(0);
  int dialogs = 0;
  page->setNameDialogRunner([&](CSetNameDlg* dialog) {
    ++dialogs;
    EXPECT_TRUE(
        dialog->findChild<QLabel*>("label")->text().contains("\"Me\""));
    dialog->findChild<QLineEdit*>("lineEdit")->setText("Mia");
    dialog->slot_clickOk();
    return dialog->result();
  });
  // Without a view under the menu there is no one else to rename.
  window->slots_rename_other();
  EXPECT_EQ(dialogs, 0);
  window->slots_rename_self();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(room.users.renameCalls(), (std::vector<std::string>{"me@20=Mia"}));
  for (CUserPageUi* list : {page->dockedList(), page->floatingList()})
    EXPECT_EQ(list->getUserItem("me@20")->getUser().userName, "Mia");
}

TEST_F(UsersPageTest, TheMemberRecordMovesTheHostForItsHostStates) {
  CUsersPage* page = build();
  join(user("ann@20", "Ann"));
  ASSERT_EQ(page->pendingMemberInfo(), 1);
  const QString ownHost = window->getHostId();
  // Answers of another room and about members not asked for are not ours.
  answer("other", "ann@20", 4);
  answer("r1", "zed@20", 4);
  EXPECT_EQ(window->getHostId(), ownHost);
  EXPECT_EQ(page->pendingMemberInfo(), 1);
  struct Case {
    int state;
    bool host;
  };
  const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, true},
                        {5, true}, {6, false}, {7, false}, {8, true},
                        {0, false}};
  for (const Case& c : cases) {
    window->setHostId(ownHost);
    page->setMasterUid(QString());
    page->requestMemberInfo("ann@20");
    answer("r1", "ann@20", c.state);
    EXPECT_EQ(window->getHostId(), c.host ? "ann@20" : ownHost) << c.state;
    EXPECT_EQ(page->masterUid(), c.host ? "ann@20" : "") << c.state;
    EXPECT_EQ(page->pendingMemberInfo(), 0);
  }
  // Two joins before an answer: each answer reaches its own member.
  join(user("bob@20", "Bob"));
  join(user("cy@20", "Cy"));
  EXPECT_EQ(page->pendingMemberInfo(), 2);
  answer("r1", "bob@20", 3);
  EXPECT_EQ(page->pendingMemberInfo(), 1);
  answer("r1", "cy@20", 5);
  EXPECT_EQ(window->getHostId(), "cy@20");
  EXPECT_EQ(page->pendingMemberInfo(), 0);
}

TEST_F(UsersPageTest, TheWindowAnswersThePagesWithTheParticipantsPage) {
  CUsersPage* page = build();
  room.users.users = {user("me@20", "Me"), user("boss@1", "Boss"),
                      user("ann@20", "Ann")};
  const QString mark = "(" + getStringVar("nyx3.meeting.host") + ")";
  struct Case {
    const char* host;
    const char* uid;
    QString shown;
  };
  const Case cases[] = {
      {"boss@20", "boss@1", "Boss" + mark},  // the host's other device
      {"boss@20", "ann@20", "Ann"},
      {"me@1", "me@20", "Me"},               // the own user elsewhere
      {"me@20", "me@20", "Me" + mark},
  };
  for (const Case& c : cases) {
    window->setHostId(c.host);
    EXPECT_EQ(page->getDisplayName(c.uid), c.shown) << c.host << c.uid;
    // The pages ask the window, which asks the participants page.
    const RoomWindowFace* face = window.get();
    EXPECT_EQ(face->getDisplayName(c.uid), c.shown) << c.host << c.uid;
  }
  EXPECT_EQ(static_cast<RoomWindowFace*>(window.get())->getSelfUserId(),
            "me@20");
}

// The own user is told by the whole id, as the user manager gives it, in
// any script.
TEST_F(UsersPageTest, TheOwnUserIsToldByTheWholeId) {
  CUsersPage* page = build();
  room.users.users = {user("me@20", "Me")};
  window->slot_onJoinResult(0);
  struct Case {
    const char* self;
    const char* uid;
    bool own;
  };
  const Case cases[] = {
      {"me@20", "me@20", true},   {"me@20", "me@2", false},
      {"me@20", "me@200", false}, {"me@20", "", false},
      {"me@20", "Me@20", false},  {"张三@20", "张三@20", true},
      {"张三@20", "张三@2", false}, {"张三@20", "张@20", false},
      {"ab张@20", "ab@20", false}, {"", "", true},
      {"", "me@20", false},
  };
  for (const Case& c : cases) {
    room.users.selfId = c.self;
    EXPECT_EQ(page->isSelfUser(QString::fromUtf8(c.uid)), c.own)
        << c.self << " / " << c.uid;
  }
}

TEST_F(UsersPageTest, ALevelReportSetsEachNamedRowsLastLevelInBothLists) {
  ScopedIconFolder icons;
  for (int step = 0; step < 5; ++step) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(10 + step * 50, 10, 10));
    QDir().mkpath(QFileInfo(icons.path("audio/a0.png")).path());
    ASSERT_TRUE(image.save(icons.path(QString("audio/a%1.png").arg(step))));
  }
  CUsersPage* page = build();
  room.users.users = {user("me@20", "Me")};
  page->addSelf(false);
  join(user("ann@20", "Ann"));
  join(user("bob@20", "Bob"));
  vexo::nyx::AudioInfo info;
  info.inputLevel = 3;
  // Levels outside 1 to 9 are not shown; an unknown id changes nothing.
  info.activeStreams = {{"ann@20", 2}, {"ann@20", 6}, {"ann@20", 12},
                        {"bob@20", 0}, {"ghost@20", 3}};
  // The step of the picture a row shows (-1 for none).
  auto step = [](CUserPageUi* list, const char* uid) {
    const QPixmap p = list->getUserItem(uid)
                          ->findChild<QLabel*>("label_audio")
                          ->pixmap(Qt::ReturnByValue);
    return p.isNull() ? -1 : (qRed(p.toImage().pixel(0, 0)) - 10) / 50;
  };
  const int bobBefore = step(page->dockedList(), "bob@20");
  window->updateAudioLevels(info);
  for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
    EXPECT_EQ(step(list, "ann@20"), 3);
    EXPECT_EQ(step(list, "me@20"), 1);
    EXPECT_EQ(step(list, "bob@20"), bobBefore);
  }
}

TEST_F(UsersPageTest, ClosingAListStopsTheLevelsOnlyForAParticipant) {
  for (bool host : {true, false}) {
    CUsersPage* page = build();
    window->setInitialHost("me@20", host);
    room.audio.monitoring = true;
    Q_EMIT page->floatingList()->sig_close_userpage();
    EXPECT_EQ(room.audio.monitoring, host) << host;
    window.reset();
  }
}

TEST_F(UsersPageTest, TheFloatingListMergesWhileTheDockedOneShows) {
  CUsersPage* page = build();
  QSignalSpy combined(window.get(), &RoomWindow::sig_combine_userpage);
  page->dockedList()->show();
  page->showUsersList(true);
  EXPECT_TRUE(page->floatingList()->isHidden());
  ASSERT_EQ(combined.count(), 1);
  EXPECT_TRUE(combined.at(0).at(0).toBool());
  EXPECT_TRUE(page->dockedList()->isCombined());
  EXPECT_TRUE(page->floatingList()->isCombined());

  // With the docked list away the floating one shows and the levels run.
  page->dockedList()->hide();
  room.audio.monitoring = false;
  page->showUsersList(true);
  EXPECT_FALSE(page->floatingList()->isHidden());
  EXPECT_TRUE(room.audio.monitoring);
  page->showUsersList(false);
  EXPECT_TRUE(page->floatingList()->isHidden());
  EXPECT_EQ(combined.count(), 1);
}

// The user manager calls from its own thread and the conference agent
// answers from another while the window leaves and goes.
TEST_F(UsersPageTest, CallsFromOtherThreadsWhileTheWindowLeavesAndDies) {
  for (int round = 0; round < 5; ++round) {
    build();
    std::thread agent([&] {
      for (int n = 0; n < 200; ++n) {
        Agent_RequestGetConfMemberInfo request;
        request.confId = "r1";
        request.memberId = QString("u%1@20").arg(n % 8);
        Agent_ConferenceMemberInfo info;
        info.field4 = (n % 2) ? 4 : 3;
        Q_EMIT Conference_Agent::instance()->sig_onGetConferenceMemberInfo(
            request, 0, "r1", info, QString());
      }
    });
    for (int i = 0; i < 40; ++i) {
      const User u = user("u" + std::to_string(i % 8) + "@20", "U");
      room.users.post([u](vexo::nyx::IMUserManager::IListener* l) {
        l->onUserJoinNotify(u);
        l->onUserDataNotify(R"({"handup":true})", u.userId);
        l->onUserLeaveNotify(u);
      });
      if (i == 20)
        window->releaseRoomPanels();
      settle();
    }
    window.reset();
    EXPECT_FALSE(room.users.hasListener());
    room.users.drain();
    agent.join();
    settle();
  }
}

}  // namespace
