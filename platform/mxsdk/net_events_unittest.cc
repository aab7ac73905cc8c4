// The network backend's event lines: good lines reach their callback with
// the blocks filled, bad lines are dropped, texts are cut to their fields.

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"
#include "mxsdk/net_events.h"

namespace {

// What the callbacks were given, copied out of the blocks.
struct Got {
  std::string callback;
  // Stays 0 for events whose callback carries no key, so the cases for those events expect 0 here.
  uint32_t key = 0;
  int reason = 0;
  // Starts at -1 so that a callback that reports no count can be told from one that reports 0. The
  // onWithDrawMessage and onLockConference cases expect -1 for this reason.
  int count = -1;
  std::vector<std::string> texts;
  // Kept at 64 bits and apart from count, because a file size can exceed 32 bits. Only the
  // onReceiveMessage callback sets it.
  uint64_t size = 0;
};
// Global because the callbacks are lambdas without captures and have no other place to put what
// they saw. A test resets it before a delivery whose record it checks; some callbacks append to
// texts, so leftovers from an earlier line would show up in the next comparison.
Got g_got;

// Fills the tables with callbacks that copy their arguments into g_got, reusing its few ints for
// whatever the event carries. The tables are static because the returned Tables only points at
// them. They start zeroed, so events not set here have no callback, and repeated calls share the
// same tables.
mxsdk::Tables RecordingTables() {
  static MXGeneralCallBackTable general = {};
  static MXMessageCallBackTable message = {};
  static ConferenceCallbackTable conference = {};
  general.onConnectState = [](int code, int reason) {
    // The connection code goes into count, so code 1 with reason 200 is recorded as count 1,
    // reason 200.
    g_got.callback = "onConnectState";
    g_got.count = code;
    g_got.reason = reason;
  };
  general.onReceiveFriendsPublishPresence = [](int count, const MXPersonState* s) {
    g_got.callback = "presence";
    g_got.count = count;
    // Reads exactly as many blocks as the count says, so a count larger than the array sent would
    // show up as extra texts.
    for (int i = 0; i < count; ++i)
      g_got.texts.push_back(mxsdk::ReadField(s[i].text1));
  };
  message.onReceiveMessage = [](const MXMessageInfo* m) {
    g_got.callback = "onReceiveMessage";
    g_got.texts = {mxsdk::ReadField(m->sender), mxsdk::ReadField(m->receiver),
                   mxsdk::ReadField(m->msgId)};
    g_got.size = m->fileSize;
    g_got.count = m->msgType;
  };
  message.onWithDrawMessage = [](unsigned int key, int reason) {
    g_got.callback = "onWithDrawMessage";
    g_got.key = key;
    g_got.reason = reason;
  };
  conference.onGetConferenceInfoList = [](unsigned int key, int reason, int count,
                                          const ConferenceInfoData* infos, const char*) {
    g_got.callback = "onGetConferenceInfoList";
    g_got.key = key;
    g_got.reason = reason;
    g_got.count = count;
    // Flattens the list into one row of texts: the id, text35, then the member ids of one
    // conference before the next begins. Two conferences, the first with members a and b, give
    // "1", "g1", "a", "b", "2", "". The last text is empty because the second has no text35, and
    // it adds no member texts.
    for (int i = 0; i < count; ++i) {
      g_got.texts.push_back(mxsdk::ReadField(infos[i].confId));
      g_got.texts.push_back(mxsdk::ReadField(infos[i].text35));
      for (int m = 0; m < infos[i].memberCount; ++m)
        g_got.texts.push_back(mxsdk::ReadField(infos[i].members[m].memberId));
    }
  };
  conference.onLockConference = [](unsigned int key, const char* confId, int reason,
                                   const char* json) {
    g_got.callback = "onLockConference";
    g_got.key = key;
    g_got.reason = reason;
    // These two arrive as plain C strings rather than fixed-size fields, so they are copied
    // directly, without ReadField.
    g_got.texts = {confId, json};
  };
  // The typed notifications: key, reason and count carry the block's ints.
  conference.onReceivedConferenceInviteNotification = [](const InviteNotificationData* n,
                                                         const char* json) {
    g_got.callback = "invite";
    g_got.count = n->value2;
    g_got.reason = n->value8;
    // The texts skip the numbers of the block, so they run 1, 3, 4, 6, 7, 9 with the raw json
    // last. A value stored in a neighbouring member would appear in the wrong place here.
    g_got.texts = {mxsdk::ReadField(n->text1), mxsdk::ReadField(n->text3),
                   mxsdk::ReadField(n->text4), mxsdk::ReadField(n->text6),
                   mxsdk::ReadField(n->text7), mxsdk::ReadField(n->text9), json};
  };
  conference.onReceivedConferenceAppointmentNotification =
      [](const AppointmentNotificationData* n, const char* json) {
        g_got.callback = "appointment";
        g_got.count = n->value1;
        // The key is unsigned, so value7 needs the cast. value8 goes into the signed reason
        // instead, which lets the case send -8 and get it back unchanged.
        g_got.key = static_cast<uint32_t>(n->value7);
        g_got.reason = n->value8;
        g_got.texts = {mxsdk::ReadField(n->text2), mxsdk::ReadField(n->text3),
                       mxsdk::ReadField(n->text4), mxsdk::ReadField(n->text5),
                       mxsdk::ReadField(n->text6), mxsdk::ReadField(n->text9), json};
      };
  // Shared by the two reminder callbacks, which differ only in the name they record. It has to be
  // static: a lambda may use a static local without capturing it, and a capturing lambda would not
  // convert to a plain function pointer.
  static auto reminder = [](const char* which, const ReminderNotificationData* n,
                            const char* json) {
    g_got.callback = which;
    g_got.count = n->value1;
    g_got.reason = n->value4;
    g_got.texts = {mxsdk::ReadField(n->text2), mxsdk::ReadField(n->text3), json};
  };
  conference.onReceivedConferenceBeforeStartNotification =
      [](const ReminderNotificationData* n, const char* json) { reminder("beforeStart", n, json); };
  conference.onReceivedConferenceBeforeEndNotification =
      [](const ReminderNotificationData* n, const char* json) { reminder("beforeEnd", n, json); };
  conference.onReceivedConferenceEndNotification = [](const EndNotificationData* n,
                                                      const char* json) {
    g_got.callback = "end";
    g_got.count = n->value1;
    // Reason and key are not touched, as this block supplies only a number and two texts; the
    // cases expect both to stay 0.
    g_got.texts = {mxsdk::ReadField(n->text2), mxsdk::ReadField(n->text3), json};
  };
  // A conference notice: its type, its own device code, its members (id
  // and device code) and its detailed members, by the counts it carries.
  conference.onReceivedConferenceNotification = [](const ConferenceNotificationData* n,
                                                   const char*) {
    g_got.callback = "conference";
    g_got.count = n->type;
    g_got.reason = n->value17;
    // Packs both list lengths into one number: three members and no details give 30, no members
    // and one detail give 1. The digits stay readable only while a case has fewer than ten
    // details.
    g_got.key = static_cast<uint32_t>(n->memberCount * 10 + n->memberDetailCount);
    g_got.texts = {mxsdk::ReadField(n->confId), mxsdk::ReadField(n->memberId)};
    // Members are written as id@deviceType and details as id/memberIdType, so the separator shows
    // which list an entry came from. An entry that is not an object still takes its place as a
    // zeroed one: the bare 7 in the kick case becomes "@0".
    for (int i = 0; i < n->memberCount; ++i)
      g_got.texts.push_back(mxsdk::ReadField(n->members[i].memberId) + "@" +
                            std::to_string(n->members[i].deviceType));
    for (int i = 0; i < n->memberDetailCount; ++i)
      g_got.texts.push_back(mxsdk::ReadField(n->memberDetails[i].memberId) + "/" +
                            std::to_string(n->memberDetails[i].memberIdType));
  };
  conference.onGetConferenceMemberInfo = [](unsigned int key, int reason, const char* confId,
                                            const ConferenceMemberData* m, const char*) {
    g_got.callback = "onGetConferenceMemberInfo";
    g_got.key = key;
    g_got.reason = reason;
    // The block is read without a null check, so the callback relies on getting one even when the
    // line has no member. The 404 case covers this and expects a zeroed block: count 0 and texts
    // "99", "", "0".
    g_got.count = m->value4;
    g_got.texts = {confId, mxsdk::ReadField(m->memberId), std::to_string(m->value17)};
  };
  message.onReceiveGroupNoticeMessage = [](const MXGroupNotice* n) {
    g_got.callback = "notice";
    g_got.count = n->type;
    // The notice type decides what the untyped body points to. For type 1 the head is reached as a
    // member of the invitation; for other types the body is read as the head itself, so the head
    // must lie at the very start of their blocks.
    const MXGroupNoticeHead* head =
        n->type == 1 ? &static_cast<const MXInviteJoinGroupNotice*>(n->body)->head
                     : static_cast<const MXGroupNoticeHead*>(n->body);
    g_got.texts = {mxsdk::ReadField(head->sender), mxsdk::ReadField(head->groupId)};
    // The same body is read a second time, now as the larger join block, to reach the entries
    // behind the head. The cast is valid for type 12 only, so the check must come first.
    if (n->type == 12) {
      const auto* info = static_cast<const MXJoinGroupNoticeInfo*>(n->body);
      for (int i = 0; i < info->count; ++i)
        g_got.texts.push_back(mxsdk::ReadField(info->entries[i].member));
    }
  };
  message.onCreateGroup = [](unsigned int key, int reason, const MXGroupDetailInfo* d) {
    g_got.callback = "onCreateGroup";
    g_got.key = key;
    g_got.reason = reason;
    // The JSON true of isDiscuss is recorded as 1.
    g_got.count = d->isDiscuss;
    g_got.texts = {mxsdk::ReadField(d->groupId), mxsdk::ReadField(d->groupDomain)};
  };
  mxsdk::Tables tables;
  tables.general = &general;
  tables.message = &message;
  tables.conference = &conference;
  return tables;
}

TEST(NetEvents, GoodLinesReachTheirCallbackWithTheirBlocks) {
  struct Case {
    std::string line;
    std::string callback;
    uint32_t key;
    int reason;
    int count;
    std::vector<std::string> texts;
  };
  // Members missing from a line are expected as 0 or an empty text. A count of -1 or a key of 0
  // may also mean that the callback does not report that value, as set by the defaults of Got.
  const Case cases[] = {
      {R"({"event":"onConnectState","code":1,"reason":200})", "onConnectState", 0, 200, 1, {}},
      {R"({"event":"onReceiveFriendsPublishPresence","states":[{"text1":"bob"},{"text1":"eve"}]})",
       "presence", 0, 0, 2, {"bob", "eve"}},
      {R"({"event":"onReceiveMessage","message":{"sender":"bob","receiver":"g1","msgId":"m9","msgType":50}})",
       "onReceiveMessage", 0, 0, 50, {"bob", "g1", "m9"}},
      {R"({"event":"onWithDrawMessage","key":4294967295,"reason":404})", "onWithDrawMessage",
       0xFFFFFFFFu, 404, -1, {}},
      {R"({"event":"onGetConferenceInfoList","key":3,"reason":200,"infos":[{"confId":"1","text35":"g1","members":[{"memberId":"a"},{"memberId":"b"}]},{"confId":"2"}]})",
       "onGetConferenceInfoList", 3, 200, 2, {"1", "g1", "a", "b", "2", ""}},
      {R"({"event":"onLockConference","key":8,"reason":200,"confId":"c1","json":"{}"})",
       "onLockConference", 8, 200, -1, {"c1", "{}"}},
      {R"({"event":"onCreateGroup","key":2,"reason":200,"detail":{"groupId":"g7","groupDomain":"aGVsbG8=","isDiscuss":true}})",
       "onCreateGroup", 2, 200, 1, {"g7", "aGVsbG8="}},
      {R"({"event":"onReceiveGroupNoticeMessage","notice":{"type":1,"sender":"bob","groupId":"g7"}})",
       "notice", 0, 0, 1, {"bob", "g7"}},
      {R"({"event":"onReceiveGroupNoticeMessage","notice":{"type":12,"sender":"s","groupId":"g7","entries":[{"member":"a"},{"member":"b"}]}})",
       "notice", 0, 0, 12, {"s", "g7", "a", "b"}},
      {R"({"event":"onReceivedConferenceInviteNotification","json":"{}","notification":{"text1":"c1","value2":3,"text3":"t3","text4":"t4","text6":"t6","text7":"t7","value8":8,"text9":"t9"}})",
       "invite", 0, 8, 3, {"c1", "t3", "t4", "t6", "t7", "t9", "{}"}},
      {R"({"event":"onReceivedConferenceAppointmentNotification","json":"j","notification":{"value1":1,"text2":"a2","text3":"a3","text4":"a4","text5":"a5","text6":"a6","value7":7,"value8":-8,"text9":"a9"}})",
       "appointment", 7, -8, 1, {"a2", "a3", "a4", "a5", "a6", "a9", "j"}},
      {R"({"event":"onReceivedConferenceBeforeStartNotification","notification":{"value1":5,"text2":"c2","text3":"soon","value4":15}})",
       "beforeStart", 0, 15, 5, {"c2", "soon", ""}},
      {R"({"event":"onReceivedConferenceBeforeEndNotification","notification":{"value1":5,"text2":"c2","text3":"soon","value4":15}})",
       "beforeEnd", 0, 15, 5, {"c2", "soon", ""}},
      // The end's conference id is cut to its 34-byte field.
      {R"({"event":"onReceivedConferenceEndNotification","json":"{\"by\":\"alice\"}","notification":{"value1":1,"text2":")" +
           std::string(40, 'c') + R"(","text3":"alice"}})",
       "end", 0, 0, 1, {std::string(33, 'c'), "alice", R"({"by":"alice"})"}},
      // A kick as the service sends it between processes: the removed
      // member in the member list with its device code, the notice's own
      // device code; the list's entries are read whatever else it holds.
      {R"({"event":"onReceivedConferenceNotification","json":"{}","notification":{"type":4,"confId":"99","value17":20,"members":[{"memberId":"bob","memberIdType":2,"deviceType":20},{"memberId":"eve","deviceType":1},7]}})",
       "conference", 30, 20, 4, {"99", "", "bob@20", "eve@1", "@0"}},
      {R"({"event":"onReceivedConferenceNotification","notification":{"type":5,"confId":"99","action":121,"memberDetails":[{"memberId":"bob","memberIdType":2}]}})",
       "conference", 1, 0, 5, {"99", "", "bob/2"}},
      // Lists of the wrong kind give none.
      {R"({"event":"onReceivedConferenceNotification","notification":{"type":22,"confId":"99","memberId":"bob","members":{"memberId":"x"},"memberDetails":"y"}})",
       "conference", 0, 0, 22, {"99", "bob"}},
      {R"({"event":"onGetConferenceMemberInfo","key":6,"reason":200,"confId":"99","member":{"memberId":"alice","value4":8,"value17":20}})",
       "onGetConferenceMemberInfo", 6, 200, 8, {"99", "alice", "20"}},
      {R"({"event":"onGetConferenceMemberInfo","key":7,"reason":404,"confId":"99"})",
       "onGetConferenceMemberInfo", 7, 404, 0, {"99", "", "0"}},
      // A notification that is not an object gives a zeroed block.
      {R"({"event":"onReceivedConferenceEndNotification","notification":[1]})", "end", 0, 0, 0,
       {"", "", ""}},
  };
  const mxsdk::Tables tables = RecordingTables();
  for (const Case& c : cases) {
    // Needed before each line: the list callbacks append to texts, and a count left by the
    // previous case would hide the -1 expected by the next.
    g_got = Got();
    EXPECT_TRUE(mxsdk::DeliverEventLine(c.line, tables)) << c.line;
    EXPECT_EQ(g_got.callback, c.callback) << c.line;
    EXPECT_EQ(g_got.key, c.key) << c.line;
    EXPECT_EQ(g_got.reason, c.reason) << c.line;
    EXPECT_EQ(g_got.count, c.count) << c.line;
    EXPECT_EQ(g_got.texts, c.texts) << c.line;
  }
}

