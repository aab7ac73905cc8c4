/*
 * Writes conference requests as single lines of key=value text and makes copies of them with the
 * passwords hidden. The two steps are separate: toString() prints the fields as they stand, so
 * text that must not show a password has to come from masked(request).toString(). The masked()
 * overloads cover create, update and join, the requests here whose text includes a password.
 */
#include "agents/conference_records.h"

const char kMaskedPassword[] = "******";

namespace {

// An empty password stays empty, so the text still tells whether one was set. Any other becomes
// the same six asterisks, which hides its length too: "abc" prints as "password=******", an empty
// one as "password=".
QString mask(const QString& password) {
  return password.isEmpty() ? QString() : QString(kMaskedPassword);
}

}  // namespace

// The request is taken by value, so the caller's own keeps its real passwords. The returned copy
// has lost them and is fit for display only, not for making the call.
Agent_RequestCreateConf masked(Agent_RequestCreateConf request) {
  request.ownerPassword = mask(request.ownerPassword);
  request.password = mask(request.password);
  return request;
}

Agent_RequestUpdateConf masked(Agent_RequestUpdateConf request) {
  request.ownerPassword = mask(request.ownerPassword);
  request.password = mask(request.password);
  return request;
}

Agent_RequestMemberJoinConf masked(Agent_RequestMemberJoinConf request) {
  request.password = mask(request.password);
  return request;
}

// One QString::arg per value, in order: each fills the lowest placeholder
// still open, which is what lets a format name its values out of order.

QString Agent_RequestCreateConf::toString() const {
  // QString::arg reads up to two digits after the percent sign, so %10 to %18 are markers of their
  // own and not %1 with a digit behind it. A new field needs both the next number in the format
  // and a value at the same position in the chain.
  return QString(
             "ownerPassword=%1,password=%2,confName=%3,confType=%4,maxMemberCount=%5,"
             "voiceMode=%6,appData=%7,autoClose=%8,moderator=%9,startTime=%10,duration=%11,"
             "sendInvitation=%12,remindBeforeStart=%13,remindBeforeEnd=%14,mediaType=%15,"
             "confTopic=%16,joinState=%17,jsonString=%18")
      .arg(ownerPassword).arg(password).arg(confName).arg(confType).arg(maxMemberCount)
      .arg(voiceMode).arg(appData).arg(autoClose).arg(moderator).arg(startTime)
      .arg(duration).arg(sendInvitation).arg(remindBeforeStart).arg(remindBeforeEnd)
      .arg(mediaType).arg(confTopic).arg(joinState).arg(jsonString);
}

// Numbered apart from the create request: confId in front moves the fields after it up by one, for
// example confType from %4 to %5. There is no mediaType here, so from confTopic=%16 on the numbers
// agree again.
QString Agent_RequestUpdateConf::toString() const {
  return QString(
             "confId=%1,ownerPassword=%2,password=%3,confName=%4,confType=%5,maxMember=%6,"
             "voiceMode=%7,appData=%8,autoClose=%9,moderator=%10,startTime=%11,duration=%12,"
             "sendInvitation=%13,remindBeforeStart=%14,remindBeforeEnd=%15,confTopic=%16,"
             "joinState=%17,jsonString=%18")
      .arg(confId).arg(ownerPassword).arg(password).arg(confName).arg(confType)
      .arg(maxMember).arg(voiceMode).arg(appData).arg(autoClose).arg(moderator)
      .arg(startTime).arg(duration).arg(sendInvitation).arg(remindBeforeStart)
      .arg(remindBeforeEnd).arg(confTopic).arg(joinState).arg(jsonString);
}

QString Agent_RequestDeleteConf::toString() const {
  return QString("confId=%1,appData=%2,jsonString=%3").arg(confId).arg(appData).arg(jsonString);
}

QString Agent_RequestGetConfInfo::toString() const {
  return QString("confId=%1,jsonString=%2").arg(confId).arg(jsonString);
}

QString Agent_RequestLockConf::toString() const {
  return QString("confId=%1,bLock=%2,jsonString=%3").arg(confId).arg(bLock).arg(jsonString);
}

