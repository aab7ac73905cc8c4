/*
 * Carries chat requests to the C interface of the IM library and reports the results that are
 * known at once. Requests enter as signals, cross to the worker thread and run in slots that turn
 * QString arguments into UTF-8 for one library call. Text and media sends take a detour: their
 * slot only appends a closure to tasks_, and a later tick of taskTimer_ runs it, makes the call
 * and emits a pre-send signal with the new message id. tasks_ has no lock, so appending and taking
 * both belong on the worker thread.
 */
#include "agents/im_agent.h"

#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include "agents/agent_message.h"
#include "agents/agent_request_map.h"
#include "agents/agent_thread_mgr.h"
#include "agents/im_callback_proxy.h"
#include "mxsdk/mx_call.h"
#include "mxsdk/mxsdk.h"

namespace {

// In utf8(x).constData() inside an argument list, the temporary array lives until the whole
// statement ends, so the pointer is good during the call and dangles after it. Where a pointer
// must last longer, keep the array in a variable, as the invite and withdraw slots do. A null
// QString still gives a valid pointer to an empty text.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

// The std::string form handed to mxsdk::WriteField for the fixed-size fields of the C records.
std::string utf8s(const QString& text) { return text.toUtf8().toStdString(); }

// The message-id buffer of the send calls, zero-filled.
struct MsgIdBuffer {
  char bytes[MXSDK_MSGID_BUFFER] = {};
  // With an explicit length fromUtf8 takes exactly that many bytes and looks for no terminator.
  // The length is measured at the time of asking, so text() belongs after the library call that
  // fills the buffer.
  QString text() const { return QString::fromUtf8(bytes, int(mxsdk::FieldLength(bytes, sizeof(bytes)))); }
};

// The record of a message handed to the library, as the pre-send signals
// carry it.
ChatMsgData sentRecord(const QString& receiver, Agent_MsgType type, const QString& userdata,
                       const MsgIdBuffer& id) {
  // Session and receiver get the same id, as an outgoing message belongs to the chat with its
  // receiver. The date is the local clock in milliseconds, as decimal text, taken when the record
  // is built: after the library call, not when the send was queued. Content and file fields are
  // left to the caller, which knows whether it sent a text or a file.
  ChatMsgData msg;
  msg.setSessionId(receiver);
  msg.setReceiver(receiver);
  msg.setIsOfflinePush(0);
  msg.setUserData(userdata);
  msg.setMsgType(type);
  msg.setDateCreated(QString::number(QDateTime::currentMSecsSinceEpoch()));
  msg.setMsgId(id.text());
  // Group ids begin with a lower-case g.
  if (receiver.startsWith(QLatin1Char('g')))
    msg.setSessionType(1);
  // A receiver such as g1024 leaves with session type 1; bob, G1024 or an empty receiver keeps the
  // type a new ChatMsgData starts with.
  return msg;
}

// 32 lower-case hexadecimal digits.
QString newUuid() {
  // QUuid's text form has 38 characters, two of them braces and four hyphens; without those six,
  // 32 remain.
  return QUuid::createUuid().toString().remove('{').remove('}').remove('-').toLower();
}

// An id that does not fit its field would name another group or member.
template <size_t N>
bool idFits(const char (&)[N], const QString& id) {
  // Counts UTF-8 bytes, not characters, and the strict comparison leaves one byte for the
  // terminator. For a field of 8 bytes, seven ASCII letters fit and eight do not; four letters é
  // take 8 bytes and are refused as well.
  return size_t(id.toUtf8().size()) < N;
}

}  // namespace

// The agent is allocated and not deleted here, so its destructor does not run among the static
// destructors at exit. The constructor, and whatever it calls on the same thread, must not ask for
// instance(): re-entering the initialisation of a local static from its own thread is undefined.
IM_Agent* IM_Agent::instance() {
  // Built once; a callback asking from the library's thread while the
  // first call still constructs waits here for the same agent.
  static IM_Agent* agent = new IM_Agent;
  return agent;
}

