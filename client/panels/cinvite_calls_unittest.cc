// Calling outside endpoints from the invite page: the address patterns
// and the targets they make, a second call of a pending target, the
// service's status replies, a participant joining under the call key,
// the 60 s limit (scaled), clearing the results while calls are pending,
// and a target shown as typed.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "panels/cinvite_page.h"
#include "panels/cinvite_rep_item.h"
#include "panels/testing/panels_test_util.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/qt_wait.h"

namespace {

// The tests of the limit run it scaled (60 s -> 120 ms); the others keep
// the whole 60 s, so that a loaded machine's slow turn never ends their
// pending calls under them.
constexpr double kScale = 0.002;

class CinviteCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParamInfo p;
    p.is_meeting_code_on = false;
    p.is_host_invite_device_on = true;
    p.is_host_phone_call_on = true;
    CSettingManager::instance()->updateRoomParams(p);
    room_.host = true;
    page_ = std::make_unique<CinvitePage>("https://meet.example.com", "123", &room_);
    page_->show();
    InviteTypes types;
    types.ret = 0;
    types.types = {{"rtsp", 1}, {"sip", 2}, {"pstn", 3}, {"h323", 4}, {"rtmp", 5}};
    page_->slot_update_types(true, types);
  }
  void TearDown() override {
    page_.reset();
    CSettingManager::instance()->updateRoomParams(ParamInfo());
  }

  template <typename T>
  T* child(const char* name) {
    return page_->findChild<T*>(name);
  }

  // Calls |address| with the type of |code| selected; the request's
  // target, or an empty string when none went out.
  QString call(int code, const QString& address) {
    QComboBox* types = child<QComboBox>("comboBox_inviteType");
    types->setCurrentIndex(types->findData(code));
    child<QLineEdit>("lineEdit_inviteAddr")->setText(address);
    QSignalSpy sent(HttpSender::instance(), &HttpSender::sig_inviteDevice);
    child<QPushButton>("btn_call")->click();
    if (sent.count() != 1)
      return QString();
    lastKey_ = sent[0][3].toString();
    EXPECT_EQ(sent[0][4].toString(), lastKey_);
    return sent[0][5].toString();
  }

  QString tip() { return child<QLabel>("label_error_tip")->text(); }
  QListWidget* results() { return child<QListWidget>("list_invite_result"); }
  CInviteRepItem* item(int i) { return static_cast<CInviteRepItem*>(results()->item(i)); }

  FakeRoomWindow room_;
  std::unique_ptr<CinvitePage> page_;
  QString lastKey_;
};

