// Wireless sharing on the join page: the code page's click for members
// and guests, the hardware-code reply (a meeting, none, a service error),
// the meeting made for a hardware joined as just created, and the end of
// the sharing.

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "lobby/testing/conference_agent_double.h"
#include "lobby/testing/loginjoin_test_access.h"
#include "login/loginframe.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "shell/setting_manager.h"
#include "testing/fake_init_engine.h"
#include "testing/recording_box_presenter.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

using Reply = QMap<QString, QString>;

class WirelessTest : public ::testing::Test {
 protected:
  WirelessTest() : window_(nullptr, [this] { return &engine_; }) {}
  void SetUp() override {
    ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(u8(
        R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
            "usersInfo":[{"id":1,"departId":0,"userId":"me","name":"我"}]})")));
    CSettingManager::instance()->setConfApp("conf.example:4010");
    Conference_Agent* a = Conference_Agent::instance();
    QObject::disconnect(a, &Conference_Agent::sig_createConference, a, nullptr);
    QObject::connect(a, &Conference_Agent::sig_createConference, &catcher_,
                     [this](Agent_RequestCreateConf r) { creates << r; });
    page = window_.joinPage();
    ASSERT_NE(page, nullptr);
    page->setClock([] { return qint64(1777885200); });
    const auto found = CHttpHandle::instance()->getPersonById("me");
    page->setSelfPersonSource([found] { return found; });
    page->slot_WirelessSharingBtn_bymainpage(u8("我"), "me@20");
  }
  void TearDown() override { QCoreApplication::processEvents(); }

  LoginJoinTestAccess access() { return LoginJoinTestAccess(page); }
  void click(const QString& code) {
    access().ui().connectCodeLet->setText(code);
    access().ui().btn_WirelessSharing->click();
  }
  // The reply as the web-service client hands it over.
  void reply(const Reply& r) { Q_EMIT CHttpHandle::instance()->sig_get_HardwareCode_respond(r); }

  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  loginframe window_;
  ConferenceAgentDouble agent;
  QObject catcher_;
  QList<Agent_RequestCreateConf> creates;
  QSignalSpy hardware{HttpSender::instance(), &HttpSender::sig_http_getHardwareCode_request};
  QSignalSpy environment{HttpSender::instance(),
                         &HttpSender::sig_http_environmentInfo_request};
  loginjoin* page = nullptr;
};

TEST_F(WirelessTest, TheMainWindowsEntryOpensAClearedCodePageForTheUser) {
  page->slot_WirelessSharingBtn_close(true);
  access().ui().connectCodeLet->setText("AB12");
  access().ui().pushButton_join->setEnabled(false);
  page->setPage(loginjoin::kPageJoin);
  page->slot_WirelessSharingBtn_bymainpage("Ann", "ann@20");
  EXPECT_EQ(page->page(), loginjoin::kPageWirelessSharing);
  EXPECT_TRUE(access().ui().connectCodeLet->text().isEmpty());
  EXPECT_TRUE(access().ui().pushButton_join->isEnabled());
  EXPECT_EQ(access().userName(), "Ann");
  EXPECT_EQ(page->m_userId, "ann@20");
  EXPECT_EQ(access().pendingOp(), loginjoin::kOpWirelessSharing);
}

