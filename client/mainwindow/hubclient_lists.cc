// The main window's meeting lists: the four conference tabs and their
// refreshes, the conference detail page, the invited meetings and the
// local recordings.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "mainwindow/conf_list_records.h"
#include "mainwindow/conf_list_requests.h"
#include "mainwindow/hubclient.h"
#include "mainwindow/lists/c_recbox_item.h"
#include "mainwindow/lists/cmitem.h"
#include "shell/kvf_convert.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"

namespace {

// The tabs of the conference lists, by tab value.
enum { kTabUnstarted = 1, kTabStarted = 2, kTabEnded = 3, kTabCanceled = 4 };
// Follows the four list pages, 0 to 3, in stackedWidget_confList.
constexpr int kEmptyPage = 4;
// How long an invited-list request may go unanswered before it counts as failed.
constexpr int kInviteTimeoutMs = 3000;
constexpr int kDelayedListMs = 3000;

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace

// Must run before clearConferenceLists or slot_refresh_listitems: both use the timers made here
// without a null check.
void hubclient::initMeetingLists() {
  // A queued connection copies its arguments into an event, so Qt must know each custom type by
  // the name the signal spells. An unregistered type would make Qt drop the call with a warning.
  qRegisterMetaType<Agent_RequestGetConfInfoList>("Agent_RequestGetConfInfoList");
  qRegisterMetaType<Agent_RequestGetHistoryConfInfoList>("Agent_RequestGetHistoryConfInfoList");
  qRegisterMetaType<Agent_RequestGetConfMemberInfoList>("Agent_RequestGetConfMemberInfoList");
  qRegisterMetaType<Agent_RequestGetHistoryConferenceMemberInfoList>(
      "Agent_RequestGetHistoryConferenceMemberInfoList");
  qRegisterMetaType<QList<Agent_ConfInfo>>("QList<Agent_ConfInfo>");
  qRegisterMetaType<QList<Agent_ConferenceMemberInfo>>("QList<Agent_ConferenceMemberInfo>");
  qRegisterMetaType<GetInviteListRespond>("GetInviteListRespond");
  qRegisterMetaType<ConferenceBriefInfo>("ConferenceBriefInfo");

  connect(ui_.confBtnGrp, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
          &hubclient::slot_confBtnGrp_clicked);
  for (ConfInfoListView* view : {ui_.unstartListView, ui_.startedListView, ui_.endedListView,
                                 ui_.canceledListView})
    connect(view, &ConfInfoListView::sig_showConferenceDetail, this,
            &hubclient::slot_getConferenceDetail);
  // The detail page's back button shows only its arrow: a screen reader
  // reads what it does.
  ui_.confDetailBackBtn->setAccessibleName(u8("返回"));

  // The agent answers from its own thread: queued to this one.
  Conference_Agent* agent = Conference_Agent::instance();
  connect(agent, &Conference_Agent::sig_onGetConferenceInfoList, this,
          &hubclient::slot_onGetConferenceInfoList, Qt::QueuedConnection);
  connect(agent, &Conference_Agent::sig_onGetHistoryConferenceInfoList, this,
          &hubclient::slot_onGetHistoryConferenceInfoList, Qt::QueuedConnection);
  connect(agent, &Conference_Agent::sig_onGetConferenceMemberInfoList, this,
          &hubclient::slot_onGetConferenceMemberInfoList, Qt::QueuedConnection);
  connect(agent, &Conference_Agent::sig_onGetHistoryConferenceMemberInfoList, this,
          &hubclient::slot_onGetHistoryConferenceMemberInfoList, Qt::QueuedConnection);
  connect(CHttpHandle::instance(), &CHttpHandle::sig_get_invite_list, this,
          &hubclient::slot_handle_getInviteListRespond, Qt::QueuedConnection);

  // Guards one invited-list request: started when the request goes out, stopped by the reply. A
  // coarse timer may fire slightly off the interval, which does not matter here.
  inviteTimer_ = new QTimer(this);
  inviteTimer_->setSingleShot(true);
  inviteTimer_->setTimerType(Qt::CoarseTimer);
  inviteTimer_->setInterval(kInviteTimeoutMs);
  connect(inviteTimer_, &QTimer::timeout, this, &hubclient::slot_invite_timed_out);
  // One delayed list request, however many clears ask for it meanwhile.
  delayedListTimer_ = new QTimer(this);
  delayedListTimer_->setSingleShot(true);
  delayedListTimer_->setInterval(kDelayedListMs);
  connect(delayedListTimer_, &QTimer::timeout, this, &hubclient::slot_timed_up_conf_list);
}

// --- the conference tabs -----------------------------------------------------

void hubclient::slot_confBtnGrp_clicked(QAbstractButton* button) {
  using namespace conf_list_request;
  // slot_timed_up_conf_list passes checkedButton(), which is null when no tab is checked; then
  // nothing is requested.
  if (!button)
    return;
  // Each branch shows the tab's own page, sends its request and notes the tab. The page index is
  // the tab value less one: the started tab has value 2 and page 1.
  if (button == ui_.toolButton_confUnstart) {
    ui_.stackedWidget_confList->setCurrentIndex(0);
    requestConferenceList(kListPageNo, kListPageSize, kSelectorUnstarted);
    // Set after the request goes out, yet in time: the reply is queued, so its handler runs only
    // after this slot has returned and sees the new tab.
    conferenceTab_ = kTabUnstarted;
  } else if (button == ui_.toolButton_confStarted) {
    ui_.stackedWidget_confList->setCurrentIndex(1);
    requestConferenceList(kListPageNo, kListPageSize, kSelectorStarted);
    conferenceTab_ = kTabStarted;
  } else if (button == ui_.toolButton_confEnd) {
    ui_.stackedWidget_confList->setCurrentIndex(2);
    // Ended and canceled meetings come from the history request, which has its own reply slot.
    requestHistoryConferenceList(kListPageNo, kListPageSize, kSelectorEnded, QString());
    conferenceTab_ = kTabEnded;
  } else if (button == ui_.toolButton_confCancle) {
    ui_.stackedWidget_confList->setCurrentIndex(3);
    requestHistoryConferenceList(kListPageNo, kListPageSize, kSelectorCancelled, QString());
    conferenceTab_ = kTabCanceled;
  }
}

// Runs the tab's code as a click would, but leaves the button's checked state alone. The bool is
// ignored.
void hubclient::slot_getConferenceInfoListUnstart(bool) {
  slot_confBtnGrp_clicked(ui_.toolButton_confUnstart);
}

void hubclient::slot_getConferenceInfoListStarted(bool) {
  slot_confBtnGrp_clicked(ui_.toolButton_confStarted);
}

void hubclient::slot_getHistoryConferenceInfoListEnd(bool) {
  slot_confBtnGrp_clicked(ui_.toolButton_confEnd);
}

void hubclient::slot_getHistoryConferenceInfoListCancle(bool) {
  slot_confBtnGrp_clicked(ui_.toolButton_confCancle);
}

// The delayed refresh follows the checked button, not conferenceTab_.
void hubclient::slot_timed_up_conf_list() {
  slot_confBtnGrp_clicked(ui_.confBtnGrp->checkedButton());
}

// The field numbers are positions of this request type only: the page number is field7 here but
// field5 in the history request. The answer comes back in slot_onGetConferenceInfoList.
void hubclient::requestConferenceList(int pageNo, int pageSize, int selector) {
  using namespace conf_list_request;
  Agent_RequestGetConfInfoList request;
  // The same derived form of the user id that showConferenceDetail compares with a meeting's
  // creator.
  request.field3 = conf_list::accountOf(loginRespond_.user_id);
  request.field4 = kCurrentArg1;
  request.field5 = kCurrentArg2;
  request.field6 = kCurrentArg3;
  request.field7 = pageNo;
  request.field8 = pageSize;
  request.field9 = selector;
  Q_EMIT Conference_Agent::instance()->sig_getConferenceInfoList(request);
}

// Unlike the current-list request, this one sets no account. The selector goes in field8, after
// the text, with one more fixed argument behind it.
void hubclient::requestHistoryConferenceList(int pageNo, int pageSize, int selector,
                                             const QString& text) {
  using namespace conf_list_request;
  Agent_RequestGetHistoryConfInfoList request;
  request.field3 = kHistoryArg1;
  request.field4 = kHistoryArg2;
  request.field5 = pageNo;
  request.field6 = pageSize;
  request.field7 = text;
  request.field8 = selector;
  request.field9 = kHistoryArgAfterSelector;
  Q_EMIT Conference_Agent::instance()->sig_getHistoryConferenceInfoList(request);
}

void hubclient::slot_onGetConferenceInfoList(Agent_RequestGetConfInfoList, int reason,
                                             QList<Agent_ConfInfo> listConfInfo, QString) {
  // Any result but 200 leaves the lists as they are on screen.
  if (reason != 200)
    return;
  // The state is worked out anew for each record: 1 goes to started, everything else to unstarted.
  // Only the list of the current tab is then shown, so a reply that lands after the user moved to
  // the ended or canceled tab is dropped.
  QList<ConferenceBriefInfo> unstarted, started;
  for (const Agent_ConfInfo& c : listConfInfo) {
    ConferenceBriefInfo b = conf_list::briefOf(c, true, tr("meeting"));
    b.State = conf_list::currentState(c);
    (b.State == 1 ? started : unstarted).append(b);
  }
  if (conferenceTab_ == kTabUnstarted)
    showUnstartedConferences(unstarted);
  else if (conferenceTab_ == kTabStarted)
    showStartedConferences(started);
}

void hubclient::slot_onGetHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList, int reason,
                                                    QList<Agent_ConfInfo> listHistoryConfInfo,
                                                    QString) {
  if (reason != 200)
    return;
  // Same split for history: state 3 is ended, everything else counts as canceled.
  QList<ConferenceBriefInfo> ended, canceled;
  for (const Agent_ConfInfo& c : listHistoryConfInfo) {
    ConferenceBriefInfo b = conf_list::briefOf(c, false, QString());
    b.State = conf_list::historyState(c);
    (b.State == 3 ? ended : canceled).append(b);
  }
  // Shown once, for the tab the user looks at.
  if (conferenceTab_ == kTabEnded)
    showEndedConferences(ended);
  else if (conferenceTab_ == kTabCanceled)
    showCanceledConferences(canceled);
}

