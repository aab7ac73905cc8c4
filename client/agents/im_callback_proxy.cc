/*
 * Receives the IM library's callbacks as static functions and passes them on as signals of the one
 * IM_Agent, with records converted by the functions of im_callback_blocks. registerCallBacks fills
 * the table, creates the batch of received messages on its own thread and then hands the table to
 * the library. Ordinary received messages are added to that batch; the other callbacks seal it
 * first, then convert and emit, which keeps messages and events in order. Result callbacks carry a
 * reason, and a failed send or member query also leaves a dump in the debug log. Group notices
 * share one callback, which picks the body's type by number.
 */
#include "agents/im_callback_proxy.h"

#include <cstring>

#include <QStringList>
#include <QVariant>
#include <QtDebug>

#include "agents/agent_request_map.h"
#include "agents/im_agent.h"
#include "agents/im_callback_blocks.h"
#include "agents/mx_text.h"
#include "agents/received_message_batch.h"

namespace {

// The kinds of message the callbacks look at.
constexpr int kLinkPreviewFile = 8;
// Written over the type of the stored message when a withdrawal succeeds, before it goes out as an
// operation notice.
constexpr int kWithdrawNotice = 25;
// Picks the signal a batched message leaves by.
constexpr int kConferenceMessage = 50;

// The reason that counts as success. It decides whether a failure is dumped and whether a
// withdrawal notice follows; result signals go out with any reason.
constexpr int kSuccess = 200;

// Builds a new text on each call, for example "IM_CallBackProxy::callback_onQuitGroup", for use in
// log lines.
QString where(const char* callback) {
  return QStringLiteral("IM_CallBackProxy::") + QLatin1String(callback);
}

// Asked for at each emit instead of being kept in a variable of this code.
IM_Agent* agent() { return IM_Agent::instance(); }

// Meeting messages and the others share one batch: they reach their
// receivers in the order the library gave them. Every other callback
// seals the batch before it emits, so that a library thread's messages
// and its other events keep their order too.
ReceivedMessageBatch& receivedMessages() {
  // Made once by the first call, which has to be the one in registerCallBacks, and never deleted:
  // a library thread that calls in while the process exits still finds it, where a static object
  // could already be destroyed.
  static ReceivedMessageBatch* batch = new ReceivedMessageBatch([](const ChatMsgData& msg) {
    // Runs when the batch delivers, not when the library calls in, and works on the converted
    // record. Type 50 goes to the meeting signal and any other type to the general one.
    if (msg.msgType() == kConferenceMessage)
      Q_EMIT agent()->sig_onReceiveConfMessage(msg);
    else
      Q_EMIT agent()->sig_onReceiveMessage(msg);
  });
  return *batch;
}

// Fifty dashes, built on first use and shared by the dumps through the reference.
const QString& rule() {
  static const QString line = QString(50, QLatin1Char('-'));
  return line;
}

// The line break comes first, so lines are simply appended to a dump: "reason" with 404 gives a
// new line " reason : 404". Label and value go in by one arg() call, so a %1 inside a value is
// left as it is.
QString dumpLine(const char* label, const QString& value) {
  return QStringLiteral("\n %1 : %2").arg(QLatin1String(label), value);
}

// The end of the failure dumps: the rule, a line break and three blanks.
QString dumpEnd() { return QStringLiteral("\n") + rule() + QStringLiteral("\n   "); }

// A text field's length in bytes, read no further than the field.
template <size_t N>
QString byteLength(const char (&field)[N]) {
  // N is deduced from the array, so the field itself must be passed; a pointer does not compile. A
  // 64-byte field without a NUL gives "64 bytes".
  return QStringLiteral("%1 bytes").arg(mxsdk::FieldLength(field, N));
}

// Collects the whole dump in one text and logs it with a single call, so that output of other
// threads does not land between its lines.
void dumpFailedSend(unsigned int matchKey, int reason, const MXMessageInfo* message) {
  QString dump = where("callback_onSendTextMessage");
  dump += QStringLiteral("\n") + rule();
  dump += dumpLine("matchKey", QString::number(matchKey));
  dump += dumpLine("reason", QString::number(reason));
  dump += QStringLiteral("\n") + rule();
  // Without a record the dump still has its key and reason, then the closing rule.
  if (message) {
    const MXMessageInfo& m = *message;
    dump += dumpLine("msgType", QString::number(m.msgType));
    dump += dumpLine("msgId", fromMxField(m.msgId));
    dump += dumpLine("dateCreated", fromMxField(m.dateCreated));
    dump += dumpLine("sender", fromMxField(m.sender));
    dump += dumpLine("receiver", fromMxField(m.receiver));
    dump += dumpLine("sessionId", fromMxField(m.sessionId));
    dump += dumpLine("sessionType", QString::number(m.sessionType));
    // What the user wrote stays out of the log: only its size goes in.
    dump += dumpLine("msgContent", byteLength(m.msgContent));
    dump += dumpLine("userData", byteLength(m.userData));
    dump += dumpLine("isOfflinePush", QString::number(m.isOfflinePush));
    dump += dumpLine("isReceiveOfflineMsg", QString::number(m.isReceiveOfflineMsg));
    dump += dumpLine("isSyncMsg", QString::number(m.isSyncMsg));
    dump += dumpLine("isHint", QString::number(m.isHint));
  }
  dump += dumpEnd();
  // noquote() keeps the line breaks; QDebug would otherwise put the text in quotes and escape
  // them.
  qDebug().noquote() << dump;
}

}  // namespace

