// The invite page: what show() lays out for the room's parameters and the
// user's rights, the join link with and without a password, the copy
// texts, the tabs and the results panel's widths, the QR picture read back
// by an outside reader, and the history behind the call tab.

#include "panels/cinvite_page.h"

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "panels/invite_history.h"
#include "panels/testing/panels_test_util.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room_window.h"
#include "testing/tool_run.h"

namespace {

constexpr char kSite[] = "https://meet.example.com";

class CinvitePageTest : public ::testing::Test {
 protected:
  // The room parameters sit in the process-wide settings object, so a test that left its own
  // behind would pass its rights and password on to the next one.
  void TearDown() override { setParams(ParamInfo()); }

  static void setParams(const ParamInfo& p) { CSettingManager::instance()->updateRoomParams(p); }

  // Sets the three switches that decide which rows show() lays out; a test that needs a password
  // adds it to the returned copy.
  static ParamInfo params(bool meetingCode, bool hostInvite, bool userInvite) {
    ParamInfo p;
    p.is_meeting_code_on = meetingCode;
    p.is_host_invite_device_on = hostInvite;
    p.is_user_invite_device_on = userInvite;
    return p;
  }

  template <typename T>
  T* child(CinvitePage* page, const char* name) {
    // Widgets are found by object name and type, so the names the page gives them are part of what
    // these tests pin. A mismatch gives null, which most callers dereference at once.
    return page->findChild<T*>(name);
  }

  // Stands in for the room: tests set its host flag and read back the calls it recorded. A fixture
  // is made anew per test, so the record starts empty, but it grows across the pages made within
  // one test.
  FakeRoomWindow room_;
};

TEST_F(CinvitePageTest, ShowLaysOutTheRowsTheUserMayUse) {
  struct Case {
    bool meetingCode, hostInvite, userInvite, host;
    QSize size;
    // Index of the copy row among the layout's four items: 0 is the top, 3 the last place.
    int copyRowAt;
    bool qrButton, devsButton;
    int stack;
  };
  // Rights depend on the role: with the host switch on, a guest gets no call tab (second row, 440
  // x 50), while the host gets it and, without a meeting code, lands on it at once (stack index
  // 1). For the rows 50 high the button and stack columns are not compared.
  const Case cases[] = {
      // No meeting code, no device right: the copy row alone, on top.
      {false, false, false, false, {440, 50}, 0, true, true, 0},
      {false, true, false, false, {440, 50}, 0, true, true, 0},
      // The QR tab only.
      {true, false, false, false, {440, 465}, 3, true, false, 0},
      {true, true, false, false, {440, 465}, 3, true, false, 0},
      // Both tabs; the page stays where it was.
      {true, true, false, true, {440, 465}, 3, true, true, 0},
      {true, false, true, false, {440, 465}, 3, true, true, 0},
      // The call tab only, opened at once.
      {false, true, false, true, {440, 465}, 3, false, true, 1},
      {false, false, true, false, {440, 465}, 3, false, true, 1},
  };
  for (const Case& c : cases) {
    // Prints the four flags side by side, so a failure names its row: 1101 is meeting code, host
    // switch and host.
    SCOPED_TRACE(testing::Message() << c.meetingCode << c.hostInvite << c.userInvite << c.host);
    setParams(params(c.meetingCode, c.hostInvite, c.userInvite));
    room_.host = c.host;
    CinvitePage page(kSite, "123", &room_);
    EXPECT_TRUE(page.isHidden());
    // Twice: the copy row moves, it never leaves the layout.
    page.show();
    page.show();
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.size(), c.size);
    auto* layout = child<QWidget>(&page, "layoutWidget")->layout();
    // A second show() that added the copy row again would make this 5; one that dropped it would
    // make it 3.
    EXPECT_EQ(layout->count(), 4);
    QLayoutItem* row = layout->itemAt(c.copyRowAt);
    // layout() is null for an item that holds a widget or a spacer, and the next check
    // dereferences it.
    ASSERT_NE(row->layout(), nullptr);
    EXPECT_EQ(row->layout()->objectName(), "horizontalLayout");
    if (c.size.height() == 465) {
      EXPECT_EQ(child<QToolButton>(&page, "btn_qrCode_page")->isVisible(), c.qrButton);
      EXPECT_EQ(child<QToolButton>(&page, "btn_devs_page")->isVisible(), c.devsButton);
      EXPECT_EQ(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), c.stack);
    }
  }
}

