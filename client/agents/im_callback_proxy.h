#pragma once

// The library's IM callback table. Registered once, by the IM agent's
// construction (on the GUI thread, before any IM request can leave). Each
// callback runs on whichever thread the library calls it from, copies the
// C data it was given into the client's records at once and emits the IM
// agent's matching signal there; receivers on other threads get it queued,
// with their own copy. Received messages are the exception: they come in
// bursts, so they go to the GUI thread in batches and their signals are
// emitted there (received_message_batch.h). The callbacks keep no other
// state; what they share is the store of requests waiting for their
// answers and the batch, each locking itself.

#include <cstdint>

#include "mxsdk/mxsdk.h"

class IM_CallBackProxy {
 public:
  static IM_CallBackProxy* instance();

  // Fills the table (slots of events the client does not handle stay
  // null) and hands it to the library.
  void registerCallBacks();
  const MXMessageCallBackTable& table() const { return table_; }

  // Messages.
  static void callback_onSendTextMessage(unsigned int matchKey, int reason,
                                         const MXMessageInfo* message);
  static void callback_onReceiveMessage(const MXMessageInfo* message);
  static void callback_onReceiveOfflineMessage(const MXMessageInfo* message);
  static void callback_onSendMediaFile(unsigned int matchKey, int reason,
                                       const MXMessageInfo* message, const char* stausMsg);
  static void callback_onDownloadFileComplete(unsigned int matchKey, int reason,
                                              const MXMessageInfo* message);
  static void callback_onRateOfProgressAttach(unsigned int matchKey, uint64_t rateSize,
                                              uint64_t fileSize, const MXMessageInfo* message);
  static void callback_onReceiveFile(const MXMessageInfo* message);
  static void callback_onOfflineMessageCount(int count);
  static void callback_onOfflineMessageComplete();
  static void callback_onRecordingTimeOut(int ms, const char* sessionId);
  static void callback_onFinishedPlaying(const char* sessionId, int reason);
  static void callback_onRecordingAmplitude(double amplitude, const char* sessionId);
  static void callback_onDeleteMessage(unsigned int matchKey, int reason, int type,
                                       const char* msgId);
  static void callback_onReceiveNoVersionMessage(const MXMessageInfo* message);
  static void callback_onReceiveOpreateNoticeMessage(const MXMessageInfo* message);
  static void callback_onSetTopContact(unsigned int matchKey, int reason);
  static void callback_onGetTopContact(unsigned int matchKey, int reason, int count,
                                       const char* const* contacts);
  static void callback_onWithDrawMessage(unsigned int matchKey, int reason);
  static void callback_onReceiveServerUndefineMessage(const MXMessageInfo* message);

  // Groups.
  static void callback_onCreateGroup(unsigned int matchKey, int reason,
                                     const MXGroupDetailInfo* detail);
  static void callback_onDismissGroup(unsigned int matchKey, int reason, const char* groupId);
  static void callback_onQuitGroup(unsigned int matchKey, int reason, const char* groupId);
  static void callback_onJoinGroup(unsigned int matchKey, int reason, const char* groupId);
  static void callback_onReplyRequestJoinGroup(unsigned int matchKey, int reason,
                                               const char* groupId, const char* member,
                                               int confirm);
  static void callback_onInviteJoinGroup(unsigned int matchKey, int reason, const char* groupId,
                                         const char* const* members, int count, int confirm);
  static void callback_onReplyInviteJoinGroup(unsigned int matchKey, int reason,
                                              const char* groupId, const char* invitor,
                                              int confirm);
  static void callback_onQueryOwnGroup(unsigned int matchKey, int reason, int count,
                                       const MXGroupSimpleInfo* groups);
  static void callback_onQueryGroupDetail(unsigned int matchKey, int reason,
                                          const MXGroupDetailInfo* detail);
  static void callback_onModifyGroup(unsigned int matchKey, int reason,
                                     const MXModifyGroupInfo* modification);
  static void callback_onSearchPublicGroup(unsigned int matchKey, int reason, int searchType,
                                           const char* keyword, int count,
                                           const MXGroupSearchInfo* groups);
  static void callback_onQueryGroupMember(unsigned int matchKey, int reason, const char* groupId,
                                          int count, const MXGroupMemberInfo* members);
  static void callback_onDeleteGroupMember(unsigned int matchKey, int reason, const char* groupId,
                                           const char* member);
  static void callback_onQueryGroupMemberCard(unsigned int matchKey, int reason,
                                              const MXGroupMemberCard* card);
  static void callback_onModifyGroupMemberCard(unsigned int matchKey, int reason,
                                               const MXGroupMemberCard* card);
  static void callback_onForbidMemberSpeakGroup(unsigned int matchKey, int reason,
                                                const char* groupId, const char* member,
                                                int isBan);
  static void callback_onSetGroupMessageRule(unsigned int matchKey, int reason,
                                             const char* groupId, int notice);
  static void callback_onReceiveGroupNoticeMessage(const MXGroupNotice* notice);
  static void callback_onSetGroupMemberRole(unsigned int matchKey, int reason);
  static void callback_onSearchPublicGroupPaging(unsigned int matchKey, int reason,
                                                 int searchType, const char* keyword, int count,
                                                 const MXGroupSearchInfo* groups, int pageNo);

 private:
  IM_CallBackProxy() = default;

  MXMessageCallBackTable table_ = {};
};
