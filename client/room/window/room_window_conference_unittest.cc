// The meeting's conference in the room window: notices, member lists and
// results of the conference agent, and the requests the window sends.

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include "nyx_os/testing/outside_tool.h"

#include "agents/conference_agent.h"
#include "agents/im_agent.h"
#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "mainwindow/widgets/extend_duration_widget.h"
#include "panels/c_user_item.h"
#include "panels/conf_topics.h"
#include "panels/ppc_info.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"
#include "widgets/c_tips_msg.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/window/c_users_page.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/qt_wait.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

// Chinese texts stand in this code as UTF-8 literals; going through fromUtf8 makes them compare
// equal to the QStrings the widgets hold.
QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// join() gives this id to the window and notice() puts it into each notice, so a notice concerns
// the window's conference unless a test overwrites confId.
const char kConf[] = "conf-7";
// The tip expected when the signed-in person's source returns an empty list, that is, while
// selfKnown is false.
const char kBookLoading[] = "正在获取通讯录，请稍后重试";

// The address book: Bob is known by name, "12" and "112" are the two
// accounts that one is inside the other.
const char kBook[] =
    R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
  "usersInfo":[{"id":5,"departId":0,"userId":"bob","name":"Bob B"},
               {"id":6,"departId":0,"userId":"12","name":"Twelve"},
               {"id":7,"departId":0,"userId":"112","name":"Hundred"}]})";

// Builds a notice for the window's own conference. The type picks the handling: in the tests below
// 1 is the end of the conference, 2 a host change, 4 removed members, 5 a media disconnect, 17 an
// update, 19 a command, 22 the host's media control and 26 the nearing end. The action refines it,
// and the tests fill in the other fields they need.
Agent_ConfNtyMsg notice(int type, int action = 0) {
  Agent_ConfNtyMsg n;
  n.type = type;
  n.confId = kConf;
  n.action = action;
  return n;
}

// The id is the bare account and the device code goes in its own field. The participants list
// joins the two with "@", so member("bob", 21) means the row "bob@21".
Agent_ConfNtyMember member(const QString& id, int deviceType) {
  Agent_ConfNtyMember m;
  m.memberId = id;
  m.memberIdType = 2;
  m.deviceType = deviceType;
  return m;
}

// A detail carries an id and no device here, so a media disconnect has just the account to compare
// with.
Agent_ConfNtyMemberDetail detail(const QString& id) {
  Agent_ConfNtyMemberDetail d;
  d.memberId = id;
  return d;
}

vexo::nyx::User user(const std::string& id, const std::string& name) {
  vexo::nyx::User u;
  u.userId = id;
  u.userName = name;
  return u;
}

// The room frame on a FakeRoom with its own settings; the own account is
// given at the join. The frame is held by a guarded pointer: a forced
// leave deletes it.
class ConferenceTest : public ::testing::Test {
 protected:
  // The engine face is installed before any window exists, and the camera and microphone are added
  // before the join, so the window finds them from the start.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
    registerRoomWindowMetaTypes();
    // The book is kept by a process-wide instance, not by the fixture, so it is parsed again here
    // for each test.
    ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(kBook));
    room.video.addCamera("cam1", "Camera");
    room.audio.device.addMicrophone("mic1", "Microphone");
  }
  // The frame goes first, while the room parts and the engine face it was built on are still
  // installed. After a forced leave the pointer is already null and the delete does nothing.
  void TearDown() override {
    delete frame.data();
    setRoomWindowParts(RoomWindowParts());
    setEngineFace(nullptr);
  }
  // Makes a new frame, joins and hands back its window with the conference already set. A test
  // that joins more than once deletes the earlier frame first, because the settings that frame was
  // given are replaced here.
  RoomWindow* join(const QString& account, bool host) {
    const QString path = dir.filePath("setting.ini");
    { QSettings s(path, QSettings::IniFormat); }
    // Assigning the new manager destroys the one of an earlier join, and the room parts are handed
    // a plain pointer to it. No frame from before may be alive at this point.
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    setRoomWindowParts(room.parts(settings.get()));
    // A user id in the room is the account, "@" and the device code. 20 is the Windows desktop, so
    // the account "12" joins as "12@20".
    room.users.selfId = (account + "@20").toStdString();
    room.users.users = {user(room.users.selfId, "Me")};
    frame = new CWndManger("r1");
    RoomWindow* w = frame->getRoomWindow();
    w->joinRoom("Me", account, "", host);
    // Result 0 stands for a join that worked; the conference information follows after it, so the
    // window is in the room when it learns its conference.
    w->slot_onJoinResult(0);
    Agent_ConfInfo info;
    info.confId = kConf;
    // A refused camera request is expected to be addressed to this account, which differs from the
    // accounts the tests join with.
    info.ownerId = "hostacct";
    // The name and the join state are set so that they can be recognised later: a topics edit must
    // send them back as "Weekly" and 3.
    info.field2 = "Weekly";
    info.field28 = 3;  // the join state
    w->setConfInfo(info);
    // The signed-in person is the own account's entry of the book.
    w->setSelfPersonSource([this, account] {
      // selfKnown is read each time the window asks, not at the join. The empty list plays an
      // address book that has not arrived yet.
      return selfKnown ? CHttpHandle::instance()->getPersonById(account)
                       : QList<QSharedPointer<AddressBookPerson>>();
    });
    // The join makes calls of its own. Forgetting them here lets the tests compare the recorded
    // calls with exactly what a notice caused.
    room.clearCalls();
    room.video.clearCalls();
    room.audio.calls.clear();
    return w;
  }
  // Null once a forced leave has deleted the frame, so a caller that may run after one has to
  // check.
  RoomWindow* window() const {
    return frame ? frame->getRoomWindow() : nullptr;
  }
  // Calls the slot directly on the test's thread, so its effects can be checked as soon as this
  // returns. The window must still exist.
  void deliver(const Agent_ConfNtyMsg& msg) {
    window()->slot_onReceivedConferenceNotification(msg, "{}");
  }
  QString tip() { return window()->getTipsMsg()->text(); }
  QStringList boxTexts() const {
    QStringList out;
    for (const auto& b : boxes.boxes)
      out << b.text;
    return out;
  }
  // Whether the participants list shows |uid| as joined.
  bool listed(const QString& uid) {
    return window()->getUsersPage()->dockedList()->getUserItem(uid) != nullptr;
  }
  // The absent member's row of |uid|, null when there is none.
  CUserItem* absentItem(const QString& uid) {
    // The absent members have a list of their own beside the joined ones. Its rows are item
    // widgets, and the cast passes over a widget of another class.
    QListWidget* will = window()->getUsersPage()->dockedList()->willList();
    for (int i = 0; i < will->count(); ++i) {
      auto* item = qobject_cast<CUserItem*>(will->itemWidget(will->item(i)));
      if (item && item->getUserId() == uid)
        return item;
    }
    return nullptr;
  }
  bool absent(const QString& uid) { return absentItem(uid) != nullptr; }
  // The frame's deferred deletion, as the event loop would run it.
  void runDeferredDeletes() {
    // A forced leave deletes the frame with a deferred delete. Sending those events by hand makes
    // the moment definite: before this call the frame can still be inspected, after it the guarded
    // pointer tells whether it went.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir dir;
  // Declared before settings, which is given its address, so it is destroyed after it. Being apart
  // from the window's engine, it keeps the settings' calls out of that record.
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  // Answers the window's questions with its result instead of blocking on a dialog, and keeps the
  // text of each box shown.
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  // Does not own the frame. It turns null by itself when the window side deletes it, which is how
  // the tests see that the meeting closed.
  QPointer<CWndManger> frame;
  // Set to false before the join by the tests that need the own account to be unknown.
  bool selfKnown = true;
  QtLogCapture log;
};

