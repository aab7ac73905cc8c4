// The join page's quick-meeting and reserve pages: the default start, the
// duration table, the media flags, the agenda text, both create requests
// field by field, the past-start refusal, the invitation after a
// reservation, the delete request and the one start-time picker.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "lobby/testing/picker_fixture.h"
#include "mainwindow/widgets/select_date_time_wgt.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Read as local time, like the page's own fromSecsSinceEpoch, so the expected values hold in any
// time zone the test runs in.
qint64 secondsAt(int year, int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

using CreateTest = PickerFixture;

TEST_F(CreateTest, DefaultStartIsTheNextMinuteFromTheClock) {
  // The rows cover minute 59 within a day, an ordinary minute, the last minute of a month and of a
  // year, and a date past 32-bit seconds.
  const struct {
    qint64 now;
    QDateTime start;
  } cases[] = {
      {secondsAt(2026, 3, 4, 10, 59, 30), QDateTime(QDate(2026, 3, 4), QTime(11, 0))},
      {secondsAt(2026, 3, 4, 10, 20, 5), QDateTime(QDate(2026, 3, 4), QTime(10, 21))},
      {secondsAt(2027, 1, 31, 23, 59, 59), QDateTime(QDate(2027, 2, 1), QTime(0, 0))},
      {secondsAt(2026, 12, 31, 23, 59), QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
      // Beyond 2038: the clock's seconds are 64-bit.
      {secondsAt(2040, 6, 1, 8, 0), QDateTime(QDate(2040, 6, 1), QTime(8, 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.toString().toStdString());
    // The clock has to be set before the page is opened, because opening it computes the default
    // start.
    page->setClock([&c] { return c.now; });
    page->slot_reserveConfBtn_bymainpage(u8("我"), "me");
    EXPECT_EQ(page->m_StartTime, c.start);
    EXPECT_EQ(ui().btn_confStartTime->text(), c.start.toString("yyyy-MM-dd hh:mm"));
    EXPECT_EQ(ui().lineEdit_confTopic_reserve->text(), u8("我的会议"));
    EXPECT_EQ(ui().comboBox_confContinueTime->currentText(), u8("2小时"));
  }
}

// Besides the ten table entries, the rows check near misses: "1小时 " differs by one trailing space,
// and "30分钟" means half an hour to a reader but isn't in the table, so both give 120.
TEST_F(CreateTest, DurationTableWithUnknownTextsAs120) {
  const struct {
    const char* text;
    int minutes;
  } cases[] = {{"0.5小时", 30}, {"1小时", 60},  {"1.5小时", 90},  {"2小时", 120},
               {"3小时", 180},  {"4小时", 240}, {"5小时", 300},   {"6小时", 360},
               {"7小时", 420},  {"8小时", 480}, {"9小时", 120},   {"", 120},
               {"1小时 ", 120}, {"30分钟", 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(loginjoin::minutesOfDuration(u8(c.text)), c.minutes);
  }
  // Both boxes offer the table's texts and read through it.
  for (int selector : {0, 1}) {
    QComboBox* box = selector ? ui().comboBox_confContinueTime : ui().comboBox_confDuration;
    ASSERT_EQ(box->count(), 10);
    // Index 4 is the fifth entry, "3小时", hence 180 below.
    box->setCurrentIndex(4);
    EXPECT_EQ(page->durationMinutes(selector), 180);
    // A box that isn't editable can't show a text outside its list; this makes the fallback
    // reachable through the widget.
    box->setEditable(true);
    box->setEditText(u8("外来的"));
    EXPECT_EQ(page->durationMinutes(selector), 120);
  }
}

TEST_F(CreateTest, FlagsAndAgendaText) {
  // Audio is bit 0x40 and video bit 0x04. Each argument set to true removes its own bit, and with
  // both true only 0x80 remains.
  EXPECT_EQ(loginjoin::meetingMediaFlags(false, false), 0x80 | 0x40 | 0x04);
  EXPECT_EQ(loginjoin::meetingMediaFlags(true, false), 0x80 | 0x04);
  EXPECT_EQ(loginjoin::meetingMediaFlags(false, true), 0x80 | 0x40);
  EXPECT_EQ(loginjoin::meetingMediaFlags(true, true), 0x80);
  // The strings are compared byte by byte, so the key order, the lack of spaces and the three
  // entries for empty items are all fixed here.
  EXPECT_EQ(loginjoin::agendaText("", "", "").toUtf8(),
            QByteArray(R"({"topics":[{"haveDone":"0","topic":""},{"haveDone":"0","topic":""},)"
                       R"({"haveDone":"0","topic":""}]})"));
  EXPECT_EQ(loginjoin::agendaText(u8("预算"), "a\"b", "").toUtf8(),
            QByteArray(R"({"topics":[{"haveDone":"0","topic":"预算"},)"
                       R"({"haveDone":"0","topic":"a\"b"},{"haveDone":"0","topic":""}]})"));
}

// Each input is set to something other than its default, so a value taken from the wrong widget
// shows up in the request.
TEST_F(CreateTest, QuickMeetingRequestFieldByField) {
  page->slot_create_room_bymainpage(u8("我"), "room", "me");
  EXPECT_EQ(ui().lineEdit_confTopic->text(), u8("我的会议"));
  EXPECT_FALSE(ui().chk_mute_audio_1->isChecked());
  ui().lineEdit_confTopic->clear();  // an empty topic: the user's name
  ui().chk_mute_audio_1->setChecked(true);
  ui().lineEdit_confIssus2->setText("x");
  ui().comboBox_confMemberCount->setCurrentText("25");
  ui().comboBox_confDuration->setCurrentText(u8("1.5小时"));
  // Entered straight into the map without a list item, since the checks below only look at the
  // key.
  page->m_pickedCreate.insert("alice", nullptr);
  page->slot_create_room_meeting();
  ASSERT_EQ(creates.size(), 1);
  const Agent_RequestCreateConf& r = creates[0];
  // The fields expected to be empty here and below are those the page never fills for a quick
  // meeting.
  EXPECT_TRUE(r.ownerPassword.isEmpty());
  EXPECT_TRUE(r.password.isEmpty());
  EXPECT_EQ(r.confName, u8("我的会议"));
  EXPECT_EQ(r.confType, 0);
  EXPECT_EQ(r.maxMemberCount, 25);
  EXPECT_EQ(r.voiceMode, 3);
  EXPECT_EQ(r.appData, "Normal");
  // This and field18 = 2 tell a quick meeting from a reservation, which sends 0 and 1.
  EXPECT_EQ(r.autoClose, 1);
  EXPECT_TRUE(r.moderator.isEmpty());
  EXPECT_TRUE(r.startTime.isEmpty());
  EXPECT_TRUE(r.members.isEmpty());
  EXPECT_EQ(r.duration, 90);
  EXPECT_EQ(r.sendInvitation, 1);
  EXPECT_EQ(r.field14, 0);
  EXPECT_EQ(r.remindBeforeStart, 1);
  EXPECT_EQ(r.remindBeforeEnd, 10);
  EXPECT_EQ(r.mediaType, 1);
  EXPECT_EQ(r.field18, 2);
  EXPECT_EQ(r.confTopic, loginjoin::agendaText("", "x", ""));
  // The audio box was ticked, so 0x40 is missing; the video box was left alone, so 0x04 stays.
  EXPECT_EQ(r.joinState, 0x80 | 0x04);
  EXPECT_TRUE(r.field21.isEmpty());
  EXPECT_TRUE(r.jsonString.isEmpty());
  EXPECT_EQ(page->m_pendingOp, loginjoin::kOpQuickMeeting);
  // The picked persons wait for the join of the new meeting.
  EXPECT_EQ(page->m_pickedCreate.keys(), QStringList({"alice"}));
  EXPECT_FALSE(page->isVisible());
}

TEST_F(CreateTest, ReserveRequestFieldByFieldThenInviteInKeyOrder) {
  const qint64 now = secondsAt(2026, 5, 6, 9, 30, 40);
  page->setClock([now] { return now; });
  page->slot_reserveConfBtn_bymainpage(u8("我"), "me");
  open(1);
  // Clicked against the alphabet on purpose: the invitation below must list alice before dan,
  // which shows that the map's key order decides.
  click(1, "dan");
  click(1, "alice");
  ui().chk_mute_video_2->setChecked(true);
  ui().comboBox_confContinueTime->setCurrentText(u8("3小时"));
  // Set after the page is opened, since opening resets the start to 09:31 of the same day.
  page->slot_setDateTime(QDateTime(QDate(2026, 5, 7), QTime(14, 5)));
  page->slot_join_reserveConf();
  ASSERT_EQ(creates.size(), 1);
  const Agent_RequestCreateConf& r = creates[0];
  EXPECT_EQ(r.confName, u8("我的会议"));
  EXPECT_EQ(r.maxMemberCount, 16);
  EXPECT_EQ(r.voiceMode, 3);
  EXPECT_EQ(r.appData, "Normal");
  EXPECT_EQ(r.autoClose, 0);
  // The request carries seconds although the button's text shows only minutes.
  EXPECT_EQ(r.startTime, "2026-05-07 14:05:00");
  // Just the user is a member at creation; dan and alice are not in this list.
  ASSERT_EQ(r.members.size(), 1);
  EXPECT_EQ(r.members[0].memberId, "me");
  EXPECT_EQ(r.members[0].memberIdType, 2);
  EXPECT_EQ(r.members[0].deviceType, -1);
  EXPECT_EQ(r.members[0].field4, "me");
  EXPECT_TRUE(r.members[0].field5.isEmpty());
  EXPECT_EQ(r.duration, 180);
  EXPECT_EQ(r.sendInvitation, 1);
  EXPECT_EQ(r.remindBeforeStart, 1);
  EXPECT_EQ(r.remindBeforeEnd, 10);
  EXPECT_EQ(r.mediaType, 1);
  EXPECT_EQ(r.field18, 1);
  EXPECT_EQ(r.confTopic, loginjoin::agendaText("", "", ""));
  EXPECT_EQ(r.joinState, 0x80 | 0x40);
  EXPECT_TRUE(r.jsonString.isEmpty());
  EXPECT_TRUE(invites.isEmpty());  // the picked come after the creation
  // The visible list is emptied on leaving the page, yet the picks survive in m_pickedReserve, as
  // the invitation below proves.
  EXPECT_TRUE(ui().listWidget_reserve->count() == 0);

  // The create result of the reservation.
  page->slot_onCreateConference(r, 200, "777000", "");
  ASSERT_EQ(invites.size(), 1);
  const Agent_RequestConfInviteMember& inv = invites[0];
  EXPECT_EQ(inv.confId, "777000");
  EXPECT_EQ(inv.callImmediately, 0);
  EXPECT_TRUE(inv.appData.isEmpty());
  EXPECT_TRUE(inv.jsonString.isEmpty());
  ASSERT_EQ(inv.inviteMembers.size(), 2);
  EXPECT_EQ(inv.inviteMembers[0].memberId, "alice");
  EXPECT_EQ(inv.inviteMembers[0].field4, "Alice");
  EXPECT_EQ(inv.inviteMembers[1].memberId, "dan");
  EXPECT_EQ(inv.inviteMembers[1].deviceType, 3);
  EXPECT_TRUE(page->m_pickedReserve.isEmpty());
  // A second reservation without picks invites nobody.
  page->slot_onCreateConference(r, 200, "777001", "");
  EXPECT_EQ(invites.size(), 1);
}

TEST_F(CreateTest, APastStartShowsTheTipAndSendsNothing) {
  const qint64 now = secondsAt(2026, 5, 6, 9, 30, 0);
  page->setClock([now] { return now; });
  page->slot_reserveConfBtn_bymainpage(u8("我"), "me");
  // One minute before the clock, the nearest whole minute that must be refused.
  page->slot_setDateTime(QDateTime(QDate(2026, 5, 6), QTime(9, 29)));
  page->slot_join_reserveConf();
  EXPECT_TRUE(creates.isEmpty());
  EXPECT_EQ(tip(), u8("此时间已过，请输入有效时间！"));
  // The start itself is accepted.
  page->slot_setDateTime(QDateTime(QDate(2026, 5, 6), QTime(9, 30)));
  page->slot_join_reserveConf();
  EXPECT_EQ(creates.size(), 1);
}

TEST_F(CreateTest, TheDetailPagesCancelSendsADeleteRequest) {
  page->slot_confDetailCelBtn_bymainpage("555");
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(deletes[0].confId, "555");
  // The text is supplied by the page's cancel path; deleteMeeting only copies it into the request.
  EXPECT_EQ(deletes[0].appData, "cancel");
  EXPECT_TRUE(deletes[0].jsonString.isEmpty());
}

TEST_F(CreateTest, OnePickerAtATimeDeletedFromItsOwnCloseSignal) {
  page->slot_confStartTimef_btn();
  // QPointer turns null when its object is destroyed, so the checks below can see the deletion
  // without touching a dead widget.
  QPointer<SelectDateTimeWgt> first = page->m_dateTimePicker.data();
  ASSERT_TRUE(first);
  page->slot_confStartTimef_btn();
  // The second click must keep the same picker, and the child count rules out a second one left
  // beside it.
  EXPECT_EQ(page->m_dateTimePicker.data(), first.data());
  EXPECT_EQ(page->findChildren<SelectDateTimeWgt*>().size(), 1);
  // The picker's time, then its close signal: the picker is gone.
  const QDateTime when(QDate(2030, 1, 2), QTime(3, 4));
  // The page stores the time on this signal and closes the picker only on the next one, so the
  // order of the two matters.
  Q_EMIT first->signal_SendDateTime(when);
  EXPECT_EQ(page->m_StartTime, when);
  Q_EMIT first->signal_CloseWgt();
  // Already null right after the emit: the slot deletes the picker at once and doesn't wait for
  // the event loop.
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(page->m_dateTimePicker.isNull());
  // A new one opens; its refusal of a past time shows the tip.
  page->slot_confStartTimef_btn();
  ASSERT_TRUE(page->m_dateTimePicker);
  Q_EMIT page->m_dateTimePicker->signal_ErrorTime();
  EXPECT_EQ(tip(), u8("此时间已过，请输入有效时间！"));
  // The main window's back button destroys it too.
  QPointer<SelectDateTimeWgt> second = page->m_dateTimePicker.data();
  // Leaving the page by this route has to delete an open picker too, with no close signal from the
  // picker itself.
  page->slot_confDetailBack_bymainpage();
  EXPECT_TRUE(second.isNull());
}

}  // namespace
