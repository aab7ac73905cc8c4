// The join page's quick-meeting and reserve pages: their fields and
// defaults, the start-time picker, the duration table, the agenda text,
// the create requests, the invitation after a reservation and the delete
// request of a reserved meeting.

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "lobby/loginjoin.h"
#include "mainwindow/widgets/select_date_time_wgt.h"
#include "ui_joinpage.h"

namespace {

// Decoding is explicit, so the Chinese literals compare equal to the boxes' texts whatever the
// locale. The parenthesis in u8("…") makes it a call of this function, not the u8 literal prefix.
QString u8(const char* text) {
  return QString::fromUtf8(text);
}

const char kPastTip[] = "此时间已过，请输入有效时间！";
// Appended to m_userName to form the default topic: the user 我 gets 我的会议.
const char kTopicSuffix[] = "的会议";
// Must stay one of memberCountChoices(): setUpPickers selects it by its text, and a box that is
// not editable ignores a text it doesn't list.
constexpr int kReserveMembers = 16;

struct DurationEntry {
  const char* text;
  int minutes;
};
// The texts are compared whole with the boxes' current text, so an entry has to match its box item
// character for character. An item without an entry here counts as 120 minutes.
constexpr DurationEntry kDurations[] = {
    {"0.5小时", 30}, {"1小时", 60},  {"1.5小时", 90}, {"2小时", 120}, {"3小时", 180},
    {"4小时", 240},  {"5小时", 300}, {"6小时", 360},  {"7小时", 420}, {"8小时", 480},
};
constexpr int kDefaultMinutes = 120;

}  // namespace

const QList<int>& loginjoin::memberCountChoices() {
  static const QList<int> choices{5, 10, 16, 25, 50};
  return choices;
}

// Walks the table for an exact match and falls back to kDefaultMinutes. "1.5小时" gives 90, while
// "9小时", an empty text or "1小时 " with a trailing space gives 120.
int loginjoin::minutesOfDuration(const QString& text) {
  for (const DurationEntry& entry : kDurations) {
    if (text == u8(entry.text))
      return entry.minutes;
  }
  return kDefaultMinutes;
}

// The parameters are restrictions but the bits are permissions, hence the negations. 0x80 is set
// in every result; muting the others while leaving their video on gives 0x80 | 0x04 = 0x84.
int loginjoin::meetingMediaFlags(bool muteOthers, bool othersVideoOff) {
  int flags = 0x80;
  if (!muteOthers)
    flags |= kFlagOpenAudio;
  if (!othersVideoOff)
    flags |= kFlagOpenVideo;
  return flags;
}

// Packs the three agenda items into one JSON string, which travels in the request's confTopic
// field. Empty items are kept, so "topics" has three entries in the order of the arguments. The
// JSON writer escapes quotes inside an item.
QString loginjoin::agendaText(const QString& item1, const QString& item2, const QString& item3) {
  QJsonArray topics;
  for (const QString& item : {item1, item2, item3}) {
    // QJsonObject writes its keys sorted: "haveDone" before "topic".
    QJsonObject entry;
    entry.insert("haveDone", "0");
    entry.insert("topic", item);
    topics.append(entry);
  }
  QJsonObject agenda;
  agenda.insert("topics", topics);
  return QString::fromUtf8(QJsonDocument(agenda).toJson(QJsonDocument::Compact));
}

// Rounds up to the next whole minute and drops the seconds: 10:20:05 becomes 10:21:00. The result
// is later than now, so a freshly opened reserve page starts with a time that
// slot_join_reserveConf accepts.
QDateTime loginjoin::defaultStartTime(const QDateTime& now) {
  const QDate day = now.date();
  const QTime time = now.time();
  // Minute 59 needs its own branch because QTime(10, 60) would be invalid: 10:59:30 becomes 11:00.
  // At 23:59 the hour would overflow as well, so the day advances, and addDays carries over month
  // and year ends.
  if (time.minute() == 59) {
    if (time.hour() == 23)
      return QDateTime(day.addDays(1), QTime(0, 0), now.timeSpec());
    return QDateTime(day, QTime(time.hour() + 1, 0), now.timeSpec());
  }
  return QDateTime(day, QTime(time.hour(), time.minute() + 1), now.timeSpec());
}