TEST(NetEvents, BadLinesAreDroppedWithoutACallback) {
  // The samples fail at different stages: text that does not parse, JSON that is not an object, an
  // event name that is missing, not a string or unknown, and a known event whose closing brace is
  // lacking.
  const std::string lines[] = {
      "", "not json", "[1,2]", "42", R"({"event":"onNoSuchEvent"})", R"({"no":"event"})",
      R"({"event":7})", R"({"event":"onConnectState")",
      // Notice type 9 and unknown types carry no body.
      R"({"event":"onReceiveGroupNoticeMessage","notice":{"type":9}})",
      R"({"event":"onReceiveGroupNoticeMessage","notice":{"type":13}})",
      // Nested past the reader's stack limit: the reader throws.
      R"({"event":"onConnectState","code":1,"reason":)" + std::string(100, '[') + "1" +
          std::string(100, ']') + "}",
  };
  // Callbacks are registered here, so a false result comes from the line itself and not from an
  // empty table.
  const mxsdk::Tables tables = RecordingTables();
  for (const std::string& line : lines) {
    g_got = Got();
    EXPECT_FALSE(mxsdk::DeliverEventLine(line, tables)) << line;
    // The return value alone would not show that a callback had already run before the line was
    // refused; the empty name does.
    EXPECT_TRUE(g_got.callback.empty()) << line;
  }
}

