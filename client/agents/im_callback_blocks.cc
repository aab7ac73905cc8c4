/*
 * Turns the records the IM library passes to its callbacks into the client's own Qt records. Texts
 * in fixed-size fields go through fromMxField, numbers are mostly assigned as they come, and an
 * array with its count must pass readableArray before an element is touched. Message records have
 * two routes: toChatMsgData converts on the spot, while appendPackedMessage and readPackedMessage
 * split the work around a byte buffer, with MessageNumbers and kMessageTexts as their common
 * layout. Nothing is kept between calls, but packed records must be read back in the order they
 * were appended.
 */
#include "agents/im_callback_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include "agents/conference_blocks.h"
#include "agents/mx_text.h"

namespace {

// One arg() call takes both values and fills the markers in a single pass, so a %2 inside |where|
// would stay plain text. |what| must be NUL-terminated Latin-1; the callers pass literals.
void noRecord(const QString& where, const char* what) {
  qWarning().noquote() << QStringLiteral("%1: no %2, default record").arg(where, QLatin1String(what));
}

// The five texts every notice body begins with.
template <typename Record>
void fillHead(Record& r, const MXGroupNoticeHead& head) {
  // Record needs no common base, just these five member names; a type that lacks one fails to
  // compile.
  r.sender = fromMxField(head.sender);
  r.groupId = fromMxField(head.groupId);
  r.groupName = fromMxField(head.groupName);
  r.dateCreated = fromMxField(head.dateCreated);
  r.member = fromMxField(head.member);
}

// Record cannot be deduced from the parameter, so the caller names it. One body layout serves
// several notices this way, and the type asked for is what tells them apart afterwards.
template <typename Record>
Record memberNotice(const MXGroupMemberNotice& body) {
  Record r;
  fillHead(r, body.head);
  r.text6 = fromMxField(body.text6);
  return r;
}

// Works like memberNotice for the longer body that both kinds of reply share.
template <typename Record>
Record replyNotice(const MXReplyJoinGroupNotice& body) {
  Record r;
  fillHead(r, body.head);
  r.text6 = fromMxField(body.text6);
  r.text7 = fromMxField(body.text7);
  r.value8 = body.value8;
  return r;
}

// Record stands first so that callers name it alone and the other parameters are deduced.
// |convert| takes one element by reference, which is why the converters for list elements have no
// null check of their own.
template <typename Record, typename Block, typename Convert>
QList<Record> toList(const Block* blocks, int count, const QString& where, Convert convert) {
  QList<Record> list;
  // Must come before the reserve and the loop: a refused array, such as a null one with a count of
  // 5, gives the empty list without an element being read.
  if (!readableArray(blocks, count, where))
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i)
    list.append(convert(blocks[i]));
  return list;
}

}  // namespace