TEST_F(CinvitePageTest, LinkCarriesThePasswordDigestAndTheLabelHidesIt) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("md5sum"), "md5sum");
  // Characters outside ASCII and a space make the digest depend on the encoding: it matches only
  // if the page hashes the UTF-8 bytes.
  const QString password = u8("密码pass 1");
  // Without a file name md5sum hashes its standard input, which gives a digest computed
  // independently of the page.
  const ToolRun md5 = runTool("md5sum", {}, 30000, password.toUtf8());
  ASSERT_EQ(md5.exitCode, 0);
  // md5sum prints 32 hex digits and then a name for the input; the digits alone belong in the
  // link.
  const QString digest = QString::fromLatin1(md5.out.left(32));

  struct Case {
    bool hasPassword, joinedAsHost;
    QString link, shown;
    bool tipVisible;
  };
  const QString plain = QString(kSite) + "/j?id=123";
  // The link carries the digest for host and guest alike; only the label differs, with the
  // password for the host and six asterisks for others, whatever its length.
  const Case cases[] = {
      {false, false, plain, "", false},
      {true, false, plain + "&pwd=" + digest, "******", true},
      {true, true, plain + "&pwd=" + digest, password, true},
  };
  for (const Case& c : cases) {
    ParamInfo p = params(true, false, false);
    p.is_have_password = c.hasPassword;
    // Set in the first case as well, where the flag is off: the link and label must go by the
    // flag, not by whether a password text is present.
    p.room_password = password;
    setParams(p);
    CinvitePage page(kSite, "123", &room_);
    page.setJoinedAsHost(c.joinedAsHost);
    page.show();
    EXPECT_EQ(page.genJoinUrl(), c.link);
    EXPECT_EQ(child<QLabel>(&page, "label_invite_pwd")->text(), c.shown);
    EXPECT_EQ(child<QLabel>(&page, "label_pwd_tip")->isVisible(), c.tipVisible);
  }
  // A new room id reaches the next link.
  setParams(params(true, false, false));
  CinvitePage page(kSite, "123", &room_);
  page.updateRoomId("456");
  EXPECT_EQ(page.genJoinUrl(), QString(kSite) + "/j?id=456");
}

TEST_F(CinvitePageTest, CopyActionsPutTheLinkOrTheInvitationOnTheClipboard) {
  setParams(params(true, false, false));
  CinvitePage page(kSite, "123", &room_);
  page.show();
  const QString link = QString(kSite) + "/j?id=123";
  child<QPushButton>(&page, "pushButton_cp_url")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), link);
  child<QPushButton>(&page, "pushButton_cp_invite")->click();
  EXPECT_EQ(QApplication::clipboard()->text(),
            u8("您好：您被邀请参加一个%1会议。在 PC、 Mac、 Android、 IPhone/IPad，安卓手机/平板上，"
               "点击下面链接即可轻松加入 :")
                    .arg(getStringVar("nyx3.name")) +
                link);
  // Comparing the whole list pins the order and the duration of the tips, and that nothing else
  // was called on the room.
  EXPECT_EQ(room_.calls,
            QStringList({u8("showTipMsg(复制成功，请粘贴到支持webrtc的浏览器地址栏！,3000)"),
                         u8("showTipMsg(复制成功，请粘贴到您的微信/QQ上发给您的好友！,3000)")}));
  // Without a room window the copies are silent.
  CinvitePage alone(kSite, "9", nullptr);
  // Room 9 differs from the 123 copied before, so the check below cannot pass on text left on the
  // clipboard.
  alone.slot_cp_url();
  EXPECT_EQ(QApplication::clipboard()->text(), QString(kSite) + "/j?id=9");
}

TEST_F(CinvitePageTest, TabsAndTheResultsPanelSetTheWidth) {
  setParams(params(true, true, false));
  room_.host = true;
  CinvitePage page(kSite, "123", &room_);
  page.show();
  auto* result = child<QToolButton>(&page, "btn_result_page");
  EXPECT_FALSE(result->isVisible());
  child<QToolButton>(&page, "btn_devs_page")->click();
  EXPECT_EQ(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 1);
  EXPECT_TRUE(result->isVisible());
  result->click();
  EXPECT_EQ(result->text(), "<<");
  // The results panel adds 300 plus a gap of 10 to the stack's width; with the 440 seen below, the
  // open page is 750 wide.
  const int wide = child<QStackedWidget>(&page, "stackedWidget")->width() + 300 + 10;
  EXPECT_EQ(page.width(), wide);
  // The maximum has to follow as well, since a limit left at the narrow width would stop the page
  // from growing.
  EXPECT_EQ(page.maximumWidth(), wide);
  result->click();
  EXPECT_EQ(result->text(), ">>");
  EXPECT_EQ(page.width(), wide - 310);
  // Opens the panel a third time so that it is open when the tab changes; the last step relies on
  // the toggle staying on.
  result->click();
  // Back to the QR tab: the results panel closes.
  child<QToolButton>(&page, "btn_qrCode_page")->click();
  EXPECT_EQ(page.width(), 440);
  EXPECT_FALSE(result->isVisible());
  // Again to the call tab with the toggle still on: the panel reopens.
  child<QToolButton>(&page, "btn_devs_page")->click();
  EXPECT_EQ(page.width(), 440 + 310);
  EXPECT_TRUE(room_.calls.isEmpty());
}

