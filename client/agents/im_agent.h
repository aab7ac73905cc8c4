/*
 * Puts the IM library's plain C calls behind one QObject, so that the rest of the program talks to
 * it in Qt signals and values. A request signal is emitted by whoever wants something; its slot
 * makes the library call on the worker thread, and the outcome returns as another signal. Two
 * threads share the object: the timer belongs to the one that built the agent, while the task list
 * belongs to the worker. Signal arguments are passed by value, so nothing the caller holds has to
 * outlive the emit.
 */
#pragma once

// The only caller of the IM library's message, group and voice functions.
// Requests are signals queued to the slot of the same name on the agents'
// worker thread. Outgoing text and media messages wait in a task list that
// the task timer empties one task per tick, oldest first; every other
// request runs at once in its slot. Answers come later through the IM
// callbacks as further signals of this agent.

#include <functional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "agents/agent_msg_type.h"
#include "agents/chat_msg_data.h"
#include "agents/im_group_records.h"

// Signals fall into two directions that share one class: requests, emitted from outside and
// connected to slots in initConnect, and results, emitted by the agent or the callbacks for others
// to connect to. A new request needs a signal, a slot, a line in initConnect, and registered
// metatypes for its arguments.
class IM_Agent : public QObject {
  Q_OBJECT

 public:
  // The process's one agent, made by the first call (on the GUI thread,
  // whose event loop then drives the task timer). A call from another
  // thread during the construction waits for it.
  static IM_Agent* instance();

  // The timer whose ticks run the queued sends.
  QTimer* taskTimer() { return &taskTimer_; }
  // Tasks waiting for their tick (read on the agent's thread).
  int pendingTasks() const { return int(tasks_.size()); }

 Q_SIGNALS:
  void sig_sendTextMessage(QString receiver, QString message, Agent_MsgType type,
                           QString userdata);
  // Same request as sig_sendTextMessage with a json text added; both end in one queue, so their
  // order among each other is kept.
  void sig_sendTextMessageEX(QString receiver, QString message, Agent_MsgType type,
                             QString userdata, QString jsonString);
  // originFilePath is accepted but not used by the slot; the file sent is fileName.
  void sig_sendMediaMessageEX(QString receiver, QString fileName, Agent_MsgType type,
                              QString userdata, QString jsonString, QString originFilePath);
  // Answered by sig_retryFileMsgId, which pairs oldMsgId with the id of the new attempt.
  void sig_retryMediaMessageEX(QString receiver, QString fileName, Agent_MsgType type,
                               QString userdata, QString jsonString, QString originFilePath,
                               QString uuid, QString offsetJson, QString oldMsgId);
  void sig_downloadFileMessage(QString sender, QString recv, QString url, QString fileName,
                               QString msgId, Agent_MsgType type);
  void sig_downloadShareUrlPic(QString url, QString filePath, Agent_MsgType type, QString sender);
  void sig_cancelUploadOrDownloadNOW(int matchKey);
  void sig_deleteMessage(int type, QString msgId);
  void sig_withDrawMessage(QString msgId, QString chatId, QString sendId, int type);
  // A result among the requests: the agent emits it with the return value of each attempt to start
  // a recording.
  void sig_returnVoiceErrorCode(int ret);
  void sig_setTopContact(QString contact, bool isTop);
  void sig_getTopContact();
  // Also a result, emitted by the agent after each retry.
  void sig_retryFileMsgId(QString oldMsgId, QString newMsgId);
  // The text goes to the library's ReadMessage unchanged; the slot calls the same argument statue.
  void sig_setReadStatue(QString msgId);
  void sig_createGroup(QString groupName, int type, QString province, QString city, int scope,
                       QString declared, int permission, int isDismiss, QString groupDomain,
                       bool isDiscuss);
  void sig_dismissGroup(QString groupid);
  void sig_quitGroup(QString groupid);
  void sig_joinGroup(QString groupid, QString declared);
  void sig_replyRequestJoinGroup(QString groupid, QString member, int confirm);
  // With an empty member list the request ends in the slot, without an answer.
  void sig_inviteJoinGroup(QString groupId, QString declard, QStringList members, int confirm);
  void sig_replyInviteJoinGroup(QString groupid, QString invitor, int confirm);
  void sig_queryOwnGroup(QString borderGroupid, int pageSize, int target);
  void sig_queryGroupDetail(QString groupId);
  void sig_modifyGroup(Agent_ModifyGroupInfo modifyGroupInfo);
  void sig_searchPublicGroups(int searchType, QString keyword);
  void sig_searchPublicGroupsPaging(int searchType, QString keyword, int pageNo, int pageSize);
  void sig_queryGroupMember(QString groupId, QString borderMember, int pageSize);
  void sig_deleteGroupMember(QString groupid, QString member);
  void sig_queryGroupMemberCard(QString groupid, QString member);
  void sig_modifyMemberCard(Agent_GroupMemberCard memberCard);
  void sig_forbidMemberSpeak(QString groupid, QString member, int isBan);
  void sig_setGroupMessageRule(QString groupid, bool notice);
  void sig_setGroupMemberRole(QString groupId, QString member, int role);
  void sig_setConfirmMsgVersionFrequency(int number);
  void sig_setFetchMessageFromLast(bool bFlag);
  void sig_startVoiceRecording(QString fileName, QString sessionId);
  void sig_stopVoiceRecording(int sendClickState);
  void sig_playVoiceMsg(QString fileName, QString sessionId);
  void sig_stopVoiceMsg();
  // A result: emitted after a recording has been stopped with sendClickState 1, and not for other
  // states.
  void sig_stopRecording();
  void sig_getVoiceDuration(ChatMsgData msg);
  // Emitting this or sig_saveAsPic reaches no slot of the agent; invoke slot_printScreen or
  // slot_saveAsPic instead.
  void sig_printScreen(int x, int y, int width, int height);
  void sig_saveAsPic(QString fileName, QString filePath, int fileType);