namespace {

// The texts of a message record the client reads, in the record's order.
struct MessageText {
  // Byte position of the field inside MXMessageInfo.
  size_t offset;
  // Width of the whole field, which bounds the length scan: a text that fills its field has no NUL
  // to stop at.
  size_t size;
  void (ChatMsgData::*set)(const QString&);
};
// sizeof gives the text's room only because the fields are arrays. For a pointer member it would
// compile just as well and give the pointer's size.
#define MESSAGE_TEXT(field, setter) \
  { offsetof(MXMessageInfo, field), sizeof(MXMessageInfo::field), &ChatMsgData::setter }
// The order is part of the pack's layout: length i and text i belong to entry i on both sides.
// Entries can move freely as long as writer and reader use this one table, but a text added here
// must be added to toChatMsgData too, or the two routes give different records.
const MessageText kMessageTexts[] = {
    MESSAGE_TEXT(msgId, setMsgId),
    MESSAGE_TEXT(dateCreated, setDateCreated),
    MESSAGE_TEXT(sender, setSender),
    MESSAGE_TEXT(receiver, setReceiver),
    MESSAGE_TEXT(msgContent, setMsgContent),
    MESSAGE_TEXT(userData, setUserData),
    MESSAGE_TEXT(senderNickName, setSenderNickName),
    MESSAGE_TEXT(fileName, setFileName),
    MESSAGE_TEXT(sessionId, setSessionId),
    MESSAGE_TEXT(fileUrl, setFileUrl),
    MESSAGE_TEXT(userDataMsgId, setUserDataMsgId),
    MESSAGE_TEXT(webTitle, setWebTitle),
    MESSAGE_TEXT(webImagePath, setWebImagePath),
    MESSAGE_TEXT(webDesc, setWebDesc),
    MESSAGE_TEXT(webUrl, setWebUrl),
};
#undef MESSAGE_TEXT

// The result is not necessarily NUL-terminated; use it together with the entry's size or a length
// already measured.
const char* textOf(const MXMessageInfo& b, const MessageText& t) {
  return reinterpret_cast<const char*>(&b) + t.offset;
}

// An empty text makes no setter call and leaves what a new ChatMsgData holds. The length is passed
// explicitly because packed texts follow one another without a NUL between them.
void setText(ChatMsgData& m, const MessageText& t, const char* bytes, size_t length) {
  if (length)
    (m.*t.set)(QString::fromUtf8(bytes, static_cast<int>(length)));
}

// Every number of the record: no text, nothing allocated. Plain data, so
// that a pack carries it as bytes.
struct MessageNumbers {
  // Nine 4-byte numbers take 36 bytes, so where uint64_t is aligned to 8 bytes four bytes of
  // padding follow and the struct takes 64. The padding travels in the pack and is ignored on
  // reading.
  int32_t msgType, sessionType, isAt, type, isSave, isOfflinePush, isHint, isSyncMsg,
      isReceiveOfflineMsg;
  uint64_t fileSize, offset, originFileSize;
};

MessageNumbers numbersOf(const MXMessageInfo& b) {
  // Starts uninitialised, so every member has to be assigned below. A new number needs a line in
  // the struct, here, in withNumbers and in toChatMsgData.
  MessageNumbers n;
  n.msgType = b.msgType;
  n.sessionType = b.sessionType;
  n.isAt = b.isAt;
  n.type = b.type;
  n.isSave = b.isSave;
  n.isOfflinePush = b.isOfflinePush;
  n.isHint = b.isHint;
  n.isSyncMsg = b.isSyncMsg;
  n.isReceiveOfflineMsg = b.isReceiveOfflineMsg;
  n.fileSize = b.fileSize;
  n.offset = b.offset;
  n.originFileSize = b.originFileSize;
  return n;
}

// The inverse of numbersOf: the texts stay at their defaults until readPackedMessage sets them.
ChatMsgData withNumbers(const MessageNumbers& n) {
  ChatMsgData m;
  m.setMsgType(n.msgType);
  m.setSessionType(n.sessionType);
  m.setFileSize(n.fileSize);
  m.setOffset(n.offset);
  m.setIsAt(n.isAt);
  m.setType(n.type);
  m.setIsSave(n.isSave);
  m.setIsOfflinePush(n.isOfflinePush);
  m.setIsHint(n.isHint);
  m.setIsSyncMsg(n.isSyncMsg);
  m.setIsReceiveOfflineMsg(n.isReceiveOfflineMsg);
  m.setOriginFileSize(n.originFileSize);
  return m;
}

// Fifteen entries, so the table of lengths in a pack takes 60 bytes.
constexpr size_t kTexts = std::size(kMessageTexts);

}  // namespace