IM_Agent::IM_Agent() {
  initConnect();
  // Nobody holds the agent's pointer before the constructor returns, so the callbacks are
  // registered before the first request can reach the library.
  IM_CallBackProxy::instance()->registerCallBacks();
  QThread* thread = AgentThreadMgr::agentThread();
  // Qt lets an object be moved only from the thread it lives in and only without a parent, so this
  // has to happen here, on the constructing thread. From now on the connections made in
  // initConnect deliver to the worker.
  moveToThread(thread);
  // Starting a thread that already runs does nothing, so it does not matter whether another user
  // of the same thread started it earlier.
  thread->start(QThread::InheritPriority);
  // The timer is no child of the agent: it stays with the constructing
  // (GUI) thread, and its ticks reach the agent queued.
  taskTimer_.setInterval(250);
  connect(&taskTimer_, &QTimer::timeout, this, &IM_Agent::slot_onTaskTimerOut);
  taskTimer_.start();
}

// Call this once only: Qt does not merge equal connections, so a second run would carry out each
// connected request twice. The types are registered first because a queued signal copies its
// arguments into an event and needs their metatypes for that.
void IM_Agent::initConnect() {
  qRegisterMetaType<Agent_Message>("Agent_Message");
  qRegisterMetaType<Agent_MsgType>("Agent_MsgType");
  qRegisterMetaType<QStringList>("QStringList");
  qRegisterMetaType<ChatMsgData>("ChatMsgData");
  registerGroupRecordTypes();
  // Registered beside QStringList because the signals use both spellings: sig_onGetTopContact
  // carries a QList<QString>, sig_onInviteJoinGroup a QStringList.
  qRegisterMetaType<QList<QString>>("QList<QString>");
  // The connections name no type, so Qt chooses at each emit: queued when the emitting thread is
  // not the agent's, a direct call when it is. A request emitted on the worker therefore runs
  // before the emit returns.
  connect(this, &IM_Agent::sig_sendTextMessage, this, &IM_Agent::slot_sendTextMessage);
  connect(this, &IM_Agent::sig_sendTextMessageEX, this, &IM_Agent::slot_sendTextMessageEX);
  connect(this, &IM_Agent::sig_sendMediaMessageEX, this, &IM_Agent::slot_sendMediaMessageEX);
  connect(this, &IM_Agent::sig_retryMediaMessageEX, this, &IM_Agent::slot_retryMediaMessageEX);
  connect(this, &IM_Agent::sig_downloadFileMessage, this, &IM_Agent::slot_downloadFileMessage);
  connect(this, &IM_Agent::sig_downloadShareUrlPic, this, &IM_Agent::slot_downloadShareUrlPic);
  connect(this, &IM_Agent::sig_cancelUploadOrDownloadNOW, this,
          &IM_Agent::slot_cancelUploadOrDownloadNOW);
  connect(this, &IM_Agent::sig_deleteMessage, this, &IM_Agent::slot_deleteMessage);
  connect(this, &IM_Agent::sig_withDrawMessage, this, &IM_Agent::slot_withDrawMessage);
  connect(this, &IM_Agent::sig_setTopContact, this, &IM_Agent::slot_setTopContact);
  connect(this, &IM_Agent::sig_getTopContact, this, &IM_Agent::slot_getTopContact);
  connect(this, &IM_Agent::sig_setReadStatue, this, &IM_Agent::slot_setReadStatue);
  connect(this, &IM_Agent::sig_createGroup, this, &IM_Agent::slot_createGroup);
  connect(this, &IM_Agent::sig_dismissGroup, this, &IM_Agent::slot_dismissGroup);
  connect(this, &IM_Agent::sig_quitGroup, this, &IM_Agent::slot_quitGroup);
  connect(this, &IM_Agent::sig_joinGroup, this, &IM_Agent::slot_joinGroup);
  connect(this, &IM_Agent::sig_replyRequestJoinGroup, this,
          &IM_Agent::slot_replyRequestJoinGroup);
  connect(this, &IM_Agent::sig_inviteJoinGroup, this, &IM_Agent::slot_inviteJoinGroup);
  connect(this, &IM_Agent::sig_replyInviteJoinGroup, this, &IM_Agent::slot_replyInviteJoinGroup);
  connect(this, &IM_Agent::sig_queryOwnGroup, this, &IM_Agent::slot_queryOwnGroup);
  connect(this, &IM_Agent::sig_queryGroupDetail, this, &IM_Agent::slot_queryGroupDetail);
  connect(this, &IM_Agent::sig_modifyGroup, this, &IM_Agent::slot_modifyGroup);
  connect(this, &IM_Agent::sig_searchPublicGroups, this, &IM_Agent::slot_searchPublicGroups);
  connect(this, &IM_Agent::sig_searchPublicGroupsPaging, this,
          &IM_Agent::slot_searchPublicGroupsPaging);
  connect(this, &IM_Agent::sig_queryGroupMember, this, &IM_Agent::slot_queryGroupMember);
  connect(this, &IM_Agent::sig_deleteGroupMember, this, &IM_Agent::slot_deleteGroupMember);
  connect(this, &IM_Agent::sig_queryGroupMemberCard, this, &IM_Agent::slot_queryGroupMemberCard);
  connect(this, &IM_Agent::sig_modifyMemberCard, this, &IM_Agent::slot_modifyMemberCard);
  connect(this, &IM_Agent::sig_forbidMemberSpeak, this, &IM_Agent::slot_forbidMemberSpeak);
  connect(this, &IM_Agent::sig_setGroupMessageRule, this, &IM_Agent::slot_setGroupMessageRule);
  connect(this, &IM_Agent::sig_setGroupMemberRole, this, &IM_Agent::slot_setGroupMemberRole);
  connect(this, &IM_Agent::sig_setConfirmMsgVersionFrequency, this,
          &IM_Agent::slot_setConfirmMsgVersionFrequency);
  connect(this, &IM_Agent::sig_setFetchMessageFromLast, this,
          &IM_Agent::slot_setFetchMessageFromLast);
  connect(this, &IM_Agent::sig_startVoiceRecording, this, &IM_Agent::slot_startVoiceRecording);
  connect(this, &IM_Agent::sig_stopVoiceRecording, this, &IM_Agent::slot_stopVoiceRecording);
  connect(this, &IM_Agent::sig_playVoiceMsg, this, &IM_Agent::slot_playVoiceMsg);
  connect(this, &IM_Agent::sig_stopVoiceMsg, this, &IM_Agent::slot_stopVoiceMsg);
  connect(this, &IM_Agent::sig_getVoiceDuration, this, &IM_Agent::slot_getVoiceDuration);
  // sig_printScreen and sig_saveAsPic stay unconnected: their slots are
  // reached only by invoking them.
}