// Selector 0 reads the quick-meeting box, any other value the reserve box.
int loginjoin::durationMinutes(int selector) const {
  const QComboBox* box = selector == 0 ? ui_->comboBox_confDuration : ui_->comboBox_confContinueTime;
  return minutesOfDuration(box->currentText());
}

// Meant to run once per page. Only the address book connection is guarded by Qt::UniqueConnection;
// a second call would double the others, and one click of pushButton_create would then run its
// slot twice.
void loginjoin::setUpPickers() {
  connect(CHttpHandle::instance(), &CHttpHandle::sig_get_AddressBook_respond, this,
          &loginjoin::slot_get_AddressBook_respond, Qt::UniqueConnection);
  connect(ui_->lineEdit_Search, &QLineEdit::textChanged, this,
          &loginjoin::slot_textChangedSearch);
  connect(ui_->lineEdit_SearchReserve, &QLineEdit::textChanged, this,
          &loginjoin::slot_textChangedSearchReserve);
  connect(ui_->lineEdit_invite_search, &QLineEdit::textChanged, this,
          &loginjoin::slot_textChangedSearchInvite);
  connect(ui_->btn_invite_ok, &QPushButton::clicked, this, &loginjoin::slot_invite_meeting);
  connect(ui_->pushButton_create, &QPushButton::clicked, this,
          &loginjoin::slot_create_room_meeting);
  connect(ui_->pushButton_reserveConf, &QPushButton::clicked, this,
          &loginjoin::slot_join_reserveConf);
  connect(ui_->btn_confStartTime, &QPushButton::clicked, this,
          &loginjoin::slot_confStartTimef_btn);
  connect(ui_->comboBox_confContinueTime, &QComboBox::currentTextChanged, this,
          &loginjoin::slot_continueTime_changed);

  for (QComboBox* box : {ui_->comboBox_confMemberCount, ui_->comboBox_confMemberCount_reserve}) {
    box->clear();
    for (int count : memberCountChoices())
      box->addItem(QString::number(count));
    box->setCurrentText(QString::number(kReserveMembers));
  }
  // The reservation always asks for 16 places.
  ui_->comboBox_confMemberCount_reserve->setEnabled(false);
  // Connected after the boxes are filled, so that clear, addItem and setCurrentText above don't
  // trigger applyPickLimit. Later changes matter only while persons are being picked for a quick
  // meeting.
  connect(ui_->comboBox_confMemberCount, &QComboBox::currentTextChanged, this, [this] {
    if (m_pickMode == kPickCreate)
      applyPickLimit();
  });
  slot_setDateTime(defaultStartTime(QDateTime::fromSecsSinceEpoch(nowSeconds())));
}

// m_userName has to be set before this runs, since the default topic is built from it.
void loginjoin::prepareQuickMeetingPage() {
  ui_->chk_mute_audio_1->setChecked(false);
  ui_->chk_mute_video_1->setChecked(false);
  ui_->lineEdit_confTopic->setText(m_userName + u8(kTopicSuffix));
  ui_->comboBox_confDuration->setCurrentText(u8("2小时"));
  ui_->pushButton_create->setText(u8("开始会议"));
  for (QLineEdit* field : {ui_->lineEdit_confTopic, ui_->lineEdit_confIssus1,
                           ui_->lineEdit_confIssus2, ui_->lineEdit_confIssus3})
    field->setReadOnly(false);
}

void loginjoin::prepareReservePage() {
  ui_->lineEdit_confTopic_reserve->setText(m_userName + u8(kTopicSuffix));
  ui_->comboBox_confContinueTime->setCurrentText(u8("2小时"));
  // Computed again at each call, because the start set in setUpPickers may have passed by the time
  // the page is opened.
  slot_setDateTime(defaultStartTime(QDateTime::fromSecsSinceEpoch(nowSeconds())));
}

// Single place where m_StartTime and the button's text change together. Both the defaults and the
// picker's signal_SendDateTime come through here. The text shows minutes only, while the member
// keeps the full value.
void loginjoin::slot_setDateTime(QDateTime dateTime) {
  m_StartTime = dateTime;
  const QString text = dateTime.toString("yyyy-MM-dd hh:mm");
  qDebug().noquote() << "m_StartTime: " << text;
  ui_->btn_confStartTime->setText(text);
}