// Converts on the calling thread. A null record is logged under the caller's name and yields the
// default record, so callers can emit the result without a check of their own.
ChatMsgData toChatMsgData(const MXMessageInfo* message, const QString& where) {
  ChatMsgData m;
  if (!message) {
    noRecord(where, "message");
    return m;
  }
  // Field by field, each text's size known here: the receive path's pack
  // (below) reads the same texts through its table.
  const MXMessageInfo& b = *message;
  m.setMsgType(b.msgType);
  m.setMsgId(fromMxField(b.msgId));
  m.setDateCreated(fromMxField(b.dateCreated));
  m.setSender(fromMxField(b.sender));
  m.setReceiver(fromMxField(b.receiver));
  m.setMsgContent(fromMxField(b.msgContent));
  m.setUserData(fromMxField(b.userData));
  m.setSenderNickName(fromMxField(b.senderNickName));
  m.setFileName(fromMxField(b.fileName));
  m.setSessionId(fromMxField(b.sessionId));
  m.setFileUrl(fromMxField(b.fileUrl));
  m.setUserDataMsgId(fromMxField(b.userDataMsgId));
  m.setSessionType(b.sessionType);
  m.setFileSize(b.fileSize);
  m.setOffset(b.offset);
  m.setIsAt(b.isAt);
  m.setType(b.type);
  m.setIsSave(b.isSave);
  m.setIsOfflinePush(b.isOfflinePush);
  m.setIsHint(b.isHint);
  m.setIsSyncMsg(b.isSyncMsg);
  m.setIsReceiveOfflineMsg(b.isReceiveOfflineMsg);
  m.setWebTitle(fromMxField(b.webTitle));
  m.setWebImagePath(fromMxField(b.webImagePath));
  m.setWebDesc(fromMxField(b.webDesc));
  m.setWebUrl(fromMxField(b.webUrl));
  m.setOriginFileSize(b.originFileSize);
  return m;
}

// Layout of one record: the numbers, one 32-bit length per text, then the texts back to back
// without separators. A null record is packed without a log line, which is left to the caller.
void appendPackedMessage(std::vector<char>* out, const MXMessageInfo* message) {
  // The default record: zero numbers, no texts.
  MessageNumbers numbers = {};
  // Zeros stand for a null record as they are, and the reader then sets no text.
  uint32_t lengths[kTexts] = {};
  // Counted in full before anything is appended, so that one reserve covers all the inserts below.
  // Growth at least doubles the capacity, which keeps reallocations rare over many messages: with
  // capacity 100, size 90 and a total of 154, max(200, 244) reserves 244.
  size_t total = sizeof(numbers) + sizeof(lengths);
  if (message) {
    numbers = numbersOf(*message);
    for (size_t i = 0; i < kTexts; ++i) {
      // The C library's scan, many bytes a step: the same length as
      // FieldLength, which goes a byte at a time, for kilobytes of text.
      lengths[i] = uint32_t(strnlen(textOf(*message, kMessageTexts[i]), kMessageTexts[i].size));
      total += lengths[i];
    }
  }
  // Appended piece by piece: a resize would first fill with zeros what the
  // copies then overwrite.
  if (out->capacity() - out->size() < total)
    out->reserve(std::max(2 * out->capacity(), out->size() + total));
  // The bytes land at whatever offset the buffer has reached, with no alignment, so the reader has
  // to copy them out rather than cast.
  const char* bytes = reinterpret_cast<const char*>(&numbers);
  out->insert(out->end(), bytes, bytes + sizeof(numbers));
  bytes = reinterpret_cast<const char*>(lengths);
  out->insert(out->end(), bytes, bytes + sizeof(lengths));
  // The test of |message| keeps textOf from going through a null pointer. The lengths measured
  // above are used again, so the texts always agree with the lengths packed before them.
  for (size_t i = 0; message && i < kTexts; ++i) {
    const char* text = textOf(*message, kMessageTexts[i]);
    out->insert(out->end(), text, text + lengths[i]);
  }
}

// |*at| must stand at the start of a record written by appendPackedMessage in the same build: the
// pack has no marker, version or total size to check against. Called repeatedly, it walks through
// a buffer record by record, and the caller decides where to stop.
ChatMsgData readPackedMessage(const char** at) {
  MessageNumbers numbers;
  // Copied rather than cast: after a first record of 154 bytes the next begins at offset 154,
  // which is not aligned for a uint64_t.
  std::memcpy(&numbers, *at, sizeof(numbers));
  uint32_t lengths[kTexts];
  std::memcpy(lengths, *at + sizeof(numbers), sizeof(lengths));
  const char* text = *at + sizeof(numbers) + sizeof(lengths);
  ChatMsgData m = withNumbers(numbers);
  // Text i starts where text i-1 ended: lengths of 10, 0 and 5 put the first three texts at 0, 10
  // and 10. After the last one |text| stands on the next record.
  for (size_t i = 0; i < kTexts; ++i) {
    setText(m, kMessageTexts[i], text, lengths[i]);
    text += lengths[i];
  }
  *at = text;
  return m;
}