// Made on first use and never deleted, so table_, whose address goes to the library, stays valid
// until the process ends.
IM_CallBackProxy* IM_CallBackProxy::instance() {
  static IM_CallBackProxy* proxy = new IM_CallBackProxy;
  return proxy;
}

// Call it on the thread that should deliver received messages, and before the library has any to
// report.
void IM_CallBackProxy::registerCallBacks() {
  // Clears the table first, so that an entry not assigned below is null and holds nothing from an
  // earlier call.
  table_ = MXMessageCallBackTable{};
  MXMessageCallBackTable& t = table_;
  t.onSendTextMessage = &callback_onSendTextMessage;
  t.onReceiveMessage = &callback_onReceiveMessage;
  t.onReceiveOfflineMessage = &callback_onReceiveOfflineMessage;
  t.onSendMediaFile = &callback_onSendMediaFile;
  t.onDownloadFileComplete = &callback_onDownloadFileComplete;
  t.onRateOfProgressAttach = &callback_onRateOfProgressAttach;
  t.onReceiveFile = &callback_onReceiveFile;
  t.onOfflineMessageCount = &callback_onOfflineMessageCount;
  t.onOfflineMessageComplete = &callback_onOfflineMessageComplete;
  t.onRecordingTimeOut = &callback_onRecordingTimeOut;
  t.onFinishedPlaying = &callback_onFinishedPlaying;
  t.onRecordingAmplitude = &callback_onRecordingAmplitude;
  t.onDeleteMessage = &callback_onDeleteMessage;
  t.onReceiveNoVersionMessage = &callback_onReceiveNoVersionMessage;
  t.onReceiveOpreateNoticeMessage = &callback_onReceiveOpreateNoticeMessage;
  t.onSetTopContact = &callback_onSetTopContact;
  t.onGetTopContact = &callback_onGetTopContact;
  t.onWithDrawMessage = &callback_onWithDrawMessage;
  t.onReceiveServerUndefineMessage = &callback_onReceiveServerUndefineMessage;
  t.onCreateGroup = &callback_onCreateGroup;
  t.onDismissGroup = &callback_onDismissGroup;
  t.onQuitGroup = &callback_onQuitGroup;
  t.onJoinGroup = &callback_onJoinGroup;
  t.onReplyRequestJoinGroup = &callback_onReplyRequestJoinGroup;
  t.onInviteJoinGroup = &callback_onInviteJoinGroup;
  t.onReplyInviteJoinGroup = &callback_onReplyInviteJoinGroup;
  t.onQueryOwnGroup = &callback_onQueryOwnGroup;
  t.onQueryGroupDetail = &callback_onQueryGroupDetail;
  t.onModifyGroup = &callback_onModifyGroup;
  t.onSearchPublicGroup = &callback_onSearchPublicGroup;
  t.onQueryGroupMember = &callback_onQueryGroupMember;
  t.onDeleteGroupMember = &callback_onDeleteGroupMember;
  t.onQueryGroupMemberCard = &callback_onQueryGroupMemberCard;
  t.onModifyGroupMemberCard = &callback_onModifyGroupMemberCard;
  t.onForbidMemberSpeakGroup = &callback_onForbidMemberSpeakGroup;
  t.onSetGroupMessageRule = &callback_onSetGroupMessageRule;
  t.onReceiveGroupNoticeMessage = &callback_onReceiveGroupNoticeMessage;
  t.onSetGroupMemberRole = &callback_onSetGroupMemberRole;
  t.onSearchPublicGroupPaging = &callback_onSearchPublicGroupPaging;
  // The batch delivers on the thread that makes it: this one.
  receivedMessages();
  // Has to be last: from here on the library may call in from its own threads, and by then both
  // the full table and the batch must exist.
  SetMessageCallBackFunction(&table_);
}