// Runs one waiting send per tick. With three messages queued together on an idle agent, the third
// leaves on the third tick, up to 750 ms later. The spacing is no guaranteed minimum: ticks that
// arrive while the worker is busy wait in its event queue and then run back to back.
void IM_Agent::slot_onTaskTimerOut() {
  if (tasks_.isEmpty())
    return;
  qDebug() << "IM_Agent::slot_onTaskTimerOut" << QDateTime::currentDateTime();
  // The task leaves the list before it runs, so the list is already consistent if the task, or a
  // slot its signal reaches directly, appends another send.
  const std::function<void()> task = tasks_.takeFirst();
  task();
}

// Same path as the extended send, with a null json text; it is queued there and ends in the same
// pre-send signal.
void IM_Agent::slot_sendTextMessage(QString receiver, QString message, Agent_MsgType type,
                                    QString userdata) {
  slot_sendTextMessageEX(receiver, message, type, userdata, QString());
}

void IM_Agent::slot_sendTextMessageEX(QString receiver, QString message, Agent_MsgType type,
                                      QString userdata, QString jsonString) {
  // Captures by value, since the arguments are gone when the tick comes; copying a QString only
  // shares its data. The id buffer and key live inside the task, so each send has its own.
  tasks_.append([this, receiver, message, type, userdata, jsonString] {
    MsgIdBuffer id;
    MXMatchKey key = 0;
    const int result = SendTextMessageEX(&key, utf8(receiver).constData(),
                                         utf8(message).constData(), type,
                                         utf8(userdata).constData(), id.bytes,
                                         utf8(jsonString).constData());
    // Built after the call, because only then does the buffer hold the id the library wrote. The
    // signal goes out for failed sends too, with the call's return value as its first argument, so
    // receivers must look at that before they count the message as sent.
    ChatMsgData msg = sentRecord(receiver, type, userdata, id);
    msg.setMsgContent(message);
    Q_EMIT sig_onPreSendTextMessage(result, msg);
  });
}

