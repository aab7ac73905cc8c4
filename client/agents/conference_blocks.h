#pragma once

// The library's conference blocks turned into the client's records. Texts
// are read no further than their fields; arrays are read for their count
// only when they are there and the count is sane.

#include <QList>
#include <QString>

#include "agents/conference_results.h"
#include "mxsdk/mxsdk.h"

// More elements than any list the library sends; a larger count is taken
// for a broken block.
constexpr int kMaxConferenceArray = 65535;

// Whether an array of |count| elements at |array| may be read: false for a
// count of zero or less, and false with one log line for a positive count
// with a null array or a count above kMaxConferenceArray. |where| names the
// caller in that line.
bool readableArray(const void* array, int count, const QString& where);

Agent_ConfMemberEntry toConfMemberEntry(const ConferenceMemberData& block);
// |withDeviceType| for the member-list result, which also fills deviceType.
Agent_ConferenceMemberInfo toConferenceMemberInfo(const ConferenceMemberData& block,
                                                  bool withDeviceType);
// Fields 1 to 30 and the members; |withJoinFields| adds fields 31 to 35.
Agent_ConfInfo toConfInfo(const ConferenceInfoData& block, bool withJoinFields);
Agent_FaildConferenceMemberInfo toFailedMember(const FailedMemberData& block);
Agent_ConfRecbox toRecbox(const RecordingFileData& block);

// The elements of a conference list with a non-empty id, in order.
QList<Agent_ConfInfo> toConfInfoList(const ConferenceInfoData* blocks, int count,
                                     const QString& where);

Agent_ConfNtyMsg toConfNtyMsg(const ConferenceNotificationData& block);
Agent_ConfInviteNtyMsg toConfInviteNtyMsg(const InviteNotificationData& block);
Agent_ConfAppointmentNtyMsg toConfAppointmentNtyMsg(const AppointmentNotificationData& block);
template <typename Reminder>
Reminder toReminder(const ReminderNotificationData& block);
Agent_ConfEndNtyMsg toConfEndNtyMsg(const EndNotificationData& block);
Agent_ConferenceParticipantMemberInfo toParticipant(const ParticipantData& block);