// ---------------------------------------------------------------------------
// Messages.

void IM_CallBackProxy::callback_onSendTextMessage(unsigned int matchKey, int reason,
                                                  const MXMessageInfo* message) {
  // Messages A and B, this result, then message C: sealing here keeps C from joining A and B ahead
  // of the result. The same holds for the seal at the top of the other callbacks.
  receivedMessages().seal();
  // The key appears only in this dump; the signal below goes out for success and failure alike, so
  // its receivers have to look at the reason.
  if (reason != kSuccess)
    dumpFailedSend(matchKey, reason, message);
  Q_EMIT agent()->sig_onSendTextMessage(
      reason, toChatMsgData(message, where("callback_onSendTextMessage")));
}

void IM_CallBackProxy::callback_onReceiveMessage(const MXMessageInfo* message) {
  // A missing record leaves its line here and arrives as the default
  // record. The caller's name is text only for that line: not made for
  // every message.
  if (!message)
    toChatMsgData(nullptr, where("callback_onReceiveMessage"));
  // No seal here, as it would end the batch at every message. A null record is added too, so that
  // it takes its place in the order like any other.
  receivedMessages().add(message);
}

void IM_CallBackProxy::callback_onReceiveOfflineMessage(const MXMessageInfo* message) {
  // Offline messages bypass the batch and are converted and emitted one at a time on the calling
  // thread. With Qt's automatic connections a receiver that lives on another thread gets the
  // record through its event queue.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onReceiveOfflineMessage(
      toChatMsgData(message, where("callback_onReceiveOfflineMessage")));
}

void IM_CallBackProxy::callback_onSendMediaFile(unsigned int, int reason,
                                                const MXMessageInfo* message, const char*) {
  // The key and the last text are unnamed because they go nowhere: receivers get the reason and
  // the record.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onSendMediaFile(reason,
                                      toChatMsgData(message, where("callback_onSendMediaFile")));
}

void IM_CallBackProxy::callback_onDownloadFileComplete(unsigned int, int reason,
                                                       const MXMessageInfo* message) {
  // Unlike a failed text message, a failed download leaves no dump; the reason in the signal is
  // the one trace of it here.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onDownloadFileComplete(
      reason, toChatMsgData(message, where("callback_onDownloadFileComplete")));
}

void IM_CallBackProxy::callback_onRateOfProgressAttach(unsigned int matchKey, uint64_t rateSize,
                                                       uint64_t fileSize,
                                                       const MXMessageInfo* message) {
  // The key is passed on so that receivers can tell transfers apart. As an int, 3000000000 arrives
  // as -1294967296, and a cast back to unsigned int restores it.
  receivedMessages().seal();
  // The signal carries the key as an int: keys from 2^31 on arrive negative.
  Q_EMIT agent()->sig_onRateOfProgressAttach(
      static_cast<int>(matchKey), rateSize, fileSize,
      toChatMsgData(message, where("callback_onRateOfProgressAttach")));
}

void IM_CallBackProxy::callback_onReceiveFile(const MXMessageInfo* message) {
  receivedMessages().seal();
  // Not const, because the user data of a link preview is replaced before the emit.
  ChatMsgData msg = toChatMsgData(message, where("callback_onReceiveFile"));
  // For type 8 the record's own userData gives way to the JSON built from its web fields. The test
  // of |message| lets a missing record go out as the plain default one, without a preview.
  if (message && msg.msgType() == kLinkPreviewFile)
    msg.setUserData(toLinkPreviewJson(message));
  Q_EMIT agent()->sig_onReceiveFile(msg);
}