TEST(NetEvents, MembersOfTheWrongKindReadAsEmptyAndLongTextsAreCut) {
  const mxsdk::Tables tables = RecordingTables();
  g_got = Got();
  const std::string longSender(300, 's');
  EXPECT_TRUE(mxsdk::DeliverEventLine(
      R"({"event":"onReceiveMessage","message":{"sender":")" + longSender +
          R"(","receiver":7,"msgId":["x"],"msgType":"50","fileSize":5000000000}})",
      tables));
  // An assertion rather than an expectation, because the lines below index into texts and must not
  // run on a shorter vector.
  ASSERT_EQ(g_got.texts.size(), 3u);
  // One of the 65 bytes holds the terminating zero, so 64 of the 300 characters remain.
  EXPECT_EQ(g_got.texts[0], std::string(64, 's'));  // 65-byte field
  EXPECT_EQ(g_got.texts[1], "");
  EXPECT_EQ(g_got.texts[2], "");
  // The type was sent as the string "50"; a text is not converted to a number, so it reads as 0.
  EXPECT_EQ(g_got.count, 0);
  // Above 4294967295, the largest 32-bit value, so a size narrowed on the way would not compare
  // equal.
  EXPECT_EQ(g_got.size, 5000000000u);
  // A list member that is not an object, and an array that is not an array.
  g_got = Got();
  EXPECT_TRUE(mxsdk::DeliverEventLine(
      R"({"event":"onGetConferenceInfoList","key":1,"infos":[7,{"confId":"c","members":"x"}]})",
      tables));
  // The bare 7 keeps its slot as a zeroed conference, so the count follows the array length of 2.
  // It gives the first two empty texts; the second conference gives "c", an empty text35 and no
  // members.
  EXPECT_EQ(g_got.count, 2);
  EXPECT_EQ(g_got.texts, (std::vector<std::string>{"", "", "c", ""}));
}

