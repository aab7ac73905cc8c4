/*
 * Turns the library's C callbacks into signals of Conference_Agent. initConferenceCallBack() has
 * to run first: it fills one table of static functions and hands it to the library. Most answers
 * come with a matchKey: the callback decodes texts and blocks, takes the stored request of the
 * expected type from AgentRequestMap and emits it together with the result. Notifications have no
 * key and are emitted with what they brought. Signals are emitted on the thread that called back,
 * so a receiver living in another thread gets them queued under Qt's automatic connection.
 */
#include "agents/conference_callback.h"

#include <new>

#include <QVariant>
#include <QtDebug>

#include "agents/agent_request_map.h"
#include "agents/conference_agent.h"
#include "agents/conference_blocks.h"
#include "agents/kept_lists.h"
#include "agents/mx_text.h"

namespace {

// Builds the prefix of the log lines, for example
// "Conference_CallBack::callback_onDeleteConference". The list callbacks also pass it as |where|,
// so a refused array is logged under the callback that received it.
QString name(const char* callback) {
  return QStringLiteral("Conference_CallBack::") + QLatin1String(callback);
}

QString num(int value) {
  return QString::number(value);
}

// The request stored under |matchKey|, or a default one when none of that
// type is there (never stored, already answered, or another request).
template <typename Request>
Request takeRequest(unsigned int matchKey) {
  // |stored| starts out invalid, and an invalid QVariant matches no registered type, so an unknown
  // key ends in the default request as well.
  QVariant stored;
  AgentRequestMap::instance()->take(matchKey, stored);
  // The type id has to match exactly. On a mismatch nothing is put back into the map here, so a
  // callback that asks for the wrong type gets a blank request and doesn't leave the real one for
  // a later call.
  if (stored.userType() != qMetaTypeId<Request>())
    return Request();
  return stored.value<Request>();
}

Conference_Agent* agent() {
  return Conference_Agent::instance();
}

// Every value is put in at once, so that a "%1" inside a text stays as it is.
void logLine(const QString& pattern, const QString& a1, const QString& a2, const QString& a3) {
  qDebug().noquote() << pattern.arg(a1, a2, a3);
}
// The overload is picked by the number of values, which has to equal the number of different
// markers in the pattern.
void logLine(const QString& pattern, const QString& a1, const QString& a2, const QString& a3,
             const QString& a4) {
  qDebug().noquote() << pattern.arg(a1, a2, a3, a4);
}
void logLine(const QString& pattern, const QString& a1, const QString& a2, const QString& a3,
             const QString& a4, const QString& a5) {
  qDebug().noquote() << pattern.arg(a1, a2, a3, a4, a5);
}

// Shared by the current and the historical member list. An unreadable array gives an empty list,
// and the callers emit their signal all the same, so the request is still answered.
QList<Agent_ConferenceMemberInfo> memberInfos(const ConferenceMemberData* members, int count,
                                              bool withDeviceType, const QString& where,
                                              bool logEach) {
  QList<Agent_ConferenceMemberInfo> list;
  if (!readableArray(members, count, where))
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    list.append(toConferenceMemberInfo(members[i], withDeviceType));
    // Logs from the converted record, after the append, so the line shows what the receiver will
    // get and not the raw block.
    if (logEach)
      qDebug().noquote() << where << list.last().field17 << list.last().memberId
                         << list.last().field2;
  }
  return list;
}

// An empty result has two causes: a count of zero or less, which is silent, or an array that
// readableArray() refused, which leaves a log line. The receiver sees no difference between them.
QList<Agent_FaildConferenceMemberInfo> failedMembers(const FailedMemberData* failed, int count,
                                                     const QString& where) {
  QList<Agent_FaildConferenceMemberInfo> list;
  if (!readableArray(failed, count, where))
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i)
    list.append(toFailedMember(failed[i]));
  return list;
}

}  // namespace

Conference_CallBack* Conference_CallBack::instance() {
  // Created on the first call; C++ guarantees that threads arriving together get the same object.
  // It is held by pointer and so not destroyed at program exit, which keeps table_ in place for
  // callbacks that come late.
  static Conference_CallBack* callBack = new Conference_CallBack;
  return callBack;
}