void IM_CallBackProxy::callback_onOfflineMessageCount(int count) {
  // The count is handed on as the library gave it, with no range check.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onOfflineMessageCount(count);
}

void IM_CallBackProxy::callback_onOfflineMessageComplete() {
  // The signal carries no data, so its place among the other events is all it tells, and the seal
  // is what keeps that place.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onOfflineMessageComplete();
}

void IM_CallBackProxy::callback_onRecordingTimeOut(int ms, const char* sessionId) {
  // The session id is a bare pointer with no field width, hence fromMxText and not fromMxField.
  // This goes for the other single texts passed to callbacks as well.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onRecordingTimeOut(ms, fromMxText(sessionId));
}

void IM_CallBackProxy::callback_onFinishedPlaying(const char* sessionId, int reason) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onFinishedPlaying(fromMxText(sessionId), reason);
}

void IM_CallBackProxy::callback_onRecordingAmplitude(double amplitude, const char* sessionId) {
  // Every reading seals the batch too, so messages that arrive during a recording may be delivered
  // in smaller groups.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onRecordingAmplitude(amplitude, fromMxText(sessionId));
}

void IM_CallBackProxy::callback_onDeleteMessage(unsigned int, int reason, int type,
                                                const char* msgId) {
  // Reason and type are both ints, so swapping them would compile without a word; the order must
  // follow the signal's.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onDeleteMessage(reason, type, fromMxText(msgId));
}

void IM_CallBackProxy::callback_onReceiveNoVersionMessage(const MXMessageInfo* message) {
  // Handled apart from ordinary messages: the record goes straight to its own signal and never
  // enters the batch.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onReceiveNoVersionMessage(
      toChatMsgData(message, where("callback_onReceiveNoVersionMessage")));
}

void IM_CallBackProxy::callback_onReceiveOpreateNoticeMessage(const MXMessageInfo* message) {
  receivedMessages().seal();
  // Converted once and used for both the log line and the signal.
  const ChatMsgData msg = toChatMsgData(message, where("callback_onReceiveOpreateNoticeMessage"));
  // The line names the session and the two parties, not the message's content. Joined with blanks
  // it reads "... sessionId= S sender= A recever= B".
  const QStringList items = {QStringLiteral("callback_onReceiveOpreateNoticeMessage,"),
                             QStringLiteral("sessionId="), msg.sessionId(),
                             QStringLiteral("sender="),    msg.sender(),
                             QStringLiteral("recever="),   msg.receiver()};
  qDebug().noquote() << items.join(QLatin1Char(' '));
  Q_EMIT agent()->sig_onReceiveOpreateNoticeMessage(msg);
}

void IM_CallBackProxy::callback_onSetTopContact(unsigned int, int reason) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onSetTopContact(reason);
}

void IM_CallBackProxy::callback_onGetTopContact(unsigned int, int reason, int count,
                                                const char* const* contacts) {
  // A null array gives an empty list whatever the count says, and the signal still goes out with
  // its reason.
  receivedMessages().seal();
  const QStringList list = toTextList(contacts, count, where("callback_onGetTopContact"));
  Q_EMIT agent()->sig_onGetTopContact(reason, QList<QString>(list));
}

void IM_CallBackProxy::callback_onWithDrawMessage(unsigned int matchKey, int reason) {
  // Up to two signals follow: the plain result first, then on success an operation notice made
  // from the message stored with the request.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onWithDrawMessage(reason);
  // The request's record leaves the store whatever the result, so that a
  // second result under the same key finds nothing.
  QVariant stored;
  AgentRequestMap::instance()->take(matchKey, stored);
  // The type is tested because a QVariant can hold anything. If nothing was stored, or something
  // other than a message, the notice stays a default record.
  ChatMsgData notice;
  if (stored.userType() == qMetaTypeId<ChatMsgData>())
    notice = stored.value<ChatMsgData>();
  // Set after the copy, which would otherwise bring back the message's own type. On success a
  // notice therefore goes out with type 25 even when no message was found; on failure the record
  // is dropped.
  notice.setMsgType(kWithdrawNotice);
  if (reason == kSuccess)
    Q_EMIT agent()->sig_onReceiveOpreateNoticeMessage(notice);
}