TEST_F(CinvitePageTest, CallTabWithoutTheRightShowsATipAndStays) {
  setParams(params(true, true, false));
  room_.host = false;
  CinvitePage page(kSite, "123", &room_);
  page.show();
  auto* devs = child<QToolButton>(&page, "btn_devs_page");
  // show() leaves this button hidden for a guest. Bringing it back lets the click reach the page's
  // own check of the right, which must hold without the hidden button.
  devs->setVisible(true);
  devs->click();
  EXPECT_FALSE(devs->isChecked());
  EXPECT_EQ(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
  EXPECT_EQ(room_.calls, QStringList{u8("showTipMsg(权限不足,3000)")});
}

TEST_F(CinvitePageTest, QrCodeReadsAsTheLinkAndNoFileIsLeft) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  QTemporaryDir work;
  const QString oldDir = QDir::currentPath();
  // The working directory becomes an empty one, so a file the page wrote under a relative name
  // would turn up in the listing at the end.
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  ParamInfo p = params(true, false, false);
  p.is_have_password = true;
  p.room_password = "secret";
  setParams(p);
  // A short site and one long enough for a symbol of version 9 or more.
  const QString sites[] = {kSite, "https://" + QString(108, 'm') + ".org"};
  // With "/j?id=123", "&pwd=" and 32 digits the sites of 24 and 120 characters give links of 70
  // and 166.
  for (const QString& site : sites) {
    CinvitePage page(site, "123", &room_);
    page.show();
    const QImage& qr = page.qrImage();
    ASSERT_FALSE(qr.isNull());
    EXPECT_LE(qr.width(), 210);
    EXPECT_EQ(qr.width(), qr.height());
    // The quiet zone: the corners are white.
    EXPECT_EQ(qr.pixel(0, 0), qRgb(255, 255, 255));
    const QString png = work.filePath("label.png");
    // Saves the label's pixmap, not qrImage(), so the reader sees what the user would scan.
    ASSERT_TRUE(child<QLabel>(&page, "label_qrcode")->pixmap(Qt::ReturnByValue).save(png));
    const ToolRun r = runTool("zbarimg", {"--quiet", "--raw", png});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), page.genJoinUrl());
    // Removes the test's own picture, so whatever the final listing finds came from the page.
    QFile::remove(png);
  }
  EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  QDir::setCurrent(oldDir);
}

TEST_F(CinvitePageTest, CallTabLoadsTheHistoryOnceAndClearingEmptiesTheFile) {
  // Each record is type, address and time; the file must exist before the page first opens its
  // call tab.
  ASSERT_TRUE(saveInviteHistory(inviteHistoryPath(), {{2, "a@b.c", 1700000000}, {5, "x/y", 1}}));
  setParams(params(false, true, false));
  room_.host = true;
  CinvitePage page(kSite, "123", &room_);
  page.show();
  auto* history = child<QListWidget>(&page, "listWidget_inviteHistory");
  ASSERT_EQ(history->count(), 2);
  // A second opening must not append the records again, which would give 4.
  page.showOutboundPage(true);
  EXPECT_EQ(history->count(), 2);
  // The type number goes in as item data. Clicking the second record, of type 5, must therefore
  // select index 1, found by data and not by text.
  child<QComboBox>(&page, "comboBox_inviteType")->addItem("sip", 2);
  child<QComboBox>(&page, "comboBox_inviteType")->addItem("rtmp", 5);
  Q_EMIT history->itemClicked(history->item(1));
  EXPECT_EQ(child<QLineEdit>(&page, "lineEdit_inviteAddr")->text(), "x/y");
  EXPECT_EQ(child<QComboBox>(&page, "comboBox_inviteType")->currentIndex(), 1);
  child<QPushButton>(&page, "btn_clearHistory")->click();
  EXPECT_EQ(history->count(), 0);
  // Clearing has to reach the disk too: the file must still open and hold nothing, or the old
  // entries would return with the next page.
  QFile f(inviteHistoryPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().isEmpty());
}

}  // namespace