// No signal of this class leads here; the slot is reached by calling or invoking it. It queues
// like the other sends, and a direct call must come from the worker thread, because it touches
// tasks_.
void IM_Agent::slot_sendMediaMessage(QString receiver, QString fileName, Agent_MsgType type,
                                     QString userdata) {
  tasks_.append([this, receiver, fileName, type, userdata] {
    MsgIdBuffer id;
    MXMatchKey key = 0;
    const int result = SendMediaMessage(&key, utf8(receiver).constData(),
                                        utf8(fileName).constData(), type,
                                        utf8(userdata).constData(), id.bytes);
    ChatMsgData msg = sentRecord(receiver, type, userdata, id);
    // Name and full path both get the text the caller passed, so the file name in the record still
    // includes any directories.
    msg.setFileName(fileName);
    msg.setFileFullPath(fileName);
    Q_EMIT sig_onPreSendMediaFile(result, msg);
  });
}

void IM_Agent::slot_sendMediaMessageEX(QString receiver, QString fileName, Agent_MsgType type,
                                       QString userdata, QString jsonString,
                                       QString /*originFilePath*/) {
  tasks_.append([this, receiver, fileName, type, userdata, jsonString] {
    // Two arguments depend on the type. Types 6 and 8 keep the caller's json and others get an
    // empty one; type 3 sends 90 as the number and others 0. So a type 3 message with json goes
    // out with 90 and without the json.
    const QString json = (type == 8 || type == 6) ? jsonString : QString();
    const int number = type == 3 ? 90 : 0;
    MsgIdBuffer id;
    MXMatchKey key = 0;
    // The uuid is made when the task runs, a new one for each send, while a retry passes on the
    // one its caller gives.
    const int result = SendMediaMessageEX(
        &key, utf8(receiver).constData(), utf8(fileName).constData(), type,
        utf8(userdata).constData(), id.bytes, "", utf8(json).constData(), number,
        utf8(newUuid()).constData(), "");
    ChatMsgData msg = sentRecord(receiver, type, userdata, id);
    msg.setFileName(fileName);
    msg.setFileFullPath(fileName);
    Q_EMIT sig_onPreSendMediaFile(result, msg);
  });
}

// Makes the call at once instead of queueing it, so a retry can overtake sends that still wait in
// tasks_. The caller supplies the uuid and the offset json, which go to the library unchanged.
void IM_Agent::slot_retryMediaMessageEX(QString receiver, QString fileName, Agent_MsgType type,
                                        QString userdata, QString jsonString,
                                        QString /*originFilePath*/, QString uuid,
                                        QString offsetJson, QString oldMsgId) {
  const QString json = type == 8 ? jsonString : QString();
  const int number = type == 3 ? 90 : 0;
  MsgIdBuffer id;
  MXMatchKey key = 0;
  SendMediaMessageEX(&key, utf8(receiver).constData(), utf8(fileName).constData(), type,
                     utf8(userdata).constData(), id.bytes, utf8(offsetJson).constData(),
                     utf8(json).constData(), number, utf8(uuid).constData(), "");
  // Links the id the message had to the one this call wrote, so that a receiver can move its
  // record over. It is emitted whatever the call returned, and no pre-send signal follows.
  Q_EMIT sig_retryFileMsgId(oldMsgId, id.text());
}