// Fills the view at |page| with the records whose State is |state|. |page| indexes both the views
// and the stacked pages and is not checked, so it must be 0 to 3. All four views are emptied
// first, so only one tab holds records at a time.
void hubclient::showConferences(const QList<ConferenceBriefInfo>& list, int state, int page) {
  ConfInfoListView* views[] = {ui_.unstartListView, ui_.startedListView, ui_.endedListView,
                               ui_.canceledListView};
  for (ConfInfoListView* view : views)
    view->clearConferences();
  ConfInfoListView* view = views[page];
  for (const ConferenceBriefInfo& b : list) {
    if (b.State != state) {
      if (state != 3)
        qDebug() << "---UnKnow---" << b.State;
      continue;
    }
    if (state == 2)
      qDebug() << u8("---未开始---");
    else if (state == 4)
      qDebug() << u8("---已取消---");
    // Done on a matching record, which also leads away from the empty page a former reply may have
    // left showing.
    ui_.stackedWidget_confList->setCurrentIndex(page);
    view->addConference(b);
  }
  if (list.isEmpty())
    ui_.stackedWidget_confList->setCurrentIndex(kEmptyPage);
}

// Record states and tab values differ for the first two lists: an unstarted meeting has State 2
// but tab value 1, a started one State 1 but tab value 2. The arguments here are the state, then
// the page.
void hubclient::showUnstartedConferences(const QList<ConferenceBriefInfo>& list) {
  showConferences(list, 2, 0);
}