// Reads the four web fields of the record.
QString toLinkPreviewJson(const MXMessageInfo* message) {
  QJsonObject preview;
  if (message) {
    preview.insert(QStringLiteral("imgPath"), fromMxField(message->webImagePath));
    preview.insert(QStringLiteral("title"), fromMxField(message->webTitle));
    preview.insert(QStringLiteral("url"), fromMxField(message->webUrl));
    preview.insert(QStringLiteral("desc"), fromMxField(message->webDesc));
  } else {
    // The same four keys with empty texts, so that the JSON keeps its shape without a record.
    for (const char* key : {"imgPath", "title", "url", "desc"})
      preview.insert(QLatin1String(key), QString());
  }
  // QJsonObject keeps its keys sorted.
  return QString::fromUtf8(QJsonDocument(preview).toJson(QJsonDocument::Compact));
}

// For example "YWJj" becomes "abc". The decoded bytes are taken as UTF-8, and invalid sequences
// become replacement characters.
QString decodeGroupDomain(const QString& stored) {
  return QString::fromUtf8(QByteArray::fromBase64(stored.toLocal8Bit()));
}

// |decode| differs by caller: the detail query passes true, group creation false, so there the
// domain text arrives as the library gave it.
Agent_GroupDetailInfo toGroupDetailInfo(const MXGroupDetailInfo* detail, bool decode,
                                        const QString& where) {
  Agent_GroupDetailInfo r;
  if (!detail) {
    noRecord(where, "group detail");
    return r;
  }
  const MXGroupDetailInfo& b = *detail;
  r.groupId = fromMxField(b.groupId);
  r.groupName = fromMxField(b.groupName);
  r.text3 = fromMxField(b.text3);
  r.type = b.type;
  r.province = fromMxField(b.province);
  r.city = fromMxField(b.city);
  r.scope = b.scope;
  r.declared = fromMxField(b.declared);
  r.text9 = fromMxField(b.text9);
  r.value10 = b.value10;
  r.value11 = b.value11;
  r.value12 = b.value12;
  r.groupDomain = fromMxField(b.groupDomain);
  if (decode)
    r.groupDomain = decodeGroupDomain(r.groupDomain);
  // Any non-zero value becomes 1, so a 5 from the library compares equal to 1 in the client.
  r.isDiscuss = b.isDiscuss != 0 ? 1 : 0;
  return r;
}

// The domain text is not decoded here, unlike in a queried detail.
Agent_ModifyGroupInfo toModifyGroupInfo(const MXModifyGroupInfo* modification,
                                        const QString& where) {
  Agent_ModifyGroupInfo r;
  if (!modification) {
    noRecord(where, "group modification");
    return r;
  }
  const MXModifyGroupInfo& b = *modification;
  r.groupId = fromMxField(b.groupId);
  r.groupName = fromMxField(b.groupName);
  r.type = b.type;
  r.province = fromMxField(b.province);
  r.city = fromMxField(b.city);
  r.scope = b.scope;
  r.declared = fromMxField(b.declared);
  r.permission = b.permission;
  r.groupDomain = fromMxField(b.groupDomain);
  r.isDiscuss = b.isDiscuss != 0 ? 1 : 0;
  return r;
}

Agent_GroupSimpleInfo toGroupSimpleInfo(const MXGroupSimpleInfo& b) {
  Agent_GroupSimpleInfo r;
  // Not final: the name test at the end needs groupName set and may replace this. Kind 0 named
  // "ConfGroup" becomes 101, while kind 2 of that name, or kind 0 named "confgroup", keeps its
  // kind.
  r.kind = b.kind;
  r.groupId = fromMxField(b.groupId);
  r.groupName = fromMxField(b.groupName);
  r.text4 = fromMxField(b.text4);
  r.value5 = b.value5;
  r.value6 = b.value6;
  r.value7 = b.value7;
  r.value8 = b.value8;
  r.flag9 = b.flag9 != 0;
  // Meeting groups come from the library as plain groups of this name.
  if (r.kind == 0 && r.groupName == QLatin1String("ConfGroup"))
    r.kind = 101;
  return r;
}

