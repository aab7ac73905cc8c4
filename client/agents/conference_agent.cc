/*
 * Carries conference requests to the IM library. A caller emits a sig_ signal; the slot of the
 * same stem turns the texts into C strings, builds the member array where there is one, and makes
 * the library call. Apart from the last four, the slots go through storedCall, which leaves the
 * request in the shared AgentRequestMap under the match key, where the handling of the answer can
 * take it. A non-zero result is at best logged, except that deleting a conference and cancelling a
 * member's video can emit their result signal from here.
 */
#include "agents/conference_agent.h"

#include <vector>

#include <QByteArray>
#include <QVariant>
#include <QtDebug>

#include "agents/agent_request_map.h"
#include "agents/conference_callback.h"
#include "agents/conference_members.h"
#include "mxsdk/mxsdk.h"

namespace {

// Touched by the slots only, which all run on the agent's thread.
int g_getConferenceInfoCalls = 0;
int g_getConferenceMemberInfoCalls = 0;
int g_getConferenceMemberInfoListCalls = 0;
int g_getHistoryConferenceMemberInfoListCalls = 0;

// The result of a delete the library answers at once, without a callback.
constexpr int kDeleteRefusedAtOnce = 171550;

// The slots pass their own name as a literal; it has to be changed by hand when a slot is renamed.
QString slotName(const char* slot) {
  return QStringLiteral("Conference_Agent::") + QLatin1String(slot);
}

// The two-argument arg() fills both places in one pass, so a "%1" inside the request's text is
// left alone.
void logRequest(const char* slot, const QString& text) {
  qDebug().noquote() << QStringLiteral("%1,%2").arg(slotName(slot), text);
}

// A logged key of 0 means that the map stored nothing for this call.
void logResult(int nRet, quint32 key) {
  qDebug().noquote() << QStringLiteral("nRet = %1, matchKey = %2").arg(nRet).arg(key);
}

// Logs the number of earlier calls and then counts this one: the first call logs 0 and leaves the
// counter at 1.
void logCount(const char* label, int& counter) {
  qDebug().noquote().nospace() << label << counter;
  ++counter;
}

void logRefusedMember(const char* slot, const QString& memberId) {
  qWarning().noquote() << QStringLiteral("%1,member id does not fit, request not sent: %2")
                              .arg(slotName(slot), memberId);
}

// Calls the library with the map's lock held until |request| is stored
// under the key it wrote, so that an early answer still finds it.
template <typename Record, typename Call>
int storedCall(const Record& request, Call&& call, quint32* key) {
  // The lambda runs before call() returns, so capturing the slot's locals by reference is sound.
  // It runs under the map's lock, which is not recursive: nothing inside it may use the map. The
  // cast needs MXMatchKey to have the size and representation of quint32. With a null |key| the
  // caller learns only the result.
  return AgentRequestMap::instance()->call(
      [&](quint32* k) { return call(reinterpret_cast<MXMatchKey*>(k)); },
      QVariant::fromValue(request), key);
}

// Used as u8(x).constData() inside the library call's own argument list: the temporary lives until
// that call returns. A pointer kept from an earlier statement would dangle. An empty or null text
// arrives as "", not as a null pointer.
QByteArray u8(const QString& text) {
  return text.toUtf8();
}

}  // namespace

// Built once even if two threads ask first at the same time, and never deleted. The object belongs
// to the thread of that first caller until it is moved, and its slots run on the thread it belongs
// to.
Conference_Agent* Conference_Agent::instance() {
  static Conference_Agent* agent = new Conference_Agent;
  return agent;
}

// The counters rise before the library is called, so these numbers include requests it refused.
int Conference_Agent::getConferenceInfoCalls() { return g_getConferenceInfoCalls; }
int Conference_Agent::getConferenceMemberInfoCalls() { return g_getConferenceMemberInfoCalls; }
int Conference_Agent::getConferenceMemberInfoListCalls() {
  return g_getConferenceMemberInfoListCalls;
}
int Conference_Agent::getHistoryConferenceMemberInfoListCalls() {
  return g_getHistoryConferenceMemberInfoListCalls;
}