void hubclient::showStartedConferences(const QList<ConferenceBriefInfo>& list) {
  showConferences(list, 1, 1);
}

void hubclient::showEndedConferences(const QList<ConferenceBriefInfo>& list) {
  showConferences(list, 3, 2);
}

void hubclient::showCanceledConferences(const QList<ConferenceBriefInfo>& list) {
  showConferences(list, 4, 3);
}

void hubclient::clearConferenceLists() {
  for (ConfInfoListView* view : {ui_.unstartListView, ui_.startedListView, ui_.endedListView,
                                 ui_.canceledListView})
    view->clearConferences();
  // Starting a running timer restarts it, so the request goes out three seconds after the last
  // clear: clears at 0 s and 2 s give one request at 5 s.
  delayedListTimer_->start();
}

// --- the detail page ---------------------------------------------------------

void hubclient::slot_getConferenceDetail(ConferenceBriefInfo confBriefInfo) {
  // The page opens at once; showConferenceDetail fills it when the members arrive.
  switchPage(2);
  requestConferenceDetail(confBriefInfo);
}

// The member reply names only the conference id, so the record waits in pendingDetails_ under that
// id until the reply slot takes it out. A record already waiting is kept, not replaced.
void hubclient::requestConferenceDetail(const ConferenceBriefInfo& info) {
  if (!pendingDetails_.contains(info.ConfID))
    pendingDetails_.insert(info.ConfID, info);
  // Current meetings (1 and 2) and past ones (3 and 4) have separate member requests. Any other
  // state sends none.
  if (info.State == 1 || info.State == 2)
    requestConferenceMembers(info.ConfID);
  else if (info.State == 3 || info.State == 4)
    requestHistoryConferenceMembers(info.ConfID);
}