void IM_Agent::slot_downloadFileMessage(QString sender, QString recv, QString url,
                                        QString fileName, QString msgId, Agent_MsgType type) {
  MXMatchKey key = 0;
  DownloadFileMessage(&key, utf8(sender).constData(), utf8(recv).constData(),
                      utf8(url).constData(), utf8(fileName).constData(),
                      utf8(msgId).constData(), type);
}

// Shares DownloadFileMessage with slot_downloadFileMessage. This request carries neither a
// receiver nor a message id, so those two arguments are constants.
void IM_Agent::slot_downloadShareUrlPic(QString url, QString filePath, Agent_MsgType type,
                                        QString sender) {
  MXMatchKey key = 0;
  DownloadFileMessage(&key, utf8(sender).constData(), "", utf8(url).constData(),
                      utf8(filePath).constData(), "", type);
}

// The key must be one the library gave out for the transfer. The slots here keep theirs local;
// receivers see a match key in sig_onRateOfProgressAttach.
void IM_Agent::slot_cancelUploadOrDownloadNOW(int matchKey) {
  CancelUploadOrDownloadNOW(matchKey);
}

void IM_Agent::slot_deleteMessage(int type, QString msgId) {
  MXMatchKey key = 0;
  DeleteMessage(&key, type, utf8(msgId).constData());
}

// The record is kept with the request because the library call itself takes only the message id
// and type; chat and sender would otherwise be lost by the time the answer arrives.
void IM_Agent::slot_withDrawMessage(QString msgId, QString chatId, QString sendId, int type) {
  ChatMsgData msg;
  msg.setMsgId(msgId);
  msg.setSessionId(chatId);
  msg.setSender(sendId);
  msg.setReceiver(chatId);
  // A named array, as the lambda below holds it by reference and takes its pointer only when it is
  // run; it has to be run before this slot returns.
  const QByteArray id = utf8(msgId);
  // Stored under the key the call wrote, whatever the result, before the
  // answer can look for it.
  AgentRequestMap::instance()->call(
      [&id, type](quint32* key) { return WithDrawMessage(key, id.constData(), type); },
      QVariant::fromValue(msg));
}

void IM_Agent::slot_setTopContact(QString contact, bool isTop) {
  MXMatchKey key = 0;
  SetTopContact(&key, utf8(contact).constData(), isTop);
}

void IM_Agent::slot_getTopContact() {
  MXMatchKey key = 0;
  GetTopContact(&key);
}

// The key pointer is null here, so this request has no match key to be recognised by.
void IM_Agent::slot_setReadStatue(QString statue) {
  ReadMessage(nullptr, utf8(statue).constData());
}

void IM_Agent::slot_setConfirmMsgVersionFrequency(int number) {
  SetConfirmMsgVersionFrequency(number);
}

void IM_Agent::slot_setFetchMessageFromLast(bool bFlag) { SetFetchMessageFromLast(bFlag); }

void IM_Agent::slot_createGroup(QString groupName, int type, QString province, QString city,
                                int scope, QString declared, int permission, int isDismiss,
                                QString groupDomain, bool isDiscuss) {
  MXMatchKey key = 0;
  CreateGroup(&key, utf8(groupName).constData(), type, utf8(province).constData(),
              utf8(city).constData(), scope, utf8(declared).constData(), permission, isDismiss,
              utf8(groupDomain).constData(), isDiscuss);
}

void IM_Agent::slot_dismissGroup(QString groupid) {
  MXMatchKey key = 0;
  DismissGroup(&key, utf8(groupid).constData());
}

void IM_Agent::slot_quitGroup(QString groupid) {
  MXMatchKey key = 0;
  QuitGroup(&key, utf8(groupid).constData());
}

void IM_Agent::slot_joinGroup(QString groupid, QString declared) {
  MXMatchKey key = 0;
  JoinGroup(&key, utf8(groupid).constData(), utf8(declared).constData());
}