  // Results the IM callbacks emit.
  void sig_onOfflineMessageCount(int count);
  void sig_onOfflineMessageComplete();
  void sig_onReceiveOfflineMessage(ChatMsgData msg);
  void sig_onReceiveMessage(ChatMsgData msg);
  void sig_onReceiveConfMessage(ChatMsgData msg);
  void sig_onReceiveFile(ChatMsgData msg);
  void sig_onDownloadFileComplete(int reason, ChatMsgData msg);
  // The one result signal here with a match key, the value sig_cancelUploadOrDownloadNOW takes to
  // stop a transfer.
  void sig_onRateOfProgressAttach(int matchKey, qulonglong rateSize, qulonglong fileSize,
                                  ChatMsgData msg);
  void sig_onSendTextMessage(int reason, ChatMsgData msg);
  void sig_onSendMediaFile(int reason, ChatMsgData msg);
  void sig_onDeleteMessage(int reason, int type, QString msgId);
  void sig_onReceiveNoVersionMessage(ChatMsgData msg);
  void sig_onReceiveOpreateNoticeMessage(ChatMsgData msg);
  void sig_onSetTopContact(int reason);
  void sig_onGetTopContact(int reason, QList<QString> listMember);
  void sig_onWithDrawMessage(int reason);
  void sig_onReceiveServerUndefineMessage(ChatMsgData msg);

  // The agent's own results of the sends.
  void sig_onPreSendTextMessage(int reason, ChatMsgData msg);
  // Despite the name, this comes after the library call has returned, from the task that made it.
  // reason is that call's return value, and msg already carries the id the library wrote, so a
  // window can show the message before the final sig_onSendMediaFile. The text signal above works
  // the same way.
  void sig_onPreSendMediaFile(int reason, ChatMsgData msg);