void hubclient::requestConferenceMembers(const QString& confId) {
  using namespace conf_list_request;
  Agent_RequestGetConfMemberInfoList request;
  request.confId = confId;
  request.pageNo = kMemberPageNo;
  request.pageSize = kMemberPageSize;
  Q_EMIT Conference_Agent::instance()->sig_getConferenceMemberInfoList(request);
}

// Besides the page, the history request needs the kind of member id and one more fixed argument.
// Its reply has its own slot.
void hubclient::requestHistoryConferenceMembers(const QString& confId) {
  using namespace conf_list_request;
  Agent_RequestGetHistoryConferenceMemberInfoList request;
  request.confId = confId;
  request.memberIdType = kHistoryMemberIdType;
  request.pageNo = kMemberPageNo;
  request.pageSize = kMemberPageSize;
  request.field6 = kHistoryMemberArg;
  Q_EMIT Conference_Agent::instance()->sig_getHistoryConferenceMemberInfoList(request);
}

void hubclient::slot_onGetConferenceMemberInfoList(
    Agent_RequestGetConfMemberInfoList, int reason, QString confId,
    QList<Agent_ConferenceMemberInfo> listConfMemberInfo, QString) {
  if (reason != 200)
    return;
  QList<ConferenceMemberInfo> members;
  for (const Agent_ConferenceMemberInfo& m : listConfMemberInfo)
    members.append(conf_list::memberOf(m, false));
  // take() removes the record, so one request opens the page once. A reply whose id is not
  // waiting, such as one fetched for an invitation, leaves the detail page alone.
  if (pendingDetails_.contains(confId))
    showConferenceDetail(pendingDetails_.take(confId), members);
  // Only the invited conference's list goes to the join page: a detail
  // page's reply may come first.
  if (memberListForInvite_ && confId == currentConference_.confId) {
    Q_EMIT sig_conferenceMemberInfoList(members);
    // Cleared so that a later reply for the same conference does not send the list again.
    memberListForInvite_ = false;
  }
}

void hubclient::slot_onGetHistoryConferenceMemberInfoList(
    Agent_RequestGetHistoryConferenceMemberInfoList, int reason, QString confId,
    QList<Agent_ConferenceMemberInfo> listConfMemberInfo, QString) {
  if (reason != 200)
    return;
  QList<ConferenceMemberInfo> members;
  for (const Agent_ConferenceMemberInfo& m : listConfMemberInfo)
    members.append(conf_list::memberOf(m, true));
  if (pendingDetails_.contains(confId))
    showConferenceDetail(pendingDetails_.take(confId), members);
}

