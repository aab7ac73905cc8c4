/*
 * Declares a QObject hub through which conference requests go out and answers and notifications
 * come back, all as Qt signals. Each request signal has a private slot with the same parameter
 * list, and that slot serves it. No request returns a value: the outcome arrives through a
 * separate result signal, which goes to all connected receivers and not just to the window that
 * asked. Receivers should therefore connect to the result signal before they emit the request,
 * because Qt does not keep a signal for receivers that connect later.
 */
#pragma once

// The client's one way to the library's conference functions. Windows emit
// a request signal with a filled record; the agent lives on the GUI thread,
// so the slot runs inside the emit: it calls the library and keeps the
// record under the call's match key, and the conference callbacks emit the
// answer as a result signal with that record first. A request emitted from
// another thread is queued to the GUI thread.

#include <QList>
#include <QObject>
#include <QString>

#include "agents/conference_records.h"
#include "agents/conference_results.h"

// Adding an operation means adding a request signal, a slot with the same parameters, the
// connection between them and, where an answer is expected, a result signal. Q_OBJECT makes moc
// generate the signal bodies, so signals are declared here and never defined by hand.
class Conference_Agent : public QObject {
  Q_OBJECT

 public:
  // The constructor is private, so outside code obtains the agent here and cannot build a second
  // one. A QObject belongs to the thread that constructs it, so construction has to happen on the
  // GUI thread for the slots to run there.
  static Conference_Agent* instance();

  // Calls of the counted slots so far.
  static int getConferenceInfoCalls();
  // The counters are static and can be read without the agent object. They cover requests from all
  // windows together, so one action is measured by the difference of two readings: 12 before and
  // 15 after means three calls, whoever made them. A request queued from another thread is not
  // counted until its slot runs.
  static int getConferenceMemberInfoCalls();
  static int getConferenceMemberInfoListCalls();
  // Live and historical member lists are counted apart, so a total for both needs this value added
  // to the one above.
  static int getHistoryConferenceMemberInfoListCalls();