TEST_F(WirelessTest, TheClickSendsACodeToTheHardwareAndANumberToTheConference) {
  const struct {
    bool signedIn;
    const char* code;
    const char* tip;        // on the line under the field
    bool hardwareRequest;
    const char* lookUp;     // conference information asked for
    bool signsGuestIn;
    bool keepsField;
  } cases[] = {
      {true, "", "硬件码不能为空!", false, nullptr, false, true},
      {false, "", "硬件码不能为空!", false, nullptr, false, true},
      {true, "AB12", "", true, nullptr, false, false},
      {true, "a1b2", "", true, nullptr, false, false},
      {true, "AB1", "", false, "AB1", false, false},
      {true, "9001002003", "", false, "9001002003", false, false},
      // A guest signs in first; the connection reads the field again.
      {false, "AB12", "old", false, nullptr, true, true},
      {false, "9001002003", "old", false, nullptr, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.signedIn ? "member " : "guest ") << c.code);
    hardware.clear();
    environment.clear();
    agent.infoRequests.clear();
    access().isLogin() = c.signedIn;
    access().pendingOp() = loginjoin::kOpWirelessSharing;
    access().wirelessGuestId().clear();
    access().ui().tipLbl->setText("old");
    click(u8(c.code));
    EXPECT_EQ(access().ui().tipLbl->text(), u8(c.tip));
    ASSERT_EQ(hardware.size(), c.hardwareRequest ? 1 : 0);
    if (c.hardwareRequest) {
      EXPECT_EQ(hardware[0][0].toString(), "me@20");
      EXPECT_EQ(hardware[0][1].toString(), u8("我"));
      EXPECT_EQ(hardware[0][2].toString(), c.code);
      EXPECT_EQ(hardware[0][3].toString(), CSettingManager::instance()->getConfApp());
    }
    ASSERT_EQ(agent.infoRequests.size(), c.lookUp ? 1 : 0);
    if (c.lookUp) {
      EXPECT_EQ(agent.infoRequests[0].confId, c.lookUp);
    }
    ASSERT_EQ(environment.size(), c.signsGuestIn ? 1 : 0);
    if (c.signsGuestIn) {
      EXPECT_EQ(environment[0][0].toString(), "vistor1777885200");
      EXPECT_EQ(environment[0][1].toString(), CSettingManager::instance()->getConfApp());
      EXPECT_FALSE(environment[0][2].toBool());
    }
    EXPECT_EQ(access().wirelessGuestId(), c.signsGuestIn ? "vistor1777885200" : "");
    EXPECT_EQ(access().ui().connectCodeLet->text(), c.keepsField ? u8(c.code) : "");
    EXPECT_EQ(access().pendingOp(), loginjoin::kOpWirelessSharing);
  }
}