// The join and cancel slots read the conference id back from confIdLabText, so that label must
// hold the bare id and nothing else.
void hubclient::showConferenceDetail(const ConferenceBriefInfo& info,
                                     const QList<ConferenceMemberInfo>& members) {
  switchPage(2);
  ui_.confDetailInfoTitleLbl->setText(info.Topic);
  ui_.confIdLabText->setText(info.ConfID);
  ui_.confOwnerTextLbl->setText(info.CreaterName);
  // Started and ended meetings begin at their real start, unstarted and canceled ones at the
  // reserved time: a record with State 4 shows ReserveTime even if StartTime is set. Both are
  // seconds since the epoch, shown in local time.
  const qint64 begin = (info.State == 1 || info.State == 3) ? info.StartTime : info.ReserveTime;
  const QString format = "yyyy/MM/dd hh:mm";
  ui_.confStartTimeValLbl->setText(QDateTime::fromSecsSinceEpoch(begin).toString(format) + " - " +
                                   QDateTime::fromSecsSinceEpoch(info.EndTime).toString(format));
  // Both buttons stay hidden unless the state turns one on: join for a started meeting, cancel for
  // an unstarted one of this account. An empty creator never matches, even against an empty
  // account.
  bool join = false, cancel = false;
  switch (info.State) {
    case 1:
      ui_.label_confState->setText(u8("进行中"));
      join = true;
      break;
    case 2:
      ui_.label_confState->setText(u8("未开始"));
      // Only the creator cancels: the account itself, not one that holds it.
      cancel = !info.Creater.isEmpty() &&
               conf_list::accountOf(loginRespond_.user_id) == info.Creater;
      break;
    case 3:
      ui_.label_confState->setText(u8("已结束"));
      break;
    case 4:
      ui_.label_confState->setText(u8("已取消"));
      break;
    default:
      break;
  }
  ui_.confDetailJoinBtn->setVisible(join);
  ui_.confDetailCelBtn->setVisible(cancel);
  // The widget is reused for every meeting, so the former members must go first.
  ui_.confAllMemberListWgt->clearMembers();
  ui_.confAllMemberListWgt->addMembers(members);
}

void hubclient::slot_confDetailBack_clicked() {
  switchPage(0);
  Q_EMIT sig_confDetailBack_bymainpage();
}

void hubclient::slot_confDetailJoinBtn_clicked() {
  switchPage(0);
  Q_EMIT sig_confDetailJoinBtn_bymainpage(userName_, ui_.confIdLabText->text(),
                                          loginRespond_.user_id);
}

// Listeners get the cancel signal with the id first and the back signal after it, since the back
// slot runs at the end.
void hubclient::slot_confDetailCelBtn_clicked() {
  switchPage(0);
  Q_EMIT sig_confDetailCelBtn_bymainpage(ui_.confIdLabText->text());
  slot_confDetailBack_clicked();
}

// --- invited meetings --------------------------------------------------------

bool hubclient::inviteStartTimeLess(const InviteMeetingInfo& a, const InviteMeetingInfo& b) {
  return a.start_time < b.start_time;
}

// Refreshes the list the info area is on. Page 0 is meetings, 1 recordings, and 2 the empty tip,
// whose own page tells the side: 0 meetings, 1 recordings. Recordings are read from disk at once;
// meetings are asked for over the network.
void hubclient::slot_refresh_listitems(bool showTip) {
  const int info = ui_.stackedWidget_info->currentIndex();
  if (info == 1 || (info == 2 && ui_.stackedWidget_empty_tip->currentIndex() == 1)) {
    ui_.toolButton_recbox->setChecked(true);
    loadRecordingList();
    return;
  }
  ui_.toolButton_mymetting->setChecked(true);
  CSettingManager* settings = CSettingManager::instance();
  Q_EMIT HttpSender::instance()->sig_getInvitedList(settings->getInitSite(), loginRespond_.user_id,
                                                    settings->getSessionId());
  // The reply is queued, so it cannot be handled before the timer and the flags below are set.
  inviteTimer_->start();
  inviteRequestPending_ = true;
  if (showTip)
    setWaiting(true);
  // A quiet refresh shows no waiting state and, if it fails, no error box.
  inviteRequestQuiet_ = !showTip;
}

// A timeout takes the same path as a failed reply, so both end the wait and report alike.
void hubclient::slot_invite_timed_out() {
  slot_handle_getInviteListRespond(false, GetInviteListRespond());
}

