#include <QCoreApplication>

#include <memory>

#include "core/records/address_book_person.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/testing/time_zone.h"
#include "lobby/loginjoin.h"
#include "lobby/testing/conference_agent_double.h"
#include "lobby/testing/loginjoin_test_access.h"
#include "mainwindow/widgets/bottom_tip_widget.h"
#include "mainwindow/widgets/popup_timer.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// An address book with the signed-in user "me" and two entries of "bob",
// the second one newer.
void loadBook() {
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(u8(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":1,"departId":0,"userId":"me","name":"我"},
                       {"id":2,"departId":0,"userId":"bob","name":"Bob old"},
                       {"id":3,"departId":0,"userId":"bob","name":"Bob B"}]})")));
}

QSharedPointer<AddressBookPerson> person(const char* account, const char* name) {
  for (const auto& p : CHttpHandle::instance()->getPersonById(account)) {
    if (p->getName() == u8(name))
      return p;
  }
  return {};
}

class LoginJoinRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadBook();
    page = std::make_unique<loginjoin>();
    page->setSelfPersonSource([this] { return self; });
  }
  void TearDown() override {
    page.reset();
    QCoreApplication::processEvents();
  }
  LoginJoinTestAccess access() { return LoginJoinTestAccess(page.get()); }

  ConferenceAgentDouble agent;
  loginjoin::PersonList self;
  std::unique_ptr<loginjoin> page;
};

TEST_F(LoginJoinRequestsTest, BuildersFillTheirRecordsFieldByField) {
  page->requestConfInfo("901");
  ASSERT_EQ(agent.infoRequests.size(), 1);
  EXPECT_EQ(agent.infoRequests[0].confId, "901");
  EXPECT_TRUE(agent.infoRequests[0].jsonString.isEmpty());

  for (bool created : {true, false}) {
    agent.joinRequests.clear();
    page->joinConference("902", u8("张三"), 196, created);
    ASSERT_EQ(agent.joinRequests.size(), 1);
    const Agent_RequestMemberJoinConf& j = agent.joinRequests[0];
    EXPECT_EQ(j.confId, "902");
    EXPECT_EQ(j.userName, u8("张三"));
    EXPECT_EQ(j.joinState, 196);
    EXPECT_EQ(j.inviterIdType, 2);
    EXPECT_EQ(j.mediaType, 0);
    EXPECT_EQ(j.roleId, -1);
    for (const QString& empty :
         {j.password, j.inviter, j.appData, j.phoneNumber, j.terminalUA, j.jsonString})
      EXPECT_TRUE(empty.isEmpty());
    // The result handler opens the room itself only for a meeting just made.
    EXPECT_EQ(access().joinCreatedMeeting(), created);
  }

  page->memberQuit("903");
  ASSERT_EQ(agent.quitRequests.size(), 1);
  EXPECT_EQ(agent.quitRequests[0].confId, "903");
  EXPECT_TRUE(agent.quitRequests[0].appData.isEmpty());
  EXPECT_TRUE(agent.quitRequests[0].jsonString.isEmpty());
}

TEST_F(LoginJoinRequestsTest, RejectionNamesTheInviterUpToTheFirstAt) {
  const struct {
    const char* inviter;
    const char* id;
  } cases[] = {{"ab@20", "ab"}, {"ab", "ab"}, {"a@b@c", "a"}, {"@20", ""}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inviter);
    agent.rejectRequests.clear();
    page->rejectInvitation("904", c.inviter, loginjoin::kRejectCode);
    ASSERT_EQ(agent.rejectRequests.size(), 1);
    EXPECT_EQ(agent.rejectRequests[0].confId, "904");
    EXPECT_EQ(agent.rejectRequests[0].invitationId, c.id);
    EXPECT_EQ(agent.rejectRequests[0].jsonString, "107603");
  }
}