void IM_CallBackProxy::callback_onReceiveServerUndefineMessage(const MXMessageInfo* message) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onReceiveServerUndefineMessage(
      toChatMsgData(message, where("callback_onReceiveServerUndefineMessage")));
}

// ---------------------------------------------------------------------------
// Groups.

void IM_CallBackProxy::callback_onCreateGroup(unsigned int, int reason,
                                              const MXGroupDetailInfo* detail) {
  // |decode| is false: the domain text of a new group goes out as received, while
  // callback_onQueryGroupDetail decodes it.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onCreateGroup(
      reason, toGroupDetailInfo(detail, false, where("callback_onCreateGroup")));
}

void IM_CallBackProxy::callback_onDismissGroup(unsigned int, int reason, const char* groupId) {
  // The group results that follow have the same shape: no record to convert, just the reason and
  // the group's id, and the key is not passed on.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onDismissGroup(reason, fromMxText(groupId));
}

void IM_CallBackProxy::callback_onQuitGroup(unsigned int, int reason, const char* groupId) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onQuitGroup(reason, fromMxText(groupId));
}

void IM_CallBackProxy::callback_onJoinGroup(unsigned int, int reason, const char* groupId) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onJoinGroup(reason, fromMxText(groupId));
}

void IM_CallBackProxy::callback_onReplyRequestJoinGroup(unsigned int, int reason,
                                                        const char* groupId, const char* member,
                                                        int confirm) {
  // |confirm| goes through as the library's int, without being turned into a bool.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onReplyRequestJoinGroup(reason, fromMxText(groupId), fromMxText(member),
                                              confirm);
}

void IM_CallBackProxy::callback_onInviteJoinGroup(unsigned int, int reason, const char* groupId,
                                                  const char* const* members, int count,
                                                  int confirm) {
  // Here the array comes before its count, while the list queries have the count first; toTextList
  // always takes the array first.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onInviteJoinGroup(
      reason, fromMxText(groupId), toTextList(members, count, where("callback_onInviteJoinGroup")),
      confirm);
}

void IM_CallBackProxy::callback_onReplyInviteJoinGroup(unsigned int, int reason,
                                                       const char* groupId, const char* invitor,
                                                       int confirm) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onReplyInviteJoinGroup(reason, fromMxText(groupId), fromMxText(invitor),
                                             confirm);
}

void IM_CallBackProxy::callback_onQueryOwnGroup(unsigned int, int reason, int count,
                                                const MXGroupSimpleInfo* groups) {
  // The signal does not carry the count. Receivers go by the size of the list, which is empty when
  // the array was refused.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onQueryOwnGroup(
      reason, toGroupSimpleList(groups, count, where("callback_onQueryOwnGroup")));
}

void IM_CallBackProxy::callback_onQueryGroupDetail(unsigned int, int reason,
                                                   const MXGroupDetailInfo* detail) {
  // |decode| is true: the domain text of a queried detail is Base64 and is decoded before it goes
  // out.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onQueryGroupDetail(
      reason, toGroupDetailInfo(detail, true, where("callback_onQueryGroupDetail")));
}

void IM_CallBackProxy::callback_onModifyGroup(unsigned int, int reason,
                                              const MXModifyGroupInfo* modification) {
  // The domain text stays undecoded here, as in callback_onCreateGroup.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onModifyGroup(
      reason, toModifyGroupInfo(modification, where("callback_onModifyGroup")));
}

void IM_CallBackProxy::callback_onSearchPublicGroup(unsigned int, int reason, int searchType,
                                                    const char* keyword, int count,
                                                    const MXGroupSearchInfo* groups) {
  // Search type and keyword are echoed to the receivers, who can use them to tell which search the
  // list answers.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onSearchPublicGroup(
      reason, searchType, fromMxText(keyword),
      toGroupSearchList(groups, count, where("callback_onSearchPublicGroup")));
}