void Conference_CallBack::initConferenceCallBack() {
  qDebug() << "__________initConferenceCallBack__________";
  // The table is built once. A later call skips the filling and registers the same table again.
  if (!table_) {
    // The parentheses matter: they value-initialize the table, and without them the slots of a
    // plain struct would start with arbitrary contents. A slot not assigned below therefore stays
    // null.
    table_ = new (std::nothrow) ConferenceCallbackTable();  // every slot null
    // nothrow makes a failed allocation return null. Nothing is registered then, and as table_
    // stays null the next call tries again.
    if (!table_)
      return;
    ConferenceCallbackTable& t = *table_;
    // The slots don't share one signature: some callbacks get the conference id before the reason,
    // others after it. A function must match its own slot's order, and the signals mostly repeat
    // that order.
    t.onReceivedConferenceNotification = callback_onReceivedConferenceNotification;
    t.onCreateConference = callback_onCreateConference;
    t.onDeleteConference = callback_onDeleteConference;
    t.onUpdateConference = callback_onUpdateConference;
    t.onGetConferenceInfo = callback_onGetConferenceInfo;
    t.onGetConferenceInfoList = callback_onGetConferenceInfoList;
    t.onGetHistoryConferenceInfoList = callback_onGetHistoryConferenceInfoList;
    t.onLockConference = callBack_onLockConference;
    t.onMemberJoinConference = callback_onMemberJoinConference;
    t.onMemberQuitConference = callback_onMemberQuitConference;
    t.onUpdateConferenceMember = callback_onUpdateConferenceMember;
    t.onGetConferenceMemberInfo = callback_onGetConferenceMemberInfo;
    t.onGetConferenceMemberInfoList = callback_onGetConferenceMemberInfoList;
    t.onConferenceInviteMember = callback_onConferenceInviteMember;
    t.onConferenceMemberRejectInvitation = callback_onConferenceMemberRejectInvitation;
    t.onConferenceKickoutMember = callback_onConferenceKickoutMember;
    t.onSetConferenceMemberRole = callback_onSetConferenceMemberRole;
    t.onGetHistoryConferenceMemberInfoList = callback_onGetHistoryConferenceMemberInfoList;
    t.onConferenceSendCmd = callback_onConferenceSendCmd;
    t.onConferenceMediaControl = callback_onConferenceMediaControl;
    t.onConferenceRecord = callback_onConferenceRecord;
    t.onGetConferenceRecordList = callback_onGetConferenceRecordList;
    t.onConferenceAudioPlay = callback_onConferenceAudioPlay;
    t.onConferenceStartPublishVideo = callback_onConferenceStartPublishVideo;
    t.onConferenceStopPublishVideo = callback_onConferenceStopPublishVideo;
    t.onConferenceStartScreenSharing = callback_onConferenceStartScreenSharing;
    t.onConferenceStopScreenSharing = callback_onConferenceStopScreenSharing;
    t.onConferenceStartPublishVoice = callback_onConferenceStartPublishVoice;
    t.onConferenceStopPublishVoice = callback_onConferenceStopPublishVoice;
    t.onConferenceRequestMemberVideo = callback_onConferenceRequestMemberVideo;
    t.onConferenceCancelMemberVideo = callback_onConferenceCancelMemberVideo;
    t.onReceivedConferenceInviteNotification = callback_onReceivedConferenceInviteNotification;
    t.onReceivedConferenceAppointmentNotification =
        callback_onReceivedConferenceAppointmentNotification;
    t.onReceivedConferenceBeforeStartNotification =
        callback_onReceivedConferenceBeforeStartNotification;
    t.onReceivedConferenceBeforeEndNotification =
        callback_onReceivedConferenceBeforeEndNotification;
    t.onReceivedConferenceEndNotification = callback_onReceivedConferenceEndNotification;
    t.onConferenceParticipantNotification = callback_onConferenceParticipantNotification;
  }
  // Comes after the slots are filled, so that the library isn't given a table that is still being
  // set up. The table must stay allocated from here on, as the pointer has been handed out.
  SetConfCallBackFuction(table_);
}