void loginjoin::slot_confStartTimef_btn(bool) {
  // One picker at a time: while one is open, another click does nothing.
  if (m_dateTimePicker)
    return;
  QStackedWidget* stack = ui_->stackedWidget;
  // The picker gets the page's own clock, so its idea of a past time agrees with the check in
  // slot_join_reserveConf. The stack is its parent and would destroy it if it were still open.
  auto* picker = new SelectDateTimeWgt(
      stack, [this] { return QDateTime::fromSecsSinceEpoch(nowSeconds()); });
  m_dateTimePicker = picker;
  connect(picker, &SelectDateTimeWgt::signal_CloseWgt, this, &loginjoin::slot_closeDateTimeWgt);
  connect(picker, &SelectDateTimeWgt::signal_SendDateTime, this, &loginjoin::slot_setDateTime);
  connect(picker, &SelectDateTimeWgt::signal_ErrorTime, this, &loginjoin::slot_ErrorTime);
  // Centred horizontally: a stack 400 wide and a picker 300 wide give x = 50.
  picker->move((stack->width() - picker->width()) / 2,
               (stack->y() + stack->height() - picker->height()) / 2);
  picker->show();
  picker->setFocus();
}

void loginjoin::slot_closeDateTimeWgt() {
  SelectDateTimeWgt* picker = m_dateTimePicker.data();
  if (!picker)
    return;
  // The pointer is cleared and the signals are disconnected before hide and close, so a close
  // signal sent during those calls can't enter this slot again and delete the picker twice.
  m_dateTimePicker.clear();
  disconnect(picker, nullptr, this, nullptr);
  picker->hide();
  picker->close();
  delete picker;
}

void loginjoin::slot_ErrorTime() {
  showTip(u8(kPastTip), 2000);
}

void loginjoin::slot_continueTime_changed(QString text) {
  qDebug().noquote() << "Text = (" << text << ")";
  if (text.contains(u8("30分钟")))
    m_nContinueMin = 30;
  else if (text.contains(u8("1小时")))
    m_nContinueMin = 60;
  else if (text.contains(u8("1.5小时")))
    m_nContinueMin = 90;
  else if (text == u8("2小时"))
    m_nContinueMin = 120;
  else if (text == u8("2小时以上"))
    m_nContinueMin = 121;
  else
    m_nContinueMin = 0;
}

loginjoin::MeetingForm loginjoin::readMeetingForm(bool reserved) const {
  MeetingForm form;
  form.topic =
      (reserved ? ui_->lineEdit_confTopic_reserve : ui_->lineEdit_confTopic)->text();
  // Only a truly empty topic is replaced; one made of spaces is sent as typed.
  if (form.topic.isEmpty())
    form.topic = m_userName + u8(kTopicSuffix);
  if (reserved) {
    form.agenda = agendaText(ui_->lineEdit_confIssus1_reserve->text(),
                             ui_->lineEdit_confIssus2_reserve->text(),
                             ui_->lineEdit_confIssus3_reserve->text());
    form.flags = meetingMediaFlags(ui_->chk_mute_audio_2->isChecked(),
                                   ui_->chk_mute_video_2->isChecked());
  } else {
    form.agenda = agendaText(ui_->lineEdit_confIssus1->text(), ui_->lineEdit_confIssus2->text(),
                             ui_->lineEdit_confIssus3->text());
    form.flags = meetingMediaFlags(ui_->chk_mute_audio_1->isChecked(),
                                   ui_->chk_mute_video_1->isChecked());
  }
  return form;
}

// The accounts are copied first because clearPickers runs before keepAccounts needs them.
// Afterwards the lists are empty but picked still holds the accounts, which wait for the
// invitation.
void loginjoin::keepInviteesAndGoHome(QMap<QString, QListWidgetItem*>& picked) {
  const QStringList invitees = picked.keys();
  clearPickers();
  keepAccounts(picked, invitees);
  switchMainHome();
}

void loginjoin::slot_create_room_meeting() {
  const MeetingForm form = readMeetingForm(false);
  // Recorded before the request is emitted, so that a result arriving during the emit already
  // finds the pending operation.
  m_pendingOp = kOpQuickMeeting;
  createQuickMeeting(form.topic, form.agenda, form.flags,
                     ui_->comboBox_confMemberCount->currentText().toInt(), durationMinutes(0));
  // The picked persons are invited once the new meeting is joined.
  keepInviteesAndGoHome(m_pickedCreate);
  close();
}