TEST_F(LoginJoinRequestsTest, OnlyInvitationNoticesAskForTheConference) {
  const struct {
    int type;
    int third;  // the number between the state and the action
    int state;
    int action;
    bool invitation;
  } cases[] = {
      {6, 0, 0, 0, true},    {6, 0, 2, 7, true},    {6, 5, 1, 101, true},
      {6, 5, 1, 102, true},  {6, 5, 1, 103, false}, {6, 5, 2, 101, false},
      {6, 5, 0, 0, false},   {5, 0, 1, 101, false},  // not an invitation notice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.third << "/" << c.state << "/"
                                    << c.action);
    agent.infoRequests.clear();
    access().pendingOp() = 2;
    Agent_ConfNtyMsg msg;
    msg.type = c.type;
    msg.confId = "905";
    msg.field9 = c.third;
    msg.state = c.state;
    msg.action = c.action;
    agent.deliver([msg](Conference_Agent* a) {
      Q_EMIT a->sig_onReceivedConferenceNotification(msg, "{}");
    });
    ASSERT_EQ(agent.infoRequests.size(), c.invitation ? 1 : 0);
    if (c.invitation) {
      EXPECT_EQ(agent.infoRequests[0].confId, "905");
    }
    EXPECT_EQ(access().pendingOp(), c.invitation ? 6 : 2);
  }
}

TEST_F(LoginJoinRequestsTest, InvitationRecordReadsTimesStateAndCreator) {
  ScopedTimeZone utc("UTC");
  Agent_ConfInfo info;
  info.confId = "906";
  info.field2 = u8("周会");
  info.field13 = R"({"topics":[]})";
  info.ownerId = "bob";
  info.field14 = "2026-05-04 09:00:00";
  info.field15 = "";
  info.field16 = "2026-05-04 10:30:00";
  info.field17 = 90;
  info.memberCount = 4;
  const ConferenceBriefInfo b = loginjoin::invitationRecord(info);
  EXPECT_EQ(b.ConfID, "906");
  EXPECT_EQ(b.Topic, u8("周会"));
  EXPECT_EQ(b.TopicText, info.field13);
  EXPECT_EQ(b.Creater, "bob");
  EXPECT_EQ(b.CreaterName, "Bob B");  // the newest entry of the account
  EXPECT_EQ(b.StartTime, 1777885200);
  EXPECT_EQ(b.ReserveTime, 0);        // empty text
  EXPECT_EQ(b.EndTime, 1777890600);
  EXPECT_EQ(b.Duration, 90);
  EXPECT_EQ(b.MemNum, 4);

  info.ownerId = "carl@20";  // not in the address book
  info.field14 = "";
  const ConferenceBriefInfo unknown = loginjoin::invitationRecord(info);
  EXPECT_EQ(unknown.CreaterName, "carl@20");
  EXPECT_EQ(unknown.StartTime, 0);

  const struct {
    int kind;
    int flags;
    int state;
  } states[] = {{2, 0, 1}, {0, 0, 1}, {1, 1, 1}, {1, 0x11, 1}, {1, 0, 2}, {1, 0x10, 2}};
  for (const auto& s : states) {
    SCOPED_TRACE(testing::Message() << s.kind << "/" << s.flags);
    info.field18 = s.kind;
    info.statusFlags = s.flags;
    EXPECT_EQ(loginjoin::invitationRecord(info).State, s.state);
  }
}

// The invitation on screen: the conference-information result of a notice.
class InvitationTest : public LoginJoinRequestsTest {
 protected:
  void showInvitation(const char* confId, const char* creator, int mediaFlags) {
    access().pendingOp() = 6;
    Agent_ConfInfo info;
    info.confId = confId;
    info.ownerId = creator;
    info.field28 = mediaFlags;
    Agent_RequestGetConfInfo request;
    request.confId = confId;
    agent.deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onGetConferenceInfo(request, 200, info, "");
    });
  }
  BottomTipWidget* popup() { return BottomTipWidget::instance(); }
};