// The pattern of most answers below: decode the texts, log them, take the request, emit. The
// reason is passed on without a test, so a failed request reaches the receiver by the same signal
// as a successful one.
void Conference_CallBack::callback_onCreateConference(unsigned int matchKey, int reason,
                                                      const char* confId, const char* json) {
  const QString id = fromMxText(confId), js = fromMxText(json);
  logLine(QStringLiteral("%1, reason=%2, confId=%3, jsonString=%4"),
          name("callback_onCreateConference"), num(reason), id, js);
  // The request is taken while the arguments are built, before any slot runs. A slot that looked
  // up the same key again would no longer find it, so it has to use the request it is given.
  Q_EMIT agent()->sig_onCreateConference(takeRequest<Agent_RequestCreateConf>(matchKey), reason,
                                       id, js);
}

// The library sends no conference id with this answer. The receiver has the stored request and the
// json to tell which conference is meant, and after an unknown key the request is a default one.
void Conference_CallBack::callback_onDeleteConference(unsigned int matchKey, int reason,
                                                      const char* json) {
  const QString js = fromMxText(json);
  logLine(QStringLiteral("%1, reason=%2, jsonString=%3"), name("callback_onDeleteConference"),
          num(reason), js);
  Q_EMIT agent()->sig_onDeleteConference(takeRequest<Agent_RequestDeleteConf>(matchKey), reason,
                                       js);
}

void Conference_CallBack::callback_onUpdateConference(unsigned int matchKey, int reason,
                                                      const char* json) {
  const QString js = fromMxText(json);
  logLine(QStringLiteral("%1, reason=%2, jsonString=%3"), name("callback_onUpdateConference"),
          num(reason), js);
  Q_EMIT agent()->sig_onUpdateConference(takeRequest<Agent_RequestUpdateConf>(matchKey), reason,
                                       js);
}

void Conference_CallBack::callback_onGetConferenceInfo(unsigned int matchKey, int reason,
                                                       const ConferenceInfoData* info,
                                                       const char* json) {
  // Stays a default record when |info| is null. The signal goes out even so, which takes the
  // request out of the map and lets the receiver see the reason.
  Agent_ConfInfo record;
  if (info) {
    qDebug().noquote() << name("callback_onGetConferenceInfo") << fromMxField(info->confId);
    // The join fields, 31 to 35, are not read for this answer and keep their defaults.
    record = toConfInfo(*info, false);
  }
  Q_EMIT agent()->sig_onGetConferenceInfo(takeRequest<Agent_RequestGetConfInfo>(matchKey), reason,
                                        record, fromMxText(json));
}

namespace {

// A null array used to leave the request in the map and the window
// waiting: it is answered with an empty list instead.
void logNullList(const QString& callback, int reason, int count) {
  // Logged for a null array whatever the count is, even zero, where readableArray() would be
  // silent. The Chinese text says that the conference list query went wrong.
  logLine(QStringLiteral("%1,reason=%2,count=%3,%4"), callback, num(reason), num(count),
          QStringLiteral("查询会议列表异常"));
}

// The conference lists go out in bursts, to receivers on the GUI thread
// (and elsewhere): each is freed here, on the library's threads, once
// they are done with it.
constexpr size_t kKeptConferenceLists = 16;
// Made on first use and, being held by pointer, not destroyed at exit, so a list answer arriving
// during shutdown still finds it.
KeptLists<QList<Agent_ConfInfo>>& keptConferenceLists() {
  static auto* kept = new KeptLists<QList<Agent_ConfInfo>>(kKeptConferenceLists);
  return *kept;
}

}  // namespace

void Conference_CallBack::callback_onGetConferenceInfoList(unsigned int matchKey, int reason,
                                                           int count,
                                                           const ConferenceInfoData* infos,
                                                           const char* json) {
  const QString where = name("callback_onGetConferenceInfoList");
  QList<Agent_ConfInfo> list;
  // Null is handled apart from toConfInfoList() to get its own log line, which also has the
  // reason. Both branches go on to the emit.
  if (!infos)
    logNullList(where, reason, count);
  else
    list = toConfInfoList(infos, count, where);
  // The library's count isn't part of the signal. The list may be shorter, since blocks with an
  // empty id are dropped, so the receiver has to go by the list's size.
  Q_EMIT agent()->sig_onGetConferenceInfoList(takeRequest<Agent_RequestGetConfInfoList>(matchKey),
                                            reason, list, fromMxText(json));
  // Done after the emit, when queued receivers already hold their own reference to the list's
  // shared data. QList copies share one buffer, and the thread that drops the last reference frees
  // it; the extra reference held here is meant to keep that off the receiver's thread.
  keptConferenceLists().keep(list);
}