QString Agent_RequestMemberJoinConf::toString() const {
  return QString(
             "confId=%1,password=%2,userName=%3,inviter=%4,inviterIdType=%5,appData=%6,"
             "mediaType=%7,roleId=%8,phoneNumber=%9,joinState=%10,terminalUA=%11,"
             "jsonString=%12")
      .arg(confId).arg(password).arg(userName).arg(inviter).arg(inviterIdType).arg(appData)
      .arg(mediaType).arg(roleId).arg(phoneNumber).arg(joinState).arg(terminalUA)
      .arg(jsonString);
}

QString Agent_RequestMemberQuitConf::toString() const {
  return QString("confId=%1,appData=%2,jsonString=%3").arg(confId).arg(appData).arg(jsonString);
}

QString Agent_RequestUpdateConfMember::toString() const {
  return QString("confId=%1,memberId=%2,userName=%3,idType=%4,appData=%5,jsonString=%6")
      .arg(confId).arg(memberId).arg(userName).arg(idType).arg(appData).arg(jsonString);
}

QString Agent_RequestGetConfMemberInfo::toString() const {
  return QString("confId=%1,memberId=%2,idType=%3,jsonString=%4")
      .arg(confId).arg(memberId).arg(idType).arg(jsonString);
}

QString Agent_RequestGetConfMemberInfoList::toString() const {
  return QString("confId=%1,pageNo=%2,pageSize=%3,jsonString=%4")
      .arg(confId).arg(pageNo).arg(pageSize).arg(jsonString);
}

// The text order differs from the order of the values: memberId and memberIdType are passed last,
// as %5 and %6, but stand right after confId. Values c1, 2, 20, {}, m7, 1 give
// "confId=c1,memberId=m7,memberIdType=1,pageNo=2,pageSize=20,jsonString={}". Sorting the markers
// without moving the values would put the page number under memberId.
QString Agent_RequestGetHistoryConferenceMemberInfoList::toString() const {
  return QString("confId=%1,memberId=%5,memberIdType=%6,pageNo=%2,pageSize=%3,jsonString=%4")
      .arg(confId).arg(pageNo).arg(pageSize).arg(jsonString).arg(memberId).arg(memberIdType);
}

// Only the number of invited members is written, not the entries, so the length does not grow with
// each invitee. The text ends in a comma, as in "inviteMembers:total=3,".
QString Agent_RequestConfInviteMember::toString() const {
  return QString("confId=%1,callImmediately=%2,appData=%3,jsonString=%4,inviteMembers:total=%5,")
      .arg(confId).arg(callImmediately).arg(appData).arg(jsonString).arg(inviteMembers.size());
}

QString Agent_RequestConfMemberRejectInvitation::toString() const {
  return QString("confId=%1,invitationId=%2,jsonString=%3")
      .arg(confId).arg(invitationId).arg(jsonString);
}

QString Agent_RequestConfKickoutMember::toString() const {
  return QString("confId=%1,appData=%2,jsonString=%3").arg(confId).arg(appData).arg(jsonString);
}

QString Agent_RequestSetConfMemberRole::toString() const {
  return QString("confId=%1,memberId=%2,memberIdType=%3,roleId=%4,appData=%5,jsonString=%6")
      .arg(confId).arg(memberId).arg(memberIdType).arg(roleId).arg(appData).arg(jsonString);
}

QString Agent_RequestConfSendCmd::toString() const {
  return QString("confId=%1,bAllMember=%2,cmdData=%3,jsonString=%4")
      .arg(confId).arg(bAllMember).arg(cmdData).arg(jsonString);
}

// The keys repeat the field names letter for letter, unchangable included, so a search through the
// output needs that spelling.
QString Agent_RequestConfMediaControl::toString() const {
  return QString("confId=%1,unchangable=%2,bAllMember=%3,action=%4,appData=%5,jsonString=%6")
      .arg(confId).arg(unchangable).arg(bAllMember).arg(action).arg(appData).arg(jsonString);
}
