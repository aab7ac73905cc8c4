// The conference records: their text forms, QVariant transport, the member
// structures built for the library, the member flags and the result
// conversions of the library's blocks.

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <QVariant>

#include "agents/conference_blocks.h"
#include "agents/conference_members.h"
#include "agents/conference_records.h"
#include "agents/conference_results.h"
#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"
#include "testing/qt_log_capture.h"

namespace {

// Holds a function that builds a record and returns its text, so records of unrelated types can
// share one table. The name is printed when a case fails, and the expected bytes are read as
// UTF-8.
struct TextCase {
  const char* name;
  std::function<QString()> text;
  const char* expected;
};

// Compares whole strings, so a missing label, a swapped pair or a changed separator fails.
// Anything that reads or searches these texts depends on exactly this order.
TEST(ConferenceRecords, TextFormsPutEveryValueAfterItsOwnLabel) {
  const TextCase cases[] = {
      {"delete",
       [] {
         Agent_RequestDeleteConf r;
         r.confId = "c1";
         r.jsonString = "{}";
         return r.toString();
       },
       "confId=c1,appData=,jsonString={}"},
      {"history members out of order",
       [] {
         Agent_RequestGetHistoryConferenceMemberInfoList r;
         r.confId = "c1";
         r.memberId = "m7";
         r.memberIdType = 2;
         r.pageNo = 1;
         r.pageSize = 20;
         return r.toString();
       },
       "confId=c1,memberId=m7,memberIdType=2,pageNo=1,pageSize=20,jsonString="},
      {"invite counts its entries",
       [] {
         Agent_RequestConfInviteMember r;
         r.confId = "c1";
         // Default entries are enough here, since the text carries the number of entries and none
         // of their fields.
         r.inviteMembers = {Agent_ConfInviteMember(), Agent_ConfInviteMember(),
                            Agent_ConfInviteMember()};
         return r.toString();
       },
       "confId=c1,callImmediately=0,appData=,jsonString=,inviteMembers:total=3,"},
      {"negative int",
       [] {
         Agent_RequestLockConf r;
         // A negative value shows that the int is printed unchanged and not reduced to 0 or 1.
         r.bLock = -1;
         return r.toString();
       },
       "confId=,bLock=-1,jsonString="},
      {"default create",
       [] { return Agent_RequestCreateConf().toString(); },
       "ownerPassword=,password=,confName=,confType=0,maxMemberCount=0,voiceMode=0,appData=,"
       "autoClose=0,moderator=,startTime=,duration=0,sendInvitation=0,remindBeforeStart=0,"
       "remindBeforeEnd=0,mediaType=0,confTopic=,joinState=0,jsonString="},
      {"default update says maxMember and no media type",
       [] { return Agent_RequestUpdateConf().toString(); },
       "confId=,ownerPassword=,password=,confName=,confType=0,maxMember=0,voiceMode=0,appData=,"
       "autoClose=0,moderator=,startTime=,duration=0,sendInvitation=0,remindBeforeStart=0,"
       "remindBeforeEnd=0,confTopic=,joinState=0,jsonString="},
      {"create fields 10 to 18 in their places",
       [] {
         // From startTime on, each number equals the place of its label in the text: startTime is
         // the tenth part, duration the eleventh, joinState the seventeenth. A value in the wrong
         // place is therefore easy to spot.
         Agent_RequestCreateConf r;
         r.startTime = "t10";
         r.duration = 11;
         r.sendInvitation = 12;
         r.field14 = 99;  // not in the text
         r.remindBeforeStart = 13;
         r.remindBeforeEnd = 14;
         r.mediaType = 15;
         r.confTopic = "topic";
         r.joinState = 17;
         r.jsonString = "j";
         return r.toString();
       },
       "ownerPassword=,password=,confName=,confType=0,maxMemberCount=0,voiceMode=0,appData=,"
       "autoClose=0,moderator=,startTime=t10,duration=11,sendInvitation=12,"
       "remindBeforeStart=13,remindBeforeEnd=14,mediaType=15,confTopic=topic,joinState=17,"
       "jsonString=j"},
      {"reject leaves field 3 out",
       [] {
         Agent_RequestConfMemberRejectInvitation r;
         r.confId = "c";
         r.invitationId = "i";
         // Set to a visible value, so the expected text would not match if this field were ever
         // added to it.
         r.field3 = "x";
         r.jsonString = "j";
         return r.toString();
       },
       "confId=c,invitationId=i,jsonString=j"},
      {"media control",
       [] {
         Agent_RequestConfMediaControl r;
         r.confId = "c";
         // The three ints get different values, so exchanging any two of them would change the
         // text.
         r.unchangable = 1;
         r.bAllMember = 2;
         r.action = 3;
         r.appData = "a";
         r.jsonString = "j";
         return r.toString();
       },
       "confId=c,unchangable=1,bAllMember=2,action=3,appData=a,jsonString=j"},
      {"default notification",
       [] { return Agent_ConfNtyMsg().toString(); },
       "type=0,confId=,memberId=,memberIdType=0,inviter=,action=0,invitationId=,invitee=,"
       "inviteeIdType=0,inviterIdType=0,cause=,appData=,state=0,cmdData="},
      {"notification state is the thirteenth value",
       [] {
         Agent_ConfNtyMsg n;
         n.type = 3;
         n.confId = "c1";
         n.action = 53;
         // Twelve parts come before it, from type to appData, and only cmdData follows.
         n.state = 2;
         return n.toString();
       },
       "type=3,confId=c1,memberId=,memberIdType=0,inviter=,action=53,invitationId=,invitee=,"
       "inviteeIdType=0,inviterIdType=0,cause=,appData=,state=2,cmdData="},
      // Every field in its place, and text that looks like a place marker
      // kept as it came.
      {"notification with every field set",
       [] {
         Agent_ConfNtyMsg n;
         n.type = 17;
         // With chained arg() calls this value would itself be replaced by a later argument.
         // writeText copies the characters of each value as they are, so "%2" survives.
         n.confId = "%2";
         n.memberId = "m%14";
         n.memberIdType = 2;
         n.inviter = "inv";
         n.action = -5;
         n.invitationId = "%1%1";
         n.invitee = "who";
         n.inviteeIdType = 3;
         n.inviterIdType = 4;
         // arg() also accepts %L followed by a number as a marker for localized output, so this
         // form has to be kept untouched as well.
         n.cause = "%L9";
         n.appData = R"({"topics":[]})";
         n.state = 1234567;
         n.cmdData = "c%";
         return n.toString();
       },
       "type=17,confId=%2,memberId=m%14,memberIdType=2,inviter=inv,action=-5,"
       "invitationId=%1%1,invitee=who,inviteeIdType=3,inviterIdType=4,cause=%L9,"
       "appData={\"topics\":[]},state=1234567,cmdData=c%"},
      // The ends of the number range, non-Latin text, and the log's prefix.
      {"notification with extreme numbers after a prefix",
       [] {
         Agent_ConfNtyMsg n;
         // Negating INT_MIN as an int would overflow; decimal() negates it as unsigned and gets
         // 2147483648. With the sign that makes 11 characters, which fit its 12-character buffer.
         n.type = INT_MIN;
         n.memberIdType = INT_MAX;
         n.action = -1;
         // Two characters outside Latin-1: values are copied as UTF-16 units, while only the
         // prefix and the digits go through the Latin-1 path.
         n.memberId = QString::fromUtf8("张三");
         n.state = 10;
         return n.toString(QLatin1String("msg: "));
       },
       "msg: type=-2147483648,confId=,memberId=张三,memberIdType=2147483647,"
       "inviter=,action=-1,invitationId=,invitee=,inviteeIdType=0,"
       "inviterIdType=0,cause=,appData=,state=10,cmdData="},
  };
  // Each record is built and written only here, when its function is called.
  for (const TextCase& c : cases)
    EXPECT_EQ(c.text(), QString(c.expected)) << c.name;
}

// One string written again and again, as the room writes its log line for
// every notice: each text is the notice's whole text form and nothing of
// the one before, and a copy taken of a line keeps that line.
TEST(ConferenceRecords, ANoticeWrittenIntoAKeptStringGivesItsTextAndLeavesCopiesAlone) {
  // Guards the reuse of one buffer: writeText resizes the string to the exact new length and then
  // overwrites all of it.
  std::vector<Agent_ConfNtyMsg> notices(4);
  notices[0].type = 17;
  notices[0].appData = R"({"topics":[{"haveDone":"0","topic":"a long enough plan"}]})";
  notices[0].cmdData = "cmd";
  notices[1].type = 2;  // shorter than the first: the buffer is not cut
  notices[2].type = -7;
  notices[2].memberId = QString::fromUtf8("张三");
  notices[2].cause = "%1";
  notices[3].type = 22;
  // Makes the last text longer than any before it, so the string has to grow after having been
  // written in place.
  notices[3].confId = QString(300, QLatin1Char('c'));  // longer than all
  QString line;
  std::vector<QString> kept;
  for (size_t i = 0; i < notices.size(); ++i) {
    // On the second pass the new text is shorter than the old one, and the resize must drop the
    // leftover tail.
    notices[i].writeText(QLatin1String("msg: "), &line);
    EXPECT_EQ(line, notices[i].toString(QLatin1String("msg: "))) << i;
    EXPECT_EQ(line, "msg: " + notices[i].toString()) << i;
    // The copy shares its buffer with line until the next writeText, which has to detach before it
    // writes. Without that, the earlier entries of kept would change too; the loop below checks
    // them after all the writes.
    kept.push_back(line);
  }
  for (size_t i = 0; i < notices.size(); ++i)
    EXPECT_EQ(kept[i], "msg: " + notices[i].toString()) << i;
  // Without a prefix too, into a string that held a longer text.
  notices[1].writeText(QLatin1String(), &line);
  // line last held the text with 300 letters, so a wrong length would leave some of them behind.
  // The empty prefix must add nothing.
  EXPECT_EQ(line, notices[1].toString());
}

// A notice goes through copies, moves and assignments on its way to the
// window: each keeps every field, lists included, and leaves the source
// as it was when it copies.
TEST(ConferenceRecords, NoticeCopiesMovesAndAssignmentsKeepEveryField) {
  Agent_ConfNtyMsg n;
  n.type = 4;
  n.confId = "c7";
  n.memberId = "m";
  // Not part of the text form, like field35 and the two lists, so the comparison below has to look
  // at it separately.
  n.field17 = 20;
  n.state = 3;
  n.appData = "app";
  n.field35 = 35;
  n.members << Agent_ConfNtyMember{"a", 2, 20} << Agent_ConfNtyMember{"b", 2, 1};
  Agent_ConfNtyMemberDetail detail;
  detail.memberId = "d";
  detail.field7 = "seven";
  n.memberDetails << detail;
  // toString covers the fourteen printed fields; the rest are compared with the literals set
  // above. It reads n by reference, so it compares with n as it is at the time of the call.
  const auto same = [&n](const Agent_ConfNtyMsg& m) {
    return m.toString() == n.toString() && m.field17 == 20 && m.field35 == 35 &&
           m.members.size() == 2 && m.members[1].memberId == "b" &&
           m.members[1].deviceType == 1 && m.memberDetails.size() == 1 &&
           m.memberDetails[0].field7 == "seven";
  };
  const struct {
    const char* name;
    std::function<Agent_ConfNtyMsg()> make;
  } ways[] = {
      {"copy", [&] { return Agent_ConfNtyMsg(n); }},
      {"move", [&] { Agent_ConfNtyMsg c = n; return Agent_ConfNtyMsg(std::move(c)); }},
      {"copy assignment", [&] { Agent_ConfNtyMsg c; c.type = 9; c = n; return c; }},
      {"move assignment",
       [&] { Agent_ConfNtyMsg c = n, d; d.confId = "old"; d = std::move(c); return d; }},
  };
  for (const auto& way : ways) {
    const Agent_ConfNtyMsg made = way.make();
    EXPECT_TRUE(same(made)) << way.name;
    // The lists share their data when copied, so this checks that moving from a copy did not empty
    // the list of n.
    EXPECT_EQ(n.members.size(), 2) << way.name;
  }
  Agent_ConfNtyMsg copy = n;
  // The non-const operator[] detaches the list of copy from that of n before the write, so only
  // copy changes.
  copy.members[0].memberId = "changed";
  copy.appData = "other";
  EXPECT_EQ(n.members[0].memberId, "a");
  EXPECT_EQ(n.appData, "app");
}

TEST(ConferenceRecords, MaskedCopiesHideSetPasswordsOnly) {
  Agent_RequestCreateConf create;
  create.ownerPassword = "owner-secret";
  // An empty password must stay empty in the masked copy, so that a log still tells a request
  // without a password from one with a password.
  create.password = "";
  const QString text = masked(create).toString();
  EXPECT_FALSE(text.contains("owner-secret"));
  // Checks both rules at once: the set password is replaced by the mask, and the empty one leaves
  // nothing between its label and the comma.
  EXPECT_TRUE(text.startsWith(QString("ownerPassword=%1,password=,").arg(kMaskedPassword)));
  EXPECT_EQ(create.ownerPassword, "owner-secret");  // the request itself keeps it
  Agent_RequestMemberJoinConf join;
  join.password = "join-secret";
  EXPECT_FALSE(masked(join).toString().contains("join-secret"));
  Agent_RequestUpdateConf update;
  update.password = "upd-secret";
  update.ownerPassword = "upd-owner";
  // Both values begin with "upd-", so one search shows that neither is in the text.
  EXPECT_FALSE(masked(update).toString().contains("upd-"));
}

// The records are compared by their text forms, which for this type contain every field.
TEST(ConferenceRecords, QVariantGivesTheStoredRecordOnlyForItsOwnType) {
  Agent_RequestLockConf lock;
  lock.confId = "c9";
  lock.bLock = 1;
  lock.jsonString = "{}";
  const QVariant v = QVariant::fromValue(lock);
  const Agent_RequestLockConf back = qvariant_cast<Agent_RequestLockConf>(v);
  EXPECT_EQ(back.toString(), lock.toString());
  // Another record type and an empty variant give default records.
  EXPECT_EQ(qvariant_cast<Agent_RequestDeleteConf>(v).toString(),
            Agent_RequestDeleteConf().toString());
  // An empty variant holds no type at all, so the cast falls back to a default record just as it
  // does for a foreign type.
  EXPECT_EQ(qvariant_cast<Agent_RequestLockConf>(QVariant()).toString(),
            Agent_RequestLockConf().toString());
  // The name comes from the spelling in Q_DECLARE_METATYPE, and it is what lookups by name would
  // have to use.
  EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<Agent_RequestLockConf>()),
               "Agent_RequestLockConf");
}

