/*
 * Feeds the join page the agents' reports and checks what it does with them: tips, stored ids,
 * outgoing requests and whether it stays open. ReactionsTest builds a login window, so the page
 * has a session and a main window behind it; the agent double delivers the reports and collects
 * the join and look-up requests, signal spies collect the HTTP ones and a presenter the message
 * boxes. Tables run many cases on one page, so a round first sets the state it depends on. Two
 * plain tests use a page without a login window.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "lobby/testing/conference_agent_double.h"
#include "lobby/testing/loginjoin_test_access.h"
#include "login/loginframe.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/engine_face.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_init_engine.h"
#include "testing/fake_room.h"
#include "testing/recording_engine_face.h"
#include "testing/recording_box_presenter.h"
#include "ui_loginframe.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

constexpr int kCamera = 0x04;
// The value is 0x84. It has to differ from kOwnerMediaFlags, or the join checks could not tell an
// owner's flags from the conference's.
constexpr int kFlags = 0x80 | kCamera;  // joiners open the camera only

// Returns null when the address book does not hold the user, as last() may not be called on an
// empty list. The book has to be parsed before this can find anyone.
QSharedPointer<AddressBookPerson> me() {
  const auto found = CHttpHandle::instance()->getPersonById("me");
  return found.isEmpty() ? QSharedPointer<AddressBookPerson>() : found.last();
}

// These fields are what the page reads through conf_info: ownerId as the creator, statusFlags as
// the state word, field28 as the media flags. field35, the extra text, stays empty unless a test
// sets it.
Agent_ConfInfo conference(const char* id, const char* owner, int stateWord) {
  Agent_ConfInfo info;
  info.confId = id;
  info.ownerId = owner;
  info.statusFlags = stateWord;
  info.field28 = kFlags;
  return info;
}

// The join page of a login window with its main window, on the agent
// double; the signed-in user is "me" ("我") once the address book is in.
class ReactionsTest : public ::testing::Test {
 protected:
  // The window gets the address of engine_, which is declared ahead of it and therefore exists
  // before it and outlives it.
  ReactionsTest() : window_(nullptr, [this] { return &engine_; }) {}
  void SetUp() override {
    // The address book lives in a singleton, so it is filled anew for each test, and before me()
    // looks the user up in it.
    ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(u8(
        R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
            "usersInfo":[{"id":1,"departId":0,"userId":"me","name":"我"}]})")));
    CSettingManager::instance()->setInitSite("meet.example");
    CSettingManager::instance()->setSessionId("sess-1");
    page = window_.joinPage();
    ASSERT_NE(page, nullptr);
    // The lambda reads self at the moment the page asks for the own person, so a test can empty
    // self later to act out an address book that is not loaded yet.
    page->setSelfPersonSource([this] { return self; });
    self = {me()};
    page->show();
  }
  // Runs the events still queued while the window, the page and the agent double are alive.
  void TearDown() override { QCoreApplication::processEvents(); }

  LoginJoinTestAccess access() { return LoginJoinTestAccess(page); }
  hubclient* main() { return window_.mainWindow(); }
  void deliverInfo(int reason, const Agent_ConfInfo& info) {
    Agent_RequestGetConfInfo request;
    request.confId = info.confId;
    agent.deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onGetConferenceInfo(request, reason, info, "");
    });
  }
  void deliverJoin(int reason, const Agent_ConfInfo& info) {
    Agent_RequestMemberJoinConf request;
    request.confId = info.confId;
    agent.deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onMemberJoinConference(request, reason, info, "");
    });
  }
  void deliverCreate(int kind, int reason, const char* confId) {
    Agent_RequestCreateConf request;
    request.field18 = kind;
    agent.deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onCreateConference(request, reason, confId, "");
    });
  }

  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  loginframe window_;
  ConferenceAgentDouble agent;
  // The spies listen to the process-wide sender and keep counting through a test, so a loop has to
  // clear them between rounds.
  QSignalSpy params{HttpSender::instance(), &HttpSender::sig_requestParams};
  QSignalSpy hardware{HttpSender::instance(), &HttpSender::sig_http_getHardwareCode_request};
  loginjoin::PersonList self;
  loginjoin* page = nullptr;
};

TEST_F(ReactionsTest, AJoinOf200Or0AsksForTheRoomParameters) {
  for (int reason : {200, 0}) {
    for (bool signedIn : {true, false}) {
      SCOPED_TRACE(testing::Message() << reason << (signedIn ? " member" : " guest"));
      params.clear();
      access().isLogin() = signedIn;
      // A guest round sets this mark, so it is put back before the next one.
      access().paramsRequested() = false;
      access().joinCreatedMeeting() = false;
      Agent_ConfInfo info = conference("920", "bob", 1);
      info.field35 = "g920";
      deliverJoin(reason, info);
      EXPECT_EQ(access().tip(), u8("加入会议成功"));
      EXPECT_EQ(access().confInfo().confId, "920");
      EXPECT_EQ(access().joinRoomId(), "920");
      EXPECT_EQ(access().confExtraText(), "g920");
      // The record has to arrive in three places: the page, the login window and the main window.
      EXPECT_EQ(window_.conferenceInfo().confId, "920");
      EXPECT_EQ(main()->conferenceInfo().confId, "920");
      ASSERT_EQ(params.size(), 1);
      EXPECT_EQ(params[0][0].toString(), CSettingManager::instance()->getInitSite());
      EXPECT_EQ(params[0][1].toString(), "920");
      EXPECT_TRUE(params[0][2].toBool());
      EXPECT_EQ(params[0][3].toString(), signedIn ? "sess-1" : "");
      EXPECT_FALSE(params[0][4].toBool());
      EXPECT_EQ(access().paramsRequested(), !signedIn);
      EXPECT_TRUE(page->isVisible());
    }
  }
}

// The rows hold the four worded reasons, the one worded by the join slot itself, and two unknown
// numbers; 201 shows that success is 200 exactly and not a range.
TEST_F(ReactionsTest, AFailedJoinTipsAndClosesThePage) {
  const struct {
    int reason;
    const char* tip;
  } cases[] = {{814006, "入会失败，会议号错误"},     {814012, "入会失败，会议已锁定"},
               {814011, "入会失败，超出最大并发数"}, {814007, "入会失败，会议密码错误"},
               {814052, "创建失败，超出最大并发数"}, {1, "入会失败，错误码:1"},
               {201, "入会失败，错误码:201"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    page->show();
    // Emptied so that the check below proves a failed join stores nothing.
    access().confInfo() = Agent_ConfInfo();
    deliverJoin(c.reason, conference("921", "bob", 1));
    EXPECT_EQ(access().tip(), u8(c.tip));
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(access().confInfo().confId.isEmpty());
    EXPECT_EQ(params.size(), 0);
  }
}

TEST_F(ReactionsTest, AMeetingJustMadeOpensItsRoomThroughTheMainWindow) {
  access().isLogin() = true;
  access().joinCreatedMeeting() = true;
  deliverJoin(200, conference("922", "me", 1));
  // The main window asks for the room with its own session.
  ASSERT_EQ(params.size(), 1);
  EXPECT_EQ(params[0][1].toString(), "922");
  // The third and fifth arguments tell who asked: the page sends true and false, the main window
  // false and true.
  EXPECT_FALSE(params[0][2].toBool());
  EXPECT_TRUE(params[0][4].toBool());
  EXPECT_EQ(main()->loginRespond().room_id, "922");
  EXPECT_FALSE(page->isVisible());

  // A sharing visitor's meeting: the page asks for the parameters itself.
  params.clear();
  page->show();
  access().isLogin() = false;
  access().joinCreatedMeeting() = true;
  // A wireless id together with an empty guest id selects this road; the direct flag has to be set
  // as well.
  access().wirelessGuestId() = "vistor1777885200";
  access().guestId().clear();
  access().pendingOp() = 5;
  // The reply names 922 but the joined conference is 923, and the request has to carry the joined
  // one.
  access().hardwareReply() = {{"confId", "922"}, {"code", "AB12"}};
  deliverJoin(200, conference("923", "", 1));
  ASSERT_EQ(params.size(), 1);
  EXPECT_EQ(params[0][1].toString(), "923");
  EXPECT_TRUE(params[0][2].toBool());
  EXPECT_EQ(params[0][3].toString(), "sess-1");
  EXPECT_FALSE(params[0][4].toBool());
  EXPECT_TRUE(page->isVisible());
}

// Invitee pickers: the persons picked for a quick meeting are invited
// once its creator has joined it; other joins invite nobody.
TEST_F(ReactionsTest, AQuickMeetingInvitesItsPickedPersonsAfterTheJoin) {
  Conference_Agent* a = Conference_Agent::instance();
  // Cuts the agent's own receiver from its signal, so an invitation ends in the list below instead
  // of being handled further by the agent.
  QObject::disconnect(a, &Conference_Agent::sig_conferenceInviteMember, a, nullptr);
  QList<Agent_RequestConfInviteMember> invites;
  // Declared after invites, so it is destroyed first and takes the connection with it before the
  // list the lambda refers to goes.
  QObject context;
  QObject::connect(a, &Conference_Agent::sig_conferenceInviteMember, &context,
                   [&](Agent_RequestConfInviteMember r) { invites << r; });
  for (int op : {loginjoin::kOpQuickMeeting, loginjoin::kOpWirelessSharing}) {
    SCOPED_TRACE(op);
    invites.clear();
    page->show();
    access().isLogin() = true;
    access().joinCreatedMeeting() = true;
    access().pendingOp() = op;
    page->m_pickedCreate.insert("bob", nullptr);
    deliverJoin(200, conference("924", "me", 1));
    if (op == loginjoin::kOpQuickMeeting) {
      ASSERT_EQ(invites.size(), 1);
      EXPECT_EQ(invites[0].confId, "924");
      ASSERT_EQ(invites[0].inviteMembers.size(), 1);
      EXPECT_EQ(invites[0].inviteMembers[0].memberId, "bob");
    } else {
      EXPECT_TRUE(invites.isEmpty());
    }
    EXPECT_TRUE(page->m_pickedCreate.isEmpty());  // the page closed
  }
}

// Each row sets a mode, a role, an owner and a state word, then expects either one join with given
// flags or a refusal that sends nothing.
TEST_F(ReactionsTest, ConferenceInformationJoinsByMode) {
  const struct {
    int mode;
    bool signedIn;
    const char* owner;
    int stateWord;
    bool confIdParam;  // "confId" among the room parameters
    int flags;         // of the join; -1 for none
    bool direct;
    const char* tip;   // a refusal's, which closes the page
  } cases[] = {
      {1, false, "me", 0, false, kFlags, false, nullptr},  // a guest is never owner
      {2, true, "bob", 0, false, -1, false, "入会失败，会议未开始"},
      {2, true, "me", 0, false, -1, false, "入会失败，会议未开始"},
      {2, true, "bob", 1, false, kFlags, false, nullptr},
      {2, true, "me", 1, false, loginjoin::kOwnerMediaFlags, false, nullptr},
      {2, false, "me", 1, false, kFlags, false, nullptr},
      {3, true, "me", 0, false, loginjoin::kOwnerMediaFlags, true, nullptr},
      {3, true, "bob", 0, false, kFlags, true, nullptr},
      {4, true, "bob", 1, false, kFlags, false, nullptr},
      {5, true, "me", 1, false, kFlags, true, nullptr},  // own flags, not 196
      {5, false, "", 0, true, kFlags, false, nullptr},
      {5, false, "", 0x11, false, -1, false, "入会失败，会议中已开启共享"},
      {5, false, "", 0x21, false, -1, false, "入会失败，会议中已开启共享"},
      {-1, true, "me", 0, false, loginjoin::kOwnerMediaFlags, false, nullptr},
      {0, true, "bob", 0, false, kFlags, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " owner " << c.owner << " state "
                                    << c.stateWord << (c.signedIn ? " member" : " guest"));
    page->show();
    agent.joinRequests.clear();
    access().pendingOp() = c.mode;
    access().isLogin() = c.signedIn;
    access().userName() = u8("会员");
    // Mode 4 alone replaces this id, so the other modes have to leave "old" behind.
    access().joinRoomId() = "old";
    access().hardwareReply().clear();
    if (c.confIdParam)
      access().hardwareReply()["confId"] = "924";
    // Starts as the opposite of the expected value, so the check below passes only if the join
    // itself wrote it. In mode 5 the hardware reply decides: without a confId the join is direct,
    // with one it is not.
    access().joinCreatedMeeting() = !c.direct;
    deliverInfo(200, conference("924", c.owner, c.stateWord));
    if (c.tip) {
      EXPECT_EQ(access().tip(), u8(c.tip));
      EXPECT_FALSE(page->isVisible());
      EXPECT_TRUE(agent.joinRequests.isEmpty());
      continue;
    }
    ASSERT_EQ(agent.joinRequests.size(), 1);
    EXPECT_EQ(agent.joinRequests[0].confId, "924");
    EXPECT_EQ(agent.joinRequests[0].userName, u8("会员"));
    EXPECT_EQ(agent.joinRequests[0].joinState, c.flags);
    EXPECT_EQ(access().joinCreatedMeeting(), c.direct);
    const bool owner = c.signedIn && QString(c.owner) == "me";
    EXPECT_EQ(access().isConfHost(), owner);
    EXPECT_TRUE(access().openVideo());
    EXPECT_EQ(access().openAudio(), owner);
    EXPECT_EQ(access().joinRoomId(), c.mode == 4 ? "924" : "old");
  }
}

TEST_F(ReactionsTest, ConferenceInformationFillsMissingNames) {
  // The sharing visitor joins under its id; another mode under the own
  // person's name, leaving the page's name as it was.
  const struct {
    int mode;
    bool signedIn;
    const char* name;
  } cases[] = {{5, false, "vistor42"}, {-1, true, "我"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    agent.joinRequests.clear();
    access().pendingOp() = c.mode;
    access().isLogin() = c.signedIn;
    access().userName().clear();
    // Both rounds carry an empty name and the same visitor id, so the member row also shows that
    // another mode takes the address book name and not the visitor id.
    access().wirelessGuestId() = "vistor42";
    deliverInfo(200, conference("925", "bob", 0));
    ASSERT_EQ(agent.joinRequests.size(), 1);
    EXPECT_EQ(agent.joinRequests[0].userName, u8(c.name));
    EXPECT_EQ(access().userName(), c.mode == 5 ? "vistor42" : "");
  }
}

TEST_F(ReactionsTest, WithoutTheOwnPersonAMemberWaitsAndAGuestGoesOn) {
  self.clear();
  access().pendingOp() = 2;
  access().isLogin() = true;
  deliverInfo(200, conference("926", "me", 1));
  EXPECT_EQ(access().tip(), u8("正在获取通讯录，请稍后重试"));
  EXPECT_EQ(agent.requests(), 0);
  EXPECT_TRUE(page->isVisible());
  // The mode survives, so a second look-up goes on as the first would have.
  EXPECT_EQ(access().pendingOp(), 2);

  access().isLogin() = false;
  deliverInfo(200, conference("926", "me", 1));
  ASSERT_EQ(agent.joinRequests.size(), 1);
  // The conference belongs to "me", yet a guest gets the conference's flags and not the owner's.
  EXPECT_EQ(agent.joinRequests[0].joinState, kFlags);
}

// The last two rows are where a look-up parts from a join: 0 is a failure here, and 814052 has no
// wording of its own, so both end as bare numbers.
TEST_F(ReactionsTest, AFailedLookUpTipsAndClosesThePage) {
  const struct {
    int reason;
    const char* tip;
  } cases[] = {{814006, "入会失败，会议号错误"},
               {814012, "入会失败，会议已锁定"},
               {814011, "入会失败，超出最大并发数"},
               {814007, "入会失败，会议密码错误"},
               {0, "入会失败，错误码:0"},
               {814052, "入会失败，错误码:814052"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    page->show();
    access().pendingOp() = 2;
    deliverInfo(c.reason, conference("927", "me", 1));
    EXPECT_EQ(access().tip(), u8(c.tip));
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(agent.requests(), 0);
  }
}

// Kind 1 is a reservation and kind 2 a meeting now. The third row starts in mode 5, which creation
// has to leave alone, while the second goes from -1 to 3 before the look-up.
TEST_F(ReactionsTest, CreateResultsByKindAndReason) {
  const struct {
    int kind;
    int reason;
    int modeBefore;
    const char* tip;
    bool lookUp;
    int modeAfter;
    bool closes;
  } cases[] = {
      {1, 200, -1, "预约会议成功", false, -1, false},
      {2, 200, -1, "创建成功", true, 3, false},
      {2, 200, 5, "创建成功", true, 5, false},
      {2, 814052, -1, "创建失败，超出最大并发数", false, -1, true},
      {1, 171139, -1, "创建失败，请检查您的网络", false, -1, true},
      {2, 42, -1, "创建失败：42", false, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.reason);
    page->show();
    agent.infoRequests.clear();
    access().pendingOp() = c.modeBefore;
    // Emptied so that the checks below show which of the two ids this round filled: a reservation
    // fills one, a meeting now the other, a failure neither.
    access().pendingConfId().clear();
    access().joinRoomId().clear();
    deliverCreate(c.kind, c.reason, "928");
    EXPECT_EQ(access().tip(), u8(c.tip));
    ASSERT_EQ(agent.infoRequests.size(), c.lookUp ? 1 : 0);
    if (c.lookUp) {
      EXPECT_EQ(agent.infoRequests[0].confId, "928");
    }
    EXPECT_EQ(access().pendingOp(), c.modeAfter);
    EXPECT_EQ(access().pendingConfId(), c.kind == 1 && c.reason == 200 ? "928" : "");
    EXPECT_EQ(access().joinRoomId(), c.kind == 2 && c.reason == 200 ? "928" : "");
    EXPECT_EQ(page->isVisible(), !c.closes);
  }
}

// Fills the join state first. The leave arrives with reason 7, neither 0 nor 200, and still resets
// it, as the slot does not look at the reason.
TEST_F(ReactionsTest, LeavingResetsTheJoinState) {
  access().pendingOp() = 4;
  access().guestId() = "vistor1";
  access().wirelessGuestId() = "vistor2";
  access().reservedMedia()["929"] = 196;
  access().pendingConfId() = "929";
  access().confInfo() = conference("929", "me", 1);
  access().inviteConfInfo() = conference("930", "me", 1);
  access().createLimit() = 8;
  access().reserveLimit() = 10;
  access().pickedCount() = 3;
  Agent_RequestMemberQuitConf request;
  agent.deliver([=](Conference_Agent* a) { Q_EMIT a->sig_onMemberQuitConference(request, 7, ""); });
  EXPECT_EQ(access().pendingOp(), -1);
  EXPECT_TRUE(access().guestId().isEmpty());
  EXPECT_TRUE(access().wirelessGuestId().isEmpty());
  EXPECT_TRUE(access().reservedMedia().isEmpty());
  EXPECT_TRUE(access().pendingConfId().isEmpty());
  EXPECT_TRUE(access().confInfo().confId.isEmpty());
  EXPECT_EQ(access().confInfo().ownerId, "me");  // only the ids go
  EXPECT_TRUE(access().inviteConfInfo().confId.isEmpty());
  EXPECT_EQ(access().createLimit(), 0);
  EXPECT_EQ(access().reserveLimit(), 0);
  EXPECT_EQ(access().pickedCount(), 0);
}

TEST_F(ReactionsTest, ConnectedVisitorsGoOnByTheirRoad) {
  const struct {
    const char* guest;
    const char* wireless;
    const char* code;
    bool lookUp;
    bool sendsCode;
    bool box;
    int modeAfter;
  } cases[] = {
      {"vistor1", "", "", true, false, false, 1},
      {"", "vistor2", "AB12", false, true, false, 5},
      {"", "vistor2", "AB1", false, false, true, 5},
      {"", "vistor2", "AB123", false, false, true, 5},
      {"", "", "AB12", false, false, false, 2},         // neither road
      {"vistor1", "vistor2", "AB12", false, false, false, 2},
  };
  CSettingManager::instance()->setConfApp("conf.example");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.guest << "/" << c.wireless << "/" << c.code);
    agent.infoRequests.clear();
    hardware.clear();
    boxes_.boxes.clear();
    access().isLogin() = false;
    // Mode 2 is neither of the results a road sets, so rows that start no road have to show it
    // unchanged.
    access().pendingOp() = 2;
    access().guestId() = c.guest;
    access().wirelessGuestId() = c.wireless;
    access().joinRoomId() = "931";
    access().ui().connectCodeLet->setText(c.code);
    // The wireless road empties the tip and the code field; these texts let the other rows prove
    // that both stay.
    access().ui().tipLbl->setText("old tip");
    agent.deliverConnectState(0);
    ASSERT_EQ(agent.infoRequests.size(), c.lookUp ? 1 : 0);
    if (c.lookUp) {
      EXPECT_EQ(agent.infoRequests[0].confId, "931");
    }
    ASSERT_EQ(hardware.size(), c.sendsCode ? 1 : 0);
    if (c.sendsCode) {
      EXPECT_EQ(hardware[0][0].toString(), "vistor2");
      EXPECT_EQ(hardware[0][1].toString(), "vistor2");
      EXPECT_EQ(hardware[0][2].toString(), "AB12");
      EXPECT_EQ(hardware[0][3].toString(), CSettingManager::instance()->getConfApp());
    }
    ASSERT_EQ(boxes_.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes_.boxes[0].text, u8("游客只有无线投屏权限"));
    }
    const bool wirelessRoad = c.modeAfter == 5;
    EXPECT_EQ(access().ui().connectCodeLet->text(), wirelessRoad ? "" : c.code);
    EXPECT_EQ(access().ui().tipLbl->text().isEmpty(), wirelessRoad);
    EXPECT_EQ(access().pendingOp(), c.modeAfter);
  }

  // A signed-in user's connection starts nothing here.
  agent.infoRequests.clear();
  access().isLogin() = true;
  access().guestId() = "vistor1";
  access().wirelessGuestId().clear();
  agent.deliverConnectState(0);
  EXPECT_EQ(agent.requests(), 0);
}

TEST_F(ReactionsTest, ConnectionStatesShowOnTheMainWindow) {
  QLabel* status = main()->form()->label_login_status;
  agent.deliverConnectState(1);
  EXPECT_EQ(status->text(), u8("登录中..."));
  agent.deliverConnectState(2);
  EXPECT_EQ(status->text(), u8("登录失败！"));
  agent.deliverConnectState(7);  // unknown: left as it is
  EXPECT_EQ(status->text(), u8("登录失败！"));
  access().isLogin() = true;
  agent.deliverConnectState(0);
  EXPECT_TRUE(status->text().isEmpty());
  EXPECT_TRUE(status->isHidden());
}

TEST_F(ReactionsTest, SignedInElsewhereReturnsToTheLoginPage) {
  agent.deliverConnectState(3, 5);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, getStringVar("nyx3.meeting.tip.relogin_notify"));
  EXPECT_EQ(window_.form()->loginStackedWidget->currentIndex(), 1);
  EXPECT_EQ(window_.userStatus(), loginframe::kSignedOut);
  EXPECT_FALSE(main()->isVisible());
}

TEST_F(ReactionsTest, SignedInElsewhereLeavesTheOpenRoomWith809) {
  // The main window's own meeting, in a room frame on a fake room.
  QTemporaryDir dir;
  // The face, the settings and the fake room are locals handed to process-wide setters, so they
  // have to be in place before the frame is made and withdrawn before the test returns.
  RecordingEngineFace face;
  setEngineFace(&face);
  CSettingManager roomSettings(dir.filePath("setting.ini"), &face);
  roomSettings.load();
  FakeRoom room{"900100"};
  setRoomWindowParts(room.parts(&roomSettings));
  // A QPointer turns null when the frame is deleted elsewhere, so the checks and the final delete
  // cannot touch a dead frame.
  QPointer<CWndManger> frame;
  main()->setRoomOpener([&](const QString& id, bool, int) -> QWidget* {
    frame = new CWndManger(id);
    return frame;
  });
  main()->setRecordSeam([](QWidget*) { return QString(); }, [](const QString&) {});
  CSettingManager::instance()->SetRoomID("900100");
  main()->slot_open_videometting();
  main()->setWaiting(true);
  main()->openMeetingByMode();
  ASSERT_TRUE(frame);
  ASSERT_EQ(main()->getRoomFrame(), frame.data());
  QSignalSpy closed(frame.data(), &CWndManger::sig_close_hide);

  agent.deliverConnectState(3);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed[0][0].toInt(), 809);
  EXPECT_EQ(room.calls().filter("leave(").size(), 1);
  // Leaving the room comes first, so the box about the new sign-in has to be the last one.
  ASSERT_FALSE(boxes_.boxes.empty());
  EXPECT_EQ(boxes_.boxes.back().text, getStringVar("nyx3.meeting.tip.relogin_notify"));
  EXPECT_EQ(window_.userStatus(), loginframe::kSignedOut);

  // The frame goes while its room parts and engine face still stand; then both globals are reset,
  // since they lead to locals of this test.
  delete frame.data();
  setRoomWindowParts(RoomWindowParts());
  setEngineFace(nullptr);
}

TEST_F(ReactionsTest, OnlyCancelledConferencesGiveDeleteFeedback) {
  const struct {
    const char* appData;
    int reason;
    const char* tip;
  } cases[] = {{"cancel", 200, "取消会议成功！"},
               {"cancel", 814006, "取消会议失败！"},
               {"by-cancel-button", 200, "取消会议成功！"},
               {"Cancel", 200, "marker"},  // case-sensitive
               {"", 200, "marker"},
               {"other", 5, "marker"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appData);
    // Puts a known tip in place, so a deletion that gives no feedback is seen by the marker still
    // standing.
    page->showTip("marker", 2000);
    Agent_RequestDeleteConf request;
    request.confId = "932";
    request.appData = c.appData;
    const int reason = c.reason;
    agent.deliver(
        [=](Conference_Agent* a) { Q_EMIT a->sig_onDeleteConference(request, reason, ""); });
    EXPECT_EQ(access().tip(), u8(c.tip));
  }
}

TEST_F(ReactionsTest, NoticesNameTheReservedConferenceUntilAnInvitationIsShown) {
  Agent_ConfNtyMsg msg;
  // Type 3 is not an invitation, and no invitation is shown yet, so the notice just leaves its
  // conference id as the pending one.
  msg.type = 3;
  msg.confId = "933";
  agent.deliver([=](Conference_Agent* a) { Q_EMIT a->sig_onReceivedConferenceNotification(msg, ""); });
  EXPECT_EQ(access().pendingConfId(), "933");
  EXPECT_EQ(agent.requests(), 0);  // only an invitation notice asks for more

  // With both ids set the page holds on to its own: the notice for 935 has to leave 934 standing.
  access().inviteConfInfo() = conference("934", "bob", 1);
  access().pendingConfId() = "934";
  msg.confId = "935";
  agent.deliver([=](Conference_Agent* a) { Q_EMIT a->sig_onReceivedConferenceNotification(msg, ""); });
  EXPECT_EQ(access().pendingConfId(), "934");
}

TEST_F(ReactionsTest, ThePickerCountShowsAgainstItsLimit) {
  access().createLimit() = 8;
  access().reserveLimit() = 10;
  Ui::joinpage& ui = access().ui();
  const struct {
    int pickMode;
    QLabel* label;
    const char* text;
  } cases[] = {{0, ui.lab_conf_mem_count_1, "（3/8）"},
               {1, ui.lab_conf_mem_count_2, "（3/10）"},
               {2, ui.lab_conf_mem_count_3, "（3/8）"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pickMode);
    // All three labels start as "-", so a count written to the wrong label is noticed as well.
    for (QLabel* l : {ui.lab_conf_mem_count_1, ui.lab_conf_mem_count_2, ui.lab_conf_mem_count_3})
      l->setText("-");
    access().pickMode() = c.pickMode;
    page->slot_showTips(false, 3);
    for (QLabel* l : {ui.lab_conf_mem_count_1, ui.lab_conf_mem_count_2, ui.lab_conf_mem_count_3})
      EXPECT_EQ(l->text(), l == c.label ? u8(c.text) : "-");
  }
  for (QLabel* l : {ui.lab_conf_mem_count_1, ui.lab_conf_mem_count_2, ui.lab_conf_mem_count_3})
    l->setText("-");
  // A mode without a label writes nowhere.
  access().pickMode() = -1;
  page->slot_showTips(false, 4);
  for (QLabel* l : {ui.lab_conf_mem_count_1, ui.lab_conf_mem_count_2, ui.lab_conf_mem_count_3})
    EXPECT_EQ(l->text(), "-");
  // The over-limit flag is looked at before the mode, so the tip shows even with mode -1.
  page->slot_showTips(true, 9);
  EXPECT_EQ(access().tip(), u8("会议方数超限！"));
}

// Results reach the page from the library's threads while the user keeps
// pressing join: each is handled once, on the GUI thread.
TEST_F(ReactionsTest, ResultsFromAnotherThreadWhileTheUserJoins) {
  constexpr int kResults = 200;
  access().isLogin() = true;
  access().pendingOp() = 2;
  std::atomic<bool> done{false};
  // The signals leave from this thread, so Qt queues them for the page's thread and they are
  // handled in processEvents below; registered meta types make the argument copies possible.
  std::thread library([&] {
    for (int i = 0; i < kResults; ++i) {
      Agent_RequestGetConfInfo request;
      request.confId = QString::number(1000 + i);
      Q_EMIT Conference_Agent::instance()->sig_onGetConferenceInfo(
          request, 200, conference("936", "bob", 1), "");
    }
    done = true;
  });
  Ui::joinpage& ui = access().ui();
  ui.lineEdit_roomId->setText("936");
  ui.comboBox_userName->setEditText(u8("会员"));
  int asked = 0;
  while (!done || agent.joinRequests.size() < kResults) {
    // The user presses join again (each entry enables the button anew).
    ui.pushButton_join->setEnabled(true);
    QTest::mouseClick(ui.pushButton_join, Qt::LeftButton);
    ++asked;
    QCoreApplication::processEvents();
    // Ends the loop if results get lost, so the test fails at the counts instead of hanging.
    if (asked > 100000)
      break;
  }
  library.join();
  QCoreApplication::processEvents();
  // Fewer joins would mean a lost result, more a result handled twice.
  EXPECT_EQ(agent.joinRequests.size(), kResults);
  // Look-ups come from the clicks alone, one per click, so results mixed in between add none.
  EXPECT_EQ(agent.infoRequests.size(), asked);
}

// Without a login window a meeting just made waits: nothing opens it.
TEST(ReactionsAloneTest, ADirectJoinWithoutLoginWindowDoesNothingMore) {
  ConferenceAgentDouble agent;
  QSignalSpy params(HttpSender::instance(), &HttpSender::sig_requestParams);
  loginjoin page;
  page.show();
  // No login window means no current session, and with this flag set the slot returns before it
  // reaches openConferenceRoom or slot_close; the success tip has been shown by then.
  LoginJoinTestAccess(&page).joinCreatedMeeting() = true;
  Agent_RequestMemberJoinConf request;
  agent.deliver([=](Conference_Agent* a) {
    Q_EMIT a->sig_onMemberJoinConference(request, 200, conference("937", "me", 1), "");
  });
  EXPECT_EQ(LoginJoinTestAccess(&page).tip(), u8("加入会议成功"));
  EXPECT_EQ(params.size(), 0);
  EXPECT_TRUE(page.isVisible());
}

// Drags of the frameless page by global mouse positions.
TEST(LoginJoinDragTest, MovesFollowTheGrabUnlessTheTitleBarIsHidden) {
  loginjoin page;
  page.move(100, 100);
  // The local position is worked out from where the page is at that moment, as it moves between
  // events. A release carries no pressed buttons, as a real one would.
  auto send = [&](QEvent::Type type, QPoint global) {
    QMouseEvent e(type, QPointF(global - page.pos()), QPointF(global), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &e);
  };
  send(QEvent::MouseButtonPress, {110, 120});
  send(QEvent::MouseMove, {150, 130});
  // The press grabbed the page at offset (10, 20), so the page goes to (150 - 10, 130 - 20).
  EXPECT_EQ(page.pos(), QPoint(140, 110));
  send(QEvent::MouseButtonRelease, {150, 130});

  // The press went to a child: the first move grabs where the mouse is.
  send(QEvent::MouseMove, {300, 300});
  EXPECT_EQ(page.pos(), QPoint(140, 110));
  // The move before this one set the offset to (160, 190) without moving the page, so this one
  // gives (310 - 160, 305 - 190), which is (150, 115).
  send(QEvent::MouseMove, {310, 305});
  EXPECT_EQ(page.pos(), QPoint(150, 115));
  send(QEvent::MouseButtonRelease, {310, 305});

  // Switched off, the press and the move still arrive but the page stays; with dragging on, the
  // target would have been (190, 195).
  page.m_dragEnabled = false;
  send(QEvent::MouseButtonPress, {160, 120});
  send(QEvent::MouseMove, {200, 200});
  EXPECT_EQ(page.pos(), QPoint(150, 115));
}

// --- the guest's one conference lookup (whole-program meeting) ---
// The IM service's connection report starts a guest's join once: its
// reconnections, during the join or in the meeting, join nothing again
// (they once joined the conference and the room anew each time, without
// end while two guests of one id took the account from each other); the
// next guest sign-in asks again.
TEST_F(ReactionsTest, AGuestsReconnectionsDoNotJoinAgain) {
  // The steps build on one another and share one page, so their order matters. The fourth gives a
  // new id during a meeting and must not note it as asked, or the fifth, with the same id out of
  // the meeting, would find it used and not look up.
  const struct {
    const char* guest;
    bool inMeeting;
    int lookUps;
  } steps[] = {
      {"vistor10", false, 1},  // signed in: the join starts
      {"vistor10", false, 0},  // reconnected during the join
      {"vistor10", true, 0},   // reconnected in the meeting
      {"vistor11", true, 0},   // a new sign-in, still in a meeting
      {"vistor11", false, 1},  // the next guest sign-in
  };
  access().isLogin() = false;
  access().wirelessGuestId().clear();
  access().joinRoomId() = "931";
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.guest << " " << step.inMeeting);
    agent.infoRequests.clear();
    access().guestId() = step.guest;
    access().isInMeeting() = step.inMeeting;
    agent.deliverConnectState(0);
    EXPECT_EQ(int(agent.infoRequests.size()), step.lookUps);
  }
  access().isInMeeting() = false;
}
// --- end of the guest's one conference lookup

}  // namespace