void IM_Agent::slot_replyRequestJoinGroup(QString groupid, QString member, int confirm) {
  MXMatchKey key = 0;
  ReplyRequestJoinGroup(&key, utf8(groupid).constData(), utf8(member).constData(), confirm);
}

void IM_Agent::slot_inviteJoinGroup(QString groupId, QString declard, QStringList memberList,
                                    int confirm) {
  // An empty list makes no library call, so no answer follows either; a caller must not wait for
  // one.
  if (memberList.isEmpty())
    return;
  // The library reads the array during the call only.
  std::vector<QByteArray> members;
  // Two passes: the first keeps the encoded ids alive until the slot returns, the second collects
  // pointers into them. Pointers taken straight from utf8() would dangle before the call. For bob
  // and eve the library gets two pointers and the count 2; duplicates are passed on as they are.
  for (const QString& m : memberList)
    members.push_back(utf8(m));
  std::vector<const char*> pointers;
  for (const QByteArray& m : members)
    pointers.push_back(m.constData());
  MXMatchKey key = 0;
  InviteJoinGroup(&key, utf8(groupId).constData(), utf8(declard).constData(), pointers.data(),
                  int(pointers.size()), confirm);
}

void IM_Agent::slot_replyInviteJoinGroup(QString groupid, QString invitor, int confirm) {
  MXMatchKey key = 0;
  ReplyInviteJoinGroup(&key, utf8(groupid).constData(), utf8(invitor).constData(), confirm);
}

void IM_Agent::slot_queryOwnGroup(QString borderGroupid, int pageSize, int target) {
  MXMatchKey key = 0;
  QueryOwnGroup(&key, utf8(borderGroupid).constData(), pageSize, target);
}

void IM_Agent::slot_queryGroupDetail(QString groupId) {
  MXMatchKey key = 0;
  QueryGroupDetail(&key, utf8(groupId).constData());
}

// Copies the request into the library's fixed-size record. Only the group id is checked for
// length; the other texts go to WriteField whatever their size. A refused request leaves just the
// debug line: no call is made and no signal emitted.
void IM_Agent::slot_modifyGroup(Agent_ModifyGroupInfo info) {
  GroupModifyData data;
  // Clears the whole record, padding included, so that fields not written below reach the library
  // as zero rather than as leftover stack bytes.
  std::memset(&data, 0, sizeof(data));
  if (!idFits(data.groupId, info.groupId)) {
    qDebug() << "IM_Agent::slot_modifyGroup refused: the group id does not fit its field";
    return;
  }
  mxsdk::WriteField(data.groupId, utf8s(info.groupId));
  mxsdk::WriteField(data.groupName, utf8s(info.groupName));
  data.type = info.type;
  mxsdk::WriteField(data.province, utf8s(info.province));
  mxsdk::WriteField(data.city, utf8s(info.city));
  data.scope = info.scope;
  mxsdk::WriteField(data.declared, utf8s(info.declared));
  data.permission = info.permission;
  mxsdk::WriteField(data.groupDomain, utf8s(info.groupDomain));
  data.isDiscuss = info.isDiscuss ? 1 : 0;
  MXMatchKey key = 0;
  ModifyGroup(&key, &data);
}

void IM_Agent::slot_searchPublicGroups(int searchType, QString keyword) {
  MXMatchKey key = 0;
  SearchPublicGroups(&key, searchType, utf8(keyword).constData());
}

void IM_Agent::slot_searchPublicGroupsPaging(int searchType, QString keyword, int pageNo,
                                             int pageSize) {
  MXMatchKey key = 0;
  SearchPublicGroupsPaging(&key, searchType, utf8(keyword).constData(), pageNo, pageSize);
}

void IM_Agent::slot_queryGroupMember(QString groupId, QString borderMember, int pageSize) {
  MXMatchKey key = 0;
  QueryGroupMember(&key, utf8(groupId).constData(), utf8(borderMember).constData(), pageSize);
}

void IM_Agent::slot_deleteGroupMember(QString groupid, QString member) {
  MXMatchKey key = 0;
  DeleteGroupMember(&key, utf8(groupid).constData(), utf8(member).constData());
}