  // Group and voice results of the IM callbacks.
  void sig_onCreateGroup(int reason, Agent_GroupDetailInfo groupDetailInfo);
  void sig_onQueryOwnGroup(int reason, QList<Agent_GroupSimpleInfo> listGroupSimpleInfo);
  void sig_onQueryGroupDetail(int reason, Agent_GroupDetailInfo groupDetailInfo);
  void sig_onSearchPublicGroup(int reason, int searchType, QString keyword,
                               QList<Agent_GroupSearchInfo> listGroupSearchInfo);
  void sig_onSearchPublicGroupPaging(int reason, int searchType, QString keyword,
                                     QList<Agent_GroupSearchInfo> listGroupSearchInfo,
                                     int pageNo);
  void sig_onQueryGroupMember(int reason, QString groupid, QList<Agent_GroupMember> listMember);
  void sig_onDismissGroup(int reason, QString groupid);
  void sig_onQuitGroup(int reason, QString groupid);
  void sig_onJoinGroup(int reason, QString groupid);
  void sig_onReplyRequestJoinGroup(int reason, QString groupid, QString member, int confirm);
  void sig_onInviteJoinGroup(int reason, QString groupid, QStringList listMember, int confirm);
  void sig_onReplyInviteJoinGroup(int reason, QString groupid, QString member, int confirm);
  void sig_onModifyGroup(int reason, Agent_ModifyGroupInfo modifyGroupInfo);
  void sig_onDeleteGroupMember(int reason, QString groupid, QString member);
  void sig_onQueryGroupMemberCard(int reason, Agent_GroupMemberCard memberCard);
  void sig_onModifyGroupMemberCard(int reason, Agent_GroupMemberCard memberCard);
  void sig_onForbidMemberSpeakGroup(int reason, QString groupid, QString member, int isBan);
  void sig_onSetGroupMessageRule(int reason, QString groupid, bool notice);
  void sig_onSetGroupMemberRole(int reason);
  void sig_onRecordingTimeOut(int ms, QString sessionId);
  void sig_onFinishedPlaying(QString sessionId, int reason);
  void sig_onRecordingAmplitude(double amplitude, QString sessionId);
  // Emitted by slot_getVoiceDuration itself with the message it was asked about; duration is -1
  // when the library could not tell.
  void sig_returnVoiceDuration(ChatMsgData msg, int duration);

  // Group notices, one signal per notice record.
  void sig_onRequestJoinGroupNtyMsg(Agent_RequestJoinGroupNtyMsg msg);
  void sig_onInviteJoinGroupNtyMsg(Agent_InviteJoinGroupNtyMsg msg);
  void sig_onMemberJoinedGroupNtyMsg(Agent_MemberJoinedGroupNtyMsg msg);
  void sig_onDismissGroupNtyMsg(Agent_DismissGroupNtyMsg msg);
  void sig_onQuitGroupNtyMsg(Agent_QuitGroupNtyMsg msg);
  void sig_onRemoveGroupMemberNtyMsg(Agent_RemoveGroupMemberNtyMsg msg);
  void sig_onReplyRequestJoinGroupNtyMsg(Agent_ReplyRequestJoinGroupNtyMsg msg);
  void sig_onReplyInviteJoinGroupNtyMsg(Agent_ReplyInviteJoinGroupNtyMsg msg);
  void sig_onModifyGroupNtyMsg(Agent_ModifyGroupNtyMsg msg);
  void sig_onChangeMemberRoleMsg(Agent_ChangeMemberRoleMsg msg);
  void sig_onModifyGroupMemberInfo(Agent_ModifyGroupMemberInfo msg);
  void sig_onJoinGroupNoticeInfo(Agent_JoinGroupNoticeInfo msg);

 public Q_SLOTS:
  // Takes at most one task per call and returns quietly when none waits. It must run on the
  // agent's thread, where the sends append.
  void slot_onTaskTimerOut();