void IM_CallBackProxy::callback_onQueryGroupMember(unsigned int matchKey, int reason,
                                                   const char* groupId, int count,
                                                   const MXGroupMemberInfo* members) {
  receivedMessages().seal();
  // Converted once, for the dump and for the signal.
  const QString group = fromMxText(groupId);
  // Dumped before the emit, so that the log shows the failure ahead of whatever the receivers log
  // about it.
  if (reason != kSuccess) {
    QString dump = where("callback_onQueryGroupMember");
    dump += QStringLiteral("\n") + rule();
    dump += dumpLine("matchKey", QString::number(matchKey));
    dump += dumpLine("reason", QString::number(reason));
    dump += dumpLine("groupid", group);
    // The count as the library gave it, which can differ from the list sent: 5 with a null array
    // logs 5 and emits an empty list.
    dump += dumpLine("count", QString::number(count));
    dump += dumpEnd();
    qDebug().noquote() << dump;
  }
  Q_EMIT agent()->sig_onQueryGroupMember(
      reason, group, toGroupMemberList(members, count, where("callback_onQueryGroupMember")));
}

void IM_CallBackProxy::callback_onDeleteGroupMember(unsigned int, int reason, const char* groupId,
                                                    const char* member) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onDeleteGroupMember(reason, fromMxText(groupId), fromMxText(member));
}

void IM_CallBackProxy::callback_onQueryGroupMemberCard(unsigned int, int reason,
                                                       const MXGroupMemberCard* card) {
  // Query and change of a card share one converter; a null card gives the default card and a log
  // line naming this callback.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onQueryGroupMemberCard(
      reason, toGroupMemberCard(card, where("callback_onQueryGroupMemberCard")));
}

void IM_CallBackProxy::callback_onModifyGroupMemberCard(unsigned int, int reason,
                                                        const MXGroupMemberCard* card) {
  receivedMessages().seal();
  Q_EMIT agent()->sig_onModifyGroupMemberCard(
      reason, toGroupMemberCard(card, where("callback_onModifyGroupMemberCard")));
}

void IM_CallBackProxy::callback_onForbidMemberSpeakGroup(unsigned int, int reason,
                                                         const char* groupId, const char* member,
                                                         int isBan) {
  // |isBan| is forwarded as the full int, unlike the flag in callback_onSetGroupMessageRule, which
  // is cut to its low byte.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onForbidMemberSpeakGroup(reason, fromMxText(groupId), fromMxText(member),
                                               isBan);
}

void IM_CallBackProxy::callback_onSetGroupMessageRule(unsigned int, int reason,
                                                      const char* groupId, int notice) {
  // The mask below changes the outcome for values above 255: 0x100 gives false, 0x101 gives true.
  receivedMessages().seal();
  // A one-byte flag: only the low byte means anything.
  Q_EMIT agent()->sig_onSetGroupMessageRule(reason, fromMxText(groupId), (notice & 0xFF) != 0);
}

void IM_CallBackProxy::callback_onSetGroupMemberRole(unsigned int, int reason) {
  // The result names neither group nor member, so receivers learn the reason and nothing else.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onSetGroupMemberRole(reason);
}

void IM_CallBackProxy::callback_onSearchPublicGroupPaging(unsigned int, int reason,
                                                          int searchType, const char* keyword,
                                                          int count,
                                                          const MXGroupSearchInfo* groups,
                                                          int pageNo) {
  // Same conversion as callback_onSearchPublicGroup, with the page number added behind the list.
  receivedMessages().seal();
  Q_EMIT agent()->sig_onSearchPublicGroupPaging(
      reason, searchType, fromMxText(keyword),
      toGroupSearchList(groups, count, where("callback_onSearchPublicGroupPaging")), pageNo);
}

// ---------------------------------------------------------------------------
// Group notices.