 Q_SIGNALS:
  // Records travel by value, so changing the window's own copy after the emit does not alter the
  // request. A queued emit also copies the record into an event, which requires the record type to
  // be known to Qt's meta-type system.
  void sig_createConference(Agent_RequestCreateConf request);
  void sig_deleteConference(Agent_RequestDeleteConf request);
  void sig_updateConference(Agent_RequestUpdateConf request);
  void sig_getConferenceInfo(Agent_RequestGetConfInfo request);
  void sig_getConferenceInfoList(Agent_RequestGetConfInfoList request);
  void sig_getHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList request);
  void sig_lockConference(Agent_RequestLockConf request);
  void sig_memberJoinConference(Agent_RequestMemberJoinConf request);
  void sig_memberQuitConference(Agent_RequestMemberQuitConf request);
  void sig_updateConferenceMember(Agent_RequestUpdateConfMember request);
  void sig_getConferenceMemberInfo(Agent_RequestGetConfMemberInfo request);
  void sig_getConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList request);
  void sig_getHistoryConferenceMemberInfoList(
      Agent_RequestGetHistoryConferenceMemberInfoList request);
  void sig_conferenceInviteMember(Agent_RequestConfInviteMember request);
  void sig_conferenceMemberRejectInvitation(Agent_RequestConfMemberRejectInvitation request);
  void sig_conferenceKickoutMember(Agent_RequestConfKickoutMember request);
  void sig_setConferenceMemberRole(Agent_RequestSetConfMemberRole request);
  void sig_conferenceSendCmd(Agent_RequestConfSendCmd request);
  void sig_conferenceMediaControl(Agent_RequestConfMediaControl request);
  void sig_conferenceRecord(Agent_RequestConfRecord request);
  void sig_getConfRecordList(Agent_RequestConfRecordList request);
  void sig_conferenceStartPublishVideo(Agent_RequestConfStartPublishVideo request);
  void sig_conferenceStopPublishVideo(Agent_RequestConfStopPublishVideo request);
  void sig_conferenceStartScreenSharing(Agent_RequestConfStartScreenSharing request);
  void sig_conferenceStopScreenSharing(Agent_RequestConfStopScreenSharing request);
  void sig_conferenceStartPublishVoice(Agent_RequestConfStartPublishVoice request);
  void sig_conferenceStopPublishVoice(Agent_RequestConfStopPublishVoice request);
  void sig_conferenceRequestMemberVideo(Agent_RequestConfRequestMemberVideo request);
  void sig_conferenceCancelMemberVideo(Agent_RequestConfCancelMemberVideo request);
  // No result signal below takes this record type, so a window must not wait here for an answer as
  // it does with the other record requests.
  void sig_conferenceResetMemberView(Agent_RequestConfResetMemberView request);
  // The one request that passes plain values instead of a record, and none of the result signals
  // is named for it. Both durations are int, so the compiler accepts them in swapped order; check
  // the order at each emit.
  void sig_conferenceExtendDuration(QString confId, int tryMinDuration, int tryMaxDuration);

  // The notification signals carry no request record because they answer no request. A receiver
  // has to pick out the conferences it cares about from the message itself.
  void sig_onReceivedConferenceNotification(Agent_ConfNtyMsg msg, QString jsonString);
  void sig_onReceivedConferenceInviteNotification(Agent_ConfInviteNtyMsg msg, QString jsonString);
  void sig_onReceivedConferenceAppointmentNotification(Agent_ConfAppointmentNtyMsg msg,
                                                       QString jsonString);
  void sig_onReceivedConferenceBeforeStartNotification(Agent_ConfBeforeStartNtyMsg msg,
                                                       QString jsonString);
  void sig_onReceivedConferenceBeforeEndNotification(Agent_ConfBeforeEndNtyMsg msg,
                                                     QString jsonString);
  void sig_onReceivedConferenceEndNotification(Agent_ConfEndNtyMsg msg, QString jsonString);
  // The conference id is a separate argument here. The delete and update answers below have none,
  // so their receivers have only the request record and jsonString to tell which conference is
  // meant.
  void sig_onCreateConference(Agent_RequestCreateConf request, int reason, QString confId,
                              QString jsonString);
  void sig_onDeleteConference(Agent_RequestDeleteConf request, int reason, QString jsonString);
  void sig_onUpdateConference(Agent_RequestUpdateConf request, int reason, QString jsonString);
  void sig_onGetConferenceInfo(Agent_RequestGetConfInfo request, int reason, Agent_ConfInfo info,
                               QString jsonString);
  void sig_onGetConferenceInfoList(Agent_RequestGetConfInfoList request, int reason,
                                   QList<Agent_ConfInfo> listConfInfo, QString jsonString);
  // Uses the same element type as the list of current conferences, so receivers can share display
  // code, but must keep the two apart by signal or request type. QList is implicitly shared, so
  // passing it by value does not copy the elements until someone modifies it.
  void sig_onGetHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList request, int reason,
                                          QList<Agent_ConfInfo> listHistoryConfInfo,
                                          QString jsonString);
  // Here confId comes before reason, as it does in the answers for rejecting an invitation,
  // setting a role and sending a command. The member queries, invite and kickout put reason first.
  // Check the order for each signal when writing a receiver.
  void sig_onLockConference(Agent_RequestLockConf request, QString confId, int reason,
                            QString jsonString);
  void sig_onMemberJoinConference(Agent_RequestMemberJoinConf request, int reason,
                                  Agent_ConfInfo info, QString jsonString);
  void sig_onMemberQuitConference(Agent_RequestMemberQuitConf request, int reason,
                                  QString jsonString);
  void sig_onUpdateConferenceMember(Agent_RequestUpdateConfMember request, int reason,
                                    QString jsonString);
  void sig_onGetConferenceMemberInfo(Agent_RequestGetConfMemberInfo request, int reason,
                                     QString confId, Agent_ConferenceMemberInfo info,
                                     QString jsonString);
  void sig_onGetConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList request, int reason,
                                         QString confId,
                                         QList<Agent_ConferenceMemberInfo> listConfMemberInfo,
                                         QString jsonString);
  void sig_onGetHistoryConferenceMemberInfoList(
      Agent_RequestGetHistoryConferenceMemberInfoList request, int reason, QString confId,
      QList<Agent_ConferenceMemberInfo> listConfMemberInfo, QString jsonString);
  // One request can concern several members, so the answer has a reason for the call as a whole
  // and a list for individual members. Receivers should look at both, as kickout answers do the
  // same.
  void sig_onConferenceInviteMember(Agent_RequestConfInviteMember request, int reason,
                                    QString confId,
                                    QList<Agent_FaildConferenceMemberInfo> listFaildMemberInfo,
                                    QString jsonString);
  void sig_onConferenceMemberRejectInvitation(Agent_RequestConfMemberRejectInvitation request,
                                              QString confId, int reason, QString jsonString);
  void sig_onConferenceKickoutMember(Agent_RequestConfKickoutMember request, int reason,
                                     QString confId,
                                     QList<Agent_FaildConferenceMemberInfo> listFaildMemberInfo,
                                     QString jsonString);
  void sig_onSetConferenceMemberRole(Agent_RequestSetConfMemberRole request, QString confId,
                                     int reason, QString jsonString);
  void sig_onConferenceSendCmd(Agent_RequestConfSendCmd request, QString confId, int reason,
                               QString jsonString);
  void sig_onConferenceMediaControl(Agent_RequestConfMediaControl request, int reason,
                                    QString jsonString);
  void sig_onConferenceRecord(Agent_RequestConfRecord request, int reason, QString jsonString);
  // Unlike the other request answers, this one has no jsonString, so the parsed list is all a
  // receiver gets.
  void sig_onGetConferenceRecordList(Agent_RequestConfRecordList request, int reason,
                                     QList<Agent_ConfRecbox> confRecbox);
  // Has neither a request record nor a conference id, so a receiver cannot tell from the arguments
  // which conference it concerns.
  void sig_onConferenceAudioPlay(int reason, QString jsonString);
  void sig_onConferenceStartPublishVideo(Agent_RequestConfStartPublishVideo request, int reason,
                                         QString jsonString);
  void sig_onConferenceStopPublishVideo(Agent_RequestConfStopPublishVideo request, int reason,
                                        QString jsonString);
  void sig_onConferenceStartScreenSharing(Agent_RequestConfStartScreenSharing request, int reason,
                                          QString jsonString);
  void sig_onConferenceStopScreenSharing(Agent_RequestConfStopScreenSharing request, int reason,
                                         QString jsonString);
  void sig_onConferenceStartPublishVoice(Agent_RequestConfStartPublishVoice request, int reason,
                                         QString jsonString);
  void sig_onConferenceStopPublishVoice(Agent_RequestConfStopPublishVoice request, int reason,
                                        QString jsonString);
  // The request record is not handed back here or in the cancel answer. A window recognises its
  // own request by comparing confId, member and mediaSourceType together; confId alone would
  // confuse two members of one conference.
  void sig_onConferenceRequestMemberVideo(int reason, QString confId, QString member,
                                          int mediaSourceType, QString jsonString);
  void sig_onConferenceCancelMemberVideo(int reason, QString confId, QString member,
                                         int mediaSourceType, QString jsonString);
  // Delivers a list of participants and no reason or jsonString. The list type differs from the
  // one the member queries return, so the two cannot be swapped without conversion.
  void sig_onConferenceParticipantNotification(
      QString confId, QList<Agent_ConferenceParticipantMemberInfo> participants);

 private Q_SLOTS:
  // The slots are private so that windows go through the signals, which is what moves a request
  // from another thread to the GUI thread. A direct call would run on the caller's thread. Since a
  // slot runs inside the emit on the GUI thread, slow work in one holds up the window that
  // emitted.
  void slot_createConference(Agent_RequestCreateConf request);
  void slot_deleteConference(Agent_RequestDeleteConf request);
  void slot_updateConference(Agent_RequestUpdateConf request);
  void slot_getConferenceInfo(Agent_RequestGetConfInfo request);
  void slot_getConferenceInfoList(Agent_RequestGetConfInfoList request);
  void slot_getHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList request);
  void slot_lockConference(Agent_RequestLockConf request);
  void slot_memberJoinConference(Agent_RequestMemberJoinConf request);
  void slot_memberQuitConference(Agent_RequestMemberQuitConf request);
  void slot_updateConferenceMember(Agent_RequestUpdateConfMember request);
  void slot_getConferenceMemberInfo(Agent_RequestGetConfMemberInfo request);
  void slot_getConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList request);
  void slot_getHistoryConferenceMemberInfoList(
      Agent_RequestGetHistoryConferenceMemberInfoList request);
  void slot_conferenceInviteMember(Agent_RequestConfInviteMember request);
  void slot_conferenceMemberRejectInvitation(Agent_RequestConfMemberRejectInvitation request);
  void slot_conferenceKickoutMember(Agent_RequestConfKickoutMember request);
  void slot_setConferenceMemberRole(Agent_RequestSetConfMemberRole request);
  void slot_conferenceSendCmd(Agent_RequestConfSendCmd request);
  void slot_conferenceMediaControl(Agent_RequestConfMediaControl request);
  void slot_conferenceRecord(Agent_RequestConfRecord request);
  void slot_getConfRecordList(Agent_RequestConfRecordList request);
  void slot_conferenceStartPublishVideo(Agent_RequestConfStartPublishVideo request);
  void slot_conferenceStopPublishVideo(Agent_RequestConfStopPublishVideo request);
  void slot_conferenceStartScreenSharing(Agent_RequestConfStartScreenSharing request);
  void slot_conferenceStopScreenSharing(Agent_RequestConfStopScreenSharing request);
  void slot_conferenceStartPublishVoice(Agent_RequestConfStartPublishVoice request);
  void slot_conferenceStopPublishVoice(Agent_RequestConfStopPublishVoice request);
  void slot_conferenceRequestMemberVideo(Agent_RequestConfRequestMemberVideo request);
  void slot_conferenceCancelMemberVideo(Agent_RequestConfCancelMemberVideo request);
  void slot_conferenceResetMemberView(Agent_RequestConfResetMemberView request);
  // Takes no record, so there is none to keep for a later answer; the parameters must stay in step
  // with the signal of the same name.
  void slot_conferenceExtendDuration(QString confId, int tryMinDuration, int tryMaxDuration);

 private:
  // Private, so that only the class's own code can create the agent.
  Conference_Agent();
};