void Conference_CallBack::callback_onGetHistoryConferenceInfoList(
    unsigned int matchKey, int reason, int count, const ConferenceInfoData* infos,
    const char* json) {
  const QString where = name("callback_onGetHistoryConferenceInfoList");
  // Decoded up front because it is used twice, in the log line and in the signal.
  const QString js = fromMxText(json);
  QList<Agent_ConfInfo> list;
  if (!infos) {
    logNullList(where, reason, count);
  } else {
    logLine(QStringLiteral("%1,reason=%2,count=%3,jsonString=%4"), where, num(reason),
            num(count), js);
    list = toConfInfoList(infos, count, where);
  }
  // Unlike the current list, this one isn't handed to keptConferenceLists(), so its data may be
  // freed on the thread of whichever receiver finishes last.
  Q_EMIT agent()->sig_onGetHistoryConferenceInfoList(
      takeRequest<Agent_RequestGetHistoryConfInfoList>(matchKey), reason, list, js);
}

// The id comes before the reason here, in the library's call as well as in the signal, the reverse
// of callback_onCreateConference.
void Conference_CallBack::callBack_onLockConference(unsigned int matchKey, const char* confId,
                                                    int reason, const char* json) {
  const QString id = fromMxText(confId), js = fromMxText(json);
  logLine(QStringLiteral("%1,confId=%2,reason=%3,jsonString=%4"),
          name("callBack_onLockConference"), id, num(reason), js);
  Q_EMIT agent()->sig_onLockConference(takeRequest<Agent_RequestLockConf>(matchKey), id, reason,
                                     js);
}

void Conference_CallBack::callback_onMemberJoinConference(unsigned int matchKey, int reason,
                                                          const ConferenceInfoData* info,
                                                          const char* json) {
  // A null |info| again gives a default record. With a block, true asks for fields 31 to 35 too;
  // the other callbacks that convert a conference leave them out.
  Agent_ConfInfo record;
  if (info)
    record = toConfInfo(*info, true);
  Q_EMIT agent()->sig_onMemberJoinConference(takeRequest<Agent_RequestMemberJoinConf>(matchKey),
                                           reason, record, fromMxText(json));
}

// This answer and several below go straight to the signal without a log line, so a missing log
// entry doesn't mean that the callback wasn't called.
void Conference_CallBack::callback_onMemberQuitConference(unsigned int matchKey, int reason,
                                                          const char* json) {
  Q_EMIT agent()->sig_onMemberQuitConference(takeRequest<Agent_RequestMemberQuitConf>(matchKey),
                                           reason, fromMxText(json));
}