void IM_Agent::slot_queryGroupMemberCard(QString groupid, QString member) {
  MXMatchKey key = 0;
  QueryGroupMemberCard(&key, utf8(groupid).constData(), utf8(member).constData());
}

void IM_Agent::slot_modifyMemberCard(Agent_GroupMemberCard card) {
  GroupMemberCardData data;
  std::memset(&data, 0, sizeof(data));
  // Both ids are checked before anything is written, since together they choose whose card
  // changes. One that is too long stops the request, again with only a debug line.
  if (!idFits(data.member, card.member) || !idFits(data.groupId, card.groupId)) {
    qDebug() << "IM_Agent::slot_modifyMemberCard refused: an id does not fit its field";
    return;
  }
  mxsdk::WriteField(data.member, utf8s(card.member));
  mxsdk::WriteField(data.groupId, utf8s(card.groupId));
  mxsdk::WriteField(data.text3, utf8s(card.text3));
  mxsdk::WriteField(data.text4, utf8s(card.text4));
  mxsdk::WriteField(data.text5, utf8s(card.text5));
  mxsdk::WriteField(data.text6, utf8s(card.text6));
  data.value7 = card.value7;
  data.value8 = card.value8;
  data.value9 = card.value9;
  MXMatchKey key = 0;
  // The record lives on this slot's stack, so the pointer is good for the length of the call.
  ModifyMemberCard(&key, &data);
}

void IM_Agent::slot_forbidMemberSpeak(QString groupid, QString member, int isBan) {
  MXMatchKey key = 0;
  ForbidMemberSpeak(&key, utf8(groupid).constData(), utf8(member).constData(), isBan);
}

void IM_Agent::slot_setGroupMessageRule(QString groupid, bool notice) {
  MXMatchKey key = 0;
  SetGroupMessageRule(&key, utf8(groupid).constData(), notice);
}

void IM_Agent::slot_setGroupMemberRole(QString groupId, QString member, int role) {
  MXMatchKey key = 0;
  SetGroupMemberRole(&key, utf8(groupId).constData(), utf8(member).constData(), role);
}

void IM_Agent::slot_startVoiceRecording(QString fileName, QString sessionId) {
  // Emits the return value of the start call for success and failure alike, so a receiver has to
  // test the code and not take the signal itself as an error.
  Q_EMIT sig_returnVoiceErrorCode(
      StartVoiceRecording(utf8(fileName).constData(), utf8(sessionId).constData()));
}

void IM_Agent::slot_stopVoiceRecording(int sendClickState) {
  // Recording stops for every state; only state 1 is also announced, and only after the stop call
  // has returned.
  StopVoiceRecording();
  if (sendClickState == 1)
    Q_EMIT sig_stopRecording();
}

void IM_Agent::slot_playVoiceMsg(QString fileName, QString sessionId) {
  PlayVoiceMsg(utf8(fileName).constData(), utf8(sessionId).constData());
}

void IM_Agent::slot_stopVoiceMsg() { StopVoiceMsg(); }

void IM_Agent::slot_getVoiceDuration(ChatMsgData msg) {
  int duration = 0;
  const int result = GetVoiceDuration(utf8(msg.fileName()).constData(), &duration);
  // A failed query is reported as -1, so it differs from a real length of 0: result 0 with
  // duration 7 gives 7, any other result gives -1 whatever was written to duration. The message
  // goes back unchanged, which tells the receiver which request this answers.
  Q_EMIT sig_returnVoiceDuration(msg, result == 0 ? duration : -1);
}

// Runs on the thread that calls it; to have it run on the worker, invoke it queued.
void IM_Agent::slot_printScreen(int x, int y, int width, int height) {
  PrintScreen(x, y, width, height);
}

void IM_Agent::slot_saveAsPic(QString fileName, QString filePath, int fileType) {
  SaveAsPic(utf8(fileName).constData(), utf8(filePath).constData(), fileType);
}