// The requests of |signal| sent while |run| runs, as records.
template <typename Record, typename Signal, typename F>
std::vector<Record> sent(Signal signal, F run) {
  // The spy lives just for this call, so requests sent before or after |run| are not counted, nor
  // are those sent later from a timer. The record has to be the signal's first argument.
  QSignalSpy spy(Conference_Agent::instance(), signal);
  run();
  std::vector<Record> out;
  for (const QList<QVariant>& args : spy)
    out.push_back(args.at(0).value<Record>());
  return out;
}

// What a forced leave leaves behind.
struct Leave {
  int quits = 0;
  bool roomLeft = false;
  // Kept as a list rather than a single code, so that closing twice would show as two entries.
  std::vector<int> closeCodes;
  bool frameGone = false;
};

// The notices are filled so that they would act if the id were "conf-7": the own account is named,
// type 5 has the action 121 and the command holds a refusal. With "conf-8" in its place, nothing
// may happen.
TEST_F(ConferenceTest, NoticesOfAnotherConferenceOrWithoutOneChangeNothing) {
  RoomWindow* w = join("12", true);
  for (int type : {1, 2, 4, 5, 17, 19, 22, 26}) {
    SCOPED_TRACE(type);
    Agent_ConfNtyMsg n = notice(type, type == 5 ? 121 : 13);
    n.confId = "conf-8";
    n.members = {member("12", 20)};
    n.memberDetails = {detail("12")};
    n.field17 = 20;
    n.cmdData = R"({"action":12})";
    // Created after the join, which sets the conference information itself and would otherwise be
    // counted.
    QSignalSpy changed(w, &RoomWindow::sig_conf_info_changed);
    deliver(n);
    EXPECT_EQ(changed.size(), 0);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(tip().isEmpty());
  EXPECT_EQ(w->extendDurationWidget(), nullptr);
  EXPECT_FALSE(room.calls().contains("leave(0)"));
  EXPECT_EQ(w->confInfo().confId, kConf);
  // Each is logged in its text form all the same.
  EXPECT_EQ(log.count("msg: type=22,confId=conf-8"), 1);
}

// Every notice heard is logged whole, after "msg: ", and in turn: longer
// and shorter texts one after the other, of this conference or not.
TEST_F(ConferenceTest, EveryNoticeIsLoggedWholeInItsTextForm) {
  join("12", false);
  std::vector<Agent_ConfNtyMsg> notices;
  notices.push_back(notice(17, 53));
  notices.back().appData = R"({"topics":[{"haveDone":"0","topic":"plan"}]})";
  notices.push_back(notice(26));
  notices.push_back(notice(22, 99));
  notices.back().confId = "conf-8";
  notices.back().memberId = u8("张三");
  notices.push_back(notice(2));
  // The long text is followed by a bare notice of the same type, so anything left over from the
  // longer line would show up in the shorter one.
  notices.back().cmdData = QString(200, QLatin1Char('x'));
  notices.push_back(notice(2));
  for (const Agent_ConfNtyMsg& n : notices)
    deliver(n);
  QStringList lines;
  // Other log lines are passed over, but the order is kept. Comparing by index below therefore
  // checks the turn as well as the text.
  for (const QString& line : log.lines()) {
    if (line.startsWith("msg: "))
      lines << line;
  }
  ASSERT_EQ(lines.size(), int(notices.size()));
  for (size_t i = 0; i < notices.size(); ++i)
    EXPECT_EQ(lines[int(i)], "msg: " + notices[i].toString()) << i;
}

// The quit request has to carry the conference id although the window has forgotten it by the end,
// so the id must be read before the information is emptied.
TEST_F(ConferenceTest, TheEndOfTheConferenceQuitsItAndLeavesWith810) {
  RoomWindow* w = join("12", false);
  QSignalSpy levae(w, &RoomWindow::sig_room_levae);
  const auto quits = sent<Agent_RequestMemberQuitConf>(
      &Conference_Agent::sig_memberQuitConference, [&] { deliver(notice(1)); });
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_EQ(quits[0].confId, kConf);
  ASSERT_EQ(levae.size(), 1);
  EXPECT_EQ(levae[0][0].toInt(), 810);
  EXPECT_TRUE(w->confInfo().confId.isEmpty());
}

// The host is "bob@20". An entry standing before it brings a refresh, as "x" does in the first
// case; with the host in first place the later "x" brings none, and an empty list has nothing to
// refresh for.
TEST_F(ConferenceTest, HostNoticesRefreshTheHostForTheEntriesBeforeTheHost) {
  struct Case {
    QStringList entries;
    bool refreshed;
  } cases[] = {
      {{"x", "bob@20"}, true},
      {{"bob@20", "x"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    RoomWindow* w = join("12", false);
    w->setHostId("bob@20");
    CUserPageUi* list = w->getUsersPage()->dockedList();
    QWidget* handup = list->findChild<QWidget*>("pushButton_handup");
    ASSERT_NE(handup, nullptr);
    // Shown by hand, because its being hidden again is the sign of a refresh. It is asked for with
    // isVisibleTo, which does not depend on the frame being on the screen.
    handup->setVisible(true);
    Agent_ConfNtyMsg n = notice(2);
    for (const QString& e : c.entries)
      n.memberDetails.append(detail(e));
    deliver(n);
    // updateMaster hides the hand buttons of a participant.
    EXPECT_EQ(handup->isVisibleTo(list), !c.refreshed)
        << c.entries.join(",").toStdString();
    delete frame.data();
  }
}

// Accounts must be compared whole and together with the device. Each case gives the own account,
// the entries, and whether the window leaves: "12" with device 20 does, while "12" with device 1
// is the same person elsewhere and just loses the row "12@1".
TEST_F(ConferenceTest,
       RemovedMembersLeaveTheListAndOnlyTheOwnAccountExactlyLeavesTheMeeting) {
  struct Case {
    const char* own;
    std::vector<Agent_ConfNtyMember> entries;
    int deviceCode;  // the notice's
    bool leaves;
    QStringList droppedFromList;
  } cases[] = {
      {"12", {member("12", 20)}, 20, true, {}},
      // "12" is inside "112": not the own client.
      {"112", {member("12", 20)}, 20, false, {"12@20"}},
      {"12", {member("112", 20)}, 20, false, {"112@20"}},
      // The own account from another device.
      {"12", {member("12", 1)}, 1, false, {"12@1"}},
      // Several entries: the others go from the list, the own client
      // leaves once.
      {"12",
       {member("bob", 21), member("12", 20), member("carl", 1),
        member("12", 20)},
       20,
       true,
       {"bob@21", "carl@1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    boxes.boxes.clear();
    RoomWindow* w = join(c.own, false);
    // The own row is left out, since the join has already put it in the list.
    for (const char* id : {"bob@21", "carl@1", "12@20", "12@1", "112@20"}) {
      if (QString(id) != QString(c.own) + "@20")
        w->getUsersPage()->addUser(user(id, id));
    }
    Leave leave;
    // The slot writes to |leave| of this round. The frame is deleted before the round ends, so the
    // connection never outlives it.
    QObject::connect(frame.data(), &CWndManger::sig_close_hide,
                     [&](int code) { leave.closeCodes.push_back(code); });
    Agent_ConfNtyMsg n = notice(4);
    n.members = QList<Agent_ConfNtyMember>(c.entries.begin(), c.entries.end());
    // In the last case four entries come with a count of 1 and the own client is second. That it
    // leaves all the same shows that the entries are walked, not the count; that it quits once
    // shows that its second entry no longer acts.
    n.memberCount = 1;  // a count below the entries present
    n.field17 = c.deviceCode;
    leave.quits = int(
        sent<Agent_RequestMemberQuitConf>(
            &Conference_Agent::sig_memberQuitConference, [&] { deliver(n); })
            .size());
    leave.roomLeft = room.calls().contains("leave(0)");
    if (!c.leaves) {
      for (const QString& id : c.droppedFromList)
        EXPECT_FALSE(listed(id)) << id.toStdString();
      EXPECT_TRUE(listed("carl@1") || c.droppedFromList.contains("carl@1"));
    }
    // Rows are checked above this line and the frame's end below it, because a frame that is to go
    // takes its list along here.
    runDeferredDeletes();
    leave.frameGone = frame.isNull();
    EXPECT_EQ(leave.quits, c.leaves ? 1 : 0);
    EXPECT_EQ(leave.roomLeft, c.leaves);
    EXPECT_EQ(leave.frameGone, c.leaves);
    if (c.leaves) {
      // 808 is the close code of being forced out, by removal or by media disconnect. The end of
      // the conference leaves with 810 and the window's own leaving with 222.
      EXPECT_EQ(leave.closeCodes, std::vector<int>{808});
      EXPECT_EQ(boxTexts(), QStringList{u8("您被主持人踢出会议！")});
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
    delete frame.data();
  }
}

// One window goes through the cases in order, so each builds on the one before. The last relies on
// Bob's row having gone in the third.
TEST_F(ConferenceTest, RemovingAMemberWithoutARowChangesNeitherCountNorTips) {
  RoomWindow* w = join("12", false);
  ParamInfo params = settings->getRoomParams();
  params.is_show_text = true;
  settings->updateRoomParams(params);
  CUsersPage* page = w->getUsersPage();
  page->addUser(user("bob@21", "Bob"));
  // Taken with Bob already in the list, as the base for all four cases.
  const int before = page->participantCount();
  struct Case {
    const char* member;
    int deviceCode;
    // The difference from the first count, not from the previous case: the second notice for
    // "bob@21" still says -1 because nothing more is taken off.
    int countChange;
    bool tipped;
  } cases[] = {
      {"ghost", 20, 0, false},
      // Bob's account from a device he did not join with.
      {"bob", 1, 0, false},
      {"bob", 21, -1, true},
      // Gone already: a second notice for him counts nothing more.
      {"bob", 21, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + "@" + std::to_string(c.deviceCode));
    // Overwrites the previous tip. Without it the tip for Bob's removal in the third case would
    // still be there in the fourth and look like a second one.
    w->getTipsMsg()->setMsg("-", 1000);
    Agent_ConfNtyMsg n = notice(4);
    n.members = {member(c.member, c.deviceCode)};
    n.field17 = c.deviceCode;
    deliver(n);
    EXPECT_EQ(page->participantCount(), before + c.countChange);
    EXPECT_EQ(tip().contains(u8("已退出会议")), c.tipped) << tip().toStdString();
  }
  EXPECT_FALSE(listed("bob@21"));
}

// With the own person unknown, the window cannot decide that an entry means itself, so the notice
// must neither remove nor close anything once it gets there.
TEST_F(ConferenceTest, WithoutTheSignedInPersonTheOwnRemovalOnlyTipsAndStops) {
  selfKnown = false;
  RoomWindow* w = join("12", false);
  w->getUsersPage()->addUser(user("carl@1", "Carl"));
  Agent_ConfNtyMsg n = notice(4);
  // The own entry stands first on purpose: Carl's row survives because the handling stops before
  // it reaches him.
  n.members = {member("12", 20), member("carl", 1)};
  n.field17 = 20;
  deliver(n);
  EXPECT_EQ(tip(), u8(kBookLoading));
  // The entries after the own one are not handled, and nobody leaves.
  EXPECT_TRUE(listed("carl@1"));
  EXPECT_FALSE(room.calls().contains("leave(0)"));
  EXPECT_EQ(w->confInfo().confId, kConf);

  // The same rule for a media disconnect, which finds the own account among the details instead of
  // the members.
  Agent_ConfNtyMsg cut = notice(5, 121);
  cut.memberDetails = {detail("12")};
  w->getTipsMsg()->hide();
  deliver(cut);
  EXPECT_EQ(tip(), u8(kBookLoading));
  EXPECT_FALSE(room.calls().contains("leave(0)"));
}

// Two conditions have to hold together: the action is 121 and an entry equals the own account. "1"
// and "112" fail the second, action 120 the first.
TEST_F(ConferenceTest, MediaDisconnectCutsOffOnlyTheOwnAccountOnAction121) {
  struct Case {
    int action;
    const char* entry;
    bool leaves;
  } cases[] = {
      {121, "12", true},
      {121, "1", false},  // inside "12"
      {121, "112", false},
      {120, "12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    boxes.boxes.clear();
    join("12", false);
    std::vector<int> codes;
    QObject::connect(frame.data(), &CWndManger::sig_close_hide,
                     [&](int code) { codes.push_back(code); });
    Agent_ConfNtyMsg n = notice(5, c.action);
    // Bob comes first, so the own account is found only if the walk goes on past a stranger.
    n.memberDetails = {detail("bob"), detail(c.entry)};
    deliver(n);
    EXPECT_EQ(room.calls().contains("leave(0)"), c.leaves);
    EXPECT_EQ(codes, c.leaves ? std::vector<int>{808} : std::vector<int>{});
    EXPECT_EQ(boxTexts(), c.leaves
                              ? QStringList{u8("您的媒体状态被主持人断开！")}
                              : QStringList{});
    runDeferredDeletes();
    EXPECT_EQ(frame.isNull(), c.leaves);
    delete frame.data();
  }
}

// The frame is deleted later than the leave, so notices can still arrive in between. Emptying the
// conference id is what makes the window ignore them.
TEST_F(ConferenceTest, ForcedLeaveEmptiesTheConferenceSoLaterNoticesFindNone) {
  RoomWindow* w = join("12", false);
  Agent_ConfNtyMsg n = notice(5, 121);
  n.memberDetails = {detail("12")};
  deliver(n);
  EXPECT_TRUE(w->confInfo().confId.isEmpty());
  EXPECT_EQ(w->getUsersPage()->dockedList()->joinedList()->count(), 0);
  // The same notice again, before the frame goes: nothing more.
  deliver(n);
  // Now the notice's empty id equals the window's empty one. That must not count as a match, or
  // the leave would run a second time.
  n.confId.clear();
  deliver(n);
  EXPECT_EQ(room.calls().count("leave(0)"), 1);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ConferenceTest, TheConferenceInformationBringsTheLockFlags) {
  RoomWindow* w = join("12", false);
  EXPECT_EQ(w->lockFlags(), 0);
  Agent_ConfInfo info = w->confInfo();
  // 2 | 4 is 6: the flags arrive as one number and are kept unchanged.
  info.statusFlags = 2 | 4;
  // Watches from here on, so the count of 1 belongs to the call below and not to the join.
  QSignalSpy changed(w, &RoomWindow::sig_conf_info_changed);
  w->setConfInfo(info);
  EXPECT_EQ(w->lockFlags(), 6);
  EXPECT_EQ(changed.size(), 1);
}

// The topics are taken for each action tried, while the rest depends on it. Action 53 also takes
// the lock flags. Action 58 is an extension: the host gets a tip and no change signal, a
// participant the signal and no tip.
TEST_F(ConferenceTest, ConferenceUpdatesTakeTheTopicsLockAndExtension) {
  struct Case {
    int action;
    bool host;
    bool changed;
    const char* tip;
    int lockFlags;
  } cases[] = {
      {53, false, true, "", 6},
      {53, true, true, "", 6},
      {58, true, false, "延长会议成功！", 0},
      {58, false, true, "", 0},
      {0, true, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " host " << c.host);
    RoomWindow* w = join("12", c.host);
    // Opens the information panel first, because an open panel must take over the new topics too.
    w->slot_confInfoMenu(true);
    PPC_Info* panel = w->confInfoPanel();
    ASSERT_NE(panel, nullptr);
    QSignalSpy changed(w, &RoomWindow::sig_conf_info_changed);
    Agent_ConfNtyMsg n = notice(17, c.action);
    // Set in all the cases, so the expected 0 for the actions 58 and 0 shows that they leave the
    // lock flags alone.
    n.state = 6;
    n.appData = R"({"topics":[{"haveDone":"0","topic":"budget"}]})";
    deliver(n);
    EXPECT_EQ(confTopicsText(w->confInfo()), n.appData);
    EXPECT_EQ(confTopicsText(panel->confInfo()), n.appData);
    EXPECT_EQ(changed.size(), c.changed ? 1 : 0);
    EXPECT_EQ(tip(), u8(c.tip));
    EXPECT_EQ(w->lockFlags(), c.lockFlags);
    delete frame.data();
  }
}

// An empty tip in the table means that the earlier text stays. The name comes from the address
// book when the account is in it, as "bob" becomes "Bob B"; otherwise the id itself is shown, as
// for "zed". Another action, text that is not JSON and an array in place of an object are passed
// over.
TEST_F(ConferenceTest, ACameraRefusalCommandTipsWithTheRefusersName) {
  struct Case {
    const char* memberId;
    const char* cmdData;
    const char* tip;
  } cases[] = {
      {"bob",
       R"({"action":12,"confId":"conf-7","members":[{"memberId":"bob@20","idType":2}]})",
       "Bob B拒绝开启摄像头"},
      {"zed", R"({"action":12})", "zed拒绝开启摄像头"},
      {"bob", R"({"action":13})", ""},
      {"bob", "not json", ""},
      {"bob", R"([12])", ""},
  };
  // One window serves all the cases, as a refusal changes nothing but the tip.
  RoomWindow* w = join("12", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdData);
    // A marker, to tell "no tip was set" apart from "an empty tip was set".
    w->getTipsMsg()->setMsg("-", 3000);
    Agent_ConfNtyMsg n = notice(19);
    n.memberId = c.memberId;
    n.cmdData = c.cmdData;
    deliver(n);
    EXPECT_EQ(tip(), *c.tip ? u8(c.tip) : QString("-"));
  }
}

// Action 13 asks before it opens the camera: answer 1 publishes it, 0 sends a refusal, and 2 does
// neither. Action 12 stops the camera, 2 closes the microphone and 3 opens it, all without a
// question. Action 7 does nothing here.
TEST_F(ConferenceTest, TheHostsMediaControlWorksTheOwnDevices) {
  struct Case {
    int action;
    int answer;
    const char* video;  // the camera call, by its name
    QStringList audio;
    int questions;
    int commands;
  } cases[] = {
      {13, 1, "publishLocalCamera", {}, 1, 0},
      {13, 0, "", {}, 1, 1},
      {13, 2, "", {}, 1, 0},
      {12, 1, "unpublishLocalCamera", {}, 0, 0},
      {2, 1, "", {"closeMicrophone()"}, 0, 0},
      {3, 1, "", {"openMicrophone()"}, 0, 0},
      {7, 1, "", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " answer " << c.answer);
    boxes.boxes.clear();
    // What the recorded question will return; for the actions that do not ask it has no effect.
    boxes.result = c.answer;
    join("12", false);
    Agent_ConfNtyMsg n = notice(22, c.action);
    // A device other than the own 20, so the refusal can be seen to take its device from the
    // notice.
    n.field17 = 21;
    const auto commands = sent<Agent_RequestConfSendCmd>(
        &Conference_Agent::sig_conferenceSendCmd, [&] { deliver(n); });
    QStringList video;
    for (const QString& call : room.video.calls()) {
      // Catches both camera calls, since "unpublishLocalCamera" ends in this name as well. The
      // part before the bracket then tells them apart.
      if (call.contains("publishLocalCamera"))
        video << call.section('(', 0, 0);
    }
    EXPECT_EQ(video, *c.video ? QStringList{c.video} : QStringList{});
    // Opening and closing both end in "Microphone()", so either would be seen here, and the other
    // audio calls do not disturb the comparison.
    EXPECT_EQ(room.audio.calls.filter("Microphone()"), c.audio);
    EXPECT_EQ(int(boxes.boxes.size()), c.questions);
    if (c.questions) {
      EXPECT_EQ(boxes.boxes[0].text, u8("主持人请求开启您的摄像头"));
    }
    // Has to stop the test on a mismatch, because the first command is read below.
    ASSERT_EQ(int(commands.size()), c.commands);
    if (c.commands) {
      // The refusal goes to the conference's owner from the notice's
      // device, naming the own account on the desktop.
      const Agent_RequestConfSendCmd& r = commands[0];
      EXPECT_EQ(r.confId, kConf);
      EXPECT_EQ(r.bAllMember, 0);
      ASSERT_EQ(r.members.size(), 1);
      EXPECT_EQ(r.members[0].memberId, "hostacct");
      EXPECT_EQ(r.members[0].memberIdType, 2);
      EXPECT_EQ(r.members[0].deviceType, 21);
      EXPECT_EQ(
          r.cmdData,
          R"({"action":12,"confId":"conf-7","members":[{"idType":2,"memberId":"12@20"}]})");
      // The window's own parser must read what the window writes, since the other side's window
      // receives this text as a command notice.
      const RoomWindow::ConfCommand back =
          RoomWindow::parseConferenceCommand(r.cmdData);
      EXPECT_EQ(back.action, 12);
      ASSERT_EQ(back.members.size(), 1);
      EXPECT_EQ(back.members[0].first, "12@20");
    }
    delete frame.data();
  }
}

// The refusal names the own account, so it cannot be built without the signed-in person. The
// answer 0 would otherwise send it.
TEST_F(ConferenceTest, ARefusalWithoutTheSignedInPersonOnlyTips) {
  selfKnown = false;
  boxes.result = 0;
  join("12", false);
  const auto commands =
      sent<Agent_RequestConfSendCmd>(&Conference_Agent::sig_conferenceSendCmd,
                                     [&] { deliver(notice(22, 13)); });
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(tip(), u8(kBookLoading));
}

TEST_F(ConferenceTest, TheHostStoppingTheOwnShareTipsWithTheSharersName) {
  RoomWindow* w = join("12", false);
  // The own screen is being shared: its toolbar is up.
  w->getScreenToolbar()->show();
  for (const auto& [memberId, text] :
       {std::pair<const char*, const char*>{"bob",
                                            "主持人关闭了Bob B的桌面共享"},
        {"zed", "主持人关闭了zed的桌面共享"}}) {
    // Type and action are both 22 here: the first is the host's media control, the second stops
    // the desktop share.
    Agent_ConfNtyMsg n = notice(22, 22);
    n.memberId = memberId;
    // Each round needs a running share, and the notice of the round before has ended it.
    w->getScreenToolbar()->show();
    deliver(n);
    EXPECT_EQ(tip(), u8(text));
    EXPECT_FALSE(w->isScreenShareMode());
  }
}

// A box presenter that ends the meeting while the question is open, as a
// notice delivered during it would.
class ClosingPresenter : public BoxPresenter {
 public:
  // Installs itself for as long as it lives. The callback is stored before the body runs, so a
  // question asked right afterwards finds it.
  explicit ClosingPresenter(std::function<void()> during)
      : during_(std::move(during)) {
    setBoxPresenter(this);
  }
  // Clears the presenter rather than putting an earlier one back.
  ~ClosingPresenter() override { setBoxPresenter(nullptr); }
  // The callback runs where a user would still be looking at the dialog. The 0 returned afterwards
  // is a refusal, which would send a command if the window went on.
  int present(QDialog*) override {
    during_();
    return 0;
  }

 private:
  std::function<void()> during_;
};

// The slot comes back from the question into a window that no longer exists. It must notice that
// before it touches a member or sends the refusal.
TEST_F(ConferenceTest, AWindowGoneWhileTheCameraQuestionIsOpenIsLeftAlone) {
  join("12", false);
  // Deletes the frame at once, not deferred, so the window is gone before present() returns.
  ClosingPresenter presenter([this] { delete frame.data(); });
  const auto commands =
      sent<Agent_RequestConfSendCmd>(&Conference_Agent::sig_conferenceSendCmd,
                                     [&] { deliver(notice(22, 13)); });
  EXPECT_TRUE(frame.isNull());
  EXPECT_TRUE(commands.empty());
}

// Follows one prompt through its life: none for a participant, one for the host, the same one
// again at the next notice, kept after a choice of minutes, dropped after a No, and made anew
// after that.
TEST_F(ConferenceTest, TheEndingMeetingAsksTheHostOnceWithOnePrompt) {
  RoomWindow* w = join("12", false);
  deliver(notice(26));
  EXPECT_EQ(w->extendDurationWidget(), nullptr);
  delete frame.data();

  w = join("12", true);
  // A known place and size, so that the centre the prompt is expected at can be worked out.
  frame->setGeometry(100, 100, 1000, 700);
  deliver(notice(26));
  // Guarded, because the prompt is deleted later on and the test has to see that.
  QPointer<QWidget> prompt = w->extendDurationWidget();
  ASSERT_NE(prompt, nullptr);
  EXPECT_NE(qobject_cast<ExtendDurationWidget*>(prompt.data()), nullptr);
  EXPECT_TRUE(prompt->isVisible());
  int x = 0, y = 0;
  centerWidgetPos(frame.data(), prompt.data(), x, y);
  EXPECT_EQ(prompt->pos(), QPoint(x, y));
  // Hidden but not closed: the next notice must show this very widget again instead of making a
  // second.
  prompt->hide();
  deliver(notice(26));
  EXPECT_EQ(w->extendDurationWidget(), prompt.data());
  EXPECT_TRUE(prompt->isVisible());

  auto* widget = static_cast<ExtendDurationWidget*>(prompt.data());
  QSignalSpy extend(Conference_Agent::instance(),
                    &Conference_Agent::sig_conferenceExtendDuration);
  // The widget's signals are sent by hand in place of button presses. Of the two choices, 0 and
  // 30, one request must come out, and it carries 30 in both of its number arguments.
  Q_EMIT widget->sig_btn_extend_Yes(0);  // no choice: nothing is asked
  Q_EMIT widget->sig_btn_extend_Yes(30);
  ASSERT_EQ(extend.size(), 1);
  EXPECT_EQ(extend[0][0].toString(), kConf);
  EXPECT_EQ(extend[0][1].toInt(), 30);
  EXPECT_EQ(extend[0][2].toInt(), 30);
  EXPECT_EQ(w->extendDurationWidget(), prompt.data());  // kept after a choice

  // The window forgets the prompt at once, but the widget itself goes with the deferred deletes.
  // That is why the two are checked on either side of that call.
  Q_EMIT widget->sig_btn_extend_No();
  EXPECT_EQ(w->extendDurationWidget(), nullptr);
  runDeferredDeletes();
  EXPECT_TRUE(prompt.isNull());
  // The next notice makes a new one.
  deliver(notice(26));
  EXPECT_NE(w->extendDurationWidget(), nullptr);
}

TEST_F(ConferenceTest, ExtensionResultsTip) {
  RoomWindow* w = join("12", true);
  // 0 is the one good result; a positive and a negative code stand for the failures.
  for (const auto& [re, text] :
       {std::pair<int, const char*>{0, "延长会议成功！"},
        {1, "延长会议失败！"},
        {-1, "延长会议失败！"}}) {
    w->slot_ExtendDuration_respond(re);
    EXPECT_EQ(tip(), u8(text));
  }
}

// The defaults describe an ordinary member on the Windows desktop without a name. field4 is the
// member's state, and field27 the device code that becomes the part after "@" in the row's id.
Agent_ConferenceMemberInfo conferenceMember(const QString& id,
                                            int state,
                                            int deviceType = 0,
                                            int terminal = 20,
                                            const QString& name = "") {
  Agent_ConferenceMemberInfo m;
  m.memberId = id;
  m.field2 = name;
  m.field4 = state;
  m.deviceType = deviceType;
  m.field27 = terminal;
  return m;
}

// An absent member's row has the id "account@terminal": "bob" with terminal 21 is "bob@21" on the
// platform "web". The name is the record's, else the book's, else the row's id. States 7, 8, 9, 22
// and 23 count as present and give no row.
TEST_F(ConferenceTest, MemberListsShowTheAbsentMembersByStateAndDevice) {
  RoomWindow* w = join("12", true);
  CUsersPage* page = w->getUsersPage();
  // Dan is joined here and reported absent by the list below, so he must move from one list to the
  // other.
  page->addUser(user("dan@20", "Dan"));
  const int joined = page->participantCount();
  const QList<Agent_ConferenceMemberInfo> list = {
      conferenceMember("bob", 0, 0, 21),          // named by the book
      conferenceMember("zed", 1, 0, 2, "Zed Z"),  // by the record
      conferenceMember("yan", 10, 0, 7),          // by its id
      conferenceMember("dan", 0, 0, 20, "Dan"),   // joined before: taken off
      conferenceMember("p7", 7),
      conferenceMember("p8", 8),
      conferenceMember("p9", 9),
      conferenceMember("p22", 22),
      conferenceMember("p23", 23),
      conferenceMember("dev", 0, 1),  // not a plain member
  };
  // An answer that is not 200 must leave the lists alone even though it carries members.
  w->slot_onGetConferenceMemberInfoList({}, 404, kConf, list, "{}");
  EXPECT_FALSE(absent("bob@21"));
  w->slot_onGetConferenceMemberInfoList({}, 200, kConf, list, "{}");
  struct Row {
    const char* uid;
    bool absent;
    const char* name;
    const char* platform;
  } rows[] = {
      {"bob@21", true, "Bob B", "web"}, {"zed@2", true, "Zed Z", "ios"},
      {"yan@7", true, "yan@7", ""},     {"dan@20", true, "Dan", "win"},
      {"p7@20", false, "", ""},         {"p8@20", false, "", ""},
      {"p9@20", false, "", ""},         {"p22@20", false, "", ""},
      {"p23@20", false, "", ""},        {"dev@20", false, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.uid);
    CUserItem* item = absentItem(r.uid);
    EXPECT_EQ(item != nullptr, r.absent);
    if (item) {
      EXPECT_EQ(QString::fromStdString(item->getUser().userName), u8(r.name));
      EXPECT_EQ(QString::fromStdString(item->getUser().extraInfo), r.platform);
    }
  }
  EXPECT_FALSE(listed("dan@20"));
  // Only the participant who was listed is taken off the count.
  EXPECT_EQ(page->participantCount(), joined - 1);
  // Shown again, the list does not double its rows.
  w->slot_onGetConferenceMemberInfoList({}, 200, kConf, list, "{}");
  // Bob, Zed, Yan and Dan, the same four as after the first answer.
  EXPECT_EQ(page->dockedList()->willList()->count(), 4);
  EXPECT_EQ(page->participantCount(), joined - 1);
  // Three answers were delivered and two lines are expected: the one with 404 does not write this
  // line.
  EXPECT_EQ(
      log.count(
          "__FUNCTION__:  RoomWindow::slot_onGetConferenceMemberInfoList"),
      2);
}

// The codes without a name give an empty text, which is also what an unknown terminal shows as its
// platform in the member rows.
TEST_F(ConferenceTest, TheMemberRecordsNamesAndPlatformsFollowTheDeviceCodes) {
  const std::pair<int, const char*> names[] = {
      {1, "android"}, {2, "ios"}, {20, "win"}, {21, "web"},
      {0, ""},        {3, ""},    {-1, ""}};
  for (const auto& [code, name] : names)
    EXPECT_EQ(RoomWindow::platformName(code), name) << code;
  for (int state : {7, 8, 9, 22, 23})
    EXPECT_TRUE(RoomWindow::isPresentMemberState(state)) << state;
  // Mostly the direct neighbours of the present states, such as 6 and 10 around 7 to 9, so a range
  // drawn too wide would be caught.
  for (int state : {0, 1, 6, 10, 21, 24})
    EXPECT_FALSE(RoomWindow::isPresentMemberState(state)) << state;
}

// When a wireless share closes, the member list decides how to go: with one or two members the
// conference is deleted, with three it goes on and only the own member quits. The window leaves
// with 222 either way.
TEST_F(ConferenceTest,
       TheEndOfAWirelessShareEndsOrLeavesTheConferenceByItsSize) {
  struct Case {
    int members;
    int deletes;
    int quits;
  } cases[] = {{1, 1, 0}, {2, 1, 0}, {3, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    RoomWindow* w = join("12", true);
    // Both flags are needed to play a share that is just closing; the list that arrives then is
    // used for its size.
    w->setWirelessSharing(true);
    w->setWirelessSharingClosing(true);
    QList<Agent_ConferenceMemberInfo> list;
    for (int i = 0; i < c.members; ++i)
      list << conferenceMember(QString("m%1").arg(i), 0);
    QSignalSpy levae(w, &RoomWindow::sig_room_levae);
    // A plain spy next to sent(), because both kinds of request have to be watched over the same
    // single call.
    QSignalSpy quits(Conference_Agent::instance(),
                     &Conference_Agent::sig_memberQuitConference);
    const auto deletes = sent<Agent_RequestDeleteConf>(
        &Conference_Agent::sig_deleteConference, [&] {
          w->slot_onGetConferenceMemberInfoList({}, 200, kConf, list, "{}");
        });
    EXPECT_EQ(int(deletes.size()), c.deletes);
    if (!deletes.empty()) {
      EXPECT_EQ(deletes[0].confId, kConf);
    }
    ASSERT_EQ(quits.size(), c.quits);
    if (c.quits) {
      EXPECT_EQ(quits[0][0].value<Agent_RequestMemberQuitConf>().confId, kConf);
    }
    ASSERT_EQ(levae.size(), 1);
    EXPECT_EQ(levae[0][0].toInt(), 222);
    EXPECT_FALSE(w->isWirelessSharing());
    // Both flags must be down again, or the next member list would be taken for another closing
    // share.
    EXPECT_FALSE(w->isWirelessSharingClosing());
    // Members are not shown as absent on the way out.
    EXPECT_EQ(w->getUsersPage()->dockedList()->willList()->count(), 0);
    delete frame.data();
  }
}

// 200 leaves the tip as it is, 814014 has a text of its own, and any other reason shown here is
// put into the message as a number, as in 404.
TEST_F(ConferenceTest, InviteResultsTipUnlessTheyWorked) {
  RoomWindow* w = join("12", true);
  const std::pair<int, const char*> cases[] = {
      {200, ""}, {814014, "该成员已在会议中"}, {404, "邀请错误：404"}};
  for (const auto& [reason, text] : cases) {
    w->getTipsMsg()->setMsg("-", 3000);
    w->slot_onConferenceInviteMember({}, reason, kConf, {}, "{}");
    EXPECT_EQ(tip(), *text ? u8(text) : QString("-")) << reason;
  }
}

TEST_F(ConferenceTest,
       ADisconnectTipsAndAsksForTheMembersASecondLaterOrShowsTheError) {
  RoomWindow* w = join("12", true);
  // The failure's message is shown in a box as it came, without a tip of the window's own.
  w->slot_dicconnect_respond(false, "1", "no such member");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "no such member");

  QSignalSpy lists(Conference_Agent::instance(),
                   &Conference_Agent::sig_getConferenceMemberInfoList);
  w->slot_dicconnect_respond(true, "0", "ok");
  EXPECT_EQ(tip(), u8("断开连接成功"));
  // The member list must not be asked for in the same call; it follows from a timer.
  EXPECT_EQ(lists.size(), 0);
  // Runs the event loop until the request comes, for three seconds at most, which is ample for a
  // delay of one.
  ASSERT_TRUE(lists.wait(3000));
  const auto r = lists[0][0].value<Agent_RequestGetConfMemberInfoList>();
  EXPECT_EQ(r.confId, kConf);
  EXPECT_EQ(r.pageNo, -1);
  EXPECT_EQ(r.pageSize, 20);
  EXPECT_TRUE(r.jsonString.isEmpty());
}

// The mode goes out unchanged in field18 and picks the media flags in field17: 1 gives 4, 2 gives
// 64 and 3 gives 0. 0 and the modes outside this range give -1, the value that also stands in the
// fields the edit does not touch.
TEST_F(ConferenceTest, ATopicsEditUpdatesTheConferenceWithItsModesMediaFlags) {
  struct Case {
    int mode;
    int media;
  } cases[] = {{0, -1}, {1, 4}, {2, 64}, {3, 0}, {4, -1}, {-2, -1}};
  RoomWindow* w = join("12", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    UpdateReserveConfInfo edit;
    edit.confId = kConf;
    // The mode is written into the topic, "t1" for mode 1, so each edit brings a text the window
    // does not have yet.
    edit.confTopic =
        QString(R"({"topics":[{"haveDone":"0","topic":"t%1"}]})").arg(c.mode);
    edit.mode = c.mode;
    QSignalSpy changed(w, &RoomWindow::sig_conf_info_changed);
    const auto updates =
        sent<Agent_RequestUpdateConf>(&Conference_Agent::sig_updateConference,
                                      [&] { w->slot_updateConfInfo(edit); });
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(confTopicsText(w->confInfo()), edit.confTopic);
    ASSERT_EQ(updates.size(), 1u);
    const Agent_RequestUpdateConf& r = updates[0];
    EXPECT_EQ(r.confId, kConf);
    EXPECT_EQ(r.confName, "Weekly");
    EXPECT_EQ(r.confTopic, edit.confTopic);
    EXPECT_EQ(r.joinState, 3);
    EXPECT_TRUE(r.startTime.isEmpty());
    for (int unchanged :
         {r.confType, r.maxMember, r.voiceMode, r.autoClose, r.duration,
          r.sendInvitation, r.remindBeforeStart, r.remindBeforeEnd})
      EXPECT_EQ(unchanged, -1);
    EXPECT_EQ(r.field17, c.media);
    EXPECT_EQ(r.field18, c.mode);
  }
}

// Covers the requests the window sends on its own account: the member list, a changed name, and
// the quit.
TEST_F(ConferenceTest, TheMeetingsRequestsNameItsConference) {
  RoomWindow* w = join("12", true);
  const auto lists = sent<Agent_RequestGetConfMemberInfoList>(
      &Conference_Agent::sig_getConferenceMemberInfoList,
      [&] { w->requestMemberList(); });
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].confId, kConf);
  EXPECT_EQ(lists[0].pageNo, -1);
  EXPECT_EQ(lists[0].pageSize, 20);

  // The id is split at "@": "bob@21" gives "bob" and 21. Without an "@" the account stays empty,
  // and a device that is not a number, as in "a@x", becomes 0. A request is sent in all four
  // cases.
  struct Name {
    const char* uid;
    const char* memberId;
    int device;
  } names[] = {{"bob@21", "bob", 21},
               {"12@20", "12", 20},
               {"bob", "", 0},
               {"a@x", "a", 0}};
  for (const Name& n : names) {
    const auto updates = sent<Agent_RequestUpdateConfMember>(
        &Conference_Agent::sig_updateConferenceMember,
        [&] { w->forwardMemberName(n.uid, "New Name"); });
    ASSERT_EQ(updates.size(), 1u) << n.uid;
    EXPECT_EQ(updates[0].confId, kConf);
    EXPECT_EQ(updates[0].memberId, n.memberId) << n.uid;
    EXPECT_EQ(updates[0].userName, "New Name");
    EXPECT_EQ(updates[0].idType, 2);
    EXPECT_EQ(updates[0].field7, n.device) << n.uid;
    EXPECT_TRUE(updates[0].appData.isEmpty() &&
                updates[0].jsonString.isEmpty());
  }

  QSignalSpy levae(w, &RoomWindow::sig_room_levae);
  const auto quits = sent<Agent_RequestMemberQuitConf>(
      &Conference_Agent::sig_memberQuitConference,
      [&] { w->quitConferenceAndLeave(); });
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_EQ(quits[0].confId, kConf);
  ASSERT_EQ(levae.size(), 1);
  EXPECT_EQ(levae[0][0].toInt(), 222);
}

// jq reads the notice as JSON; the test's outside tool.
bool jqAccepts(const QString& json, const QString& filter, QString* error) {
  // Checked first, so that a missing program gives a clear message instead of a failed start.
  if (QStandardPaths::findExecutable("jq").isEmpty()) {
    *error = "jq is missing";
    return false;
  }
  QProcess jq;
  // With -e the exit code follows the filter's last output: false or null give a code other than
  // 0, so the filter can be written as one condition.
  jq.start("jq", {"-e", filter});
  jq.write(json.toUtf8());
  // jq reads until its input ends. Without this it would wait for more and the call below would
  // run into its time limit.
  jq.closeWriteChannel();
  if (!jq.waitForFinished(10000)) {
    *error = "jq did not finish";
    return false;
  }
  *error = QString::fromUtf8(jq.readAllStandardError());
  // The exit code means something only after a normal exit, so both are asked for.
  return jq.exitStatus() == QProcess::NormalExit && jq.exitCode() == 0;
}

// The receiver is the "userId" of the lobby's parameters if it is a string. When it is missing,
// when it is the number 17, or when there are no parameters at all, the notice still goes out,
// with an empty receiver.
TEST_F(ConferenceTest, TheHardwareNoticeReportsTheMeetingToTheSharingDevice) {
  NYX_REQUIRE_TOOL(!QStandardPaths::findExecutable("jq").isEmpty(), "jq");
  struct Case {
    const char* reply;  // the parameters the lobby handed over
    const char* receiver;
  } cases[] = {
      {R"({"userId":"box-17","room":"12345"})", "box-17"},
      {R"({"room":"12345"})", ""},
      {"", ""},
      {R"({"userId":17})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    RoomWindow* w = join("12", true);
    w->setHardwareReply(c.reply);
    struct Sent {
      QString receiver, message, userdata, json;
      int type;
    };
    std::vector<Sent> sentMessages;
    // The slot fills a vector of this round and has no receiver object that would end it, so the
    // connection is cut by hand before the round is over.
    QMetaObject::Connection link = QObject::connect(
        IM_Agent::instance(), &IM_Agent::sig_sendTextMessageEX,
        [&](QString receiver, QString message, Agent_MsgType type,
            QString userdata, QString json) {
          sentMessages.push_back(
              {receiver, message, userdata, json, int(type)});
        });
    // The log grows over the rounds, so the lines already there are counted first. The notice is
    // the same in each round, so one more full line than this must be found afterwards.
    const int logged = log.count("Notice_Hardware = ");
    w->sendHardwareNotice("12345");
    QObject::disconnect(link);
    ASSERT_EQ(sentMessages.size(), 1u);
    const Sent& s = sentMessages[0];
    EXPECT_EQ(s.receiver, c.receiver);
    EXPECT_EQ(s.message, "kzr-control-hardware");
    EXPECT_EQ(s.type, 26);
    EXPECT_EQ(s.userdata, s.json);
    // Compact, and the fields as the device reads them.
    EXPECT_FALSE(s.json.contains(' ') || s.json.contains('\n'))
        << s.json.toStdString();
    QString error;
    // Besides the values, the numbers of keys are checked, three outside and two in "data", so an
    // added field fails as well as a missing one.
    EXPECT_TRUE(jqAccepts(
        s.json,
        R"(.cmd == 50331650 and .msgId == "52583205" and)"
        R"( .data.mMeetingNo == "12345" and .data.isShareScreen == 1 and)"
        R"( (keys | length) == 3 and (.data | keys | length) == 2)",
        &error))
        << s.json.toStdString() << " " << error.toStdString();
    EXPECT_EQ(log.count("Notice_Hardware = " + s.json), logged + 1);
    delete frame.data();
  }
}

// The agent's results come from its own thread while the meeting ends:
// what was queued for the window before it went is dropped with it, and
// nothing reaches a destroyed window.
TEST_F(ConferenceTest,
       AgentNoticesAndMemberListsFromAnotherThreadWhileTheWindowLeaves) {
  // The results cross from one thread to another, and Qt can queue arguments only of types it
  // knows.
  registerConferenceResultTypes();
  join("12", false);
  // Closing the frame then deletes it, which the guarded pointers below wait for.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<RoomWindow> w = frame->getRoomWindow();
  std::atomic<bool> stop{false};
  std::atomic<int> sentCount{0};
  std::thread agentThread([&] {
    Conference_Agent* agent = Conference_Agent::instance();
    const QList<Agent_ConferenceMemberInfo> list = {conferenceMember("bob", 0),
                                                    conferenceMember("ann", 7)};
    // A bounded flood: the GUI thread keeps up with it.
    int i = 0;
    // Ends by the flag or after 400 rounds, whichever comes first, so the thread finishes even if
    // the test stops asking for more.
    while (!stop.load() && i < 400) {
      // The types go round as 4, 17 and 22. None of them can end the meeting or open a box here:
      // the removed member is Bob, and action 12 stops the camera without a question.
      Agent_ConfNtyMsg n = notice(i % 3 == 0 ? 4 : i % 3 == 1 ? 17 : 22, 12);
      n.members = {member("bob", 20)};
      n.appData = "{}";
      // The window lives on the GUI thread, so these signals are queued for it and run when that
      // thread handles its events.
      Q_EMIT agent->sig_onReceivedConferenceNotification(n, "{}");
      Q_EMIT agent->sig_onGetConferenceMemberInfoList({}, 200, kConf, list,
                                                      "{}");
      ++i;
      sentCount = i;
    }
  });
  // Makes sure that a good number of results has been sent while the window is still open,
  // handling them meanwhile.
  while (sentCount.load() < 50)
    QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The host ends the meeting for the own client while more arrive.
  Agent_ConfNtyMsg cut = notice(5, 121);
  cut.memberDetails = {detail("12")};
  ASSERT_FALSE(w.isNull());
  // Called directly and not queued, so the leave starts while the agent's results are still
  // waiting for this window.
  w->slot_onReceivedConferenceNotification(cut, "{}");
  EXPECT_TRUE(waitFor([&] { return frame.isNull(); }))
      << "the frame is still open";
  EXPECT_TRUE(w.isNull());
  const int atEnd = sentCount.load();
  // Waits for up to 50 more results after the window went. The limit matters near the end: with
  // 380 sent, the target is 400 and not 430, which the thread would never reach.
  while (sentCount.load() < std::min(atEnd + 50, 400))
    QCoreApplication::processEvents();
  // The flag is set before the join, so the thread stops at its next round instead of sending the
  // rest.
  stop = true;
  agentThread.join();
  // One more turn after the thread has ended, to handle whatever it queued last.
  QCoreApplication::processEvents();
  // The single box is the one for the media disconnect; the flood must not have added another.
  EXPECT_EQ(boxes.boxes.size(), 1u);
  // The window has to take itself off the room when it goes, or the room would call into a deleted
  // object.
  EXPECT_FALSE(room.hasListener());
}

// --- the meeting chat's receiver (whole-program meeting) ---
// An own chat text goes to the conference information's last text, the
// meeting's IM receiver (never the bare conference id, which the IM
// service refuses); without one it is not sent. Of the texts received,
// those to that receiver are the meeting's.
TEST_F(ConferenceTest, TheChatTalksToTheConferencesImReceiver) {
  struct Case {
    const char* receiver;  // the conference information's last text
    QStringList sentTo;
    // Counted over both texts. With the receiver "g-conf-7" the first one counts and the one to
    // "conf-7" does not, which gives 1; without a receiver neither belongs to the meeting.
    int unreadAfter;  // a text to "g-conf-7", then one to the conference id
  } cases[] = {{"g-conf-7", {"g-conf-7"}, 1}, {"", {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.receiver);
    join("12", false);
    // Replaces the information from the join, which has no receiver, and keeps the same conference
    // id.
    Agent_ConfInfo info;
    info.confId = kConf;
    info.field35 = c.receiver;
    window()->setConfInfo(info);
    QStringList sentTo;
    QMetaObject::Connection link = QObject::connect(
        IM_Agent::instance(), &IM_Agent::sig_sendTextMessageEX,
        [&](QString receiver, QString, Agent_MsgType, QString, QString) {
          sentTo << receiver;
        });
    CChatsPage* chats = window()->getChatsPage();
    // Sends the chat page's own signal, as pressing the send button would.
    Q_EMIT chats->getChatPageUI()->sig_sendMssage("hello", QString(), nullptr);
    // The slot writes to |sentTo| of this round, so it is taken off before the round ends.
    QObject::disconnect(link);
    EXPECT_EQ(sentTo.join(","), c.sentTo.join(","));
    for (const char* to : {"g-conf-7", kConf}) {
      ChatMsgData text;
      text.setMsgType(CChatsPage::kChatText);
      text.setSender("bob");
      text.setReceiver(to);
      text.setSessionId(to);
      text.setMsgContent("hi");
      Q_EMIT IM_Agent::instance()->sig_onReceiveMessage(text);
    }
    // Lets a text that was queued for the page arrive before the unread count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(chats->unreadCount(), c.unreadAfter);
    delete frame.data();
  }
}
// --- end of the meeting chat's receiver ---

}  // namespace