Agent_GroupSearchInfo toGroupSearchInfo(const MXGroupSearchInfo& b) {
  Agent_GroupSearchInfo r;
  r.groupId = fromMxField(b.groupId);
  r.groupName = fromMxField(b.groupName);
  r.text3 = fromMxField(b.text3);
  r.declared = fromMxField(b.declared);
  r.value5 = b.value5;
  r.value6 = b.value6;
  r.value7 = b.value7;
  r.flag8 = b.flag8 != 0;
  return r;
}

// Fills all five members; the entries of a join notice carry just the first two and are converted
// in toJoinGroupNoticeInfo.
Agent_GroupMember toGroupMember(const MXGroupMemberInfo& b) {
  Agent_GroupMember r;
  r.member = fromMxField(b.member);
  r.text2 = fromMxField(b.text2);
  r.value3 = b.value3;
  r.value4 = b.value4;
  r.value5 = b.value5;
  return r;
}

// Serves both the query and the change of a card; |where| tells the two apart in the log.
Agent_GroupMemberCard toGroupMemberCard(const MXGroupMemberCard* card, const QString& where) {
  Agent_GroupMemberCard r;
  if (!card) {
    noRecord(where, "member card");
    return r;
  }
  const MXGroupMemberCard& b = *card;
  r.member = fromMxField(b.member);
  r.groupId = fromMxField(b.groupId);
  r.text3 = fromMxField(b.text3);
  r.text4 = fromMxField(b.text4);
  r.text5 = fromMxField(b.text5);
  r.text6 = fromMxField(b.text6);
  r.value7 = b.value7;
  r.value8 = b.value8;
  r.value9 = b.value9;
  return r;
}

// Has its own loop because the elements are bare pointers without a field width, read by
// fromMxText, and the result is a QStringList.
QStringList toTextList(const char* const* texts, int count, const QString& where) {
  QStringList list;
  if (!readableArray(texts, count, where))
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i)
    list.append(fromMxText(texts[i]));
  return list;
}

// The converter's name is passed as a function; toList calls it once per element.
QList<Agent_GroupSimpleInfo> toGroupSimpleList(const MXGroupSimpleInfo* groups, int count,
                                               const QString& where) {
  return toList<Agent_GroupSimpleInfo>(groups, count, where, toGroupSimpleInfo);
}

QList<Agent_GroupSearchInfo> toGroupSearchList(const MXGroupSearchInfo* groups, int count,
                                               const QString& where) {
  return toList<Agent_GroupSearchInfo>(groups, count, where, toGroupSearchInfo);
}

QList<Agent_GroupMember> toGroupMemberList(const MXGroupMemberInfo* members, int count,
                                           const QString& where) {
  return toList<Agent_GroupMember>(members, count, where, toGroupMember);
}

// Fills the same members as replyNotice, but from a body type of its own, which that template does
// not accept.
Agent_RequestJoinGroupNtyMsg toRequestJoinGroupNtyMsg(const MXRequestJoinGroupNotice& body) {
  Agent_RequestJoinGroupNtyMsg r;
  fillHead(r, body.head);
  r.text6 = fromMxField(body.text6);
  r.text7 = fromMxField(body.text7);
  r.value8 = body.value8;
  return r;
}

// The numbers in the member names count the leading value here: value1, the five head texts, then
// text7 and text8.
Agent_InviteJoinGroupNtyMsg toInviteJoinGroupNtyMsg(const MXInviteJoinGroupNotice& body) {
  Agent_InviteJoinGroupNtyMsg r;
  r.value1 = body.value1;
  fillHead(r, body.head);
  r.text7 = fromMxField(body.text7);
  r.text8 = fromMxField(body.text8);
  return r;
}

