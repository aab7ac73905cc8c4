// The invite page's device search view, answered by the scripted web
// service: protocol type boxes on their grid, a search over the ticked
// types merging the replies without duplicates, the found devices two to
// a row, inviting the ticked ones once while pending, the service's
// answers and the time limit. The page's tabs never bring the view up.

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "gtest/gtest.h"
#include "panels/cinvite_page.h"
#include "panels/cinvite_rep_item.h"
#include "panels/qcheckbox_ex.h"
#include "panels/testing/panels_test_util.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/qt_wait.h"
#include "testing/scripted_http_handle.h"

namespace {

OutgoingDevice device(const char* id, const char* name, int protocol) {
  OutgoingDevice d;
  d.id = id;
  d.name = name;
  d.site_id = "3";
  d.device_type = "terminal";
  d.protocol_type = protocol;
  return d;
}

class CinviteDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParamInfo p;
    p.is_meeting_code_on = true;
    p.is_host_invite_device_on = true;
    CSettingManager::instance()->updateRoomParams(p);
    room_.host = true;
    page_ = std::make_unique<CinvitePage>("https://meet.example.com", "123", &room_);
    page_->setIntervalScale(0.002);  // 60 s -> 120 ms
    page_->show();
    EnumBitData types;
    types.ret = 0;
    types.proto_type = {{"rtsp", 1}, {"sip", 2}, {"h323", 4}, {"pstn", 8}, {"rtmp", 16}};
    Q_EMIT CHttpHandle::instance()->sig_get_enum_data_respond(true, types);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    page_.reset();
    CSettingManager::instance()->updateRoomParams(ParamInfo());
  }

  template <typename T>
  T* child(const char* name) {
    return page_->findChild<T*>(name);
  }
  QCheckBoxEx* typeBox(int row, int column) {
    QLayoutItem* at = child<QGridLayout>("gridLayout_types")->itemAtPosition(row, column);
    return at ? dynamic_cast<QCheckBoxEx*>(at->widget()) : nullptr;
  }
  QCheckBoxEx* deviceBox(int row, int column) {
    return dynamic_cast<QCheckBoxEx*>(child<QTableWidget>("tableWidget")->cellWidget(row, column));
  }
  // Runs until the double has answered and the answers have arrived.
  void settle() {
    scripted_.drain();
    QCoreApplication::processEvents();
  }
  QListWidget* results() { return child<QListWidget>("list_invite_result"); }

  FakeRoomWindow room_;
  std::unique_ptr<CinvitePage> page_;
  ScriptedHttpHandle scripted_;
};

TEST_F(CinviteDevicesTest, TypeBoxesFillTheGridFourToARowAndTickTogether) {
  const struct {
    int row, column;
    const char* name;
    int bit;
  } expected[] = {{0, 0, "h323", 4}, {0, 1, "pstn", 8}, {0, 2, "rtmp", 16},
                  {0, 3, "rtsp", 1}, {1, 0, "sip", 2}};
  for (const auto& e : expected) {
    QCheckBoxEx* box = typeBox(e.row, e.column);
    ASSERT_NE(box, nullptr) << e.name;
    EXPECT_EQ(box->text(), e.name);
    EXPECT_EQ(box->value(), e.bit);
    EXPECT_EQ(box->size(), QSize(80, 20));
  }
  child<QCheckBox>("checkBox_selAll_types")->setChecked(true);
  for (const auto& e : expected)
    EXPECT_TRUE(typeBox(e.row, e.column)->isChecked()) << e.name;
  child<QCheckBox>("checkBox_selAll_types")->setChecked(false);
  for (const auto& e : expected)
    EXPECT_FALSE(typeBox(e.row, e.column)->isChecked()) << e.name;
}