// The backend takes a refusal as its state before the callback can answer
// it with a new sign-in (which it would otherwise take for a duplicate).
TEST(NetEvents, TheConnectCodeIsHeardBeforeTheCallbackRuns) {
  const mxsdk::Tables tables = RecordingTables();
  g_got = Got();
  std::vector<std::string> order;
  EXPECT_TRUE(mxsdk::DeliverEventLine(R"({"event":"onConnectState","code":2,"reason":401})",
                                      tables, [&](int code) {
                                        // Notes which callback had been recorded when the hook
                                        // ran. Had the callback come first, the text would end in
                                        // "after [onConnectState]" instead of "after []".
                                        order.push_back("hook " + std::to_string(code) +
                                                        " after [" + g_got.callback + "]");
                                      }));
  // Comparing the whole vector also shows that the hook ran exactly once.
  EXPECT_EQ(order, std::vector<std::string>{"hook 2 after []"});
  EXPECT_EQ(g_got.callback, "onConnectState");
  // Other events do not call it.
  order.clear();
  EXPECT_TRUE(mxsdk::DeliverEventLine(R"({"event":"onWithDrawMessage","key":1})", tables,
                                      [&](int) { order.push_back("hook"); }));
  EXPECT_TRUE(order.empty());
}

TEST(NetEvents, EventsWithoutARegisteredCallbackAreTakenAndIgnored) {
  // True with nothing registered separates an ignored event from a dropped line. No hook is passed
  // either, and calling an empty std::function throws, so it must be tested before use.
  EXPECT_TRUE(mxsdk::DeliverEventLine(R"({"event":"onConnectState","code":1})", mxsdk::Tables()));
}

}  // namespace