void IM_CallBackProxy::callback_onReceiveGroupNoticeMessage(const MXGroupNotice* notice) {
  // Sealed before the checks, so a notice that is dropped below ends the batch as well.
  receivedMessages().seal();
  // Dropped without a log line: with no notice there is not even a type to report.
  if (!notice)
    return;
  // Picks the struct that |body| is read as, so it has to be checked before the body is used. A
  // type added beyond 12 needs the range below widened as well as a case in the switch.
  const int type = notice->type;
  // Types without a record (9, and any the client does not know) go no
  // further.
  if (type < 0 || type > 12 || type == 9)
    return;
  // A notice without a body is dropped with a warning, where other callbacks send a default
  // record. The type test comes first, so an unknown type without a body leaves no line.
  const void* body = notice->body;
  if (!body) {
    qWarning().noquote() << QStringLiteral("%1: notice of type %2 without a body, dropped")
                                .arg(where("callback_onReceiveGroupNoticeMessage"))
                                .arg(type);
    return;
  }
  IM_Agent* a = agent();
  // |body| is untyped and the number alone says what it points to, so each cast must name the
  // struct the library uses for that type. A wrong pairing would compile and read the wrong
  // fields.
  switch (type) {
    case 0:
      Q_EMIT a->sig_onRequestJoinGroupNtyMsg(
          toRequestJoinGroupNtyMsg(*static_cast<const MXRequestJoinGroupNotice*>(body)));
      break;
    case 1:
      Q_EMIT a->sig_onInviteJoinGroupNtyMsg(
          toInviteJoinGroupNtyMsg(*static_cast<const MXInviteJoinGroupNotice*>(body)));
      break;
    case 2:
      Q_EMIT a->sig_onMemberJoinedGroupNtyMsg(
          toMemberJoinedGroupNtyMsg(*static_cast<const MXMemberJoinedGroupNotice*>(body)));
      break;
    case 3:
      Q_EMIT a->sig_onDismissGroupNtyMsg(
          toDismissGroupNtyMsg(*static_cast<const MXDismissGroupNotice*>(body)));
      break;
    // Types 4, 5 and 8 bring the same struct; the case decides which record and signal it becomes.
    case 4:
      Q_EMIT a->sig_onQuitGroupNtyMsg(
          toQuitGroupNtyMsg(*static_cast<const MXGroupMemberNotice*>(body)));
      break;
    case 5:
      Q_EMIT a->sig_onRemoveGroupMemberNtyMsg(
          toRemoveGroupMemberNtyMsg(*static_cast<const MXGroupMemberNotice*>(body)));
      break;
    // Types 6 and 7 share the reply body in the same way, one for requests and one for
    // invitations.
    case 6:
      Q_EMIT a->sig_onReplyRequestJoinGroupNtyMsg(
          toReplyRequestJoinGroupNtyMsg(*static_cast<const MXReplyJoinGroupNotice*>(body)));
      break;
    case 7:
      Q_EMIT a->sig_onReplyInviteJoinGroupNtyMsg(
          toReplyInviteJoinGroupNtyMsg(*static_cast<const MXReplyJoinGroupNotice*>(body)));
      break;
    case 8:
      Q_EMIT a->sig_onModifyGroupNtyMsg(
          toModifyGroupNtyMsg(*static_cast<const MXGroupMemberNotice*>(body)));
      break;
    case 10:
      Q_EMIT a->sig_onChangeMemberRoleMsg(
          toChangeMemberRoleMsg(*static_cast<const MXChangeMemberRoleNotice*>(body)));
      break;
    // The braces give |info| a scope of its own; without them the jump to case 12 would cross its
    // initialisation, which C++ does not allow.
    case 11: {
      const Agent_ModifyGroupMemberInfo info =
          toModifyGroupMemberInfo(*static_cast<const MXModifyMemberInfoNotice*>(body));
      // Logs the head texts and modifyDic; text7 goes out in the signal but not in this line.
      const QStringList items = {QStringLiteral("群成员昵称修改返回的通知消息"),
                                 QStringLiteral("  pInfo->groupId: "),     info.groupId,
                                 QStringLiteral("  pInfo->groupName: "),   info.groupName,
                                 QStringLiteral("  pInfo->dateCreated: "), info.dateCreated,
                                 QStringLiteral("  pInfo->member: "),      info.member,
                                 QStringLiteral("  pInfo->sender: "),      info.sender,
                                 QStringLiteral("  pInfo->modifyDic: "),   info.modifyDic};
      qDebug().noquote() << items.join(QLatin1Char(' '));
      Q_EMIT a->sig_onModifyGroupMemberInfo(info);
      break;
    }
    // The one body with an array inside, so its converter takes the callback's name for the line a
    // refused array leaves.
    case 12:
      Q_EMIT a->sig_onJoinGroupNoticeInfo(
          toJoinGroupNoticeInfo(*static_cast<const MXJoinGroupNoticeInfo*>(body),
                                where("callback_onReceiveGroupNoticeMessage")));
      break;
    default:
      break;
  }
}