Agent_MemberJoinedGroupNtyMsg toMemberJoinedGroupNtyMsg(const MXMemberJoinedGroupNotice& body) {
  Agent_MemberJoinedGroupNtyMsg r;
  fillHead(r, body.head);
  r.text6 = fromMxField(body.text6);
  r.text7 = fromMxField(body.text7);
  return r;
}

// Copies four of the five head texts and leaves head.member behind, which is why fillHead is not
// used.
Agent_DismissGroupNtyMsg toDismissGroupNtyMsg(const MXDismissGroupNotice& body) {
  Agent_DismissGroupNtyMsg r;
  r.sender = fromMxField(body.head.sender);
  r.groupId = fromMxField(body.head.groupId);
  r.groupName = fromMxField(body.head.groupName);
  r.dateCreated = fromMxField(body.head.dateCreated);
  return r;
}

Agent_QuitGroupNtyMsg toQuitGroupNtyMsg(const MXGroupMemberNotice& body) {
  return memberNotice<Agent_QuitGroupNtyMsg>(body);
}

Agent_RemoveGroupMemberNtyMsg toRemoveGroupMemberNtyMsg(const MXGroupMemberNotice& body) {
  return memberNotice<Agent_RemoveGroupMemberNtyMsg>(body);
}

Agent_ReplyRequestJoinGroupNtyMsg toReplyRequestJoinGroupNtyMsg(
    const MXReplyJoinGroupNotice& body) {
  return replyNotice<Agent_ReplyRequestJoinGroupNtyMsg>(body);
}

Agent_ReplyInviteJoinGroupNtyMsg toReplyInviteJoinGroupNtyMsg(const MXReplyJoinGroupNotice& body) {
  return replyNotice<Agent_ReplyInviteJoinGroupNtyMsg>(body);
}

Agent_ModifyGroupNtyMsg toModifyGroupNtyMsg(const MXGroupMemberNotice& body) {
  // Its integer has no source in the body and stays 0.
  return memberNotice<Agent_ModifyGroupNtyMsg>(body);
}

Agent_ChangeMemberRoleMsg toChangeMemberRoleMsg(const MXChangeMemberRoleNotice& body) {
  Agent_ChangeMemberRoleMsg r;
  fillHead(r, body.head);
  r.text6 = fromMxField(body.text6);
  r.value7 = body.value7;
  return r;
}

// Sets the same five head members as fillHead, written out one by one.
Agent_ModifyGroupMemberInfo toModifyGroupMemberInfo(const MXModifyMemberInfoNotice& body) {
  Agent_ModifyGroupMemberInfo r;
  r.groupId = fromMxField(body.head.groupId);
  r.groupName = fromMxField(body.head.groupName);
  r.member = fromMxField(body.head.member);
  r.dateCreated = fromMxField(body.head.dateCreated);
  r.sender = fromMxField(body.head.sender);
  r.modifyDic = fromMxField(body.modifyDic);
  r.text7 = fromMxField(body.text7);
  return r;
}

Agent_JoinGroupNoticeInfo toJoinGroupNoticeInfo(const MXJoinGroupNoticeInfo& body,
                                                const QString& where) {
  Agent_JoinGroupNoticeInfo r;
  fillHead(r, body.head);
  r.text6 = fromMxField(body.text6);
  // Taken as sent for now; a zero or negative count stays like this, a positive one is replaced
  // below by the size of the list.
  r.count = body.count;
  // An entry holds two texts, so the numbers of each member keep their defaults. With a count of 3
  // and null entries the list is empty and the count becomes 0; a count of -1 stays -1.
  r.members = toList<Agent_GroupMember>(body.entries, body.count, where,
                                        [](const MXJoinGroupNoticeEntry& e) {
                                          Agent_GroupMember m;
                                          m.member = fromMxField(e.member);
                                          m.text2 = fromMxField(e.text2);
                                          return m;
                                        });
  // A positive count the array could not back (null entries, or beyond
  // any real group) goes out as the empty list it gave.
  if (body.count > 0)
    r.count = r.members.size();
  return r;
}