// Makes sig_createConference and slot_createConference out of the stem createConference, and
// registers the type under its spelled name, because a queued emission copies its argument through
// Qt's meta types. The connection type is left automatic: an emission on the object's own thread
// runs the slot at once, one from another thread is queued. It expands to two statements, so it
// cannot be the body of an if without braces.
#define NYX_CONNECT_REQUEST(Type, stem)       \
  qRegisterMetaType<Type>(#Type);             \
  connect(this, &Conference_Agent::sig_##stem, this, &Conference_Agent::slot_##stem)

// There is no parent because a QObject with a parent cannot be moved to another thread.
Conference_Agent::Conference_Agent() : QObject(nullptr) {
  NYX_CONNECT_REQUEST(Agent_RequestCreateConf, createConference);
  NYX_CONNECT_REQUEST(Agent_RequestDeleteConf, deleteConference);
  NYX_CONNECT_REQUEST(Agent_RequestUpdateConf, updateConference);
  NYX_CONNECT_REQUEST(Agent_RequestGetConfInfo, getConferenceInfo);
  NYX_CONNECT_REQUEST(Agent_RequestGetConfInfoList, getConferenceInfoList);
  NYX_CONNECT_REQUEST(Agent_RequestGetHistoryConfInfoList, getHistoryConferenceInfoList);
  NYX_CONNECT_REQUEST(Agent_RequestLockConf, lockConference);
  NYX_CONNECT_REQUEST(Agent_RequestMemberJoinConf, memberJoinConference);
  NYX_CONNECT_REQUEST(Agent_RequestMemberQuitConf, memberQuitConference);
  NYX_CONNECT_REQUEST(Agent_RequestUpdateConfMember, updateConferenceMember);
  NYX_CONNECT_REQUEST(Agent_RequestGetConfMemberInfo, getConferenceMemberInfo);
  NYX_CONNECT_REQUEST(Agent_RequestGetConfMemberInfoList, getConferenceMemberInfoList);
  NYX_CONNECT_REQUEST(Agent_RequestConfInviteMember, conferenceInviteMember);
  NYX_CONNECT_REQUEST(Agent_RequestConfMemberRejectInvitation, conferenceMemberRejectInvitation);
  NYX_CONNECT_REQUEST(Agent_RequestConfKickoutMember, conferenceKickoutMember);
  NYX_CONNECT_REQUEST(Agent_RequestSetConfMemberRole, setConferenceMemberRole);
  NYX_CONNECT_REQUEST(Agent_RequestGetHistoryConferenceMemberInfoList,
                      getHistoryConferenceMemberInfoList);
  NYX_CONNECT_REQUEST(Agent_RequestConfSendCmd, conferenceSendCmd);
  NYX_CONNECT_REQUEST(Agent_RequestConfMediaControl, conferenceMediaControl);
  // Registered by hand, since no signal connected here takes this type as its argument.
  qRegisterMetaType<Agent_ConfRecordMemberInfo>("Agent_ConfRecordMemberInfo");
  NYX_CONNECT_REQUEST(Agent_RequestConfRecord, conferenceRecord);
  NYX_CONNECT_REQUEST(Agent_RequestConfRecordList, getConfRecordList);
  NYX_CONNECT_REQUEST(Agent_RequestConfStartPublishVideo, conferenceStartPublishVideo);
  NYX_CONNECT_REQUEST(Agent_RequestConfStopPublishVideo, conferenceStopPublishVideo);
  NYX_CONNECT_REQUEST(Agent_RequestConfStartScreenSharing, conferenceStartScreenSharing);
  NYX_CONNECT_REQUEST(Agent_RequestConfStopScreenSharing, conferenceStopScreenSharing);
  NYX_CONNECT_REQUEST(Agent_RequestConfStartPublishVoice, conferenceStartPublishVoice);
  NYX_CONNECT_REQUEST(Agent_RequestConfStopPublishVoice, conferenceStopPublishVoice);
  NYX_CONNECT_REQUEST(Agent_RequestConfRequestMemberVideo, conferenceRequestMemberVideo);
  NYX_CONNECT_REQUEST(Agent_RequestConfCancelMemberVideo, conferenceCancelMemberVideo);
  NYX_CONNECT_REQUEST(Agent_RequestConfResetMemberView, conferenceResetMemberView);
  // Connected without the macro: it carries a QString and two ints, which Qt knows already, and
  // has no request type to register.
  connect(this, &Conference_Agent::sig_conferenceExtendDuration, this,
          &Conference_Agent::slot_conferenceExtendDuration);
  // The results travel queued from the library's threads.
  registerConferenceResultTypes();
  // Comes last, once the result types are registered. It runs while the static in instance() is
  // still being built, so nothing it does on this thread may call Conference_Agent::instance().
  Conference_CallBack::instance()->initConferenceCallBack();
}

#undef NYX_CONNECT_REQUEST

// The request is taken by value, so the slot works on its own copy whatever the sender does after
// emitting.
void Conference_Agent::slot_createConference(Agent_RequestCreateConf request) {
  const char* slot = "slot_createConference";
  // The record carries two passwords, so the log gets masked(request) while the library call below
  // uses the request itself. A new secret field has to be covered there too.
  logRequest(slot, masked(request).toString());
  std::vector<CreateMemberData> members;
  QString refused;
  // One refused member stops the whole request before the call: nothing is sent or stored, and the
  // warning is all this slot leaves behind.
  if (!buildMembers(request.members, members, &refused))
    return logRefusedMember(slot, refused);
  // The name and the topic go in the system's 8-bit encoding.
  const QByteArray name = request.confName.toLocal8Bit();
  // Both are named locals outside the lambda, so their bytes outlive the library call.
  const QByteArray topic = request.confTopic.toLocal8Bit();
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // The arguments are positional and many are of the same type, so two swapped ones would still
    // compile. The -1 and the 1 near the end are fixed here; a request cannot change them.
    return CreateConference(
        mk, u8(request.ownerPassword).constData(), u8(request.password).constData(),
        name.constData(), request.confType, request.maxMemberCount, request.voiceMode,
        u8(request.appData).constData(), request.autoClose, u8(request.moderator).constData(),
        u8(request.startTime).constData(), membersOrNull(members), int(members.size()),
        request.duration, request.sendInvitation, request.field14, request.remindBeforeStart,
        request.remindBeforeEnd, request.mediaType, request.field18, topic.constData(),
        request.joinState, u8(request.field21).constData(), -1, 1,
        u8(request.jsonString).constData());
  }, &key);
  // The result is only logged; no signal reports a failed call from here.
  logResult(nRet, key);
}