TEST_F(InvitationTest, AnInvitationIsShownAndAcceptedWithItsMediaFlags) {
  access().isLogin() = true;
  self = {person("me", "我")};
  showInvitation("907", "bob@20", 0x84);
  EXPECT_TRUE(agent.joinRequests.isEmpty());  // the user answers first
  EXPECT_EQ(popup()->tipType(), BottomTipWidget::TipInvite);
  EXPECT_EQ(access().pendingConfId(), "907");
  EXPECT_EQ(access().reservedMedia().value("907"), 0x84);

  Q_EMIT popup()->signal_Accept(BottomTipWidget::TipInvite);
  ASSERT_EQ(agent.joinRequests.size(), 1);
  EXPECT_EQ(agent.joinRequests[0].confId, "907");
  EXPECT_EQ(agent.joinRequests[0].userName, u8("我"));
  EXPECT_EQ(agent.joinRequests[0].joinState, 0x84);
  EXPECT_FALSE(access().joinCreatedMeeting());
  EXPECT_TRUE(access().pendingConfId().isEmpty());
}

TEST_F(InvitationTest, AcceptingWhileBusyOrWithoutOwnPersonOnlyTips) {
  access().isLogin() = true;
  self = {person("me", "我")};
  showInvitation("908", "bob", 0);
  const struct {
    bool busy;
    bool known;
    const char* tip;
  } cases[] = {{true, true, "正在开会中，请稍后加入..."},
               {false, false, "正在获取通讯录，请稍后重试"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    access().isBusy() = c.busy;
    self = c.known ? loginjoin::PersonList{person("me", "我")} : loginjoin::PersonList{};
    Q_EMIT popup()->signal_Accept(BottomTipWidget::TipInvite);
    EXPECT_EQ(agent.requests(), 0);
    EXPECT_EQ(access().tip(), u8(c.tip));
    EXPECT_EQ(access().pendingConfId(), "908");  // still the one on screen
  }
}

TEST_F(InvitationTest, RefusalAndTimeOutSendTheInviterWith107603) {
  showInvitation("909", "ab@20", 0);
  Q_EMIT popup()->signal_Reject(BottomTipWidget::TipInvite);
  ASSERT_EQ(agent.rejectRequests.size(), 1);
  EXPECT_EQ(agent.rejectRequests[0].confId, "909");
  EXPECT_EQ(agent.rejectRequests[0].invitationId, "ab");
  EXPECT_EQ(agent.rejectRequests[0].jsonString, "107603");
  EXPECT_TRUE(access().pendingConfId().isEmpty());

  // Nobody answers the next one: the pop-up's time-out refuses it.
  showInvitation("910", "cd@20", 0);
  Q_EMIT popup()->timeoutTimer()->timeout();
  ASSERT_EQ(agent.rejectRequests.size(), 2);
  EXPECT_EQ(agent.rejectRequests[1].confId, "910");
  EXPECT_EQ(agent.rejectRequests[1].invitationId, "cd");
}

TEST_F(InvitationTest, TwoInvitationsLeaveOneConnectionEach) {
  access().isLogin() = true;
  self = {person("me", "我")};
  showInvitation("911", "bob", 0);
  showInvitation("912", "bob", 0x40);  // replaces the first
  Q_EMIT popup()->signal_Accept(BottomTipWidget::TipInvite);
  ASSERT_EQ(agent.joinRequests.size(), 1);
  EXPECT_EQ(agent.joinRequests[0].confId, "912");
  EXPECT_EQ(agent.joinRequests[0].joinState, 0x40);

  showInvitation("913", "bob", 0);
  showInvitation("913", "bob", 0);
  Q_EMIT popup()->signal_Reject(BottomTipWidget::TipInvite);
  EXPECT_EQ(agent.rejectRequests.size(), 1);
}

}  // namespace
