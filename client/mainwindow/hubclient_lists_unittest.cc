// The main window's meeting lists: how agent records become rows and
// members, the tab requests, which results reach which list, the detail
// page per state, the invited meetings with their time-out, the local
// recordings and the empty-state pages. The conference agent's requests are
// unplugged from the library and kept; its results come from a helper
// thread, as the library's callback threads send them.

#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/time.h>

#include <atomic>
#include <thread>

#include "agents/conference_agent.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "http/testing/time_zone.h"
#include "mainwindow/conf_list_records.h"
#include "mainwindow/conf_list_requests.h"
#include "mainwindow/lists/c_recbox_item.h"
#include "mainwindow/lists/cmitem.h"
#include "shell/setting_manager.h"
#include "testing/recording_box_presenter.h"
#include "testing/thread_handover.h"

namespace {

// Decodes a literal as UTF-8, for the JSON names in the tables and the Chinese labels and messages
// that the window shows.
QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Builds a record whose state the caller picks: kind goes to field18 and flags to statusFlags, the
// two values that currentState and historyState are tested on. The id is worked into the name and
// the subject, so a mixed-up record or field shows in a failed comparison.
Agent_ConfInfo conf(const QString& id, int kind, int flags, const QString& owner = "bob") {
  Agent_ConfInfo c;
  c.confId = id;
  c.field2 = "name " + id;
  c.field13 = "subject " + id;
  c.ownerId = owner;
  c.statusFlags = flags;
  c.field18 = kind;
  // Three different times, so that a test can tell which one was used: briefOf turns field14 into
  // StartTime, field15 into ReserveTime and field16 into EndTime.
  c.field14 = "2026-05-04 09:00:00";
  c.field15 = "2026-05-04 08:30:00";
  c.field16 = "2026-05-04 10:30:00";
  c.memberCount = 3;
  return c;
}

// --- records -----------------------------------------------------------------

TEST(ConfListRecordsTest, AccountOfStripsOnlyTheServicesSuffix) {
  // The suffix counts at the very end of the id and nowhere else: "ab@21" and "ab@20x" come back
  // whole. When it is there, the cut is made at the first "@", so "ab@x@20" gives "ab" and not
  // "ab@x". An id that is just the suffix gives an empty account.
  const struct {
    const char* id;
    const char* account;
  } cases[] = {{"ab@20", "ab"},   {"ab@x@20", "ab"}, {"ab@21", "ab@21"}, {"ab", "ab"},
               {"ab@20x", "ab@20x"}, {"AB@20", "AB"}, {"@20", ""},       {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(c.account, conf_list::accountOf(c.id)) << c.id;
}

// Kind 1 with bit 0 of the flags clear gives 2 for a current record and 4 for a past one; the
// other rows give 1 and 3. Bit 0 alone matters among the flags: 0x10 leaves it clear and still
// gives 2 and 4, while 0x21 has it set and gives 1 and 3.
TEST(ConfListRecordsTest, KindAndBitZeroGiveTheStates) {
  const struct {
    int kind, flags, current, history;
  } cases[] = {
      {1, 0, 2, 4},    {1, 1, 1, 3},    {1, 0x10, 2, 4}, {1, 0x21, 1, 3},
      {0, 0, 1, 3},    {2, 0, 1, 3},    {2, 1, 1, 3},    {-1, 0, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags);
    const Agent_ConfInfo info = conf("1", c.kind, c.flags);
    EXPECT_EQ(c.current, conf_list::currentState(info));
    EXPECT_EQ(c.history, conf_list::historyState(info));
  }
}

// Three outcomes have to stay apart. A name that is no JSON object with a "topics" array keeps the
// subject passed in; an empty array gives the default "meeting"; otherwise the last entry decides,
// so topics "a" and "b" give "b". A last entry that is no object, or whose topic is no string,
// gives an empty text and not the kept subject.
TEST(ConfListRecordsTest, TopicsOfTheNameGiveTheSubject) {
  const struct {
    const char* name;
    const char* subject;
  } cases[] = {
      {R"({"topics":[{"haveDone":"0","topic":"a"},{"haveDone":"0","topic":"b"}]})", "b"},
      {R"({"topics":[]})", "meeting"},
      {"Weekly", "kept"},
      {"", "kept"},
      {R"([{"topics":[{"topic":"a"}]}])", "kept"},  // an array, not an object
      {R"({"topic":[{"topic":"a"}]})", "kept"},
      {R"({"topics":{"topic":"a"}})", "kept"},
      {R"({"topics":[{"topic":"a"})", "kept"},  // cut short
      {R"({"topics":[{"topic":"a"},1]})", ""},
      {R"({"topics":[{"topic":5}]})", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(u8(c.subject), conf_list::subjectFromName(u8(c.name), "kept", "meeting")) << c.name;
}

TEST(ConfListRecordsTest, BriefCarriesTimesCreatorAndTopicsOnlyWhenAsked) {
  // The record's times are texts without a zone, so the expected seconds below hold in UTC alone:
  // 2026-05-04 09:00:00 is 1777885200 and 08:30:00 is 1777883400.
  ScopedTimeZone utc("UTC");
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(u8(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":1,"departId":0,"userId":"bob","name":"Bob B"}]})")));
  // Bob must be in the address book before this record is converted, because CreaterName is looked
  // up there by the owner's id.
  Agent_ConfInfo c = conf("906", 1, 0);
  // The topics come in the topic text, as the lobby's create request sent
  // them; the name stays the row's topic.
  c.field13 = R"({"topics":[{"topic":"x"}]})";
  // A time that can't be parsed becomes 0; the conversion still fills the remaining fields.
  c.field16 = "not a time";
  c.field17 = 90;
  const ConferenceBriefInfo b = conf_list::briefOf(c, true, "meeting");
  EXPECT_EQ("906", b.ConfID);
  EXPECT_EQ("name 906", b.Topic);
  EXPECT_EQ("x", b.TopicText);
  EXPECT_EQ("Bob B", b.CreaterName);
  EXPECT_EQ(1777885200, b.StartTime);
  EXPECT_EQ(1777883400, b.ReserveTime);
  EXPECT_EQ(0, b.EndTime);
  EXPECT_EQ(90, b.Duration);
  EXPECT_EQ(3, b.MemNum);
  // Without the topics flag the JSON text passes through as it came.
  EXPECT_EQ(c.field13, conf_list::briefOf(c, false, "meeting").TopicText);
  // Topics in the name are only a name.
  c.field2 = R"({"topics":[{"topic":"y"}]})";
  c.field13 = "subject 906";
  EXPECT_EQ(c.field2, conf_list::briefOf(c, true, "meeting").Topic);
  EXPECT_EQ("subject 906", conf_list::briefOf(c, true, "meeting").TopicText);
  // An owner the address book doesn't know is shown by id, so the creator is not left blank.
  c.ownerId = "nobody";
  EXPECT_EQ("nobody", conf_list::briefOf(c, false, "").CreaterName);
}

// The device name counts only when known is true: kind 2 with "iPhone" but known false stays at
// icon 0. With known true the exact name wins over the kind, as for "iPhone", which gives 2. A
// name that isn't recognised, such as "Linux" or the lower-case "web", falls back to the kind: 1
// gives 1, 2 gives 0, others give -1.
TEST(ConfListRecordsTest, TerminalIconKind) {
  const struct {
    int kind;
    bool known;
    const char* device;
    int icon;
  } cases[] = {
      {1, false, "", 1},          {2, false, "iPhone", 0},  {0, false, "", -1},
      {7, false, "Web", -1},      {2, true, "Linux", 0},    {1, true, "iPhone", 2},
      {2, true, "Android", 3},    {0, true, "Windows", 4},  {1, true, "Mac", 5},
      {1, true, "Web", 6},        {1, true, "web", 1},      {-1, true, "", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.icon, conf_list::terminalIconKind(c.kind, c.known, c.device))
        << c.kind << " " << c.known << " " << c.device;
}

// Sets one source flag at a time and compares the whole set of target flags, so that a swapped
// pair can't pass. The order is not straight: field14, field15 and field16 land in field8, field7
// and field6. The fifth expected value, field9, is true for a current member and false for a past
// one.
TEST(ConfListRecordsTest, MemberConversionCopiesFlagsByPosition) {
  Agent_ConferenceMemberInfo m;
  m.memberId = "ann";
  m.field2 = "Ann";
  m.memberIdType = 2;
  // With type values of 2 the icon is 0 unless the device name may be used. That happens in the
  // two B4 rows, where field17 is set and "Mac" gives icon 5.
  m.field4 = 2;
  m.field6 = 17;
  m.field7 = "Mac";
  m.field27 = 9;
  // Pointers in the order B1 to B7, so that a row of the table can name its flag by number.
  bool* flags[] = {&m.field14, &m.field15, &m.field16, &m.field17,
                   &m.field18, &m.field19, &m.field20};
  const struct {
    const char* name;
    int flag;  // the one flag byte set, 1 to 7; 0 none
    bool history;
    int icon;
    // field5 .. field13
    bool want[9];
  } cases[] = {
      {"none, current", 0, false, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"B1", 1, false, 0, {0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {"B2", 2, false, 0, {0, 0, 1, 0, 1, 0, 0, 0, 0}},
      {"B3", 3, false, 0, {0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"B4 device valid", 4, false, 5, {0, 0, 0, 0, 1, 1, 0, 0, 0}},
      {"B5", 5, false, 0, {0, 0, 0, 0, 1, 0, 1, 0, 0}},
      {"B6 current ignored", 6, false, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"B1 history ignored", 1, true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"B6 history", 6, true, 0, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"B7 history", 7, true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"B4 history", 4, true, 5, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the whole set of seven again for each row, which also clears the flag left by the row
    // before. Flag 0 matches no position and leaves them all false.
    for (int i = 0; i < 7; ++i)
      *flags[i] = (i + 1 == c.flag);
    const ConferenceMemberInfo r = conf_list::memberOf(m, c.history);
    EXPECT_EQ("ann", r.memberId);
    EXPECT_EQ("Ann", r.memberName);
    EXPECT_EQ(c.icon, r.state);
    EXPECT_EQ(17, r.field4);
    EXPECT_EQ(9, r.field14);
    // Must keep the order field5 to field13, because the expected values are matched by position.
    const bool got[] = {r.field5, r.field6, r.field7,  r.field8, r.field9,
                        r.field10, r.field11, r.field12, r.field13};
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(c.want[i], got[i]) << "flag " << i + 1;
  }
}

// --- the window --------------------------------------------------------------

// The agent's list requests kept instead of reaching the library.
class ListAgentDouble : public QObject {
 public:
  // Cuts the connections from the agent's request signals to the agent itself, then records the
  // requests in the lists below. This has to happen before a window exists that could send one.
  // The window's requests run these lambdas directly on the GUI thread, so a test can read the
  // lists right after a click without running events.
  ListAgentDouble() {
    Conference_Agent* a = Conference_Agent::instance();
    disconnect(a, &Conference_Agent::sig_getConferenceInfoList, a, nullptr);
    disconnect(a, &Conference_Agent::sig_getHistoryConferenceInfoList, a, nullptr);
    disconnect(a, &Conference_Agent::sig_getConferenceMemberInfoList, a, nullptr);
    disconnect(a, &Conference_Agent::sig_getHistoryConferenceMemberInfoList, a, nullptr);
    connect(a, &Conference_Agent::sig_getConferenceInfoList, this,
            [this](Agent_RequestGetConfInfoList r) { lists << r; });
    connect(a, &Conference_Agent::sig_getHistoryConferenceInfoList, this,
            [this](Agent_RequestGetHistoryConfInfoList r) { histories << r; });
    connect(a, &Conference_Agent::sig_getConferenceMemberInfoList, this,
            [this](Agent_RequestGetConfMemberInfoList r) { members << r; });
    connect(a, &Conference_Agent::sig_getHistoryConferenceMemberInfoList, this,
            [this](Agent_RequestGetHistoryConferenceMemberInfoList r) { historyMembers << r; });
    helper_.start();
  }
  // The thread has to be stopped and waited for before its QThread member is destroyed; Qt aborts
  // the program when a running QThread is destroyed.
  ~ListAgentDouble() override {
    helper_.quit();
    helper_.wait();
  }
  // Emits on the helper thread and delivers what it queued.
  void deliver(std::function<void(Conference_Agent*)> emitIt) {
    // The signals are emitted away from the GUI thread, so slots of GUI objects are queued rather
    // than called. The event calls after it run those slots here, and a test may check the window
    // as soon as deliver returns.
    runOnThread(&helper_, [emitIt] { emitIt(Conference_Agent::instance()); });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }
  // The reply carries an empty request, so the window can't tell from it which tab had asked. What
  // it shows has to follow from the reason code, the records and the tab that is checked now.
  void deliverList(int reason, const QList<Agent_ConfInfo>& list) {
    deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onGetConferenceInfoList(Agent_RequestGetConfInfoList(), reason, list, "");
    });
  }
  void deliverHistory(int reason, const QList<Agent_ConfInfo>& list) {
    deliver([=](Conference_Agent* a) {
      Q_EMIT a->sig_onGetHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList(), reason,
                                                   list, "");
    });
  }
  // The flag chooses between the two member signals and nothing else; reason, id and members are
  // passed on alike. Tests use it to send a reply by the signal that was not asked for.
  void deliverMembers(int reason, const QString& confId, bool history,
                      const QList<Agent_ConferenceMemberInfo>& list) {
    deliver([=](Conference_Agent* a) {
      if (history)
        Q_EMIT a->sig_onGetHistoryConferenceMemberInfoList(
            Agent_RequestGetHistoryConferenceMemberInfoList(), reason, confId, list, "");
      else
        Q_EMIT a->sig_onGetConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList(), reason,
                                                    confId, list, "");
    });
  }
  QThread* helper() { return &helper_; }

  // Copies of the requests in the order sent. They pile up over a test, so clear them before a
  // step whose requests are counted.
  QList<Agent_RequestGetConfInfoList> lists;
  QList<Agent_RequestGetHistoryConfInfoList> histories;
  QList<Agent_RequestGetConfMemberInfoList> members;
  QList<Agent_RequestGetHistoryConferenceMemberInfoList> historyMembers;

 private:
  QThread helper_;
};

struct InviteRequest {
  QString site, user, session;
};

// Gives each test a fresh window, logged in as "ab@20" with room 8001, whose list requests end in
// agent_ and invites_. The settings, the agent and the HTTP sender are shared singletons, so the
// window is built after they are prepared and is gone before the recordings path is put back.
class HubclientListsTest : public testing::Test {
 protected:
  HubclientListsTest() : utc_("UTC") {
    HttpSender* sender = HttpSender::instance();
    // With no receiver named, this drops every connection of the signal, so no request for the
    // invited list goes out to a server.
    QObject::disconnect(sender, &HttpSender::sig_getInvitedList, nullptr, nullptr);
    // The fixture is no QObject, so agent_ serves as the context: the connection ends with it, and
    // a later emit can't write into a destroyed invites_.
    QObject::connect(sender, &HttpSender::sig_getInvitedList, &agent_,
            [this](QString site, QString user, QString session) {
              invites_.push_back({site, user, session});
            });
    CSettingManager::instance()->setInitSite("https://meet.example");
    CSettingManager::instance()->setSessionId("sess-1");
    // Kept because one test points this shared setting at a temporary folder; the destructor
    // writes the old path back.
    recordRoot_ = CSettingManager::instance()->getScRecordedFilesPath();
    window_ = std::make_unique<hubclient>();
    // Fixed at 07:33:20 UTC on 2026-05-04, so that what the window works out from the time doesn't
    // change with the day the tests run.
    window_->setClock([] { return QDateTime::fromSecsSinceEpoch(1777880000); });
    LoginRespond login;
    // The conference list request needs this id without "@20", while the invite request and the
    // join signal carry it whole.
    login.user_id = "ab@20";
    login.room_id = "8001";
    login.name = "Ab";
    window_->setLoginRespond(login);
  }
  ~HubclientListsTest() override {
    window_.reset();
    CSettingManager::instance()->setScRecordedFilesPath(recordRoot_);
  }
  Ui_hubclientClass* ui() { return window_->form(); }
  // setChecked doesn't emit clicked, so the slot is called by hand. Both halves are needed: the
  // slot switches the page and sends the request, and the refresh goes by the checked button.
  void clickTab(QAbstractButton* b) {
    b->setChecked(true);
    window_->slot_confBtnGrp_clicked(b);
  }
  int rows(ConfInfoListView* v) { return v->conferenceCount(); }
  // The invited meetings' and the recordings' lists with that many rows.
  void fillLists(int meetings, int records) {
    // Emptied first so that the counts are exact. The items are plain text without a row widget,
    // which is enough for choosing between a list and its tip.
    ui()->listWidget_meeting->clear();
    ui()->listWidget_record->clear();
    for (int i = 0; i < meetings; ++i)
      ui()->listWidget_meeting->addItem("m");
    for (int i = 0; i < records; ++i)
      ui()->listWidget_record->addItem("r");
  }

  // Members are destroyed from the last to the first, so the time zone is set before everything
  // else here and restored last. Keep the window below the doubles it talks to.
  ScopedTimeZone utc_;
  RecordingBoxPresenter boxes_;
  ListAgentDouble agent_;
  std::vector<InviteRequest> invites_;
  std::unique_ptr<hubclient> window_;
  QString recordRoot_;
};

TEST_F(HubclientListsTest, TabsSwitchPagesAndSendTheirRequests) {
  using namespace conf_list_request;
  // The tab number is the page index plus one. The selector is the value that differs within a
  // pair of tabs: it is expected in field9 of a current request and in field8 of a history
  // request.
  const struct {
    QAbstractButton* button;
    int page, tab;
    bool history;
    int selector;
  } cases[] = {
      {ui()->toolButton_confUnstart, 0, 1, false, 1},
      {ui()->toolButton_confStarted, 1, 2, false, -1},
      {ui()->toolButton_confEnd, 2, 3, true, -1},
      {ui()->toolButton_confCancle, 3, 4, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    // Both lists are emptied so that the counts below show one click sending exactly one request,
    // and of the right sort.
    agent_.lists.clear();
    agent_.histories.clear();
    clickTab(c.button);
    EXPECT_EQ(c.page, ui()->stackedWidget_confList->currentIndex());
    EXPECT_EQ(c.tab, window_->conferenceTab());
    if (!c.history) {
      ASSERT_EQ(1, agent_.lists.size());
      ASSERT_EQ(0, agent_.histories.size());
      const Agent_RequestGetConfInfoList& r = agent_.lists[0];
      EXPECT_EQ("", r.field1);
      EXPECT_EQ("", r.field2);
      EXPECT_EQ("ab", r.field3);  // "@20" taken off
      EXPECT_EQ(2, r.field4);
      EXPECT_EQ(0, r.field5);
      EXPECT_EQ(3, r.field6);
      EXPECT_EQ(0, r.field7);
      EXPECT_EQ(10, r.field8);
      EXPECT_EQ(c.selector, r.field9);
      EXPECT_EQ(0, r.field10);
    } else {
      ASSERT_EQ(0, agent_.lists.size());
      ASSERT_EQ(1, agent_.histories.size());
      const Agent_RequestGetHistoryConfInfoList& r = agent_.histories[0];
      EXPECT_EQ("", r.field1);
      EXPECT_EQ(0, r.field3);
      EXPECT_EQ(3, r.field4);
      EXPECT_EQ(0, r.field5);
      EXPECT_EQ(10, r.field6);
      EXPECT_EQ("", r.field7);
      EXPECT_EQ(c.selector, r.field8);
      EXPECT_EQ(-1, r.field9);
      EXPECT_EQ("", r.field11);
    }
  }
  // Another button, or none, does nothing.
  agent_.histories.clear();
  // The last row of the table left tab 4 checked, so the tab number and the two empty lists show
  // that neither call changed or sent anything.
  window_->slot_confBtnGrp_clicked(ui()->toolButton_main);
  window_->slot_confBtnGrp_clicked(nullptr);
  EXPECT_EQ(4, window_->conferenceTab());
  EXPECT_TRUE(agent_.lists.isEmpty() && agent_.histories.isEmpty());
  // The refresh re-sends the checked tab's request.
  window_->slot_timed_up_conf_list();
  // The list was cleared before the two idle clicks, so this one request comes from the refresh.
  // It is a history request because the cancelled tab is still checked.
  EXPECT_EQ(1, agent_.histories.size());
}

TEST_F(HubclientListsTest, ResultsReachTheListOfTheCheckedTabOnly) {
  // By kind and bit 0, u1 and u2 have state 2 while s1 and s2 have state 1. One reply therefore
  // holds two rows for either tab, and the window must sort them out itself.
  const QList<Agent_ConfInfo> current = {conf("u1", 1, 0), conf("s1", 1, 1), conf("s2", 0, 0),
                                         conf("u2", 1, 0x10)};
  // Before the first tab request nothing shows.
  agent_.deliverList(200, current);
  EXPECT_EQ(0, rows(ui()->unstartListView) + rows(ui()->startedListView));

  clickTab(ui()->toolButton_confUnstart);
  // A reason other than 200 is a failure even when the reply carries records, so nothing may be
  // shown from it.
  agent_.deliverList(404, current);
  EXPECT_EQ(0, rows(ui()->unstartListView));
  agent_.deliverList(200, current);
  EXPECT_EQ(2, rows(ui()->unstartListView));
  EXPECT_EQ(0, rows(ui()->startedListView));
  EXPECT_EQ(0, ui()->stackedWidget_confList->currentIndex());
  EXPECT_EQ(2, ui()->unstartListView->conferenceInfo("u2").State);

  clickTab(ui()->toolButton_confStarted);
  // The same four records again: now s1 and s2 appear, and the rows of the tab left behind are
  // gone.
  agent_.deliverList(200, current);
  EXPECT_EQ(0, rows(ui()->unstartListView));
  EXPECT_EQ(2, rows(ui()->startedListView));
  EXPECT_EQ(1, ui()->stackedWidget_confList->currentIndex());
  // A failed reply keeps what was shown.
  agent_.deliverList(500, {});
  EXPECT_EQ(2, rows(ui()->startedListView));
  // An empty reply shows the empty page.
  agent_.deliverList(200, {});
  EXPECT_EQ(4, ui()->stackedWidget_confList->currentIndex());
  EXPECT_EQ(0, rows(ui()->startedListView));
}

TEST_F(HubclientListsTest, HistoryResultShowsOnceForItsTab) {
  // As past records e1 and e2 have state 3, ended, and c1 and c2 have state 4, cancelled. The same
  // reply thus gives two rows on either history tab.
  const QList<Agent_ConfInfo> history = {conf("e1", 0, 0), conf("c1", 1, 0), conf("e2", 1, 1),
                                         conf("c2", 1, 0)};
  clickTab(ui()->toolButton_confEnd);
  agent_.deliverHistory(200, history);
  EXPECT_EQ(2, rows(ui()->endedListView));
  EXPECT_EQ(0, rows(ui()->canceledListView));
  EXPECT_EQ(2, ui()->stackedWidget_confList->currentIndex());
  clickTab(ui()->toolButton_confCancle);
  agent_.deliverHistory(200, history);
  EXPECT_EQ(0, rows(ui()->endedListView));
  EXPECT_EQ(2, rows(ui()->canceledListView));
  EXPECT_EQ(4, ui()->canceledListView->conferenceInfo("c2").State);
  EXPECT_EQ(3, ui()->stackedWidget_confList->currentIndex());
  // Reason 0 is no success here. Were it taken as one, the empty list would wipe the two rows.
  agent_.deliverHistory(0, {});
  EXPECT_EQ(2, rows(ui()->canceledListView));

  // A late history reply while another tab is checked leaves that tab's
  // list and page alone.
  clickTab(ui()->toolButton_confStarted);
  // The started tab gets one row of its own first, so that a history reply taken by mistake would
  // show as a changed count or page.
  agent_.deliverList(200, {conf("s1", 0, 0)});
  agent_.deliverHistory(200, history);
  EXPECT_EQ(1, rows(ui()->startedListView));
  EXPECT_EQ(1, ui()->stackedWidget_confList->currentIndex());
}

TEST_F(HubclientListsTest, DetailPagePerState) {
  // Join is offered in state 1 alone. Cancel needs state 2 and a creator equal to the user's
  // account, with or without "@20": user "ab1@20" doesn't match creator "ab", nor does "ab@20"
  // match "b" or an empty creator. States 1 and 3 show the actual start, 09:00, and states 2 and 4
  // the reserved one, 08:30.
  const struct {
    int state;
    const char* user;
    const char* creator;
    const char* label;
    bool join, cancel, history;
    const char* times;
  } cases[] = {
      {1, "ab@20", "ab", "进行中", true, false, false, "2026/05/04 09:00 - 2026/05/04 10:30"},
      {2, "ab@20", "ab", "未开始", false, true, false, "2026/05/04 08:30 - 2026/05/04 10:30"},
      {2, "ab", "ab", "未开始", false, true, false, "2026/05/04 08:30 - 2026/05/04 10:30"},
      {2, "ab1@20", "ab", "未开始", false, false, false, "2026/05/04 08:30 - 2026/05/04 10:30"},
      {2, "ab@20", "b", "未开始", false, false, false, "2026/05/04 08:30 - 2026/05/04 10:30"},
      {2, "ab@20", "", "未开始", false, false, false, "2026/05/04 08:30 - 2026/05/04 10:30"},
      {3, "ab@20", "ab", "已结束", false, false, true, "2026/05/04 09:00 - 2026/05/04 10:30"},
      {4, "ab@20", "ab", "已取消", false, false, true, "2026/05/04 08:30 - 2026/05/04 10:30"},
  };
  // A new id for each row, so that a record still pending from an earlier row can't be taken for
  // this one.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.user << " " << c.creator);
    LoginRespond login = window_->loginRespond();
    login.user_id = c.user;
    window_->setLoginRespond(login);
    ConferenceBriefInfo b = conf_list::briefOf(conf(QString::number(++n), 1, 0, c.creator), false,
                                               "");
    // Set by hand from the table; the kind and flags given to conf above are the same for all rows
    // and don't select the state.
    b.State = c.state;
    agent_.members.clear();
    agent_.historyMembers.clear();
    window_->slot_getConferenceDetail(b);
    // The page is switched before the members arrive, as no reply has been delivered yet.
    EXPECT_EQ(2, window_->currentPage());
    // States 3 and 4 ask for past members and states 1 and 2 for current ones. The other list must
    // stay empty, so that no meeting is asked for twice.
    ASSERT_EQ(c.history ? 0 : 1, agent_.members.size());
    ASSERT_EQ(c.history ? 1 : 0, agent_.historyMembers.size());
    if (c.history) {
      const auto& r = agent_.historyMembers[0];
      EXPECT_EQ(b.ConfID, r.confId);
      EXPECT_EQ("", r.memberId);
      EXPECT_EQ(2, r.memberIdType);
      EXPECT_EQ(-1, r.pageNo);
      EXPECT_EQ(20, r.pageSize);
      EXPECT_EQ(0, r.field6);
      EXPECT_EQ("", r.jsonString);
    } else {
      const auto& r = agent_.members[0];
      EXPECT_EQ(b.ConfID, r.confId);
      EXPECT_EQ(-1, r.pageNo);
      EXPECT_EQ(20, r.pageSize);
      EXPECT_EQ("", r.jsonString);
    }
    Agent_ConferenceMemberInfo m;
    m.memberId = "ann";
    m.field2 = "Ann";
    // The same member twice, to show that the page lists an id once.
    agent_.deliverMembers(200, b.ConfID, c.history, {m, m});
    EXPECT_FALSE(window_->pendingDetails().contains(b.ConfID));
    EXPECT_EQ(b.Topic, ui()->confDetailInfoTitleLbl->text());
    EXPECT_EQ(b.ConfID, ui()->confIdLabText->text());
    EXPECT_EQ(u8(c.label), ui()->label_confState->text());
    EXPECT_EQ(c.times, ui()->confStartTimeValLbl->text());
    // isHidden tells whether the button itself was hidden. isVisible would be false throughout,
    // since the window is never shown.
    EXPECT_EQ(c.join, !ui()->confDetailJoinBtn->isHidden());
    EXPECT_EQ(c.cancel, !ui()->confDetailCelBtn->isHidden());
    EXPECT_EQ(1, ui()->confAllMemberListWgt->members().size());  // repeated ids once
  }
}

// Opened details wait in a map by conference id until their members arrive. Opening the same id
// again sends a second request but doesn't replace the waiting record, so the title shown at the
// end is "first".
TEST_F(HubclientListsTest, MemberResultsOnlyForPendingDetails) {
  ConferenceBriefInfo first = conf_list::briefOf(conf("77", 1, 1), false, "");
  first.State = 1;
  first.Topic = "first";
  ConferenceBriefInfo second = first;
  second.Topic = "second";
  window_->slot_getConferenceDetail(first);
  window_->slot_getConferenceDetail(second);  // the first record stays
  EXPECT_EQ(2, agent_.members.size());
  EXPECT_EQ("first", window_->pendingDetails().value("77").Topic);
  // Three replies: a failed one, one for an id nobody opened, and a good one for 77 by the history
  // signal. After them the waiting record is gone and its title is on the page.
  agent_.deliverMembers(404, "77", false, {});
  agent_.deliverMembers(200, "78", false, {});
  agent_.deliverMembers(200, "77", true, {});  // not a current-list result: history slot
  EXPECT_FALSE(window_->pendingDetails().contains("77"));
  EXPECT_EQ("first", ui()->confDetailInfoTitleLbl->text());
}

// The room window's invite asks for the members of the meeting's
// conference; the join page gets that list once, not a detail page's list
// that comes back first.
TEST_F(HubclientListsTest, TheInvitePageGetsTheMembersOfTheMeetingsConferenceOnce) {
  // Meeting 55 and detail 77 differ so that the two pending member requests can be told apart by
  // id alone.
  Agent_ConfInfo meeting;
  meeting.confId = "55";
  window_->setConferenceInfo(meeting);
  ConferenceBriefInfo detail = conf_list::briefOf(conf("77", 1, 1), false, "");
  detail.State = 1;
  window_->slot_getConferenceDetail(detail);
  QSignalSpy members(window_.get(), &hubclient::sig_conferenceMemberInfoList);
  window_->slot_Invite_onConference();
  // The detail's request comes first and the invite's second, hence index 1 below.
  ASSERT_EQ(2, agent_.members.size());
  EXPECT_EQ("55", agent_.members.at(1).confId);
  EXPECT_EQ(-1, agent_.members.at(1).pageNo);
  EXPECT_EQ(20, agent_.members.at(1).pageSize);

  Agent_ConferenceMemberInfo onDetail, inMeeting;
  onDetail.memberId = "on-detail";
  inMeeting.memberId = "in-meeting";
  // This reply belongs to the detail page, which stays in front as page 2; the join page must not
  // hear of it.
  agent_.deliverMembers(200, "77", false, {onDetail});
  EXPECT_EQ(0, members.count());
  EXPECT_EQ(2, ui()->stackedWidget->currentIndex());
  agent_.deliverMembers(200, "55", true, {onDetail});  // a history list
  // Neither the history list nor this failure may use up the invite's request, or the good reply
  // that follows would be ignored.
  agent_.deliverMembers(404, "55", false, {onDetail});
  EXPECT_EQ(0, members.count());
  agent_.deliverMembers(200, "55", false, {inMeeting});
  // The second good reply finds no request waiting, so the signal count stays at one.
  agent_.deliverMembers(200, "55", false, {inMeeting});
  ASSERT_EQ(1, members.count());
  // The signal carries converted records, so the exact list type has to be named here; for another
  // type value() would return an empty list.
  const auto got = members.at(0).at(0).value<QList<ConferenceMemberInfo>>();
  ASSERT_EQ(1, got.size());
  EXPECT_EQ("in-meeting", got.at(0).memberId);
}

TEST_F(HubclientListsTest, DetailButtonsEmitAndGoBack) {
  QSignalSpy back(window_.get(), &hubclient::sig_confDetailBack_bymainpage);
  QSignalSpy join(window_.get(), &hubclient::sig_confDetailJoinBtn_bymainpage);
  QSignalSpy cancel(window_.get(), &hubclient::sig_confDetailCelBtn_bymainpage);
  // The arrow-only back button reads aloud as what it does.
  EXPECT_EQ(u8("返回"), ui()->confDetailBackBtn->accessibleName());
  window_->setUserName("Ab");
  // The handlers take the conference id from this label, so no detail has to be opened first.
  ui()->confIdLabText->setText("555");
  // Starts from the detail page, so that the return to page 0 is a change the test can see.
  window_->switchPage(2);
  window_->slot_confDetailJoinBtn_clicked();
  EXPECT_EQ(0, window_->currentPage());
  ASSERT_EQ(1, join.count());
  EXPECT_EQ((QVariantList{"Ab", "555", "ab@20"}), join.at(0));
  window_->switchPage(2);
  window_->slot_confDetailCelBtn_clicked();
  ASSERT_EQ(1, cancel.count());
  EXPECT_EQ("555", cancel.at(0).at(0).toString());
  // One back signal in total for the two clicks, not one apiece.
  EXPECT_EQ(1, back.count());
  EXPECT_EQ(0, window_->currentPage());
}

// Start and end are seconds since 1970 written as text, as the sorting test needs them. The
// default owner "zed" is not the logged-in user.
InviteMeetingInfo invited(const char* room, const char* start, const char* owner = "zed") {
  InviteMeetingInfo i;
  i.room_id = room;
  i.start_time = start;
  i.end_time = "1777890000";
  i.owner_id = owner;
  i.topic = QString("topic ") + room;
  return i;
}

TEST_F(HubclientListsTest, InvitedMeetingsSortedStablyByStartText) {
  // The page in front decides what a refresh does: 0, the meetings, asks for the invited list,
  // while 1, the recordings, reloads the folders.
  ui()->stackedWidget_info->setCurrentIndex(0);
  window_->slot_refresh_listitems(true);
  ASSERT_EQ(1u, invites_.size());
  EXPECT_EQ(CSettingManager::instance()->getInitSite(), invites_[0].site);
  EXPECT_FALSE(invites_[0].site.isEmpty());
  EXPECT_EQ("ab@20", invites_[0].user);
  EXPECT_EQ("sess-1", invites_[0].session);
  EXPECT_TRUE(window_->inviteTimer()->isActive());
  // The request is given 3000 ms. The running timer and the pending mark belong together, and the
  // reply has to end both.
  EXPECT_EQ(3000, window_->inviteTimer()->interval());
  EXPECT_TRUE(window_->inviteRequestPending());
  GetInviteListRespond reply;
  // Starts at 09:00, 08:00 and three times 08:30, out of order. The three equal ones must keep the
  // order b1, b2, b3, which an unstable sort would not promise. The texts have the same number of
  // digits, so comparing them as text gives the order in time.
  reply.rooms = {invited("c", "1777885200"), invited("a", "1777881600", "ab@20"),
                 invited("b1", "1777883400"), invited("b2", "1777883400"),
                 invited("b3", "1777883400")};
  window_->slot_handle_getInviteListRespond(true, reply);
  EXPECT_FALSE(window_->inviteTimer()->isActive());
  EXPECT_FALSE(window_->inviteRequestPending());
  QStringList order;
  QList<bool> owned;
  for (int i = 0; i < ui()->listWidget_meeting->count(); ++i) {
    QListWidgetItem* item = ui()->listWidget_meeting->item(i);
    // The item gives its row widget a height of 94; width 0 leaves the width to the list.
    EXPECT_EQ(QSize(0, 94), item->sizeHint());
    auto* row = qobject_cast<Cmitem*>(ui()->listWidget_meeting->itemWidget(item));
    ASSERT_NE(nullptr, row);
    order << row->info().room_id;
  }
  EXPECT_EQ((QStringList{"a", "b1", "b2", "b3", "c"}), order);
  EXPECT_EQ(0, ui()->stackedWidget_info->currentIndex());
  EXPECT_TRUE(boxes_.boxes.empty());
  // The rows' buttons reach the window.
  auto* row = qobject_cast<Cmitem*>(
      ui()->listWidget_meeting->itemWidget(ui()->listWidget_meeting->item(0)));
  QSignalSpy start(row, &Cmitem::sig_start_meeting);
  row->slot_start_meeting();
  EXPECT_EQ(1, start.count());

  // While a meeting is being opened no row offers another start or join.
  for (bool waiting : {true, false}) {
    SCOPED_TRACE(waiting);
    // Applied to rows that already exist, so the window has to go through them rather than wait
    // for the next list. The second pass, with false, checks that the buttons come back.
    window_->setWaiting(waiting);
    for (int i = 0; i < ui()->listWidget_meeting->count(); ++i) {
      QWidget* item = ui()->listWidget_meeting->itemWidget(ui()->listWidget_meeting->item(i));
      for (const char* name : {"pushButton_startMeetting", "pushButton_joinMeetting"}) {
        // Found by object name, so the spelling in the table must match the row's form to the
        // letter.
        auto* button = item->findChild<QPushButton*>(name);
        ASSERT_NE(nullptr, button) << name;
        EXPECT_EQ(waiting, button->isHidden()) << name;
      }
    }
  }
}

TEST_F(HubclientListsTest, InvitedListTimeOutIsQuietOrShownAndALateReplyCounts) {
  const struct {
    bool showTip;
    size_t boxes;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showTip);
    // The box list, the meeting rows and the page carry over from the previous pass and are reset
    // before the next refresh.
    boxes_.boxes.clear();
    ui()->listWidget_meeting->clear();
    ui()->stackedWidget_info->setCurrentIndex(0);
    window_->slot_refresh_listitems(c.showTip);
    // The timer's time-out, as its 3000 ms would end.
    QMetaObject::invokeMethod(window_->inviteTimer(), "timeout");
    // Emitting timeout by hand doesn't stop a QTimer, so an inactive timer shows that the window's
    // own handler stopped it.
    EXPECT_FALSE(window_->inviteTimer()->isActive());
    EXPECT_FALSE(window_->inviteRequestPending());
    // The argument of the refresh decides whether the time-out is told: none for false, one box
    // for true.
    ASSERT_EQ(c.boxes, boxes_.boxes.size());
    if (c.boxes)
      EXPECT_EQ(u8("刷新失败，请检查您的网络并重试"), boxes_.boxes[0].text);
    // A failure after the time-out tells nothing more.
    window_->slot_handle_getInviteListRespond(false, {});
    EXPECT_EQ(c.boxes, boxes_.boxes.size());
    GetInviteListRespond reply;
    // The time-out gives up waiting but doesn't shut the door: a good reply that comes later still
    // fills the list.
    reply.rooms = {invited("late", "1")};
    window_->slot_handle_getInviteListRespond(true, reply);
    EXPECT_EQ(1, ui()->listWidget_meeting->count());
  }
}

// Page 0 holds the meetings, 1 the recordings and 2 the tip, whose own index says which side it
// stands for. An empty list turns to page 2 with its side's tip, and a tip whose list has rows
// turns back to that list. Rows on the other side change nothing: tip 0 with one recording stays
// at 2.
TEST_F(HubclientListsTest, EmptyStatePages) {
  // stackedWidget_info, empty tip, meeting rows, record rows -> info, tip
  const struct {
    int info, tip, meetings, records, wantInfo, wantTip;
  } cases[] = {
      {0, 0, 0, 0, 2, 0}, {0, 1, 1, 0, 0, 1}, {2, 0, 1, 0, 0, 0}, {2, 0, 0, 1, 2, 0},
      {1, 0, 0, 0, 2, 1}, {1, 0, 0, 1, 1, 0}, {2, 1, 0, 1, 1, 1}, {2, 1, 1, 0, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.info << c.tip << c.meetings << c.records);
    fillLists(c.meetings, c.records);
    ui()->stackedWidget_info->setCurrentIndex(c.info);
    ui()->stackedWidget_empty_tip->setCurrentIndex(c.tip);
    window_->updateInfoPage();
    EXPECT_EQ(c.wantInfo, ui()->stackedWidget_info->currentIndex());
    EXPECT_EQ(c.wantTip, ui()->stackedWidget_empty_tip->currentIndex());
  }
}

// The side bar's two buttons show their list, or its empty-state tip.
TEST_F(HubclientListsTest, TheSideButtonsShowTheirListOrItsTip) {
  // A wanted tip of -1 means that the list itself is shown and the tip index is not checked.
  const struct {
    int meetings, records;
    bool recordSide;
    int wantInfo, wantTip;
  } cases[] = {
      {0, 0, false, 2, 0}, {0, 0, true, 2, 1}, {1, 0, false, 0, -1},
      {0, 1, true, 1, -1}, {1, 0, true, 2, 1}, {0, 1, false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.meetings << c.records << c.recordSide);
    fillLists(c.meetings, c.records);
    // From the other side's tip, so that each step has a page to change.
    ui()->stackedWidget_info->setCurrentIndex(2);
    ui()->stackedWidget_empty_tip->setCurrentIndex(c.recordSide ? 0 : 1);
    QToolButton* button = c.recordSide ? ui()->toolButton_recbox : ui()->toolButton_mymetting;
    // A real click, unlike clickTab, so the button's connection to the window is tested as well.
    button->click();
    EXPECT_EQ(c.wantInfo, ui()->stackedWidget_info->currentIndex());
    if (c.wantTip >= 0) {
      EXPECT_EQ(c.wantTip, ui()->stackedWidget_empty_tip->currentIndex());
    }
  }
}

TEST_F(HubclientListsTest, RecordingsOfTheRoomNewestFirst) {
  QTemporaryDir root;
  CSettingManager::instance()->setScRecordedFilesPath(root.path());
  // A folder belongs to the room when its name contains 8001, at the start or not, so "x8001_new"
  // counts and "9999_other" doesn't. By age the order is x8001_new, 8001_mid, 8001_old; sorted by
  // name x8001_new would come last, so the two orders can't be confused.
  const struct {
    const char* name;
    int age;  // seconds before now
  } folders[] = {{"8001_old", 300}, {"x8001_new", 10}, {"9999_other", 1}, {"8001_mid", 100}};
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const auto& f : folders) {
    const QString path = root.path() + "/" + f.name;
    ASSERT_TRUE(QDir().mkpath(path));
    const qint64 at = now.addSecs(-f.age).toSecsSinceEpoch();
    // Sets access and modification time in whole seconds. The ages lie far enough apart that the
    // order doesn't hang on how fast the folders were made.
    const struct timeval times[2] = {{time_t(at), 0}, {time_t(at), 0}};
    ASSERT_EQ(0, utimes(QFile::encodeName(path).constData(), times));
  }
  // A plain file with the room number in its name, which must not become a row.
  QFile plain(root.path() + "/8001_file.kvf");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QStringList converted;
  // The converter is replaced by one that notes the path, so the row's signal can be followed
  // without converting anything.
  window_->setRecboxConverter([&](const QString& p) { converted << p; });
  // Puts the recordings in front, so that the refresh below reloads them and sends no invite
  // request.
  ui()->stackedWidget_info->setCurrentIndex(1);
  agent_.lists.clear();
  window_->slot_refresh_listitems(true);  // the record side reloads
  EXPECT_TRUE(invites_.empty());
  EXPECT_TRUE(ui()->toolButton_recbox->isChecked());
  QStringList shown;
  for (int i = 0; i < ui()->listWidget_record->count(); ++i) {
    QListWidgetItem* item = ui()->listWidget_record->item(i);
    EXPECT_EQ(QSize(0, 96), item->sizeHint());
    auto* row = qobject_cast<CRecboxItem*>(ui()->listWidget_record->itemWidget(item));
    ASSERT_NE(nullptr, row);
    shown << QFileInfo(row->path()).fileName();
  }
  EXPECT_EQ((QStringList{"x8001_new", "8001_mid", "8001_old"}), shown);
  EXPECT_EQ(1, ui()->stackedWidget_info->currentIndex());
  auto* row = qobject_cast<CRecboxItem*>(
      ui()->listWidget_record->itemWidget(ui()->listWidget_record->item(0)));
  // Emitted in place of a click on the row; the path has to arrive at the converter unchanged.
  Q_EMIT row->sig_convert_recbox(row->path());
  EXPECT_EQ((QStringList{row->path()}), converted);

  // Each load clears the conference lists and asks again 3000 ms later,
  // once however many loads come meanwhile.
  EXPECT_TRUE(window_->delayedListTimer()->isActive());
  EXPECT_EQ(3000, window_->delayedListTimer()->interval());
  EXPECT_TRUE(window_->delayedListTimer()->isSingleShot());
  // A second load while the timer is still running; it must not lead to a second request.
  window_->loadRecordingList();
  // Checked without calling the tab's slot, so the one request counted below can come only from
  // the delayed timer.
  ui()->toolButton_confUnstart->setChecked(true);
  QMetaObject::invokeMethod(window_->delayedListTimer(), "timeout");
  EXPECT_EQ(1, agent_.lists.size());
  EXPECT_EQ(10000, window_->listRefreshTimer()->interval());

  // No recording folder: the record tip.
  CSettingManager::instance()->setScRecordedFilesPath(root.path() + "/missing");
  window_->loadRecordingList();
  EXPECT_EQ(0, ui()->listWidget_record->count());
  EXPECT_EQ(2, ui()->stackedWidget_info->currentIndex());
  EXPECT_EQ(1, ui()->stackedWidget_empty_tip->currentIndex());
}

// The library's callback threads hand list and member results over while
// the user opens details and switches tabs on the GUI thread.
TEST_F(HubclientListsTest, ResultsFromCallbackThreadsWhileTheUserOpensDetails) {
  // Picks a tab before the thread starts, because list results show nothing until a tab has been
  // requested.
  clickTab(ui()->toolButton_confStarted);
  std::atomic<bool> done{false};
  std::thread library([&] {
    Agent_ConferenceMemberInfo m;
    m.memberId = "ann";
    for (int i = 0; i < 200; ++i) {
      QList<Agent_ConfInfo> list;
      for (int k = 0; k < 5; ++k)
        list << conf(QString::number(k), 0, i & 1);
      Conference_Agent* a = Conference_Agent::instance();
      Q_EMIT a->sig_onGetConferenceInfoList(Agent_RequestGetConfInfoList(), 200, list, "");
      Q_EMIT a->sig_onGetHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList(), 200,
                                                   list, "");
      // The ids run from 0 to 4, the same five that the loop below opens, so replies meet waiting
      // details while more are being opened.
      Q_EMIT a->sig_onGetConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList(), 200,
                                                  QString::number(i % 5), {m}, "");
    }
    done = true;
  });
  int opened = 0;
  // Runs until the thread has finished and at least 50 details were opened, so the tabs are
  // switched a few times even when the thread is quick.
  while (!done || opened < 50) {
    ConferenceBriefInfo b = conf_list::briefOf(conf(QString::number(opened % 5), 0, 0), false, "");
    b.State = 1;
    window_->slot_getConferenceDetail(b);
    ++opened;
    // Every tenth detail switches the tab: 10, 30 and 50 go to the started one, 20 and 40 to the
    // ended one.
    if (opened % 10 == 0)
      clickTab(opened % 20 ? ui()->toolButton_confStarted : ui()->toolButton_confEnd);
    QCoreApplication::processEvents();
  }
  // Joined before the last events are run, so nothing more can be queued while they are worked
  // off.
  library.join();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // Five ids are in use and a repeated one adds no record, so more than five waiting details would
  // mean a broken map.
  EXPECT_LE(window_->pendingDetails().size(), 5);
  // The sum is checked because the last tab depends on timing: the checked tab has the five rows
  // and the other list is empty.
  EXPECT_EQ(5, rows(ui()->startedListView) + rows(ui()->endedListView));
}

}  // namespace