// Unlike the other slots that use storedCall, this one may emit the result signal itself.
void Conference_Agent::slot_deleteConference(Agent_RequestDeleteConf request) {
  logRequest("slot_deleteConference", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return DeleteConference(mk, u8(request.confId).constData(), u8(request.appData).constData(),
                            u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
  // No callback will follow in this case, so the slot has to emit the result or the requester
  // would go on waiting. Other non-zero results are only logged.
  if (nRet == kDeleteRefusedAtOnce) {
    // The signal carries a blank record instead of the request, so a receiver has only jsonString
    // to tell which delete was refused.
    Agent_RequestDeleteConf none;
    none.confId = QString("");
    Q_EMIT instance()->sig_onDeleteConference(none, nRet, request.jsonString);
  }
}

void Conference_Agent::slot_updateConference(Agent_RequestUpdateConf request) {
  const char* slot = "slot_updateConference";
  // Masked for the log as in slot_createConference: this record holds passwords as well.
  logRequest(slot, masked(request).toString());
  std::vector<CreateMemberData> members;
  QString refused;
  if (!buildMembers(request.members, members, &refused))
    return logRefusedMember(slot, refused);
  const QByteArray name = request.confName.toLocal8Bit();
  const QByteArray topic = request.confTopic.toLocal8Bit();
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // The order is not that of CreateConference: the start time follows the member count here but
    // precedes the member list there, so argument lists cannot be copied between the two.
    return UpdateConference(
        mk, u8(request.confId).constData(), u8(request.ownerPassword).constData(),
        u8(request.password).constData(), name.constData(), request.confType,
        request.maxMember, request.voiceMode, u8(request.appData).constData(),
        request.autoClose, u8(request.moderator).constData(), membersOrNull(members),
        // No members: the library takes -1 as "keep the list".
        members.empty() ? -1 : int(members.size()), u8(request.startTime).constData(),
        request.duration, request.sendInvitation, request.remindBeforeStart,
        request.remindBeforeEnd, request.field17, request.field18, topic.constData(),
        request.joinState, -1, u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_getConferenceInfo(Agent_RequestGetConfInfo request) {
  // Counted before anything else, so the count includes calls that fail.
  logCount("getConferenceInfo call_times: ", g_getConferenceInfoCalls);
  logRequest("slot_getConferenceInfo", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return GetConferenceInfo(mk, u8(request.confId).constData(),
                             u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

// Writes no log and passes no place for the key: result and key are dropped, and the stored record
// is the only trace of the request.
void Conference_Agent::slot_getConferenceInfoList(Agent_RequestGetConfInfoList request) {
  storedCall(request, [&](MXMatchKey* mk) {
    return GetConferenceInfoList(mk, u8(request.field1).constData(),
                                 u8(request.field2).constData(), u8(request.field3).constData(),
                                 request.field4, request.field5, request.field6, request.field7,
                                 request.field8, request.field9, -1, 1,
                                 u8(request.field11).constData(),
                                 u8(request.field12).constData());
  }, nullptr);
}

void Conference_Agent::slot_getHistoryConferenceInfoList(
    Agent_RequestGetHistoryConfInfoList request) {
  // As in slot_getConferenceInfoList, the -1 and the 1 are constants placed between the request's
  // fields, not values of the request.
  storedCall(request, [&](MXMatchKey* mk) {
    return GetHistoryConferenceInfoList(
        mk, u8(request.field1).constData(), u8(request.field2).constData(), request.field3,
        request.field4, request.field5, request.field6, u8(request.field7).constData(),
        request.field8, -1, 1, u8(request.field10).constData(),
        u8(request.field11).constData());
  }, nullptr);
}

// Locking and unlocking share this slot; bLock is passed on as it is, and the stored request lets
// the answer's handler tell which was asked for.
void Conference_Agent::slot_lockConference(Agent_RequestLockConf request) {
  logRequest("slot_lockConference", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return LockConference(mk, u8(request.confId).constData(), request.bLock,
                          u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_memberJoinConference(Agent_RequestMemberJoinConf request) {
  // Masked because the join request carries the conference password.
  logRequest("slot_memberJoinConference", masked(request).toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return MemberJoinConference(
        mk, u8(request.confId).constData(), u8(request.password).constData(),
        u8(request.userName).constData(), u8(request.inviter).constData(),
        request.inviterIdType, u8(request.appData).constData(), request.mediaType,
        request.roleId, u8(request.phoneNumber).constData(), request.joinState,
        u8(request.terminalUA).constData(), u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_memberQuitConference(Agent_RequestMemberQuitConf request) {
  logRequest("slot_memberQuitConference", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // Texts are converted inside the lambda, hence under the map's lock; they are short-lived
    // temporaries that end with the statement.
    return MemberQuitConference(mk, u8(request.confId).constData(),
                                u8(request.appData).constData(),
                                u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_updateConferenceMember(Agent_RequestUpdateConfMember request) {
  logRequest("slot_updateConferenceMember", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // field7 goes after jsonString here, while in most similar calls jsonString comes last.
    return UpdateConferenceMember(mk, u8(request.confId).constData(),
                                  u8(request.memberId).constData(),
                                  u8(request.userName).constData(), request.idType,
                                  u8(request.appData).constData(),
                                  u8(request.jsonString).constData(), request.field7);
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_getConferenceMemberInfo(Agent_RequestGetConfMemberInfo request) {
  logCount("getConferenceMemberInfo call_times: ", g_getConferenceMemberInfoCalls);
  logRequest("slot_getConferenceMemberInfo", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // The member is named by its id together with idType, so both have to be filled consistently
    // by the requester.
    return GetConferenceMemberInfo(mk, u8(request.confId).constData(),
                                   u8(request.memberId).constData(), request.idType,
                                   u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_getConferenceMemberInfoList(
    Agent_RequestGetConfMemberInfoList request) {
  logCount("getConferenceMemberInfoList call_times: ", g_getConferenceMemberInfoListCalls);
  logRequest("slot_getConferenceMemberInfoList", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // Page number and size are passed on unchecked. They stay in the stored request, so whoever
    // takes it can see which page an answer belongs to.
    return GetConferenceMemberInfoList(mk, u8(request.confId).constData(), request.pageNo,
                                       request.pageSize, u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_getHistoryConferenceMemberInfoList(
    Agent_RequestGetHistoryConferenceMemberInfoList request) {
  logCount("getHistoryConferenceMemberInfoList call_times: ",
           g_getHistoryConferenceMemberInfoListCalls);
  logRequest("slot_getHistoryConferenceMemberInfoList", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // Unlike the current member list, the history is asked for by member as well as by conference,
    // and is paged in the same way.
    return GetHistoryConferenceMemberInfoList(
        mk, u8(request.confId).constData(), u8(request.memberId).constData(),
        request.memberIdType, request.pageNo, request.pageSize, request.field6,
        u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_conferenceInviteMember(Agent_RequestConfInviteMember request) {
  const char* slot = "slot_conferenceInviteMember";
  logRequest(slot, request.toString());
  // Checked after the log, so an empty invitation is still visible there although nothing is sent.
  // Past this point the array has at least one element if buildMembers succeeds in converting the
  // list.
  if (request.inviteMembers.isEmpty())
    return;
  std::vector<InviteMemberData> members;
  QString refused;
  if (!buildMembers(request.inviteMembers, members, &refused))
    return logRefusedMember(slot, refused);
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // The member array is owned by the slot's vector, which must not change until the library call
    // has returned.
    return ConferenceInviteMember(mk, u8(request.confId).constData(), members.data(),
                                  int(members.size()), request.callImmediately,
                                  u8(request.appData).constData(),
                                  u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_conferenceMemberRejectInvitation(
    Agent_RequestConfMemberRejectInvitation request) {
  logRequest("slot_conferenceMemberRejectInvitation", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // The argument after the conference id is a constant empty text, not a value of the request.
    return ConferenceMemberRejectInvitation(mk, u8(request.confId).constData(), "",
                                            u8(request.field3).constData(),
                                            u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_conferenceKickoutMember(Agent_RequestConfKickoutMember request) {
  const char* slot = "slot_conferenceKickoutMember";
  logRequest(slot, request.toString());
  // An empty list ends the slot without a library call, so no answer will come for such a request.
  if (request.members.isEmpty())
    return;
  std::vector<MemberRefData> members;
  QString refused;
  // A single id that does not fit keeps every member of the list in the conference, the valid ones
  // included.
  if (!buildMembers(request.members, members, &refused))
    return logRefusedMember(slot, refused);
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceKickoutMember(mk, u8(request.confId).constData(), members.data(),
                                   int(members.size()), u8(request.appData).constData(),
                                   u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_setConferenceMemberRole(Agent_RequestSetConfMemberRole request) {
  logRequest("slot_setConferenceMemberRole", request.toString());
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    // Takes the new role as a number from the request and hands it over without a range check.
    return SetConferenceMemberRole(mk, u8(request.confId).constData(),
                                   u8(request.memberId).constData(), request.memberIdType,
                                   request.roleId, u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_conferenceSendCmd(Agent_RequestConfSendCmd request) {
  const char* slot = "slot_conferenceSendCmd";
  logRequest(slot, request.toString());
  // The check does not look at bAllMember: a command to all members still needs at least one entry
  // in the list to be sent.
  if (request.members.isEmpty())
    return;
  std::vector<MemberRefData> members;
  QString refused;
  if (!buildMembers(request.members, members, &refused))
    return logRefusedMember(slot, refused);
  quint32 key = 0;
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceSendCmd(mk, u8(request.confId).constData(), request.bAllMember,
                             members.data(), int(members.size()),
                             u8(request.cmdData).constData(),
                             u8(request.jsonString).constData());
  }, &key);
  logResult(nRet, key);
}

void Conference_Agent::slot_conferenceMediaControl(Agent_RequestConfMediaControl request) {
  const char* slot = "slot_conferenceMediaControl";
  logRequest(slot, request.toString());
  // As for commands, bAllMember does not lift the need for a non-empty list.
  if (request.members.isEmpty())
    return;
  std::vector<MemberRefData> members;
  QString refused;
  if (!buildMembers(request.members, members, &refused))
    return logRefusedMember(slot, refused);
  // Logs from the built structs rather than from the request, so the log shows the ids and device
  // types the library is about to get.
  for (const MemberRefData& member : members)
    qDebug().noquote() << QStringLiteral("%1,memberId=%2,deviceType=%3")
                              .arg(slotName(slot), QString::fromUtf8(member.memberId))
                              .arg(member.deviceType);
  const int nRet = storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceMediaControl(mk, u8(request.confId).constData(), request.unchangable,
                                  request.bAllMember, members.data(), int(members.size()),
                                  request.action, u8(request.appData).constData(),
                                  u8(request.jsonString).constData());
  }, nullptr);
  // Logged at info level with the request repeated, so request and result stand on one line; the
  // key is not fetched and does not appear.
  qInfo().noquote() << "ConferenceMediaControl agent:" << request.toString() << " result :"
                    << nRet;
}

void Conference_Agent::slot_conferenceRecord(Agent_RequestConfRecord request) {
  std::vector<RecordMemberData> members;
  QString refused;
  // No check for an empty list comes before this, unlike in the kick-out and command slots: such a
  // request still reaches the library, with a count of 0.
  if (!buildMembers(request.members, members, &refused))
    return logRefusedMember("slot_conferenceRecord", refused);
  storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceRecord(mk, u8(request.confId).constData(), membersOrNull(members),
                            int(members.size()), request.field3,
                            u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_getConfRecordList(Agent_RequestConfRecordList request) {
  storedCall(request, [&](MXMatchKey* mk) {
    // This call takes no jsonString; the stored request is what ties the answer to its asker.
    return GetConferenceRecordList(mk, u8(request.confId).constData(), request.field2,
                                   request.field3, request.field4);
  }, nullptr);
}

void Conference_Agent::slot_conferenceStartPublishVideo(
    Agent_RequestConfStartPublishVideo request) {
  // This slot and the five after it write no log and discard the result, so a call that fails at
  // once goes unnoticed here.
  storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceStartPublishVideo(mk, u8(request.confId).constData(),
                                       u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_conferenceStopPublishVideo(Agent_RequestConfStopPublishVideo request) {
  storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceStopPublishVideo(mk, u8(request.confId).constData(),
                                      u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_conferenceStartScreenSharing(
    Agent_RequestConfStartScreenSharing request) {
  storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceStartScreenSharing(mk, u8(request.confId).constData(),
                                        u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_conferenceStopScreenSharing(
    Agent_RequestConfStopScreenSharing request) {
  storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceStopScreenSharing(mk, u8(request.confId).constData(),
                                       u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_conferenceStartPublishVoice(
    Agent_RequestConfStartPublishVoice request) {
  storedCall(request, [&](MXMatchKey* mk) {
    // The voice calls take one more argument than the video calls, fixed to 0 here.
    return ConferenceStartPublishVoice(mk, u8(request.confId).constData(), 0,
                                       u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_conferenceStopPublishVoice(Agent_RequestConfStopPublishVoice request) {
  storedCall(request, [&](MXMatchKey* mk) {
    return ConferenceStopPublishVoice(mk, u8(request.confId).constData(), 0,
                                      u8(request.jsonString).constData());
  }, nullptr);
}

void Conference_Agent::slot_conferenceRequestMemberVideo(
    Agent_RequestConfRequestMemberVideo request) {
  // There is no match key in this call, so nothing is stored in the map and the return value is
  // all there is to report.
  const int nRet = ConferenceRequestMemberVideo(
      u8(request.confId).constData(), u8(request.field2).constData(),
      u8(request.member).constData(), request.mediaSourceType, request.field5, request.field6,
      request.field7, u8(request.jsonString).constData(), request.field9);
  // Success is silent; a failure leaves a warning and emits nothing.
  if (nRet != 0)
    qWarning().noquote() << QStringLiteral("%1,confId=%2,member=%3,nRet=%4")
                                .arg(slotName("slot_conferenceRequestMemberVideo"),
                                     request.confId, request.member)
                                .arg(nRet);
}

void Conference_Agent::slot_conferenceCancelMemberVideo(
    Agent_RequestConfCancelMemberVideo request) {
  const int nRet = ConferenceCancelMemberVideo(
      u8(request.confId).constData(), u8(request.field2).constData(),
      u8(request.member).constData(), request.mediaSourceType,
      u8(request.jsonString).constData(), request.field6);
  // A failed cancel is reported through the result signal, filled from the request because no
  // stored record exists. For a result of 0 this slot emits nothing.
  if (nRet != 0)
    Q_EMIT instance()->sig_onConferenceCancelMemberVideo(nRet, request.confId, request.member,
                                                       request.mediaSourceType,
                                                       request.jsonString);
}

void Conference_Agent::slot_conferenceResetMemberView(Agent_RequestConfResetMemberView request) {
  // Called without a match key like the two video requests above; a failure is only logged.
  const int nRet = ConferenceResetMemberView(
      u8(request.confId).constData(), u8(request.field2).constData(), request.field3,
      request.field4, request.field5, request.field6, u8(request.jsonString).constData(),
      request.field8);
  if (nRet != 0)
    qWarning().noquote() << QStringLiteral("%1,confId=%2,nRet=%3")
                                .arg(slotName("slot_conferenceResetMemberView"), request.confId)
                                .arg(nRet);
}

void Conference_Agent::slot_conferenceExtendDuration(QString confId, int tryMinDuration,
                                                     int tryMaxDuration) {
  // The call needs a place for the key, but the key is dropped and no record is stored, so the map
  // holds nothing for an answer to take.
  MXMatchKey key = 0;
  const int ret =
      ConferenceExtendDuration(&key, u8(confId).constData(), tryMinDuration, tryMaxDuration);
  qDebug().noquote() << "Conference_Agent::slot_conferenceExtendDuration"
                     << "ret=" << ret;
}