// These structures are handed over as raw memory, so a size that changes shifts every array
// element after the first. The reference is 260 + 4 + 4 = 268 bytes and the record member 260 + 4
// = 264; an invite entry is one int larger than a create entry.
TEST(ConferenceRecords, MemberStructuresHaveTheLibrarysSizes) {
  EXPECT_EQ(sizeof(CreateMemberData), 784u);
  EXPECT_EQ(sizeof(InviteMemberData), 788u);
  EXPECT_EQ(sizeof(MemberRefData), 268u);
  EXPECT_EQ(sizeof(RecordMemberData), 264u);
}

// The length is given explicitly, so zero bytes do not end the string, and comparing two images
// covers padding and unused slot space as well.
std::string Image(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

TEST(ConferenceRecords, RecordMembersAreZeroedImagesOfTheirEntries) {
  // The last entry has an empty id, so only its type may leave a mark in its 264 bytes.
  QList<Agent_ConfRecordMemberInfo> entries = {{"alice", 1}, {"bob", 2}, {"", -1}};
  std::vector<RecordMemberData> out;
  ASSERT_TRUE(buildMembers(entries, out, nullptr));
  ASSERT_EQ(out.size(), 3u);
  // The elements of a vector lie next to each other, so three structures form one block of 3 * 264
  // = 792 bytes.
  const std::string image = Image(out.data(), out.size() * sizeof(RecordMemberData));
  ASSERT_EQ(image.size(), 792u);
  std::string expected(792, '\0');
  // Replaces as many bytes as it writes, so the expected image keeps its length and later offsets
  // stay right.
  auto put = [&](size_t at, const std::string& text) { expected.replace(at, text.size(), text); };
  // Copies the int in the byte order of the machine, the same way the structure holds it.
  auto putInt = [&](size_t at, int32_t v) { expected.replace(at, 4, Image(&v, 4)); };
  put(0, "alice");
  putInt(260, 1);
  put(264, "bob");
  putInt(264 + 260, 2);
  // The third structure starts at 2 * 264 = 528, with its type 260 bytes further on.
  putInt(528 + 260, -1);
  EXPECT_EQ(image, expected);
  std::vector<RecordMemberData> none;
  // An empty list counts as success; a false result is kept for a refused entry.
  EXPECT_TRUE(buildMembers(QList<Agent_ConfRecordMemberInfo>(), none, nullptr));
  EXPECT_TRUE(none.empty());
  // The data() of an empty vector need not be null, which is why the pointer is taken through
  // membersOrNull.
  EXPECT_EQ(membersOrNull(none), nullptr);
}

TEST(ConferenceRecords, CreateAndInviteMembersCarryBothTextsAndLeaveTheTailZero) {
  // Every field gets a value, 77 included, so the comparison of the full image shows which ones
  // are copied.
  Agent_ConfInviteMember invite{"m1", 3, 4, "four", "five", 77};
  std::vector<InviteMemberData> out;
  ASSERT_TRUE(buildMembers(QList<Agent_ConfInviteMember>{invite}, out, nullptr));
  std::string expected(788, '\0');
  expected.replace(0, 2, "m1");
  int32_t three = 3, four = 4;
  expected.replace(260, 4, Image(&three, 4));
  expected.replace(264, 4, Image(&four, 4));
  expected.replace(268, 4, "four");
  // The second text begins where the 257-byte slot of the first ends: 268 + 257 = 525.
  expected.replace(525, 4, "five");
  EXPECT_EQ(Image(out.data(), sizeof(InviteMemberData)), expected);  // field 6 not sent

  // The send-command entry gives fields 1, 3 and 16.
  Agent_ConfMemberEntry entry;
  entry.memberId = "e";
  // Filled in so that a build that took the second field by position for the id would fail.
  entry.field2 = "not sent";
  entry.memberIdType = 5;
  entry.deviceType = 6;
  std::vector<MemberRefData> refs;
  ASSERT_TRUE(buildMembers(QList<Agent_ConfMemberEntry>{entry}, refs, nullptr));
  EXPECT_EQ(mxsdk::ReadField(refs[0].memberId), "e");
  EXPECT_EQ(refs[0].memberIdType, 5);
  EXPECT_EQ(refs[0].deviceType, 6);
}

TEST(ConferenceRecords, AMemberIdThatDoesNotFitRefusesTheListOtherTextsAreCut) {
  struct Case {
    int idBytes;
    bool accepted;
  };
  // The id slot has 260 bytes with the terminator: 259 is the last length that fits, 260 the first
  // that does not, and 300 lies well past the limit.
  for (const Case& c : {Case{259, true}, Case{260, false}, Case{300, false}}) {
    // A valid entry comes first, so a refusal must also discard what was already built for it.
    QList<Agent_ConfMemberParam> entries = {{"ok", 1, 1, "", ""},
                                            {QString(c.idBytes, 'x'), 1, 1, "", ""}};
    std::vector<CreateMemberData> out;
    QString refused;
    EXPECT_EQ(buildMembers(entries, out, &refused), c.accepted) << c.idBytes;
    if (c.accepted) {
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(mxsdk::ReadField(out[1].memberId).size(), 259u);
      // The last byte of the slot, which must remain zero for the id to end inside it.
      EXPECT_EQ(out[1].memberId[259], '\0');
    } else {
      EXPECT_TRUE(out.empty());
      // The caller gets the id in full, not cut to the slot, so it can name the entry that was
      // refused.
      EXPECT_EQ(refused.size(), c.idBytes);
    }
  }
  // A 257-byte text slot takes 256 bytes; one more is cut, and a character
  // of two bytes that would straddle the end is left out whole.
  for (int bytes : {256, 257}) {
    std::vector<CreateMemberData> out;
    ASSERT_TRUE(buildMembers(QList<Agent_ConfMemberParam>{{"m", 0, 0, QString(bytes, 'a'), ""}},
                             out, nullptr));
    EXPECT_EQ(mxsdk::ReadField(out[0].text4).size(), 256u) << bytes;
    // The neighbouring slot starts with zero, so the long text did not run over into it.
    EXPECT_EQ(out[0].text5[0], '\0');
  }
  std::vector<CreateMemberData> out;
  // After 255 letters there is room for one more byte, but the character needs two. Keeping half
  // of it would leave invalid UTF-8, so the text ends at 255 bytes.
  const QString straddling = QString(255, 'a') + QString::fromUtf8("\xc3\xa9");  // 257 bytes
  ASSERT_TRUE(
      buildMembers(QList<Agent_ConfMemberParam>{{"m", 0, 0, straddling, ""}}, out, nullptr));
  EXPECT_EQ(mxsdk::ReadField(out[0].text4), std::string(255, 'a'));
}

TEST(ConferenceRecords, MemberFlagsAreBitsZeroToElevenOfFieldFive) {
  // 0x805 has bits 0, 2 and 11 set. 0xF805 adds bits 12 to 15, which belong to no flag but must
  // still be kept in field5.
  for (int value : {0x805, 0xF805}) {
    Agent_ConferenceMemberInfo m;
    m.setFlags(value);
    EXPECT_EQ(m.field5, value);
    // Listed in the order setFlags uses, so the index is the bit number: field14 is bit 0 and
    // field25 is bit 11.
    const bool flags[] = {m.field14, m.field15, m.field16, m.field17, m.field18, m.field19,
                          m.field20, m.field21, m.field22, m.field23, m.field24, m.field25};
    for (int bit = 0; bit < 12; ++bit)
      EXPECT_EQ(flags[bit], bit == 0 || bit == 2 || bit == 11) << value << " bit " << bit;
  }
}

TEST(ConferenceRecords, CopiesAreIndependent) {
  Agent_ConfInfo info;
  info.confId = "c";
  info.members = {Agent_ConfMemberEntry(), Agent_ConfMemberEntry(), Agent_ConfMemberEntry()};
  info.members[1].memberId = "m2";
  Agent_ConfInfo copy = info;
  ASSERT_EQ(copy.members.size(), 3);
  EXPECT_EQ(copy.members[1].memberId, "m2");
  // Writing through operator[] gives copy a member list of its own first; the checks below see the
  // original unchanged.
  copy.members[1].memberId = "changed";
  copy.confId = "d";
  EXPECT_EQ(info.members[1].memberId, "m2");
  EXPECT_EQ(info.confId, "c");
}

TEST(ConferenceRecords, RemindersBeforeStartAndEndAreDistinctTypes) {
  // Checked when the test is compiled: were one type an alias of the other, both would have the
  // same metatype id and a receiver could not tell the reminders apart.
  static_assert(!std::is_same<Agent_ConfBeforeStartNtyMsg, Agent_ConfBeforeEndNtyMsg>::value,
                "distinct");
  // Must run before the lookups by name below, because QMetaType::type returns 0 for a name that
  // has not been registered.
  registerConferenceResultTypes();
  EXPECT_NE(qMetaTypeId<Agent_ConfBeforeStartNtyMsg>(), qMetaTypeId<Agent_ConfBeforeEndNtyMsg>());
  EXPECT_NE(QMetaType::type("QList<Agent_ConfInfo>"), 0);
  EXPECT_NE(QMetaType::type("QList<Agent_FaildConferenceMemberInfo>"), 0);
  EXPECT_NE(QMetaType::type("QList<Agent_ConferenceMemberInfo>"), 0);
}

TEST(ConferenceBlocks, UnterminatedTextsStopAtTheEndOfTheirField) {
  ConferenceMemberData block;
  // Fills every text to its last byte with no terminator, so a reader that looked for a zero would
  // run on into the next field.
  std::memset(&block, 'z', sizeof block);
  // The numbers are set again after the fill, which would otherwise leave them with the bytes of
  // the letter.
  block.memberIdType = 1;
  block.flags = 0;
  const Agent_ConferenceMemberInfo m = toConferenceMemberInfo(block, true);
  // These lengths are the full capacities of the fields, so each read stopped exactly at its own
  // end.
  EXPECT_EQ(m.memberId.size(), 257);
  EXPECT_EQ(m.field2.size(), 259);
  EXPECT_EQ(m.field13.size(), 1024);
  EXPECT_TRUE(m.field12.isEmpty());  // not read for member information
}

TEST(ConferenceBlocks, ArraysAreReadOnlyWhenPresentAndSane) {
  // Has to exist before the calls whose log lines are counted.
  QtLogCapture log;
  ConferenceMemberData one{};
  struct Case {
    const void* array;
    int count;
    bool readable;
    int lines;
  };
  // A count of zero or less is refused silently, even with a null array. A null array with a
  // positive count, or a count above 65535, is refused with one log line. The block holds a single
  // element, so the check must go by the pointer and the count alone.
  const Case cases[] = {
      {&one, 1, true, 0},      {&one, 0, false, 0},       {&one, -1, false, 0},
      {nullptr, -1, false, 0}, {nullptr, 2, false, 1},     {&one, 65535, true, 0},
      {&one, 65536, false, 1},
  };
  for (const Case& c : cases) {
    // The capture keeps the lines of earlier cases, so each case compares the count before and
    // after its own call.
    const int before = log.count("list not read");
    EXPECT_EQ(readableArray(c.array, c.count, "where"), c.readable) << c.count;
    EXPECT_EQ(log.count("list not read") - before, c.lines) << c.count;
  }
}

}  // namespace