TEST_F(CinviteCallsTest, AddressesMatchTheirTypesPatternAndMakeTheTarget) {
  struct Case {
    int type;
    const char* address;
    const char* target;  // null: refused with the format tip
  };
  const Case cases[] = {
      {3, "13800138000", "pstn:13800138000"},
      {3, "15912345678", "pstn:15912345678"},
      {3, "1380013800", nullptr},      // 10 digits
      {3, "138001380001", nullptr},    // 12 digits
      {3, "12800138000", nullptr},     // second digit 2
      {3, "23800138000", nullptr},
      {2, "alice@sip.example.com", "sip:alice@sip.example.com"},
      {2, "bob:1@10.0.0.5:5060", "sip:bob:1@10.0.0.5:5060"},
      {2, "sip.example.com", nullptr},  // no user part
      {2, "Alice@sip.example.com", nullptr},
      {4, "room@h323.example.org", "h323:room@h323.example.org"},
      {1, "cam@192.168.1.9:554", "rtsp://cam@192.168.1.9:554"},
      {5, "live.example.com:1935/app/key", "rtmp://live.example.com:1935/app/key"},
      {5, "-live", nullptr},
      // White space or control characters would break the history line.
      {2, "a@b.c d", nullptr},
      {5, "live.example.com/a\tb", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const QString target = call(c.type, c.address);
    if (!c.target) {
      EXPECT_TRUE(target.isEmpty());
      EXPECT_EQ(tip(), u8("请输入正确的邀请格式！"));
      continue;
    }
    EXPECT_EQ(target, c.target);
    EXPECT_TRUE(tip().isEmpty());
    EXPECT_EQ(page_->width(), child<QWidget>("stackedWidget")->width() + 300 + 10);
  }
}

TEST_F(CinviteCallsTest, EditedTypeTextNamingNoTypeIsRefused) {
  QComboBox* types = child<QComboBox>("comboBox_inviteType");
  EXPECT_EQ(types->count(), 5);
  EXPECT_EQ(types->itemText(types->findData(3)), u8("电话"));
  types->setCurrentIndex(types->findData(2));
  types->setEditText("javascript");
  child<QLineEdit>("lineEdit_inviteAddr")->setText("a@b.c");
  QSignalSpy sent(HttpSender::instance(), &HttpSender::sig_inviteDevice);
  child<QPushButton>("btn_call")->click();
  EXPECT_EQ(sent.count(), 0);
  EXPECT_EQ(tip(), u8("请输入正确的邀请格式！"));
}

TEST_F(CinviteCallsTest, PendingTargetIsNotCalledTwice) {
  ASSERT_EQ(call(2, "a@b.c"), "sip:a@b.c");
  const QString first = lastKey_;
  EXPECT_TRUE(call(2, "a@b.c").isEmpty());
  EXPECT_EQ(tip(), u8("正在邀请！"));
  page_->updateInviteInfo(first);
  EXPECT_EQ(call(2, "a@b.c"), "sip:a@b.c");
  EXPECT_NE(lastKey_, first);
  EXPECT_EQ(results()->count(), 2);
}

TEST_F(CinviteCallsTest, StatusRepliesFinishThePendingCall) {
  struct Case {
    int status, ret;
    int state, error;
    const char* words;
  };
  const Case cases[] = {
      {0, 0, CInviteRepItem::kInviting, 0, "邀请中..."},
      {1, 0, CInviteRepItem::kSucceeded, 0, "邀请成功"},
      {2, 0, CInviteRepItem::kFailed, 0, nullptr},
      {2, 4003, CInviteRepItem::kFailed, 4003, "(错误码4003)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_FALSE(call(2, QString("u%1@b.c").arg(n)).isEmpty());
    InviteDevice reply;
    reply.call_id = lastKey_;
    reply.status = c.status;
    reply.ret = c.ret;
    // Queued from the HTTP side, as the service's replies come.
    Q_EMIT CHttpHandle::instance()->sig_invite_device(true, reply);
    QCoreApplication::processEvents();
    CInviteRepItem* it = item(n++);
    EXPECT_EQ(it->state(), c.state);
    EXPECT_EQ(it->error(), c.error);
    const QString text = it->label()->text();
    if (c.words)
      EXPECT_TRUE(text.contains(u8(c.words))) << text.toStdString();
    else
      EXPECT_TRUE(text.endsWith(u8(":设备:sip:u2@b.c:"))) << text.toStdString();
  }
  // The status request's reply follows the same rule.
  InviteStatus status;
  status.call_id = item(0)->callKey();
  status.status = 1;
  page_->slot_handle_invite_status_respond(true, status);
  EXPECT_EQ(item(0)->state(), CInviteRepItem::kSucceeded);
}

TEST_F(CinviteCallsTest, ParticipantJoiningUnderTheKeySucceedsAndTheTimerThenDoesNothing) {
  page_->setIntervalScale(kScale);
  ASSERT_FALSE(call(2, "a@b.c").isEmpty());
  page_->updateInviteInfo(lastKey_);
  EXPECT_TRUE(item(0)->label()->text().contains(u8("邀请成功")));
  QTest::qWait(int(60000 * kScale * 3));
  EXPECT_EQ(item(0)->state(), CInviteRepItem::kSucceeded);
  EXPECT_EQ(item(0)->error(), 0);
}

TEST_F(CinviteCallsTest, SilentCallTimesOut) {
  page_->setIntervalScale(kScale);
  ASSERT_FALSE(call(2, "a@b.c").isEmpty());
  ASSERT_TRUE(waitForEqual([&] { return item(0)->error(); },
                           CInviteRepItem::kTimedOut, 2000));
  EXPECT_EQ(item(0)->state(), CInviteRepItem::kFailed);
  EXPECT_TRUE(item(0)->label()->text().contains(u8("(邀请超时)")));
  // Finished: the same target can be called again.
  EXPECT_FALSE(call(2, "a@b.c").isEmpty());
}

TEST_F(CinviteCallsTest, ClearingWhilePendingLeavesNothingToReach) {
  page_->setIntervalScale(kScale);
  ASSERT_FALSE(call(2, "a@b.c").isEmpty());
  const QString key = lastKey_;
  child<QPushButton>("btn_clear_result")->click();
  EXPECT_EQ(results()->count(), 0);
  InviteDevice reply;
  reply.call_id = key;
  reply.status = 1;
  page_->slot_handle_invite_respond(true, reply);
  page_->updateInviteInfo(key);
  QTest::qWait(int(60000 * kScale * 3));
  // The same target is free again.
  EXPECT_FALSE(call(2, "a@b.c").isEmpty());
}

TEST_F(CinviteCallsTest, TargetIsShownAsTyped) {
  ASSERT_FALSE(call(5, "live.example.com/<b>x</b>&amp;").isEmpty());
  const QString text = item(0)->label()->text();
  EXPECT_TRUE(text.contains("live.example.com/&lt;b&gt;x&lt;/b&gt;&amp;amp;")) << text.toStdString();
}

}  // namespace
