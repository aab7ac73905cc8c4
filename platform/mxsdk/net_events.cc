#include "mxsdk/net_events.h"

#include <json/json.h>

#include <cstring>
#include <memory>
#include <vector>

namespace mxsdk {
namespace {

// Members of an event object, read only when they have the expected kind.
// Reading a member of anything but an object would throw.
const Json::Value& Member(const Json::Value& v, const char* name) {
  static const Json::Value null;
  return v.isObject() ? v[name] : null;
}

std::string Text(const Json::Value& v, const char* name) {
  const Json::Value& m = Member(v, name);
  return m.isString() ? m.asString() : std::string();
}

int64_t Number(const Json::Value& v, const char* name) {
  const Json::Value& m = Member(v, name);
  if (m.isInt64())
    return m.asInt64();
  if (m.isUInt64())
    return static_cast<int64_t>(m.asUInt64());
  if (m.isBool())
    return m.asBool() ? 1 : 0;
  return 0;
}

int Int(const Json::Value& v, const char* name) {
  return static_cast<int>(Number(v, name));
}

uint32_t Key(const Json::Value& v) {
  return static_cast<uint32_t>(Number(v, "key"));
}

const Json::Value& Array(const Json::Value& v, const char* name) {
  static const Json::Value empty(Json::arrayValue);
  const Json::Value& m = Member(v, name);
  return m.isArray() ? m : empty;
}

const Json::Value& Object(const Json::Value& v, const char* name) {
  static const Json::Value empty(Json::objectValue);
  const Json::Value& m = Member(v, name);
  return m.isObject() ? m : empty;
}

// A text or int member of a C block, by the name the service uses.
struct TextField {
  const char* name;
  size_t offset;
  size_t size;
};
struct IntField {
  const char* name;
  size_t offset;
};

#define MX_TEXT(type, field) {#field, offsetof(type, field), sizeof(type::field)}
#define MX_INT(type, field) {#field, offsetof(type, field)}

template <size_t NT, size_t NI>
void Fill(void* block, const Json::Value& v, const TextField (&texts)[NT],
          const IntField (&ints)[NI]) {
  char* base = static_cast<char*>(block);
  for (const TextField& f : texts)
    WriteField(base + f.offset, f.size, Text(v, f.name));
  for (const IntField& f : ints) {
    const int32_t n = Int(v, f.name);
    std::memcpy(base + f.offset, &n, sizeof(n));
  }
}

void FillMessage(MXMessageInfo* m, const Json::Value& v) {
  static const TextField texts[] = {
      MX_TEXT(MXMessageInfo, msgId),        MX_TEXT(MXMessageInfo, dateCreated),
      MX_TEXT(MXMessageInfo, sender),       MX_TEXT(MXMessageInfo, receiver),
      MX_TEXT(MXMessageInfo, msgContent),   MX_TEXT(MXMessageInfo, userData),
      MX_TEXT(MXMessageInfo, senderNickName), MX_TEXT(MXMessageInfo, fileName),
      MX_TEXT(MXMessageInfo, sessionId),    MX_TEXT(MXMessageInfo, fileUrl),
      MX_TEXT(MXMessageInfo, userDataMsgId), MX_TEXT(MXMessageInfo, webTitle),
      MX_TEXT(MXMessageInfo, webImagePath), MX_TEXT(MXMessageInfo, webDesc),
      MX_TEXT(MXMessageInfo, webUrl)};
  static const IntField ints[] = {
      MX_INT(MXMessageInfo, msgType),   MX_INT(MXMessageInfo, sessionType),
      MX_INT(MXMessageInfo, isAt),      MX_INT(MXMessageInfo, type),
      MX_INT(MXMessageInfo, isSave),    MX_INT(MXMessageInfo, isOfflinePush),
      MX_INT(MXMessageInfo, isHint),    MX_INT(MXMessageInfo, isSyncMsg),
      MX_INT(MXMessageInfo, isReceiveOfflineMsg)};
  std::memset(m, 0, sizeof(*m));
  Fill(m, v, texts, ints);
  m->fileSize = static_cast<uint64_t>(Number(v, "fileSize"));
  m->offset = static_cast<uint64_t>(Number(v, "offset"));
  m->originFileSize = static_cast<uint64_t>(Number(v, "originFileSize"));
}

void FillMember(ConferenceMemberData* m, const Json::Value& v) {
  static const TextField texts[] = {
      MX_TEXT(ConferenceMemberData, memberId), MX_TEXT(ConferenceMemberData, text2),
      MX_TEXT(ConferenceMemberData, text7),    MX_TEXT(ConferenceMemberData, text8),
      MX_TEXT(ConferenceMemberData, text9),    MX_TEXT(ConferenceMemberData, text10),
      MX_TEXT(ConferenceMemberData, text11),   MX_TEXT(ConferenceMemberData, text12),
      MX_TEXT(ConferenceMemberData, text13),   MX_TEXT(ConferenceMemberData, text14),
      MX_TEXT(ConferenceMemberData, text15)};
  static const IntField ints[] = {
      MX_INT(ConferenceMemberData, memberIdType), MX_INT(ConferenceMemberData, value4),
      MX_INT(ConferenceMemberData, flags),        MX_INT(ConferenceMemberData, value6),
      MX_INT(ConferenceMemberData, deviceType),   MX_INT(ConferenceMemberData, value17)};
  std::memset(m, 0, sizeof(*m));
  Fill(m, v, texts, ints);
}

// A conference block with its member array, which it points into.
struct ConferenceBlock {
  ConferenceInfoData info;
  std::vector<ConferenceMemberData> members;
};

void FillConference(ConferenceBlock* b, const Json::Value& v) {
  static const TextField texts[] = {
      MX_TEXT(ConferenceInfoData, confId), MX_TEXT(ConferenceInfoData, text2),
      MX_TEXT(ConferenceInfoData, text4),  MX_TEXT(ConferenceInfoData, text6),
      MX_TEXT(ConferenceInfoData, text7),  MX_TEXT(ConferenceInfoData, text11),
      MX_TEXT(ConferenceInfoData, text13), MX_TEXT(ConferenceInfoData, text14),
      MX_TEXT(ConferenceInfoData, text15), MX_TEXT(ConferenceInfoData, text16),
      MX_TEXT(ConferenceInfoData, text23), MX_TEXT(ConferenceInfoData, text27),
      MX_TEXT(ConferenceInfoData, text29), MX_TEXT(ConferenceInfoData, text31),
      MX_TEXT(ConferenceInfoData, text33), MX_TEXT(ConferenceInfoData, text35)};
  static const IntField ints[] = {
      MX_INT(ConferenceInfoData, value3),  MX_INT(ConferenceInfoData, value5),
      MX_INT(ConferenceInfoData, value8),  MX_INT(ConferenceInfoData, value9),
      MX_INT(ConferenceInfoData, value10), MX_INT(ConferenceInfoData, value12),
      MX_INT(ConferenceInfoData, value17), MX_INT(ConferenceInfoData, value18),
      MX_INT(ConferenceInfoData, value19), MX_INT(ConferenceInfoData, value20),
      MX_INT(ConferenceInfoData, value21), MX_INT(ConferenceInfoData, value22),
      MX_INT(ConferenceInfoData, value26), MX_INT(ConferenceInfoData, value28),
      MX_INT(ConferenceInfoData, value30), MX_INT(ConferenceInfoData, value32),
      MX_INT(ConferenceInfoData, value34)};
  std::memset(&b->info, 0, sizeof(b->info));
  Fill(&b->info, v, texts, ints);
  const Json::Value& members = Array(v, "members");
  b->members.resize(members.size());
  for (Json::ArrayIndex i = 0; i < members.size(); ++i)
    FillMember(&b->members[i], members[i].isObject() ? members[i] : Json::Value());
  b->info.memberCount = static_cast<int32_t>(b->members.size());
  b->info.members = b->members.empty() ? nullptr : b->members.data();
}

std::vector<std::unique_ptr<ConferenceBlock>> FillConferences(const Json::Value& list) {
  std::vector<std::unique_ptr<ConferenceBlock>> blocks;
  for (const Json::Value& v : list) {
    blocks.push_back(std::make_unique<ConferenceBlock>());
    FillConference(blocks.back().get(), v.isObject() ? v : Json::Value());
  }
  return blocks;
}

void FillPersonState(MXPersonState* s, const Json::Value& v) {
  static const TextField texts[] = {MX_TEXT(MXPersonState, text1), MX_TEXT(MXPersonState, text2),
                                    MX_TEXT(MXPersonState, text3), MX_TEXT(MXPersonState, text4)};
  static const IntField ints[] = {MX_INT(MXPersonState, value1), MX_INT(MXPersonState, value2),
                                  MX_INT(MXPersonState, value3), MX_INT(MXPersonState, value4)};
  std::memset(s, 0, sizeof(*s));
  Fill(s, v, texts, ints);
}

void FillGroupDetail(MXGroupDetailInfo* d, const Json::Value& v) {
  static const TextField texts[] = {
      MX_TEXT(MXGroupDetailInfo, groupId),  MX_TEXT(MXGroupDetailInfo, groupName),
      MX_TEXT(MXGroupDetailInfo, text3),    MX_TEXT(MXGroupDetailInfo, province),
      MX_TEXT(MXGroupDetailInfo, city),     MX_TEXT(MXGroupDetailInfo, declared),
      MX_TEXT(MXGroupDetailInfo, text9),    MX_TEXT(MXGroupDetailInfo, groupDomain)};
  static const IntField ints[] = {
      MX_INT(MXGroupDetailInfo, type),    MX_INT(MXGroupDetailInfo, scope),
      MX_INT(MXGroupDetailInfo, value10), MX_INT(MXGroupDetailInfo, value11),
      MX_INT(MXGroupDetailInfo, value12)};
  std::memset(d, 0, sizeof(*d));
  Fill(d, v, texts, ints);
  d->isDiscuss = Number(v, "isDiscuss") != 0;
}

void FillGroupSimple(MXGroupSimpleInfo* g, const Json::Value& v) {
  static const TextField texts[] = {MX_TEXT(MXGroupSimpleInfo, groupId),
                                    MX_TEXT(MXGroupSimpleInfo, groupName),
                                    MX_TEXT(MXGroupSimpleInfo, text4)};
  static const IntField ints[] = {
      MX_INT(MXGroupSimpleInfo, value5), MX_INT(MXGroupSimpleInfo, value6),
      MX_INT(MXGroupSimpleInfo, value7), MX_INT(MXGroupSimpleInfo, value8),
      MX_INT(MXGroupSimpleInfo, kind)};
  std::memset(g, 0, sizeof(*g));
  Fill(g, v, texts, ints);
  g->flag9 = Number(v, "flag9") != 0;
}

// A group notice's body: the shared head (4 bytes on for type 1), the
// type's further text and int, and for type 12 its member entries.
struct NoticeBody {
  union {
    MXRequestJoinGroupNotice requestJoin;
    MXInviteJoinGroupNotice inviteJoin;
    MXMemberJoinedGroupNotice memberJoined;
    MXDismissGroupNotice dismiss;
    MXGroupMemberNotice member;
    MXReplyJoinGroupNotice reply;
    MXChangeMemberRoleNotice role;
    MXModifyMemberInfoNotice modifyMember;
    MXJoinGroupNoticeInfo joinInfo;
  } u;
  std::vector<MXJoinGroupNoticeEntry> entries;
};

bool FillNotice(NoticeBody* b, int type, const Json::Value& v) {
  std::memset(&b->u, 0, sizeof(b->u));
  MXGroupNoticeHead* head = type == 1 ? &b->u.inviteJoin.head : &b->u.requestJoin.head;
  WriteField(head->sender, Text(v, "sender"));
  WriteField(head->groupId, Text(v, "groupId"));
  WriteField(head->groupName, Text(v, "groupName"));
  WriteField(head->dateCreated, Text(v, "dateCreated"));
  WriteField(head->member, Text(v, "member"));
  const std::string text6 = Text(v, "text6");
  switch (type) {
    case 0:
      WriteField(b->u.requestJoin.text6, text6);
      WriteField(b->u.requestJoin.text7, Text(v, "text7"));
      b->u.requestJoin.value8 = Int(v, "value8");
      return true;
    case 1:
      b->u.inviteJoin.value1 = Int(v, "value1");
      WriteField(b->u.inviteJoin.text7, Text(v, "text7"));
      WriteField(b->u.inviteJoin.text8, Text(v, "text8"));
      return true;
    case 2:
      WriteField(b->u.memberJoined.text6, text6);
      WriteField(b->u.memberJoined.text7, Text(v, "text7"));
      return true;
    case 3:
      return true;
    case 4:
    case 5:
    case 8:
      WriteField(b->u.member.text6, text6);
      return true;
    case 6:
    case 7:
      WriteField(b->u.reply.text6, text6);
      WriteField(b->u.reply.text7, Text(v, "text7"));
      b->u.reply.value8 = Int(v, "value8");
      return true;
    case 10:
      WriteField(b->u.role.text6, text6);
      b->u.role.value7 = Int(v, "value7");
      return true;
    case 11:
      WriteField(b->u.modifyMember.text7, Text(v, "text7"));
      WriteField(b->u.modifyMember.modifyDic, Text(v, "modifyDic"));
      return true;
    case 12: {
      WriteField(b->u.joinInfo.text6, text6);
      const Json::Value& list = Array(v, "entries");
      b->entries.resize(list.size());
      for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        std::memset(&b->entries[i], 0, sizeof(b->entries[i]));
        WriteField(b->entries[i].member, Text(list[i], "member"));
        WriteField(b->entries[i].text2, Text(list[i], "text2"));
      }
      b->u.joinInfo.count = static_cast<int32_t>(b->entries.size());
      b->u.joinInfo.entries = b->entries.empty() ? nullptr : b->entries.data();
      return true;
    }
    default:
      return false;  // 9 and unknown types carry no body
  }
}

bool DeliverGroupEvent(const std::string& name, const Json::Value& ev,
                       const MXMessageCallBackTable* t) {
  const uint32_t key = Key(ev);
  const int reason = Int(ev, "reason");
  if (name == "onCreateGroup" || name == "onQueryGroupDetail") {
    MXGroupDetailInfo detail;
    FillGroupDetail(&detail, Object(ev, "detail"));
    auto fn = !t ? nullptr : name == "onCreateGroup" ? t->onCreateGroup : t->onQueryGroupDetail;
    if (fn)
      fn(key, reason, &detail);
  } else if (name == "onQueryOwnGroup") {
    const Json::Value& list = Array(ev, "groups");
    std::vector<MXGroupSimpleInfo> groups(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
      FillGroupSimple(&groups[i], list[i]);
    if (t && t->onQueryOwnGroup)
      t->onQueryOwnGroup(key, reason, static_cast<int>(groups.size()),
                         groups.empty() ? nullptr : groups.data());
  } else if (name == "onQueryGroupMember") {
    const Json::Value& list = Array(ev, "members");
    std::vector<MXGroupMemberInfo> members(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      std::memset(&members[i], 0, sizeof(members[i]));
      WriteField(members[i].member, Text(list[i], "member"));
      WriteField(members[i].text2, Text(list[i], "text2"));
      members[i].value3 = Int(list[i], "value3");
    }
    if (t && t->onQueryGroupMember)
      t->onQueryGroupMember(key, reason, Text(ev, "groupId").c_str(),
                            static_cast<int>(members.size()),
                            members.empty() ? nullptr : members.data());
  } else if (name == "onReceiveGroupNoticeMessage") {
    const Json::Value& n = Object(ev, "notice");
    MXGroupNotice notice;
    std::memset(&notice, 0, sizeof(notice));
    notice.type = Int(n, "type");
    auto body = std::make_unique<NoticeBody>();
    if (!FillNotice(body.get(), notice.type, n))
      return false;
    notice.body = &body->u;
    if (t && t->onReceiveGroupNoticeMessage)
      t->onReceiveGroupNoticeMessage(&notice);
  } else {
    return false;
  }
  return true;
}

// The typed conference notifications: one block each, filled from the
// event's "notification" object by the block's field names.
template <typename Block, size_t NT, size_t NI>
void DeliverTypedNotification(void (*fn)(const Block*, const char*), const Json::Value& ev,
                              const TextField (&texts)[NT], const IntField (&ints)[NI]) {
  auto block = std::make_unique<Block>();
  std::memset(block.get(), 0, sizeof(*block));
  Fill(block.get(), Object(ev, "notification"), texts, ints);
  if (fn)
    fn(block.get(), Text(ev, "json").c_str());
}

bool DeliverTypedConferenceNotification(const std::string& name, const Json::Value& ev,
                                        const ConferenceCallbackTable* c) {
  if (name == "onReceivedConferenceInviteNotification") {
    static const TextField texts[] = {
        MX_TEXT(InviteNotificationData, text1), MX_TEXT(InviteNotificationData, text3),
        MX_TEXT(InviteNotificationData, text4), MX_TEXT(InviteNotificationData, text6),
        MX_TEXT(InviteNotificationData, text7), MX_TEXT(InviteNotificationData, text9)};
    static const IntField ints[] = {MX_INT(InviteNotificationData, value2),
                                    MX_INT(InviteNotificationData, value8)};
    DeliverTypedNotification(c ? c->onReceivedConferenceInviteNotification : nullptr, ev, texts,
                             ints);
  } else if (name == "onReceivedConferenceAppointmentNotification") {
    static const TextField texts[] = {
        MX_TEXT(AppointmentNotificationData, text2), MX_TEXT(AppointmentNotificationData, text3),
        MX_TEXT(AppointmentNotificationData, text4), MX_TEXT(AppointmentNotificationData, text5),
        MX_TEXT(AppointmentNotificationData, text6), MX_TEXT(AppointmentNotificationData, text9)};
    static const IntField ints[] = {MX_INT(AppointmentNotificationData, value1),
                                    MX_INT(AppointmentNotificationData, value7),
                                    MX_INT(AppointmentNotificationData, value8)};
    DeliverTypedNotification(c ? c->onReceivedConferenceAppointmentNotification : nullptr, ev,
                             texts, ints);
  } else if (name == "onReceivedConferenceBeforeStartNotification" ||
             name == "onReceivedConferenceBeforeEndNotification") {
    static const TextField texts[] = {MX_TEXT(ReminderNotificationData, text2),
                                      MX_TEXT(ReminderNotificationData, text3)};
    static const IntField ints[] = {MX_INT(ReminderNotificationData, value1),
                                    MX_INT(ReminderNotificationData, value4)};
    auto fn = !c ? nullptr
              : name == "onReceivedConferenceBeforeStartNotification"
                  ? c->onReceivedConferenceBeforeStartNotification
                  : c->onReceivedConferenceBeforeEndNotification;
    DeliverTypedNotification(fn, ev, texts, ints);
  } else if (name == "onReceivedConferenceEndNotification") {
    static const TextField texts[] = {MX_TEXT(EndNotificationData, text2),
                                      MX_TEXT(EndNotificationData, text3)};
    static const IntField ints[] = {MX_INT(EndNotificationData, value1)};
    DeliverTypedNotification(c ? c->onReceivedConferenceEndNotification : nullptr, ev, texts,
                             ints);
  } else {
    return false;
  }
  return true;
}

bool DeliverMessageEvent(const std::string& name, const Json::Value& ev,
                         const MXMessageCallBackTable* t) {
  auto message = std::make_unique<MXMessageInfo>();
  FillMessage(message.get(), Object(ev, "message"));
  const MXMessageInfo* m = message.get();
  if (name == "onSendTextMessage") {
    if (t && t->onSendTextMessage)
      t->onSendTextMessage(Key(ev), Int(ev, "reason"), m);
  } else if (name == "onReceiveMessage") {
    if (t && t->onReceiveMessage)
      t->onReceiveMessage(m);
  } else if (name == "onReceiveOfflineMessage") {
    if (t && t->onReceiveOfflineMessage)
      t->onReceiveOfflineMessage(m);
  } else if (name == "onReceiveOpreateNoticeMessage") {
    if (t && t->onReceiveOpreateNoticeMessage)
      t->onReceiveOpreateNoticeMessage(m);
  } else if (name == "onSendMediaFile") {
    if (t && t->onSendMediaFile)
      t->onSendMediaFile(Key(ev), Int(ev, "reason"), m, Text(ev, "status").c_str());
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool DeliverEventLine(const std::string& line, const Tables& tables,
                      const std::function<void(int)>& onConnectCode) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = 64;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value ev;
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(line.data(), line.data() + line.size(), &ev, &errors);
  } catch (const std::exception& e) {
    // Nesting past the stack limit throws, on the receiver thread, where
    // nothing else would catch it. The line's text stays out of the trace:
    // it may carry messages.
    Library::Get().TraceNote("event line dropped: " + std::string(e.what()) +
                             " length=" + std::to_string(line.size()));
    return false;
  }
  if (!parsed || !ev.isObject())
    return false;
  const std::string name = Text(ev, "event");
  const uint32_t key = Key(ev);
  const int reason = Int(ev, "reason");
  const std::string json = Text(ev, "json");
  const std::string confId = Text(ev, "confId");
  const MXGeneralCallBackTable* g = tables.general;
  const ConferenceCallbackTable* c = tables.conference;
  const MXMessageCallBackTable* m = tables.message;
  const MXVoIPCallBackTable* v = tables.voip;

  if (name == "onConnectState") {
    if (onConnectCode)
      onConnectCode(Int(ev, "code"));
    if (g && g->onConnectState)
      g->onConnectState(Int(ev, "code"), reason);
  } else if (name == "onLogOut") {
    if (g && g->onLogOut)
      g->onLogOut(reason);
  } else if (name == "onPublishPresence") {
    if (g && g->onPublishPresence)
      g->onPublishPresence(key, reason);
  } else if (name == "onReceiveFriendsPublishPresence" || name == "onGetUserState") {
    const Json::Value& list = Array(ev, "states");
    std::vector<MXPersonState> states(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
      FillPersonState(&states[i], list[i].isObject() ? list[i] : Json::Value());
    const MXPersonState* p = states.empty() ? nullptr : states.data();
    const int count = static_cast<int>(states.size());
    if (name == "onGetUserState") {
      if (g && g->onGetUserState)
        g->onGetUserState(key, reason, count, p);
    } else if (g && g->onReceiveFriendsPublishPresence) {
      g->onReceiveFriendsPublishPresence(count, p);
    }
  } else if (DeliverMessageEvent(name, ev, m) || DeliverGroupEvent(name, ev, m) ||
             DeliverTypedConferenceNotification(name, ev, c)) {
  } else if (name == "onWithDrawMessage" || name == "onSetTopContact" ||
             name == "onSetGroupMemberRole") {
    MXKeyReasonFn fn = !m ? nullptr
                       : name == "onWithDrawMessage" ? m->onWithDrawMessage
                       : name == "onSetTopContact"   ? m->onSetTopContact
                                                     : m->onSetGroupMemberRole;
    if (fn)
      fn(key, reason);
  } else if (name == "onGetTopContact") {
    std::vector<std::string> texts;
    for (const Json::Value& t : Array(ev, "contacts"))
      texts.push_back(t.isString() ? t.asString() : std::string());
    std::vector<const char*> pointers;
    for (const std::string& t : texts)
      pointers.push_back(t.c_str());
    if (m && m->onGetTopContact)
      m->onGetTopContact(key, reason, static_cast<int>(pointers.size()),
                         pointers.empty() ? nullptr : pointers.data());
  } else if (name == "onDeleteMessage") {
    if (m && m->onDeleteMessage)
      m->onDeleteMessage(key, reason, Int(ev, "type"), Text(ev, "msgId").c_str());
  } else if (name == "onOfflineMessageCount") {
    if (m && m->onOfflineMessageCount)
      m->onOfflineMessageCount(Int(ev, "count"));
  } else if (name == "onOfflineMessageComplete") {
    if (m && m->onOfflineMessageComplete)
      m->onOfflineMessageComplete();
  } else if (name == "onDismissGroup" || name == "onQuitGroup" || name == "onJoinGroup") {
    MXKeyReasonTextFn fn = !m ? nullptr
                           : name == "onDismissGroup" ? m->onDismissGroup
                           : name == "onQuitGroup"    ? m->onQuitGroup
                                                      : m->onJoinGroup;
    if (fn)
      fn(key, reason, Text(ev, "groupId").c_str());
  } else if (name == "onCreateConference") {
    if (c && c->onCreateConference)
      c->onCreateConference(key, reason, confId.c_str(), json.c_str());
  } else if (name == "onGetConferenceInfo" || name == "onMemberJoinConference") {
    ConferenceBlock block;
    FillConference(&block, Object(ev, "info"));
    auto fn = !c ? nullptr
              : name == "onGetConferenceInfo" ? c->onGetConferenceInfo
                                              : c->onMemberJoinConference;
    if (fn)
      fn(key, reason, &block.info, json.c_str());
  } else if (name == "onGetConferenceInfoList" || name == "onGetHistoryConferenceInfoList") {
    auto blocks = FillConferences(Array(ev, "infos"));
    // One contiguous array, as the library hands it over.
    std::vector<ConferenceInfoData> infos;
    for (const auto& b : blocks)
      infos.push_back(b->info);
    auto fn = !c ? nullptr
              : name == "onGetConferenceInfoList" ? c->onGetConferenceInfoList
                                                  : c->onGetHistoryConferenceInfoList;
    if (fn)
      fn(key, reason, static_cast<int>(infos.size()), infos.empty() ? nullptr : infos.data(),
         json.c_str());
  } else if (name == "onGetConferenceMemberInfoList") {
    const Json::Value& list = Array(ev, "members");
    std::vector<ConferenceMemberData> members(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
      FillMember(&members[i], list[i].isObject() ? list[i] : Json::Value());
    if (c && c->onGetConferenceMemberInfoList)
      c->onGetConferenceMemberInfoList(key, reason, confId.c_str(),
                                       static_cast<int>(members.size()),
                                       members.empty() ? nullptr : members.data(), json.c_str());
  } else if (name == "onGetConferenceMemberInfo") {
    ConferenceMemberData member;
    FillMember(&member, Object(ev, "member"));
    if (c && c->onGetConferenceMemberInfo)
      c->onGetConferenceMemberInfo(key, reason, confId.c_str(), &member, json.c_str());
  } else if (name == "onConferenceKickoutMember" || name == "onConferenceInviteMember") {
    const Json::Value& list = Array(ev, "failed");
    std::vector<FailedMemberData> failed(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      std::memset(&failed[i], 0, sizeof(failed[i]));
      WriteField(failed[i].memberId, Text(list[i], "memberId"));
      failed[i].memberIdType = Int(list[i], "memberIdType");
      WriteField(failed[i].text3, Text(list[i], "text3"));
    }
    auto fn = !c ? nullptr
              : name == "onConferenceKickoutMember" ? c->onConferenceKickoutMember
                                                    : c->onConferenceInviteMember;
    if (fn)
      fn(key, reason, confId.c_str(), static_cast<int>(failed.size()),
         failed.empty() ? nullptr : failed.data(), json.c_str());
  } else if (name == "onReceivedConferenceNotification") {
    auto block = std::make_unique<ConferenceNotificationData>();
    std::memset(block.get(), 0, sizeof(*block));
    const Json::Value& n = Object(ev, "notification");
    static const TextField texts[] = {
        MX_TEXT(ConferenceNotificationData, confId), MX_TEXT(ConferenceNotificationData, memberId),
        MX_TEXT(ConferenceNotificationData, inviter), MX_TEXT(ConferenceNotificationData, cause),
        MX_TEXT(ConferenceNotificationData, cmdData), MX_TEXT(ConferenceNotificationData, appData)};
    static const IntField ints[] = {
        MX_INT(ConferenceNotificationData, type), MX_INT(ConferenceNotificationData, state),
        MX_INT(ConferenceNotificationData, action),
        MX_INT(ConferenceNotificationData, memberIdType)};
    Fill(block.get(), n, texts, ints);
    // The further fields, the member lists the block points into (the
    // entries the service sent, whatever it counts) and the notice's own
    // device code (value17), by the block's field names.
    static const TextField moreTexts[] = {
        MX_TEXT(ConferenceNotificationData, text3), MX_TEXT(ConferenceNotificationData, text4),
        MX_TEXT(ConferenceNotificationData, text5), MX_TEXT(ConferenceNotificationData, text6),
        MX_TEXT(ConferenceNotificationData, text7), MX_TEXT(ConferenceNotificationData, text15),
        MX_TEXT(ConferenceNotificationData, text16), MX_TEXT(ConferenceNotificationData, text20),
        MX_TEXT(ConferenceNotificationData, invitationId),
        MX_TEXT(ConferenceNotificationData, invitee)};
    static const IntField moreInts[] = {
        MX_INT(ConferenceNotificationData, value9),  MX_INT(ConferenceNotificationData, value10),
        MX_INT(ConferenceNotificationData, value11), MX_INT(ConferenceNotificationData, value17),
        MX_INT(ConferenceNotificationData, inviterIdType),
        MX_INT(ConferenceNotificationData, inviteeIdType),
        MX_INT(ConferenceNotificationData, value28), MX_INT(ConferenceNotificationData, value32),
        MX_INT(ConferenceNotificationData, value33), MX_INT(ConferenceNotificationData, value34),
        MX_INT(ConferenceNotificationData, value35)};
    Fill(block.get(), n, moreTexts, moreInts);
    const Json::Value& list = Array(n, "members");
    std::vector<NotificationMemberData> members(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      std::memset(&members[i], 0, sizeof(members[i]));
      WriteField(members[i].memberId, Text(list[i], "memberId"));
      members[i].memberIdType = Int(list[i], "memberIdType");
      members[i].deviceType = Int(list[i], "deviceType");
    }
    const Json::Value& detailList = Array(n, "memberDetails");
    std::vector<NotificationMemberDetailData> details(detailList.size());
    for (Json::ArrayIndex i = 0; i < detailList.size(); ++i) {
      static const TextField detailTexts[] = {
          MX_TEXT(NotificationMemberDetailData, memberId),
          MX_TEXT(NotificationMemberDetailData, text4),
          MX_TEXT(NotificationMemberDetailData, text5),
          MX_TEXT(NotificationMemberDetailData, text7)};
      static const IntField detailInts[] = {
          MX_INT(NotificationMemberDetailData, memberIdType),
          MX_INT(NotificationMemberDetailData, deviceType),
          MX_INT(NotificationMemberDetailData, value6),
          MX_INT(NotificationMemberDetailData, value8)};
      std::memset(&details[i], 0, sizeof(details[i]));
      Fill(&details[i], detailList[i], detailTexts, detailInts);
    }
    block->memberCount = static_cast<int32_t>(members.size());
    block->members = members.empty() ? nullptr : members.data();
    block->memberDetailCount = static_cast<int32_t>(details.size());
    block->memberDetails = details.empty() ? nullptr : details.data();
    if (c && c->onReceivedConferenceNotification)
      c->onReceivedConferenceNotification(block.get(), json.c_str());
  } else if (name == "onConferenceParticipantNotification") {
    const Json::Value& list = Array(ev, "participants");
    std::vector<ParticipantData> people(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      std::memset(&people[i], 0, sizeof(people[i]));
      WriteField(people[i].memberId, Text(list[i], "memberId"));
      people[i].memberIdType = Int(list[i], "memberIdType");
      people[i].deviceType = Int(list[i], "deviceType");
    }
    if (c && c->onConferenceParticipantNotification)
      c->onConferenceParticipantNotification(confId.c_str(), static_cast<int>(people.size()),
                                             people.empty() ? nullptr : people.data());
  } else if (name == "onCallEvents") {
    MXVoIPCallMsg msg;
    std::memset(&msg, 0, sizeof(msg));
    const Json::Value& call = Object(ev, "callMsg");
    msg.eCode = Int(call, "eCode");
    msg.callType = Int(call, "callType");
    WriteField(msg.callId, Text(call, "callId"));
    WriteField(msg.caller, Text(call, "caller"));
    WriteField(msg.callee, Text(call, "callee"));
    if (v && v->onCallEvents)
      v->onCallEvents(reason, &msg);
  } else {
    // The results that carry a key, a reason and the JSON text only.
    struct KeyedResult {
      const char* name;
      MXKeyReasonJsonFn ConferenceCallbackTable::*slot;
    };
    static const KeyedResult keyed[] = {
        {"onDeleteConference", &ConferenceCallbackTable::onDeleteConference},
        {"onUpdateConference", &ConferenceCallbackTable::onUpdateConference},
        {"onMemberQuitConference", &ConferenceCallbackTable::onMemberQuitConference},
        {"onUpdateConferenceMember", &ConferenceCallbackTable::onUpdateConferenceMember},
        {"onConferenceMediaControl", &ConferenceCallbackTable::onConferenceMediaControl},
        {"onConferenceRecord", &ConferenceCallbackTable::onConferenceRecord},
        {"onConferenceStartPublishVideo", &ConferenceCallbackTable::onConferenceStartPublishVideo},
        {"onConferenceStopPublishVideo", &ConferenceCallbackTable::onConferenceStopPublishVideo},
        {"onConferenceStartScreenSharing",
         &ConferenceCallbackTable::onConferenceStartScreenSharing},
        {"onConferenceStopScreenSharing", &ConferenceCallbackTable::onConferenceStopScreenSharing},
        {"onConferenceStartPublishVoice", &ConferenceCallbackTable::onConferenceStartPublishVoice},
        {"onConferenceStopPublishVoice", &ConferenceCallbackTable::onConferenceStopPublishVoice},
    };
    struct KeyedConfResult {
      const char* name;
      MXKeyTextReasonJsonFn ConferenceCallbackTable::*slot;
    };
    static const KeyedConfResult keyedConf[] = {
        {"onLockConference", &ConferenceCallbackTable::onLockConference},
        {"onConferenceMemberRejectInvitation",
         &ConferenceCallbackTable::onConferenceMemberRejectInvitation},
        {"onSetConferenceMemberRole", &ConferenceCallbackTable::onSetConferenceMemberRole},
        {"onConferenceSendCmd", &ConferenceCallbackTable::onConferenceSendCmd},
    };
    for (const KeyedResult& k : keyed) {
      if (name == k.name) {
        if (c && c->*k.slot)
          (c->*k.slot)(key, reason, json.c_str());
        return true;
      }
    }
    for (const KeyedConfResult& k : keyedConf) {
      if (name == k.name) {
        if (c && c->*k.slot)
          (c->*k.slot)(key, confId.c_str(), reason, json.c_str());
        return true;
      }
    }
    return false;
  }
  return true;
}

}  // namespace mxsdk
