/*
 * Declares plain static functions that fill a C table of function pointers, and the single object
 * that holds the table. An answer carries the match key of its request, and that key is the only
 * link between the two, because the class keeps no state per request. Events have no stored
 * request behind them and pass on only what they were given. initConferenceCallBack() has to run
 * before table() is of use, since the pointer starts out null.
 */
#pragma once

// The conference callback table the client hands the library once, when
// the conference agent is made, and the callbacks in it. The library calls
// them on threads of its own; each copies what it is given, takes the
// request stored under the match key and emits the agent's result signal
// (queued to receivers on other threads).

#include <QObject>

#include "mxsdk/mxsdk.h"

// A C function pointer has no room for an object, so the callbacks are static and reach the agent
// and the stored requests without a this pointer.
class Conference_CallBack : public QObject {
  Q_OBJECT

 public:
  static Conference_CallBack* instance();

  // Builds and registers the table (once; later calls register it again).
  void initConferenceCallBack();
  // Null until initConferenceCallBack() has run. The object keeps ownership, so a caller neither
  // frees the table nor writes to it.
  const ConferenceCallbackTable* table() const { return table_; }

  // Results of requests.
  static void callback_onCreateConference(unsigned int matchKey, int reason, const char* confId,
                                          const char* json);
  // The first answer uses up the key. A second one with the same key still emits the signal with
  // its reason and JSON, but with a default request whose confId is empty.
  static void callback_onDeleteConference(unsigned int matchKey, int reason, const char* json);
  static void callback_onUpdateConference(unsigned int matchKey, int reason, const char* json);
  // A null info becomes a default record rather than a dropped answer, so the receiver still
  // learns the reason.
  static void callback_onGetConferenceInfo(unsigned int matchKey, int reason,
                                           const ConferenceInfoData* info, const char* json);
  // The list can be shorter than count, because entries with an empty confId are skipped: three
  // blocks with the middle id empty give two records. A null array, a count of zero or less or an
  // absurdly large one gives an empty list, and the signal is still emitted.
  static void callback_onGetConferenceInfoList(unsigned int matchKey, int reason, int count,
                                               const ConferenceInfoData* infos, const char* json);
  static void callback_onGetHistoryConferenceInfoList(unsigned int matchKey, int reason,
                                                      int count, const ConferenceInfoData* infos,
                                                      const char* json);
  // Here confId comes before reason, while callback_onGetConferenceMemberInfo and others take
  // reason first. The order is that of the table slot, so check it per callback and do not copy a
  // neighbour's signature.
  static void callBack_onLockConference(unsigned int matchKey, const char* confId, int reason,
                                        const char* json);
  // Fills fields 31 to 35 of the record from the block, which callback_onGetConferenceInfo leaves
  // at their defaults although it reads the same block type.
  static void callback_onMemberJoinConference(unsigned int matchKey, int reason,
                                              const ConferenceInfoData* info, const char* json);
  static void callback_onMemberQuitConference(unsigned int matchKey, int reason, const char* json);
  static void callback_onUpdateConferenceMember(unsigned int matchKey, int reason,
                                                const char* json);
  // Leaves deviceType at 0 even when the block has one; callback_onGetConferenceMemberInfoList is
  // the variant that copies it.
  static void callback_onGetConferenceMemberInfo(unsigned int matchKey, int reason,
                                                 const char* confId,
                                                 const ConferenceMemberData* member,
                                                 const char* json);
  static void callback_onGetConferenceMemberInfoList(unsigned int matchKey, int reason,
                                                     const char* confId, int count,
                                                     const ConferenceMemberData* members,
                                                     const char* json);
  // The reason and the failed members are independent: a 200 can arrive together with a list that
  // is not empty.
  static void callback_onConferenceInviteMember(unsigned int matchKey, int reason,
                                                const char* confId, int count,
                                                const FailedMemberData* failed, const char* json);
  static void callback_onConferenceMemberRejectInvitation(unsigned int matchKey,
                                                          const char* confId, int reason,
                                                          const char* json);
  static void callback_onConferenceKickoutMember(unsigned int matchKey, int reason,
                                                 const char* confId, int count,
                                                 const FailedMemberData* failed,
                                                 const char* json);
  static void callback_onSetConferenceMemberRole(unsigned int matchKey, const char* confId,
                                                 int reason, const char* json);
  static void callback_onGetHistoryConferenceMemberInfoList(unsigned int matchKey,
                                                            const char* confId, int reason,
                                                            int count,
                                                            const ConferenceMemberData* members,
                                                            const char* json);
  static void callback_onConferenceSendCmd(unsigned int matchKey, const char* confId, int reason,
                                           const char* json);
  static void callback_onConferenceMediaControl(unsigned int matchKey, int reason,
                                                const char* json);
  static void callback_onConferenceRecord(unsigned int matchKey, int reason, const char* json);
  // Has no JSON argument. The files are converted for reason 200, while a 404 gives an empty list
  // even if the array is filled.
  static void callback_onGetConferenceRecordList(unsigned int matchKey, const char* confId,
                                                 int reason, int count,
                                                 const RecordingFileData* files);
  static void callback_onConferenceStartPublishVideo(unsigned int matchKey, int reason,
                                                     const char* json);
  static void callback_onConferenceStopPublishVideo(unsigned int matchKey, int reason,
                                                    const char* json);
  static void callback_onConferenceStartScreenSharing(unsigned int matchKey, int reason,
                                                      const char* json);
  static void callback_onConferenceStopScreenSharing(unsigned int matchKey, int reason,
                                                     const char* json);
  static void callback_onConferenceStartPublishVoice(unsigned int matchKey, int reason,
                                                     const char* json);
  static void callback_onConferenceStopPublishVoice(unsigned int matchKey, int reason,
                                                    const char* json);

  // Events the library reports on its own.
  static void callback_onReceivedConferenceNotification(const ConferenceNotificationData* block,
                                                        const char* json);
  static void callback_onReceivedConferenceInviteNotification(const InviteNotificationData* block,
                                                              const char* json);
  static void callback_onReceivedConferenceAppointmentNotification(
      const AppointmentNotificationData* block, const char* json);
  // Shares its block type with callback_onReceivedConferenceBeforeEndNotification, so the compiler
  // would accept the two in each other's slots.
  static void callback_onReceivedConferenceBeforeStartNotification(
      const ReminderNotificationData* block, const char* json);
  static void callback_onReceivedConferenceBeforeEndNotification(
      const ReminderNotificationData* block, const char* json);
  static void callback_onReceivedConferenceEndNotification(const EndNotificationData* block,
                                                           const char* json);
  // A count of zero is news, an emptied conference, and emits an empty list. A negative count
  // emits nothing, as no request is waiting for an answer.
  static void callback_onConferenceParticipantNotification(const char* confId, int count,
                                                           const ParticipantData* participants);
  static void callback_onConferenceRequestMemberVideo(int reason, const char* confId,
                                                      const char* member, int mediaSourceType,
                                                      const char* json);
  static void callback_onConferenceCancelMemberVideo(int reason, const char* confId,
                                                     const char* member, int mediaSourceType,
                                                     const char* json);
  // The first argument goes no further; the signal carries just the reason and the JSON.
  static void callback_onConferenceAudioPlay(unsigned int unused, int reason, const char* json);

 private:
  Conference_CallBack() = default;

  // Never freed: the library may call through it until the process ends.
  ConferenceCallbackTable* table_ = nullptr;
};