namespace {

// The fields the quick and the reserved meeting's create requests share.
Agent_RequestCreateConf createRequest(const QString& confName, const QString& confTopic,
                                      int maxMemberCount, int duration, int joinState) {
  Agent_RequestCreateConf request;
  request.confName = confName;
  request.confType = 0;
  request.maxMemberCount = maxMemberCount;
  request.voiceMode = 3;
  request.appData = "Normal";
  request.duration = duration;
  request.sendInvitation = 1;
  request.field14 = 0;
  request.remindBeforeStart = 1;
  request.remindBeforeEnd = 10;
  request.mediaType = 1;
  request.confTopic = confTopic;
  request.joinState = joinState;
  return request;
}

}  // namespace

// Adds to the shared request what marks a quick meeting: autoClose 1 and field18 2. No start time
// and no members are set, so both go out empty.
void loginjoin::createQuickMeeting(QString confName, QString confTopic, int joinState,
                                   int maxMemberCount, int duration) {
  Agent_RequestCreateConf request =
      createRequest(confName, confTopic, maxMemberCount, duration, joinState);
  request.autoClose = 1;
  request.field18 = 2;
  Q_EMIT Conference_Agent::instance()->sig_createConference(request);
}

void loginjoin::slot_join_reserveConf(bool) {
  const MeetingForm form = readMeetingForm(true);
  const QDateTime now = QDateTime::fromSecsSinceEpoch(nowSeconds());
  // The comparison is strict, so a start equal to the current second passes. A default of 09:31
  // left on the page until 09:31:01 is refused; returning here leaves the form and the picks
  // untouched for another try.
  if (m_StartTime < now) {
    showTip(u8(kPastTip), 2000);
    return;
  }
  // Going through whole seconds drops milliseconds and yields local time, so the text sent is
  // local time whatever time spec m_StartTime carries.
  const QDateTime start = QDateTime::fromSecsSinceEpoch(m_StartTime.toSecsSinceEpoch());
  const QString startText = start.toString("yyyy-MM-dd hh:mm:ss");
  qDebug().noquote() << "strStartTime: " << startText << "m_nContinueMin: " << m_nContinueMin;
  // The duration is read from the box through the table; m_nContinueMin only goes into the log
  // line above.
  createReservedMeeting(form.topic, form.agenda, startText, durationMinutes(1), form.flags);
  // The picked persons are invited once the reservation is made.
  keepInviteesAndGoHome(m_pickedReserve);
}

// A reservation differs from a quick meeting by autoClose 0, field18 1, a start time and a member
// list. That list holds just the user; the picked persons follow through inviteAfterReserve.
void loginjoin::createReservedMeeting(QString confName, QString confTopic, QString startTime,
                                      int duration, int joinState) {
  Agent_RequestCreateConf request =
      createRequest(confName, confTopic, kReserveMembers, duration, joinState);
  request.autoClose = 0;
  request.startTime = startTime;
  Agent_ConfMemberParam self;
  self.memberId = m_userId;
  self.memberIdType = 2;
  self.deviceType = -1;
  self.field4 = m_userId;
  request.members.append(self);
  request.field18 = 1;
  Q_EMIT Conference_Agent::instance()->sig_createConference(request);
}

// Needs the new meeting's id in m_pendingConfId; without it the picks stay where they are. QMap
// returns its keys sorted, so the invitation lists accounts in key order, not in the order they
// were picked.
void loginjoin::inviteAfterReserve() {
  if (m_pickedReserve.isEmpty() || m_pendingConfId.isEmpty())
    return;
  const QStringList accounts = m_pickedReserve.keys();
  // Emptied before sending, so that the next reservation doesn't invite the same persons again.
  m_pickedReserve.clear();
  sendInvitation(m_pendingConfId, accounts, 0);
}

void loginjoin::deleteMeeting(QString confId, QString appData) {
  Agent_RequestDeleteConf request;
  request.confId = confId;
  request.appData = appData;
  Q_EMIT Conference_Agent::instance()->sig_deleteConference(request);
}