void Conference_CallBack::callback_onUpdateConferenceMember(unsigned int matchKey, int reason,
                                                            const char* json) {
  Q_EMIT agent()->sig_onUpdateConferenceMember(
      takeRequest<Agent_RequestUpdateConfMember>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onGetConferenceMemberInfo(unsigned int matchKey, int reason,
                                                             const char* confId,
                                                             const ConferenceMemberData* member,
                                                             const char* json) {
  const QString id = fromMxText(confId), js = fromMxText(json);
  // The values are matched by marker number and not by their place in the text: js is the third
  // value and fills %3, id is the fourth and fills %4, although the id is printed first.
  logLine(QStringLiteral("%1,reason=%2,confId=%4,jsonString=%3"),
          name("callback_onGetConferenceMemberInfo"), num(reason), js, id);
  // Without a member block the receiver gets a default record beside the real reason, id and json.
  Agent_ConferenceMemberInfo record;
  if (member)
    record = toConferenceMemberInfo(*member, false);
  Q_EMIT agent()->sig_onGetConferenceMemberInfo(
      takeRequest<Agent_RequestGetConfMemberInfo>(matchKey), reason, id, record, js);
}

void Conference_CallBack::callback_onGetConferenceMemberInfoList(
    unsigned int matchKey, int reason, const char* confId, int count,
    const ConferenceMemberData* members, const char* json) {
  const QString where = name("callback_onGetConferenceMemberInfoList");
  const QString id = fromMxText(confId), js = fromMxText(json);
  // Written before the array is checked, so the count in this line is the library's figure even
  // when the list ends up empty.
  logLine(QStringLiteral("%1,reason=%2,jsonString=%3,count=%4,confId=%5"), where, num(reason),
          js, num(count), id);
  // The first true copies the device type into each record, the second logs one line per member. A
  // list of 200 members thus writes 200 lines after the summary line.
  const QList<Agent_ConferenceMemberInfo> list = memberInfos(members, count, true, where, true);
  Q_EMIT agent()->sig_onGetConferenceMemberInfoList(
      takeRequest<Agent_RequestGetConfMemberInfoList>(matchKey), reason, id, list, js);
}

void Conference_CallBack::callback_onGetHistoryConferenceMemberInfoList(
    unsigned int matchKey, const char* confId, int reason, int count,
    const ConferenceMemberData* members, const char* json) {
  const QString where = name("callback_onGetHistoryConferenceMemberInfoList");
  const QString id = fromMxText(confId), js = fromMxText(json);
  logLine(QStringLiteral("%1,reason=%2,jsonString=%3,count=%4,confId=%5"), where, num(reason),
          js, num(count), id);
  // Both switches are off: records from history keep the default deviceType, and members aren't
  // logged one by one.
  const QList<Agent_ConferenceMemberInfo> list = memberInfos(members, count, false, where, false);
  Q_EMIT agent()->sig_onGetHistoryConferenceMemberInfoList(
      takeRequest<Agent_RequestGetHistoryConferenceMemberInfoList>(matchKey), reason, id, list,
      js);
}

void Conference_CallBack::callback_onConferenceInviteMember(unsigned int matchKey, int reason,
                                                            const char* confId, int count,
                                                            const FailedMemberData* failed,
                                                            const char* json) {
  const QString where = name("callback_onConferenceInviteMember");
  const QString id = fromMxText(confId), js = fromMxText(json);
  logLine(QStringLiteral("%1,reason=%2,jsonString=%3,confId=%4"), where, num(reason), js, id);
  // The count isn't in the log line above. If it is positive and the array can't be read, the
  // warning from readableArray() shows it.
  const QList<Agent_FaildConferenceMemberInfo> list = failedMembers(failed, count, where);
  Q_EMIT agent()->sig_onConferenceInviteMember(
      takeRequest<Agent_RequestConfInviteMember>(matchKey), reason, id, list, js);
}

void Conference_CallBack::callback_onConferenceMemberRejectInvitation(unsigned int matchKey,
                                                                      const char* confId,
                                                                      int reason,
                                                                      const char* json) {
  Q_EMIT agent()->sig_onConferenceMemberRejectInvitation(
      takeRequest<Agent_RequestConfMemberRejectInvitation>(matchKey), fromMxText(confId), reason,
      fromMxText(json));
}

void Conference_CallBack::callback_onConferenceKickoutMember(unsigned int matchKey, int reason,
                                                             const char* confId, int count,
                                                             const FailedMemberData* failed,
                                                             const char* json) {
  // Same path as for invited members but without a summary line; the callback's name is built just
  // for the warning about an unreadable array.
  const QList<Agent_FaildConferenceMemberInfo> list =
      failedMembers(failed, count, name("callback_onConferenceKickoutMember"));
  Q_EMIT agent()->sig_onConferenceKickoutMember(
      takeRequest<Agent_RequestConfKickoutMember>(matchKey), reason, fromMxText(confId), list,
      fromMxText(json));
}

void Conference_CallBack::callback_onSetConferenceMemberRole(unsigned int matchKey,
                                                             const char* confId, int reason,
                                                             const char* json) {
  // The arguments of the signal may be evaluated in any order. Keep them independent of each
  // other, or move a step that must come first into a local variable.
  Q_EMIT agent()->sig_onSetConferenceMemberRole(
      takeRequest<Agent_RequestSetConfMemberRole>(matchKey), fromMxText(confId), reason,
      fromMxText(json));
}

void Conference_CallBack::callback_onConferenceSendCmd(unsigned int matchKey, const char* confId,
                                                       int reason, const char* json) {
  const QString id = fromMxText(confId), js = fromMxText(json);
  logLine(QStringLiteral("%1,confId=%2,reason=%3,jsonString=%4"),
          name("callback_onConferenceSendCmd"), id, num(reason), js);
  Q_EMIT agent()->sig_onConferenceSendCmd(takeRequest<Agent_RequestConfSendCmd>(matchKey), id,
                                        reason, js);
}

void Conference_CallBack::callback_onConferenceMediaControl(unsigned int matchKey, int reason,
                                                            const char* json) {
  // Kept in a local because it is needed twice, for the log and for the signal. A second
  // takeRequest() with this key would give a default request.
  const Agent_RequestConfMediaControl request =
      takeRequest<Agent_RequestConfMediaControl>(matchKey);
  const QString js = fromMxText(json);
  // Uses qInfo, so the line remains in builds that switch off qDebug output. The parts are
  // streamed and not put into a pattern, so percent signs in the json or the request do no harm.
  qInfo().noquote() << "\nConferenceMediaControl callback :"
                    << "reason: " << reason << "json: " << js << "\n"
                    << "request: " << request.toString();
  Q_EMIT agent()->sig_onConferenceMediaControl(request, reason, js);
}

void Conference_CallBack::callback_onConferenceRecord(unsigned int matchKey, int reason,
                                                      const char* json) {
  Q_EMIT agent()->sig_onConferenceRecord(takeRequest<Agent_RequestConfRecord>(matchKey), reason,
                                       fromMxText(json));
}

void Conference_CallBack::callback_onGetConferenceRecordList(unsigned int matchKey,
                                                             const char* /*confId*/, int reason,
                                                             int count,
                                                             const RecordingFileData* files) {
  // Taken before the reason is looked at, so a failed query also clears its entry from the map.
  const Agent_RequestConfRecordList request = takeRequest<Agent_RequestConfRecordList>(matchKey);
  QList<Agent_ConfRecbox> list;
  // The reason is tested first: after a failure the array and count aren't looked at, and a null
  // array then causes no warning. The receiver gets an empty list with the reason.
  if (reason == MXSDK_REASON_OK &&
      readableArray(files, count, name("callback_onGetConferenceRecordList"))) {
    list.reserve(count);
    for (int i = 0; i < count; ++i)
      list.append(toRecbox(files[i]));
  }
  // The library's conference id is not passed on and this callback has no json, so the receiver
  // depends on the request to know which conference the files belong to.
  Q_EMIT agent()->sig_onGetConferenceRecordList(request, reason, list);
}

// Start and stop of video, screen sharing and voice are six answers of one shape. They differ in
// the request type and the signal, and those two have to be changed together when one is copied.
void Conference_CallBack::callback_onConferenceStartPublishVideo(unsigned int matchKey,
                                                                 int reason, const char* json) {
  Q_EMIT agent()->sig_onConferenceStartPublishVideo(
      takeRequest<Agent_RequestConfStartPublishVideo>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onConferenceStopPublishVideo(unsigned int matchKey,
                                                                int reason, const char* json) {
  // The type named here must be the one stored when the request was sent. The start type would
  // compile in takeRequest(), but at run time its check would fail and yield a blank request.
  Q_EMIT agent()->sig_onConferenceStopPublishVideo(
      takeRequest<Agent_RequestConfStopPublishVideo>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onConferenceStartScreenSharing(unsigned int matchKey,
                                                                  int reason, const char* json) {
  Q_EMIT agent()->sig_onConferenceStartScreenSharing(
      takeRequest<Agent_RequestConfStartScreenSharing>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onConferenceStopScreenSharing(unsigned int matchKey,
                                                                 int reason, const char* json) {
  Q_EMIT agent()->sig_onConferenceStopScreenSharing(
      takeRequest<Agent_RequestConfStopScreenSharing>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onConferenceStartPublishVoice(unsigned int matchKey,
                                                                 int reason, const char* json) {
  Q_EMIT agent()->sig_onConferenceStartPublishVoice(
      takeRequest<Agent_RequestConfStartPublishVoice>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onConferenceStopPublishVoice(unsigned int matchKey,
                                                                int reason, const char* json) {
  Q_EMIT agent()->sig_onConferenceStopPublishVoice(
      takeRequest<Agent_RequestConfStopPublishVoice>(matchKey), reason, fromMxText(json));
}

void Conference_CallBack::callback_onReceivedConferenceNotification(
    const ConferenceNotificationData* block, const char* json) {
  // There is no key, since nothing was asked. A null block becomes a default message and the json
  // is still delivered, so a receiver must be ready for an empty conference id.
  Q_EMIT agent()->sig_onReceivedConferenceNotification(
      block ? toConfNtyMsg(*block) : Agent_ConfNtyMsg(), fromMxText(json));
}

void Conference_CallBack::callback_onReceivedConferenceInviteNotification(
    const InviteNotificationData* block, const char* json) {
  // The message's field5 keeps its default even when a block is present, as the conversion has no
  // source for it.
  Q_EMIT agent()->sig_onReceivedConferenceInviteNotification(
      block ? toConfInviteNtyMsg(*block) : Agent_ConfInviteNtyMsg(), fromMxText(json));
}

void Conference_CallBack::callback_onReceivedConferenceAppointmentNotification(
    const AppointmentNotificationData* block, const char* json) {
  Q_EMIT agent()->sig_onReceivedConferenceAppointmentNotification(
      block ? toConfAppointmentNtyMsg(*block) : Agent_ConfAppointmentNtyMsg(), fromMxText(json));
}

void Conference_CallBack::callback_onReceivedConferenceBeforeStartNotification(
    const ReminderNotificationData* block, const char* json) {
  // Both reminders arrive in the same block type, and the return type can't be deduced from the
  // argument. The template argument is thus what decides which record is built, and it has to
  // match the signal.
  Q_EMIT agent()->sig_onReceivedConferenceBeforeStartNotification(
      block ? toReminder<Agent_ConfBeforeStartNtyMsg>(*block) : Agent_ConfBeforeStartNtyMsg(),
      fromMxText(json));
}

void Conference_CallBack::callback_onReceivedConferenceBeforeEndNotification(
    const ReminderNotificationData* block, const char* json) {
  Q_EMIT agent()->sig_onReceivedConferenceBeforeEndNotification(
      block ? toReminder<Agent_ConfBeforeEndNtyMsg>(*block) : Agent_ConfBeforeEndNtyMsg(),
      fromMxText(json));
}

void Conference_CallBack::callback_onReceivedConferenceEndNotification(
    const EndNotificationData* block, const char* json) {
  // Both arms of the conditional give a record of the same type, so the signal is emitted once in
  // either case.
  Q_EMIT agent()->sig_onReceivedConferenceEndNotification(
      block ? toConfEndNtyMsg(*block) : Agent_ConfEndNtyMsg(), fromMxText(json));
}

void Conference_CallBack::callback_onConferenceParticipantNotification(
    const char* confId, int count, const ParticipantData* participants) {
  // A negative count is no list at all; 0 is a conference left empty.
  if (count < 0)
    return;
  // Traced by count: -1 has returned above without a signal, 0 emits an empty list, and 3 with a
  // readable array emits three entries in the library's order. A positive count with an unreadable
  // array is logged and still emits an empty list.
  QList<Agent_ConferenceParticipantMemberInfo> list;
  if (readableArray(participants, count, name("callback_onConferenceParticipantNotification"))) {
    list.reserve(count);
    for (int i = 0; i < count; ++i)
      list.append(toParticipant(participants[i]));
  }
  Q_EMIT agent()->sig_onConferenceParticipantNotification(fromMxText(confId), list);
}

// No key arrives with this answer and no request is looked up. The id, the member and the media
// source type are passed on instead, so that the receiver can match the answer to what it asked
// for.
void Conference_CallBack::callback_onConferenceRequestMemberVideo(int reason, const char* confId,
                                                                  const char* member,
                                                                  int mediaSourceType,
                                                                  const char* json) {
  Q_EMIT agent()->sig_onConferenceRequestMemberVideo(reason, fromMxText(confId),
                                                   fromMxText(member), mediaSourceType,
                                                   fromMxText(json));
}

void Conference_CallBack::callback_onConferenceCancelMemberVideo(int reason, const char* confId,
                                                                 const char* member,
                                                                 int mediaSourceType,
                                                                 const char* json) {
  // The signal repeats the library's parameter order. The id and the member are both texts, so
  // swapping them would compile unnoticed.
  Q_EMIT agent()->sig_onConferenceCancelMemberVideo(reason, fromMxText(confId),
                                                  fromMxText(member), mediaSourceType,
                                                  fromMxText(json));
}

void Conference_CallBack::callback_onConferenceAudioPlay(unsigned int /*unused*/, int reason,
                                                         const char* json) {
  // The first parameter isn't used and no request is looked up, so the receiver gets the reason
  // and the json alone.
  Q_EMIT agent()->sig_onConferenceAudioPlay(reason, fromMxText(json));
}