  // The slots are public, so they can also be called directly, but then they run on the caller's
  // thread. Those that send would touch tasks_ from there without a lock; emit the signal or
  // invoke the slot queued instead.
  void slot_sendTextMessage(QString receiver, QString message, Agent_MsgType type,
                            QString userdata);
  void slot_sendTextMessageEX(QString receiver, QString message, Agent_MsgType type,
                              QString userdata, QString jsonString);
  void slot_sendMediaMessage(QString receiver, QString fileName, Agent_MsgType type,
                             QString userdata);
  void slot_sendMediaMessageEX(QString receiver, QString fileName, Agent_MsgType type,
                               QString userdata, QString jsonString, QString originFilePath);
  // Unlike a first send this does not wait for a tick, so it may reach the library before messages
  // queued earlier.
  void slot_retryMediaMessageEX(QString receiver, QString fileName, Agent_MsgType type,
                                QString userdata, QString jsonString, QString originFilePath,
                                QString uuid, QString offsetJson, QString oldMsgId);
  void slot_downloadFileMessage(QString sender, QString recv, QString url, QString fileName,
                                QString msgId, Agent_MsgType type);
  void slot_downloadShareUrlPic(QString url, QString filePath, Agent_MsgType type,
                                QString sender);
  void slot_cancelUploadOrDownloadNOW(int matchKey);
  void slot_deleteMessage(int type, QString msgId);
  // Keeps a record of the message in AgentRequestMap under the call's match key, so that the
  // answer can be tied back to chat and sender.
  void slot_withDrawMessage(QString msgId, QString chatId, QString sendId, int type);
  void slot_setTopContact(QString contact, bool isTop);
  void slot_getTopContact();
  void slot_setReadStatue(QString statue);
  void slot_setConfirmMsgVersionFrequency(int number);
  void slot_setFetchMessageFromLast(bool bFlag);

  void slot_createGroup(QString groupName, int type, QString province, QString city, int scope,
                        QString declared, int permission, int isDismiss, QString groupDomain,
                        bool isDiscuss);
  void slot_dismissGroup(QString groupid);
  void slot_quitGroup(QString groupid);
  void slot_joinGroup(QString groupid, QString declared);
  void slot_replyRequestJoinGroup(QString groupid, QString member, int confirm);
  void slot_inviteJoinGroup(QString groupId, QString declard, QStringList memberList,
                            int confirm);
  void slot_replyInviteJoinGroup(QString groupid, QString invitor, int confirm);
  void slot_queryOwnGroup(QString borderGroupid, int pageSize, int target);
  void slot_queryGroupDetail(QString groupId);
  // Drops the request, with a debug line only, when the group id in UTF-8 does not fit the
  // library's field. slot_modifyMemberCard does the same for its group and member ids.
  void slot_modifyGroup(Agent_ModifyGroupInfo modifyGroupInfo);
  void slot_searchPublicGroups(int searchType, QString keyword);
  void slot_searchPublicGroupsPaging(int searchType, QString keyword, int pageNo, int pageSize);
  void slot_queryGroupMember(QString groupId, QString borderMember, int pageSize);
  void slot_deleteGroupMember(QString groupid, QString member);
  void slot_queryGroupMemberCard(QString groupid, QString member);
  void slot_modifyMemberCard(Agent_GroupMemberCard memberCard);
  void slot_forbidMemberSpeak(QString groupid, QString member, int isBan);
  void slot_setGroupMessageRule(QString groupid, bool notice);
  void slot_setGroupMemberRole(QString groupId, QString member, int role);
  void slot_startVoiceRecording(QString fileName, QString sessionId);
  void slot_stopVoiceRecording(int sendClickState);
  void slot_playVoiceMsg(QString fileName, QString sessionId);
  void slot_stopVoiceMsg();
  void slot_getVoiceDuration(ChatMsgData msg);
  void slot_printScreen(int x, int y, int width, int height);
  void slot_saveAsPic(QString fileName, QString filePath, int fileType);

 private:
  // Private so that instance() is the only way to an agent: a second one would register the
  // library's callbacks again and run its own queue and timer beside the first.
  IM_Agent();
  void initConnect();

  // Waiting sends, oldest first. Each closure owns copies of its arguments and makes its library
  // call when run. The list has no lock and is used on the worker thread only, which is also where
  // pendingTasks() should be asked.
  QList<std::function<void()>> tasks_;
  // Runs from construction on, also while tasks_ is empty. Qt allows starting and stopping a timer
  // only from its own thread, so users of taskTimer() have to do that on the thread that built the
  // agent.
  QTimer taskTimer_;
};