void hubclient::slot_handle_getInviteListRespond(bool ok, GetInviteListRespond respond) {
  // Stopped first, so that an answered request does not time out as well.
  inviteTimer_->stop();
  if (!ok) {
    // If the timeout has already reported the failure, the request is no longer pending and a
    // failed reply that comes later stays silent.
    if (inviteRequestPending_ && !inviteRequestQuiet_)
      showErrorBox(u8("刷新失败，请检查您的网络并重试"));
    inviteRequestPending_ = false;
    setWaiting(false);
    return;
  }
  setWaiting(false);
  inviteRequestPending_ = false;
  // Success does not depend on the pending flag: a list that arrives after the timeout is still
  // shown.
  ui_.listWidget_meeting->clear();
  QList<InviteMeetingInfo> rooms = respond.rooms;
  // Stable, so meetings with equal start times keep the order of the reply.
  std::stable_sort(rooms.begin(), rooms.end(), &hubclient::inviteStartTimeLess);
  // Read once, so that all rows are built against the same moment.
  const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
  for (const InviteMeetingInfo& room : rooms) {
    auto* row = new Cmitem(room, now);
    row->setOwnedMeeting(loginRespond_.user_id == room.owner_id);
    auto* item = new QListWidgetItem;
    item->setSizeHint(QSize(0, 94));
    // The item must be in the list before setItemWidget. The list then owns item and row, and
    // clear() deletes both.
    ui_.listWidget_meeting->addItem(item);
    ui_.listWidget_meeting->setItemWidget(item, row);
    ui_.listWidget_meeting->setCurrentItem(item);
    connect(row, &Cmitem::sig_start_meeting, this, &hubclient::slot_start_arranged_meeting);
    connect(row, &Cmitem::sig_join_meeting, this, &hubclient::slot_join_arranged_meeting);
  }
  // Each row became the current one as it was added, which leaves the last one current; this
  // brings the first meetings back into view.
  ui_.listWidget_meeting->scrollToTop();
  updateInfoPage();
}

// Picks list or empty tip by the row count, so call it after filling. The side is kept: with no
// meetings, page 0 becomes page 2 with tip 0; a later refresh that brings three still counts as
// the meeting side and returns to page 0.
void hubclient::updateInfoPage() {
  const int info = ui_.stackedWidget_info->currentIndex();
  const bool meetingSide =
      info == 0 || (info == 2 && ui_.stackedWidget_empty_tip->currentIndex() == 0);
  if (meetingSide) {
    if (ui_.listWidget_meeting->count() == 0) {
      ui_.stackedWidget_info->setCurrentIndex(2);
      ui_.stackedWidget_empty_tip->setCurrentIndex(0);
    } else {
      ui_.stackedWidget_info->setCurrentIndex(0);
    }
  } else if (ui_.listWidget_record->count() == 0) {
    ui_.stackedWidget_info->setCurrentIndex(2);
    ui_.stackedWidget_empty_tip->setCurrentIndex(1);
  } else {
    ui_.stackedWidget_info->setCurrentIndex(1);
  }
}

// --- local recordings --------------------------------------------------------

void hubclient::loadRecordingList() {
  // This also starts the delayed timer, so the checked conference tab is requested again three
  // seconds later.
  clearConferenceLists();
  ui_.listWidget_record->clear();
  const QDir root(recordingRoot());
  // A missing folder is no error: the list stays empty and updateInfoPage shows the tip.
  if (root.exists()) {
    // Each recording is a folder, so plain files are skipped. QDir::Time puts the latest modified
    // first.
    const QFileInfoList entries =
        root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo& entry : entries) {
      // Matches the room id of the login reply anywhere in the folder name, so the reply must be
      // set before the list is loaded.
      if (!entry.fileName().contains(loginRespond_.room_id))
        continue;
      auto* item = new QListWidgetItem;
      item->setSizeHint(QSize(0, 96));
      auto* row = new CRecboxItem(entry.fileName(),
                                  entry.lastModified().toString("yyyy/MM/dd hh:mm:ss"),
                                  entry.absoluteFilePath(), item);
      ui_.listWidget_record->addItem(item);
      ui_.listWidget_record->setItemWidget(item, row);
      connect(row, &CRecboxItem::sig_convert_recbox, this, &hubclient::slot_convert_recboxs);
    }
  }
  updateInfoPage();
}

void hubclient::slot_convert_recboxs(QString path) {
  // Calling an empty std::function would throw, hence the test before the default converter takes
  // over.
  if (recboxConverter_)
    recboxConverter_(path);
  else
    convertKvfToMp4(path);
}
