// The reserve page and the main window's detail page against the
// conference library's simulation, through the real conference agent:
// the create request of a reservation, the invitation its result starts,
// the list that reads the reservation back (its topics where the create
// request put them) and the cancel of the detail page, each with the
// library call's fields.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCodec>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "agents/agent_sim_test.h"
#include "agents/conference_test_util.h"
#include "lobby/testing/picker_fixture.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "mainwindow/lists/conf_info_list_view.h"
#include "testing/qt_wait.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

int32_t int32At(const std::string& bytes, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::string textAt(const std::string& bytes, size_t offset) {
  return std::string(bytes.c_str() + offset);
}

// One member entry of a request's member array, as the library reads it.
struct Member {
  std::string id;
  int32_t idType;
  int32_t deviceType;
  std::string name;
};

// |row| with its member array |i| read apart (membersOf), for expectArgs.
mxsim::Row arrayApart(mxsim::Row row, size_t i) {
  row.args.at(i).bytes = "array";
  return row;
}

std::vector<Member> membersOf(const std::string& bytes, size_t size) {
  std::vector<Member> out;
  for (size_t at = 0; at + size <= bytes.size(); at += size)
    out.push_back({textAt(bytes, at), int32At(bytes, at + 260), int32At(bytes, at + 264),
                   textAt(bytes, at + 268)});
  return out;
}

class PageLibraryTest : public PickerFixture {
 protected:
  void SetUp() override {
    // Names travel in the local 8-bit encoding: UTF-8 here, as on the
    // desktops the service reads them back for.
    oldCodec_ = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    ASSERT_EQ(mxsim::SignIn("me"), 0);
    mxsim::Reset();
    PickerFixture::SetUp();
    // The page's requests reach the library again (the picker fixture
    // keeps them from it).
    Conference_Agent* a = Conference_Agent::instance();
    for (const auto& pair :
         {std::make_pair(SIGNAL(sig_createConference(Agent_RequestCreateConf)),
                         SLOT(slot_createConference(Agent_RequestCreateConf))),
          std::make_pair(SIGNAL(sig_conferenceInviteMember(Agent_RequestConfInviteMember)),
                         SLOT(slot_conferenceInviteMember(Agent_RequestConfInviteMember))),
          std::make_pair(SIGNAL(sig_deleteConference(Agent_RequestDeleteConf)),
                         SLOT(slot_deleteConference(Agent_RequestDeleteConf))),
          std::make_pair(SIGNAL(sig_getConferenceInfoList(Agent_RequestGetConfInfoList)),
                         SLOT(slot_getConferenceInfoList(Agent_RequestGetConfInfoList)))})
      QObject::connect(a, pair.first, a, pair.second, Qt::UniqueConnection);
    window = std::make_unique<hubclient>();
    LoginRespond login;
    login.user_id = "me@20";
    login.name = u8("我");
    window->setLoginRespond(login);
    connect(window.get(), &hubclient::sig_confDetailCelBtn_bymainpage, page,
            &loginjoin::slot_confDetailCelBtn_bymainpage);
  }
  void TearDown() override {
    mxsim::WaitIdle();
    QCoreApplication::processEvents();
    window.reset();
    Logout();
    MXSDK_UnInitialize();
    mxsim::Reset();
    PickerFixture::TearDown();
    QTextCodec::setCodecForLocale(oldCodec_);
  }
  static std::string local(const QString& text) {
    return QTextCodec::codecForLocale()->fromUnicode(text).toStdString();
  }

  std::unique_ptr<hubclient> window;
  QTextCodec* oldCodec_ = nullptr;
};

TEST_F(PageLibraryTest, AReservationItsInvitationTheListAndTheCancelReachTheLibrary) {
  const qint64 now = QDateTime(QDate(2026, 5, 6), QTime(9, 30)).toSecsSinceEpoch();
  page->setClock([now] { return now; });
  mxsim::Script("CreateConference", [](const mxsim::Row& call) {
    mxsim::ConferenceTable()->onCreateConference(call.key, 200, "777000", "{}");
  });

  // The reserve page: topic, agenda, start, one picked invitee of the
  // address book and one it does not know.
  page->slot_reserveConfBtn_bymainpage(u8("我"), "me");
  open(1);
  click(1, "dan");
  click(1, "alice");
  ui().lineEdit_confIssus1_reserve->setText(u8("预算"));
  ui().lineEdit_confIssus3_reserve->setText(u8("收尾"));
  ui().chk_mute_audio_2->setChecked(true);
  page->slot_setDateTime(QDateTime(QDate(2026, 5, 7), QTime(14, 5)));
  page->slot_join_reserveConf();

  const auto creates = mxsim::JournalOf("CreateConference");
  ASSERT_EQ(creates.size(), 1u);
  const mxsim::Row& c = creates[0];
  const std::string agenda = local(loginjoin::agendaText(u8("预算"), "", u8("收尾")));
  expectArgs(arrayApart(c, 10),
             {"", "", local(u8("我的会议")).c_str(), 0, 16, 3, "Normal", 0, "",
              "2026-05-07 14:05:00", "array", 1, 120, 1, 0, 1, 10, 1, 1, agenda.c_str(),
              0x80 | 0x04, "", -1, 1, ""});
  const std::vector<Member> self = membersOf(c.text(10), sizeof(CreateMemberData));
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(self[0].id, "me");
  EXPECT_EQ(self[0].idType, 2);
  EXPECT_EQ(self[0].deviceType, -1);
  EXPECT_EQ(self[0].name, "me");

  // The library's create result starts the invitation of the picked, in
  // key order, named from the address book.
  ASSERT_TRUE(waitFor([] { return !mxsim::JournalOf("ConferenceInviteMember").empty(); }));
  const mxsim::Row invite = mxsim::JournalOf("ConferenceInviteMember").at(0);
  expectArgs(arrayApart(invite, 1), {"777000", "array", 2, 0, "", ""});
  const std::vector<Member> invited = membersOf(invite.text(1), sizeof(InviteMemberData));
  ASSERT_EQ(invited.size(), 2u);
  EXPECT_EQ(invited[0].id, "alice");
  EXPECT_EQ(invited[0].name, "Alice");
  EXPECT_EQ(invited[1].id, "dan");
  EXPECT_EQ(invited[1].name, local(u8("Dan (ops)")));
  for (const Member& m : invited) {
    EXPECT_EQ(m.idType, 2);
    EXPECT_EQ(m.deviceType, 3);
  }
  EXPECT_EQ(page->tips()->text(), u8("预约会议成功"));

  // The main window's not-started list reads the reservation back as a
  // service keeps it: the name in the name, the create request's topics
  // in the topic text. The row's subject is the last agenda item.
  auto kept = std::make_unique<ConferenceInfoData>();
  std::memset(kept.get(), 0, sizeof(ConferenceInfoData));
  mxsim::FillText(kept->confId, "777000");
  mxsim::FillText(kept->text2, c.text(2));
  mxsim::FillText(kept->text4, "me");
  mxsim::FillText(kept->text13, c.text(19));
  mxsim::FillText(kept->text15, c.text(9));
  kept->value18 = 1;
  ConferenceInfoData* info = kept.get();
  mxsim::Script("GetConferenceInfoList", [info](const mxsim::Row& call) {
    mxsim::ConferenceTable()->onGetConferenceInfoList(call.key, 200, 1, info, "");
  });
  window->form()->toolButton_confUnstart->setChecked(true);
  window->slot_confBtnGrp_clicked(window->form()->toolButton_confUnstart);
  const auto lists = mxsim::JournalOf("GetConferenceInfoList");
  ASSERT_FALSE(lists.empty());
  expectArgs(lists.back(), {"", "", "me", 2, 0, 3, 0, 10, 1, -1, 1, "", ""});
  ConfInfoListView* unstarted = window->form()->unstartListView;
  ASSERT_TRUE(waitFor([unstarted] { return unstarted->conferenceCount() == 1; }));
  const ConferenceBriefInfo row = unstarted->conferenceInfo("777000");
  EXPECT_EQ(row.Topic, u8("我的会议"));
  EXPECT_EQ(row.TopicText, u8("收尾"));
  EXPECT_EQ(row.State, 2);

  // Its detail page's cancel (the creator's own) deletes it.
  mxsim::Script("DeleteConference", [](const mxsim::Row& call) {
    mxsim::ConferenceTable()->onDeleteConference(call.key, 200, "{}");
  });
  window->showConferenceDetail(row, {});
  ASSERT_FALSE(window->form()->confDetailCelBtn->isHidden());
  window->form()->confDetailCelBtn->click();
  const auto deletes = mxsim::JournalOf("DeleteConference");
  ASSERT_EQ(deletes.size(), 1u);
  expectArgs(deletes[0], {"777000", "cancel", ""});
  ASSERT_TRUE(waitFor([this] { return page->tips()->text() == u8("取消会议成功！"); }));
}

}  // namespace