TEST_F(CinviteDevicesTest, SearchMergesTheTypesRepliesAndInvitesTheTickedDevicesOnce) {
  CSettingManager::instance()->setSiteId("3");
  scripted_.answerSearch({{"1", {0, "ok", {device("11", "lobby cam", 1), device("12", "hall", 1)}}},
                          {"2", {0, "ok", {device("12", "hall", 1), device("13", "desk", 2)}}}});
  typeBox(0, 3)->setChecked(true);  // rtsp
  typeBox(1, 0)->setChecked(true);  // sip
  child<QLineEdit>("lineEdit_enquire_key")->setText("cam");
  child<QPushButton>("btn_enquire")->click();
  settle();
  const auto searches = scripted_.journal("search_devs");
  ASSERT_EQ(searches.size(), 2);
  // The site id and the type's bit; the typed key is not sent.
  EXPECT_EQ(searches[0].args,
            QStringList({CSettingManager::instance()->getInitSite(), "3", "1", "", ""}));
  EXPECT_EQ(searches[1].args[2], "2");
  // The two replies, the shared device once, two to a row.
  QTableWidget* table = child<QTableWidget>("tableWidget");
  EXPECT_EQ(table->rowCount(), 2);
  const struct {
    int row, column;
    const char* name;
    const char* id;
  } shown[] = {{0, 0, "lobby cam", "11"}, {0, 1, "hall", "12"}, {1, 0, "desk", "13"}};
  for (const auto& s : shown) {
    QCheckBoxEx* box = deviceBox(s.row, s.column);
    ASSERT_NE(box, nullptr) << s.name;
    EXPECT_EQ(box->text(), s.name);
    EXPECT_EQ(box->deviceId(), s.id);
  }
  EXPECT_EQ(deviceBox(1, 1), nullptr);

  // "11" fails with a code, "12" with 0, "13" stays silent.
  scripted_.script("invite_devs", [](const QStringList& args) {
    if (args[2] == "13")
      return;
    InviteDevRespond reply;
    reply.ret = args[2] == "11" ? 4101 : 0;
    reply.device_id = args[2];
    Q_EMIT CHttpHandle::instance()->sig_invite_devs_respond(true, reply);
  });
  child<QCheckBox>("checkBox_selAll_devs")->setChecked(true);
  child<QPushButton>("btn_invite_devices")->click();
  settle();
  auto invites = scripted_.journal("invite_devs");
  ASSERT_EQ(invites.size(), 3);
  // Column by column: the first column's two, then the second's.
  EXPECT_EQ(invites[0].args[2], "11");
  EXPECT_EQ(invites[1].args[2], "13");
  EXPECT_EQ(invites[2].args[2], "12");
  EXPECT_EQ(invites[0].args[3], "123");
  EXPECT_TRUE(child<QToolButton>("btn_result_page")->isChecked());
  ASSERT_EQ(results()->count(), 3);
  auto* failed = static_cast<CInviteRepItem*>(results()->item(0));
  EXPECT_EQ(failed->callKey(), "11");
  EXPECT_EQ(failed->state(), CInviteRepItem::kFailed);
  EXPECT_TRUE(failed->label()->text().contains(u8("(错误码4101)")));
  auto* plain = static_cast<CInviteRepItem*>(results()->item(2));
  EXPECT_TRUE(plain->label()->text().endsWith(u8(":设备:hall:")));
  auto* silent = static_cast<CInviteRepItem*>(results()->item(1));
  EXPECT_EQ(silent->state(), CInviteRepItem::kInviting);

  // Again: only the finished two go out; the silent one is still pending.
  child<QPushButton>("btn_invite_devices")->click();
  settle();
  invites = scripted_.journal("invite_devs");
  ASSERT_EQ(invites.size(), 5);
  EXPECT_EQ(invites[3].args[2], "11");
  EXPECT_EQ(invites[4].args[2], "12");
  ASSERT_TRUE(waitForEqual([&] { return silent->error(); },
                           CInviteRepItem::kTimedOut, 2000));
  EXPECT_TRUE(silent->label()->text().contains(u8("(邀请超时)")));
}

TEST_F(CinviteDevicesTest, TabsNeverBringUpTheView) {
  QStackedWidget* stack = child<QStackedWidget>("stackedWidget");
  child<QToolButton>("btn_devs_page")->click();
  EXPECT_EQ(stack->currentIndex(), 1);
  child<QToolButton>("btn_qrCode_page")->click();
  EXPECT_EQ(stack->currentIndex(), 0);
  page_->show();
  EXPECT_NE(stack->currentIndex(), 2);
  // Its request for protocol types is sent by nothing either.
  EXPECT_TRUE(scripted_.journal("search_devs").isEmpty());
  EXPECT_TRUE(scripted_.journal("invite_devs").isEmpty());
}

}  // namespace