TEST_F(WirelessTest, AGuestSharesByCodeOnlyEvenAfterAnEarlierJoinByNumber) {
  const struct {
    const char* code;
    bool sendsCode;
  } cases[] = {{"AB12", true}, {"9001002003", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    hardware.clear();
    boxes_.boxes.clear();
    access().isLogin() = false;
    access().guestId() = "vistor1";  // left by a join by number
    click(c.code);
    EXPECT_TRUE(access().guestId().isEmpty());
    agent.deliverConnectState(0);
    ASSERT_EQ(hardware.size(), c.sendsCode ? 1 : 0);
    if (c.sendsCode) {
      EXPECT_EQ(hardware[0][0].toString(), "vistor1777885200");
      EXPECT_EQ(hardware[0][1].toString(), "vistor1777885200");
      EXPECT_EQ(hardware[0][2].toString(), "AB12");
    }
    ASSERT_EQ(boxes_.boxes.size(), c.sendsCode ? 0u : 1u);
    if (!c.sendsCode) {
      EXPECT_EQ(boxes_.boxes[0].text, u8("游客只有无线投屏权限"));
    }
    EXPECT_TRUE(agent.infoRequests.isEmpty());
    EXPECT_TRUE(access().ui().connectCodeLet->text().isEmpty());
    EXPECT_EQ(access().pendingOp(), loginjoin::kOpWirelessSharing);
  }
}

TEST_F(WirelessTest, TheHardwareReplyJoinsItsMeetingOrMakesOne) {
  access().ui().comboBox_confDuration->setCurrentText(u8("1小时"));
  const struct {
    Reply reply;
    const char* lookUp;  // the hardware's meeting
    bool creates;        // a meeting for the hardware
    const char* tip;
  } cases[] = {
      {{{"StatusCode", "000000"}, {"confId", "922"}}, "922", false, nullptr},
      {{{"StatusCode", "000000"}}, nullptr, true, nullptr},
      {{{"StatusCode", "000000"}, {"confId", ""}}, nullptr, true, nullptr},
      {{{"StatusCode", "100302"}, {"StatusMsg", "设备不在线"}, {"confId", "922"}}, nullptr,
       false, "设备不在线"},
      {{{"StatusMsg", "bad gateway"}}, nullptr, false, "bad gateway"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reply.value("StatusCode").toStdString() << " "
                                    << c.reply.value("confId", "none").toStdString());
    agent.infoRequests.clear();
    creates.clear();
    access().pendingOp() = loginjoin::kOpNone;
    page->showTip("-", 2000);
    reply(c.reply);
    EXPECT_EQ(access().hardwareReply(), c.reply);
    ASSERT_EQ(agent.infoRequests.size(), c.lookUp ? 1 : 0);
    if (c.lookUp) {
      EXPECT_EQ(agent.infoRequests[0].confId, c.lookUp);
    }
    ASSERT_EQ(creates.size(), c.creates ? 1 : 0);
    if (c.creates) {
      EXPECT_EQ(creates[0].confName, u8("无线投屏"));
      EXPECT_TRUE(creates[0].confTopic.isEmpty());
      EXPECT_EQ(creates[0].joinState, 0x80);
      EXPECT_EQ(creates[0].maxMemberCount, 5);
      EXPECT_EQ(creates[0].duration, 60);
      EXPECT_EQ(creates[0].field18, 2);  // a meeting now
    }
    if (c.tip) {
      EXPECT_EQ(access().tip(), u8(c.tip));
      EXPECT_EQ(access().pendingOp(), loginjoin::kOpNone);
    } else {
      EXPECT_EQ(access().pendingOp(), loginjoin::kOpWirelessSharing);
    }
  }
}

TEST_F(WirelessTest, TheMeetingMadeForTheHardwareIsJoinedAsJustCreated) {
  // The hardware's own meeting is a join; the one made for it opens at once.
  for (const char* confId : {"922", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(confId ? confId : "no confId");
    agent.infoRequests.clear();
    agent.joinRequests.clear();
    access().isLogin() = true;
    Reply r{{"StatusCode", "000000"}};
    if (confId)
      r["confId"] = confId;
    reply(r);
    const bool made = !confId || !*confId;
    if (made) {
      Agent_RequestCreateConf request;
      request.field18 = 2;
      agent.deliver([=](Conference_Agent* a) {
        Q_EMIT a->sig_onCreateConference(request, 200, "930", "");
      });
    }
    ASSERT_EQ(agent.infoRequests.size(), 1);
    const QString id = made ? "930" : "922";
    EXPECT_EQ(agent.infoRequests[0].confId, id);
    EXPECT_EQ(access().pendingOp(), loginjoin::kOpWirelessSharing);
    Agent_ConfInfo info;
    info.confId = id;
    info.ownerId = "bob";
    info.field28 = 0x80;
    Agent_RequestGetConfInfo asked;
    asked.confId = id;
    agent.deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onGetConferenceInfo(asked, 200, info, "");
    });
    ASSERT_EQ(agent.joinRequests.size(), 1);
    EXPECT_EQ(agent.joinRequests[0].confId, id);
    EXPECT_EQ(agent.joinRequests[0].joinState, 0x80);
    EXPECT_EQ(access().joinCreatedMeeting(), made);
  }
}

TEST_F(WirelessTest, TheEndOfTheSharingResetsThePage) {
  access().pendingOp() = loginjoin::kOpWirelessSharing;
  access().guestId() = "vistor1";
  access().wirelessGuestId() = "vistor2";
  page->setPage(loginjoin::kPageLoad);
  // As the login window wires it: the main window's report.
  Q_EMIT window_.mainWindow()->sig_WirelessSharingBtn_close(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(access().pendingOp(), loginjoin::kOpNone);
  EXPECT_TRUE(access().guestId().isEmpty());
  EXPECT_TRUE(access().wirelessGuestId().isEmpty());
  EXPECT_EQ(page->page(), loginjoin::kPageWirelessSharing);
}

}  // namespace
