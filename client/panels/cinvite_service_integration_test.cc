// The invite page's calls against the fake meeting service over HTTPS:
// the types it offers fill the list, a SIP call arrives with its address
// whole and reads inviting, then success when the callee joins under its
// call key; a silent call times out after the (scaled) limit; the room
// password stays out of the client log.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "gtest/gtest.h"
#include "http/testing/client_over_https.h"
#include "panels/cinvite_page.h"
#include "panels/cinvite_rep_item.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"

namespace {

using namespace client_over_https;
using rtcimp::testing::ServiceRequest;

class CinviteService : public ClientOverHttps {
 protected:
  void SetUp() override {
    ClientOverHttps::SetUp();
    // The page speaks through the program's front end: hand its requests
    // to the fixture's sender and the fixture's replies back.
    // The settings keep a host and add their own scheme; the fake serves
    // HTTPS on its own port: the requests go to it with their other
    // arguments as the page made them.
    QObject::connect(HttpSender::instance(), &HttpSender::sig_getInviteTypes, &sender_,
                     [this](QString) { Q_EMIT sender_.sig_getInviteTypes(site()); });
    QObject::connect(HttpSender::instance(), &HttpSender::sig_inviteDevice, &sender_,
                     [this](QString, QString token, QString room, QString user, QString call,
                            QString addr) {
                       Q_EMIT sender_.sig_inviteDevice(site(), token, room, user, call, addr);
                     });
    QObject::connect(&handle_, &CHttpHandle::sig_get_invite_types, CHttpHandle::instance(),
                     &CHttpHandle::sig_get_invite_types);
    QObject::connect(&handle_, &CHttpHandle::sig_invite_device, CHttpHandle::instance(),
                     &CHttpHandle::sig_invite_device);
    CSettingManager* settings = CSettingManager::instance();
    settings->setRoomToken("AT-room-token");
    ParamInfo p;
    p.is_meeting_code_on = false;
    p.is_host_invite_device_on = true;
    p.is_have_password = true;
    p.room_password = "pw-Secret-9931";
    settings->updateRoomParams(p);
    room_.host = true;
  }
  void TearDown() override {
    QObject::disconnect(HttpSender::instance(), nullptr, &sender_, nullptr);
    QObject::disconnect(&handle_, nullptr, CHttpHandle::instance(), nullptr);
    CSettingManager::instance()->updateRoomParams(ParamInfo());
    ClientOverHttps::TearDown();
  }

  FakeRoomWindow room_;
};

TEST_F(CinviteService, SipCallInvitesThenSucceedsWhenTheCalleeJoins) {
  CinvitePage page(site(), "123", &room_);
  // The answered call's limit outlasts a loaded machine's round trip
  // (60 s -> 30 s); the silent call's is short (60 s -> 600 ms).
  page.setIntervalScale(0.5);
  page.show();
  auto* types = page.findChild<QComboBox*>("comboBox_inviteType");
  ASSERT_TRUE(waitFor([&] { return types->count() > 0; }));
  const int sip = types->findData(2);
  ASSERT_GE(sip, 0);
  types->setCurrentIndex(sip);
  page.findChild<QLineEdit*>("lineEdit_inviteAddr")->setText("a@b.c&x=1");
  page.findChild<QPushButton*>("btn_call")->click();
  auto* results = page.findChild<QListWidget*>("list_invite_result");
  ASSERT_EQ(results->count(), 1);
  auto* item = static_cast<CInviteRepItem*>(results->item(0));
  // The service's requests are read once each: remember the one seen.
  bool called = false;
  ASSERT_TRUE(waitFor([&] {
    ServiceRequest r;
    while (!called && service_.NextRequest(&r)) {
      if (r.path == "/nyx2api/v1/room/invite_device") {
        called = true;
        EXPECT_EQ("sip:a@b.c&x=1", r.param("addr"));
        EXPECT_EQ(item->callKey().toStdString(), r.param("call_id"));
      }
    }
    return called;
  }));
  QTest::qWait(100);
  EXPECT_TRUE(item->label()->text().contains(QString::fromUtf8("邀请中...")));
  // The callee joins under its call key: the participants page reports it.
  page.updateInviteInfo(item->callKey());
  EXPECT_TRUE(item->label()->text().contains(QString::fromUtf8("邀请成功")));
  EXPECT_EQ(item->state(), CInviteRepItem::kSucceeded);

  // A call nobody answers reads timed out after the limit.
  page.setIntervalScale(0.01);
  page.findChild<QLineEdit*>("lineEdit_inviteAddr")->setText("silent@b.c");
  page.findChild<QPushButton*>("btn_call")->click();
  ASSERT_EQ(results->count(), 2);
  auto* silent = static_cast<CInviteRepItem*>(results->item(1));
  ASSERT_TRUE(waitFor([&] { return silent->error() == CInviteRepItem::kTimedOut; }, 5000));
  EXPECT_TRUE(silent->label()->text().contains(QString::fromUtf8("(邀请超时)")));
  expectNoSecretInLog({"pw-Secret-9931"});
}

}  // namespace
