// The IM agent: sends wait for the task timer and leave one per tick in
// the order they came, the records the pre-send signals carry, the media
// rules, the withdrawal store, and the group, voice and capture slots.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include "agents/agent_request_map.h"
#include "agents/agent_sim_test.h"
#include "agents/im_agent.h"
#include "agents/im_callback_proxy.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/qt_log_capture.h"
#include "testing/tool_run.h"

namespace {

using ::testing::ElementsAre;

// Each case emits one of the agent's request signals, drains the agent thread so the slot has run,
// then reads what the simulated library journaled or what the agent signalled back. Sends need one
// more step: their slots only queue a task, so tick() must fire the timer before a call appears.
// The simulator's journal, results, keys and message id are shared by everything in a test, so
// loops over cases either reset them or look only at the last row.
class ImAgentTest : public AgentSimTest {
 protected:
  // The sign-in matters to nearly every case: after Logout() a send comes back with
  // MXSDK_ERR_NOT_LOGGED_IN. It must also leave the journal without rows, since cases count from
  // an empty one.
  void SetUp() override {
    AgentSimTest::SetUp();
    agent = IM_Agent::instance();
    signInDirect();
  }
  // One tick of the task timer, as its own signal gives it; returns once
  // the agent ran it.
  void tick() {
    // QTimer::timeout is a private signal that outside code can't emit, so it is invoked by name.
    // The timer lives on the test's thread and the agent on its own, so the slot has finished only
    // after the drain. A failed ASSERT_TRUE leaves tick() alone, not the test that called it.
    ASSERT_TRUE(QMetaObject::invokeMethod(agent->taskTimer(), "timeout"));
    drainAgentThread();
  }
  // Borrowed from IM_Agent::instance(); this class doesn't delete it.
  IM_Agent* agent = nullptr;
};

// Timer and agent sit on different threads, so a timeout has to cross to the agent's thread before
// a task is sent. That crossing is why tick() drains after firing.
TEST_F(ImAgentTest, TimerRunsOnTheCreatingThreadEvery250Ms) {
  EXPECT_EQ(agent->taskTimer()->thread(), QThread::currentThread());
  EXPECT_EQ(agent->thread(), AgentThreadMgr::agentThread());
  EXPECT_EQ(agent->taskTimer()->interval(), 250);
  EXPECT_TRUE(agent->taskTimer()->isActive());
  EXPECT_FALSE(agent->taskTimer()->isSingleShot());
  // The agent's construction registered the IM table (its slots are
  // checked with the callbacks).
  EXPECT_EQ(mxsim::MessageTable(), &IM_CallBackProxy::instance()->table());
  // Checked while compiling: a callback added to or dropped from the table stops the build here.
  // With 8-byte pointers the table is 384 bytes.
  static_assert(sizeof(MXMessageCallBackTable) == 48 * sizeof(void*), "48 slots");
}

// Text, media and text again are queued together to show that all kinds share one queue. With a
// queue per kind, the second tick could send "three" ahead of the picture.
TEST_F(ImAgentTest, SendsOfAllKindsLeaveOnePerTickInTheirOrder) {
  // The spies fill as the agent runs its slots, so their sizes mean something only after a drain.
  QSignalSpy texts(agent, &IM_Agent::sig_onPreSendTextMessage);
  QSignalSpy media(agent, &IM_Agent::sig_onPreSendMediaFile);
  Q_EMIT agent->sig_sendTextMessageEX("u1", "one", Agent_MsgType(1), "d1", "{}");
  Q_EMIT agent->sig_sendMediaMessageEX("u2", "/f/two.png", Agent_MsgType(2), "d2", "{}", "/o");
  Q_EMIT agent->sig_sendTextMessage("u3", "three", Agent_MsgType(26), "d3");
  drainAgentThread();
  EXPECT_TRUE(mxsim::Journal().empty());

  // Opened after the requests were queued, so only the ticks are counted: three ticks that each
  // found a task give three lines.
  QtLogCapture log;
  tick();
  EXPECT_THAT(journalFunctions(), ElementsAre("SendTextMessageEX"));
  EXPECT_EQ(texts.size(), 1);
  EXPECT_EQ(media.size(), 0);
  tick();
  EXPECT_THAT(journalFunctions(), ElementsAre("SendTextMessageEX", "SendMediaMessageEX"));
  EXPECT_EQ(media.size(), 1);
  tick();
  EXPECT_THAT(journalFunctions(),
              ElementsAre("SendTextMessageEX", "SendMediaMessageEX", "SendTextMessageEX"));
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(log.count("IM_Agent::slot_onTaskTimerOut"), 3);

  // Argument positions in a text row are 0 receiver, 1 content, 2 type, 3 user data and 4 json.
  // Row 1 is the media send, whose arguments have a case of their own.
  const auto rows = mxsim::Journal();
  EXPECT_EQ(rows[0].text(0), "u1");
  EXPECT_EQ(rows[0].text(1), "one");
  EXPECT_EQ(rows[0].number(2), 1);
  EXPECT_EQ(rows[0].text(3), "d1");
  EXPECT_EQ(rows[0].text(4), "{}");
  // The plain form passes an empty json text.
  EXPECT_EQ(rows[2].text(1), "three");
  EXPECT_EQ(rows[2].number(2), 26);
  EXPECT_EQ(rows[2].text(4), "");

  // A pre-send signal carries the call's result as argument 0 and the message record as argument
  // 1. For a send the session id is the receiver itself, and the record already has a non-empty
  // message id.
  const auto first = texts[0][1].value<ChatMsgData>();
  EXPECT_EQ(first.receiver(), "u1");
  EXPECT_EQ(first.sessionId(), "u1");
  EXPECT_EQ(first.msgContent(), "one");
  EXPECT_EQ(first.userData(), "d1");
  EXPECT_EQ(first.msgType(), 1);
  EXPECT_EQ(first.isOfflinePush(), 0);
  EXPECT_FALSE(first.msgId().isEmpty());
  EXPECT_EQ(texts[1][1].value<ChatMsgData>().msgContent(), "three");
  // The path goes whole into both file fields, with no directory stripped from the name, and the
  // content stays empty.
  const auto file = media[0][1].value<ChatMsgData>();
  EXPECT_EQ(file.fileName(), "/f/two.png");
  EXPECT_EQ(file.FileFullPath(), "/f/two.png");
  EXPECT_EQ(file.msgContent(), "");

  // Nothing left: the next tick does nothing and logs nothing.
  QtLogCapture quiet;
  tick();
  EXPECT_EQ(mxsim::Journal().size(), 3u);
  EXPECT_EQ(quiet.count("slot_onTaskTimerOut"), 0);
}

TEST_F(ImAgentTest, PreSendRecordTakesTheWrittenIdTheTimeAndTheGroupRule) {
  struct Case {
    const char* receiver;
    int sessionType;
  };
  // A fixed id shows that the record takes what the library wrote during the call, which means the
  // record's id can be filled only after the call returned.
  mxsim::SetMessageId("msg-abc");
  QSignalSpy texts(agent, &IM_Agent::sig_onPreSendTextMessage);
  // Only a receiver starting with a lower-case g counts as a group: "g100" gives session type 1,
  // while "G100" and "x100" give 0. The empty receiver is still sent and gives 0, so the rule must
  // cope with a text that has no first character.
  for (const Case c : {Case{"g100", 1}, Case{"G100", 0}, Case{"x100", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.receiver);
    // Cleared for each case so that texts[0] is this case's signal and not the first one's.
    texts.clear();
    // The two clock readings enclose both the request and the tick. The stamp may therefore be
    // taken when the task is queued or when it is sent; the test accepts either.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT agent->sig_sendTextMessageEX(c.receiver, "hi", Agent_MsgType(1), "", "");
    drainAgentThread();
    tick();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0][0].toInt(), 0);
    const auto msg = texts[0][1].value<ChatMsgData>();
    EXPECT_EQ(msg.sessionType(), c.sessionType);
    EXPECT_EQ(msg.msgId(), "msg-abc");
    bool ok = false;
    // The creation time travels as text holding milliseconds since the epoch, so it has to parse
    // as a whole number before it can be compared.
    const qint64 created = msg.dateCreated().toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
  }
}

TEST_F(ImAgentTest, ARefusedSendStillReportsItsResultWithAnEmptyId) {
  // Signing out before the requests shows that they are still queued and attempted. The refusal
  // comes from the call at tick time, so each of the two tasks needs its own tick.
  Logout();
  QSignalSpy texts(agent, &IM_Agent::sig_onPreSendTextMessage);
  QSignalSpy media(agent, &IM_Agent::sig_onPreSendMediaFile);
  Q_EMIT agent->sig_sendTextMessageEX("u1", "x", Agent_MsgType(1), "", "");
  Q_EMIT agent->sig_sendMediaMessageEX("u1", "f", Agent_MsgType(2), "", "", "");
  drainAgentThread();
  tick();
  tick();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0][0].toInt(), MXSDK_ERR_NOT_LOGGED_IN);
  EXPECT_EQ(texts[0][1].value<ChatMsgData>().msgId(), "");
  ASSERT_EQ(media.size(), 1);
  EXPECT_EQ(media[0][0].toInt(), MXSDK_ERR_NOT_LOGGED_IN);
  // The task is gone after its one attempt.
  QtLogCapture quiet;
  tick();
  EXPECT_EQ(quiet.count("slot_onTaskTimerOut"), 0);
}

TEST_F(ImAgentTest, MediaSendsPassJsonAndNumberByTypeAndAFreshUuidEach) {
  struct Case {
    int type;
    const char* json;
    int number;
  };
  // 32 lower-case hex digits and nothing else: the braces and dashes that QUuid::toString() adds
  // by default would fail this.
  const QRegularExpression hex32("^[0-9a-f]{32}$");
  std::vector<std::string> uuids;
  // The request always carries {"j":1}; the type decides what gets through. Types 6 and 8 pass the
  // json with number 0, type 3 drops the json and passes 90, and type 5 drops it and passes 0.
  for (const Case c : {Case{3, "", 90}, Case{6, "{\"j\":1}", 0}, Case{8, "{\"j\":1}", 0},
                       Case{5, "", 0}}) {
    SCOPED_TRACE(c.type);
    // Without the reset the second case would find two rows and fail the size check below.
    mxsim::Reset();
    Q_EMIT agent->sig_sendMediaMessageEX("u", "f.bin", Agent_MsgType(c.type), "ud", "{\"j\":1}",
                                         "/origin");
    drainAgentThread();
    tick();
    const auto rows = mxsim::JournalOf("SendMediaMessageEX");
    ASSERT_EQ(rows.size(), 1u);
    const mxsim::Row& r = rows[0];
    // The checked positions are 4 offset, 5 json, 6 number and 7 uuid. Position 8 stays empty
    // although the request carried "/origin".
    ASSERT_EQ(r.args.size(), 9u);
    EXPECT_EQ(r.text(4), "");  // no offset on a first send
    EXPECT_EQ(r.text(5), c.json);
    EXPECT_EQ(r.number(6), c.number);
    EXPECT_TRUE(hex32.match(QString::fromStdString(r.text(7))).hasMatch()) << r.text(7);
    EXPECT_EQ(r.text(8), "");
    uuids.push_back(r.text(7));
  }
  // Compares every pair, six for the four cases, so a uuid reused by any later send is caught and
  // not just one repeated by its neighbour.
  for (size_t i = 0; i < uuids.size(); ++i)
    for (size_t j = i + 1; j < uuids.size(); ++j)
      EXPECT_NE(uuids[i], uuids[j]);
}

// A retry bypasses the task queue: the call is made when the slot runs, without a tick. It also
// reports through sig_retryFileMsgId, as the pair of old and new id, instead of the pre-send
// signal.
TEST_F(ImAgentTest, RetryRunsAtOnceWithTheCallersUuidAndReportsTheNewId) {
  struct Case {
    int type;
    const char* json;
    int number;
  };
  mxsim::SetMessageId("new-id");
  QSignalSpy retried(agent, &IM_Agent::sig_retryFileMsgId);
  QSignalSpy media(agent, &IM_Agent::sig_onPreSendMediaFile);
  // The json rule is not that of a first send: type 6 loses its json here but keeps it there. Type
  // 8 keeps it and type 3 gets 90 in both. "{j}" is not valid json, which shows that the text is
  // passed on unparsed.
  for (const Case c : {Case{6, "", 0}, Case{8, "{j}", 0}, Case{3, "", 90}}) {
    SCOPED_TRACE(c.type);
    mxsim::Reset();
    // Set again after the reset, so the expected "new-id" doesn't hang on what a reset keeps.
    mxsim::SetMessageId("new-id");
    retried.clear();
    Q_EMIT agent->sig_retryMediaMessageEX("u", "f.bin", Agent_MsgType(c.type), "ud", "{j}", "/o",
                                          "UUID-1", "{\"offset\":9}", "old-id");
    drainAgentThread();  // no tick
    const auto rows = mxsim::JournalOf("SendMediaMessageEX");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(4), "{\"offset\":9}");
    EXPECT_EQ(rows[0].text(5), c.json);
    EXPECT_EQ(rows[0].number(6), c.number);
    // "UUID-1" lacks the form of a generated uuid; it must arrive untouched, just like the offset
    // text above.
    EXPECT_EQ(rows[0].text(7), "UUID-1");
    ASSERT_EQ(retried.size(), 1);
    EXPECT_EQ(retried[0][0].toString(), "old-id");
    EXPECT_EQ(retried[0][1].toString(), "new-id");
  }
  EXPECT_EQ(media.size(), 0);
}

// The record is what a later answer can be matched to by its key, so it is stored whether the call
// returned 0 or 5.
TEST_F(ImAgentTest, WithdrawalStoresItsRecordUnderTheKeyAlsoWhenRefused) {
  struct Case {
    uint32_t key;
    int result;
  };
  for (const Case c : {Case{77, 0}, Case{78, 5}}) {
    SCOPED_TRACE(c.key);
    // Fixes the key that the library hands out, so the test knows where in the request map to
    // look: 77 for the accepted call and 78 for the refused one.
    mxsim::SetKeys("WithDrawMessage", mxsim::KeyMode::kFixed, c.key);
    mxsim::SetResult("WithDrawMessage", c.result);
    Q_EMIT agent->sig_withDrawMessage("m-1", "chat-9", "me", 2);
    drainAgentThread();
    const auto rows = mxsim::JournalOf("WithDrawMessage");
    ASSERT_FALSE(rows.empty());
    // The journal isn't reset between the cases, so the second pass holds two rows and the last is
    // the one to check.
    EXPECT_EQ(rows.back().text(0), "m-1");
    EXPECT_EQ(rows.back().number(1), 2);
    QVariant stored;
    AgentRequestMap::instance()->take(c.key, stored);
    // If nothing was stored under the key, the variant isn't a ChatMsgData and the case stops
    // here.
    ASSERT_TRUE(stored.canConvert<ChatMsgData>());
    const auto msg = stored.value<ChatMsgData>();
    EXPECT_EQ(msg.msgId(), "m-1");
    EXPECT_EQ(msg.sessionId(), "chat-9");
    EXPECT_EQ(msg.sender(), "me");
    // The chat id fills both session and receiver. The number 2 of the request goes to the library
    // only; the record's message type stays 0.
    EXPECT_EQ(msg.receiver(), "chat-9");
    EXPECT_EQ(msg.msgType(), 0);
  }
}

TEST_F(ImAgentTest, EachImmediateSlotMakesItsCall) {
  // One request and the single library call it must cause. The args are in the library's order,
  // which can differ from the signal's. nullKey tells whether the call passes a null pointer for
  // the request key, and it is compared only for rows marked as keyed.
  struct Case {
    const char* function;
    std::function<void(IM_Agent*)> emitRequest;
    std::vector<JournalValue> args;
    bool nullKey = false;
  };
  // A bool is journaled as 1. sig_downloadShareUrlPic reuses DownloadFileMessage: its last
  // argument moves to the front, and positions 1 and 4 are empty. The argument of
  // sig_stopVoiceRecording isn't passed on. The last two cases call their slots by name, so a
  // renamed slot or changed parameter type still compiles and shows up only as a missing row.
  const std::vector<Case> cases = {
      {"DownloadFileMessage",
       [](IM_Agent* a) { Q_EMIT a->sig_downloadFileMessage("s", "r", "url", "f", "id", Agent_MsgType(4)); },
       {"s", "r", "url", "f", "id", 4}},
      {"DownloadFileMessage",
       [](IM_Agent* a) { Q_EMIT a->sig_downloadShareUrlPic("url", "/p", Agent_MsgType(9), "s"); },
       {"s", "", "url", "/p", "", 9}},
      {"CancelUploadOrDownloadNOW", [](IM_Agent* a) { Q_EMIT a->sig_cancelUploadOrDownloadNOW(41); },
       {41}},
      {"DeleteMessage", [](IM_Agent* a) { Q_EMIT a->sig_deleteMessage(3, "id"); }, {3, "id"}},
      {"SetTopContact", [](IM_Agent* a) { Q_EMIT a->sig_setTopContact("c", true); }, {"c", 1}},
      {"GetTopContact", [](IM_Agent* a) { Q_EMIT a->sig_getTopContact(); }, {}},
      {"ReadMessage", [](IM_Agent* a) { Q_EMIT a->sig_setReadStatue("id-r"); }, {"id-r"}, true},
      {"SetConfirmMsgVersionFrequency",
       [](IM_Agent* a) { Q_EMIT a->sig_setConfirmMsgVersionFrequency(1); }, {1}},
      {"SetFetchMessageFromLast", [](IM_Agent* a) { Q_EMIT a->sig_setFetchMessageFromLast(true); },
       {1}},
      {"CreateGroup",
       [](IM_Agent* a) { Q_EMIT a->sig_createGroup("n", 1, "p", "c", 2, "d", 3, 4, "dom", true); },
       {"n", 1, "p", "c", 2, "d", 3, 4, "dom", 1}},
      {"DismissGroup", [](IM_Agent* a) { Q_EMIT a->sig_dismissGroup("g1"); }, {"g1"}},
      {"QuitGroup", [](IM_Agent* a) { Q_EMIT a->sig_quitGroup("g1"); }, {"g1"}},
      {"JoinGroup", [](IM_Agent* a) { Q_EMIT a->sig_joinGroup("g1", "hello"); }, {"g1", "hello"}},
      {"ReplyRequestJoinGroup", [](IM_Agent* a) { Q_EMIT a->sig_replyRequestJoinGroup("g1", "m", 1); },
       {"g1", "m", 1}},
      {"ReplyInviteJoinGroup", [](IM_Agent* a) { Q_EMIT a->sig_replyInviteJoinGroup("g1", "i", 0); },
       {"g1", "i", 0}},
      {"QueryOwnGroup", [](IM_Agent* a) { Q_EMIT a->sig_queryOwnGroup("b", 20, 1); }, {"b", 20, 1}},
      {"QueryGroupDetail", [](IM_Agent* a) { Q_EMIT a->sig_queryGroupDetail("g1"); }, {"g1"}},
      {"SearchPublicGroups", [](IM_Agent* a) { Q_EMIT a->sig_searchPublicGroups(2, "k"); }, {2, "k"}},
      {"SearchPublicGroupsPaging",
       [](IM_Agent* a) { Q_EMIT a->sig_searchPublicGroupsPaging(2, "k", 3, 10); }, {2, "k", 3, 10}},
      {"QueryGroupMember", [](IM_Agent* a) { Q_EMIT a->sig_queryGroupMember("g1", "b", 30); },
       {"g1", "b", 30}},
      {"DeleteGroupMember", [](IM_Agent* a) { Q_EMIT a->sig_deleteGroupMember("g1", "m"); },
       {"g1", "m"}},
      {"QueryGroupMemberCard", [](IM_Agent* a) { Q_EMIT a->sig_queryGroupMemberCard("g1", "m"); },
       {"g1", "m"}},
      {"ForbidMemberSpeak", [](IM_Agent* a) { Q_EMIT a->sig_forbidMemberSpeak("g1", "m", 1); },
       {"g1", "m", 1}},
      {"SetGroupMessageRule", [](IM_Agent* a) { Q_EMIT a->sig_setGroupMessageRule("g1", true); },
       {"g1", 1}},
      {"SetGroupMemberRole", [](IM_Agent* a) { Q_EMIT a->sig_setGroupMemberRole("g1", "m", 2); },
       {"g1", "m", 2}},
      {"StartVoiceRecording", [](IM_Agent* a) { Q_EMIT a->sig_startVoiceRecording("v.amr", "s"); },
       {"v.amr", "s"}},
      {"StopVoiceRecording", [](IM_Agent* a) { Q_EMIT a->sig_stopVoiceRecording(0); }, {}},
      {"PlayVoiceMsg", [](IM_Agent* a) { Q_EMIT a->sig_playVoiceMsg("v.amr", "s"); },
       {"v.amr", "s"}},
      {"StopVoiceMsg", [](IM_Agent* a) { Q_EMIT a->sig_stopVoiceMsg(); }, {}},
      {"PrintScreen",
       [](IM_Agent* a) { QMetaObject::invokeMethod(a, "slot_printScreen", Q_ARG(int, 1), Q_ARG(int, 2), Q_ARG(int, 3), Q_ARG(int, 4)); },
       {1, 2, 3, 4}},
      {"SaveAsPic",
       [](IM_Agent* a) { QMetaObject::invokeMethod(a, "slot_saveAsPic", Q_ARG(QString, "n"), Q_ARG(QString, "/p"), Q_ARG(int, 2)); },
       {"n", "/p", 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    mxsim::Reset();
    c.emitRequest(agent);
    drainAgentThread();
    const auto rows = mxsim::Journal();
    // Exactly one row: a slot that makes a second library call fails as surely as one that makes
    // none.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].function, c.function);
    expectArgs(rows[0], c.args);
    if (rows[0].keyed) {
      EXPECT_EQ(rows[0].keyPointerNull, c.nullKey);
    }
  }
  // The two capture requests are not wired to their slots.
  mxsim::Reset();
  // Connecting either signal to its slot would add a row and fail the check below.
  Q_EMIT agent->sig_printScreen(1, 2, 3, 4);
  Q_EMIT agent->sig_saveAsPic("n", "/p", 2);
  drainAgentThread();
  EXPECT_TRUE(mxsim::Journal().empty());
}

// The member list is spread out as separate arguments between its count and the closing number: 2
// texts, the count, 3 names and 1 number make 7. An empty list makes no call at all, rather than
// one with count 0.
TEST_F(ImAgentTest, InvitationsPassTheMembersInOrderAndNoneCallsNothing) {
  Q_EMIT agent->sig_inviteJoinGroup("g1", "come", {}, 1);
  drainAgentThread();
  EXPECT_TRUE(mxsim::Journal().empty());
  Q_EMIT agent->sig_inviteJoinGroup("g1", "come", {"ann", QString::fromUtf8("\xe7\x8e\x8b"), "cy"},
                                    1);
  drainAgentThread();
  const auto rows = mxsim::JournalOf("InviteJoinGroup");
  ASSERT_EQ(rows.size(), 1u);
  const mxsim::Row& r = rows[0];
  ASSERT_EQ(r.args.size(), 7u);
  EXPECT_EQ(r.text(0), "g1");
  EXPECT_EQ(r.text(1), "come");
  EXPECT_EQ(r.number(2), 3);
  EXPECT_EQ(r.text(3), "ann");
  EXPECT_EQ(r.text(4), "\xe7\x8e\x8b");
  EXPECT_EQ(r.text(5), "cy");
  EXPECT_EQ(r.number(6), 1);
}

// The record the library got, as bytes.
std::string lastImage(const char* function) {
  // The string holds raw bytes, zeros included, so its size is the record's size. Without a row it
  // is empty, which the callers' size checks then report.
  const auto rows = mxsim::JournalOf(function);
  return rows.empty() ? std::string() : rows.back().text(0);
}

// Room counts the closing zero, so a text may use room - 1 bytes: 129 of 130 for the name. The
// fields run on from 0: 34 + 130 = 164 for type, 168 + 65 + 67 = 300 for scope, 304 + 516 = 820
// for permission, and 824 + 513 = 1337 for the discuss flag. The tail of 514 bytes brings the
// record to 1852.
TEST_F(ImAgentTest, GroupModificationRecordFillsEachFieldToItsRoom) {
  Agent_ModifyGroupInfo info;
  info.groupId = QString(33, 'i');
  info.groupName = QString(129, 'n');
  // Four different bytes, so a swapped byte order or a shifted offset can't give the same value by
  // chance. The negative scope does the same for the sign.
  info.type = 0x01020304;
  info.province = QString(64, 'p');
  info.city = QString(66, 'c');
  info.scope = -5;
  info.declared = QString(515, 'd');
  info.permission = 7;
  info.groupDomain = QString(512, 'o');
  info.isDiscuss = true;
  Q_EMIT agent->sig_modifyGroup(info);
  drainAgentThread();
  std::string image = lastImage("ModifyGroup");
  ASSERT_EQ(image.size(), 1852u);
  struct Field {
    size_t offset, room;
    char fill;
  };
  // Each text has its own letter and fills its room, so a field written too long or at the wrong
  // offset overwrites a neighbour's letters or its closing zero.
  for (const Field f : {Field{0, 34, 'i'}, Field{34, 130, 'n'}, Field{168, 65, 'p'},
                        Field{233, 67, 'c'}, Field{304, 516, 'd'}, Field{824, 513, 'o'}}) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(image.substr(f.offset, f.room - 1), std::string(f.room - 1, f.fill));
    EXPECT_EQ(image[f.offset + f.room - 1], '\0');
  }
  int32_t v = 0;
  // Copied out byte by byte because a pointer into character data can't be read as an int32_t
  // without breaking the language's aliasing and alignment rules.
  std::memcpy(&v, image.data() + 164, 4);
  EXPECT_EQ(v, 0x01020304);
  std::memcpy(&v, image.data() + 300, 4);
  EXPECT_EQ(v, -5);
  std::memcpy(&v, image.data() + 820, 4);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(image[1337], '\1');
  EXPECT_EQ(image.substr(1338), std::string(514, '\0'));

  // Texts at their room fit; one byte over they are cut at a character
  // boundary; a group id over its room refuses the call.
  info.groupId = QString(33, 'i');
  info.groupName = QString(42, QChar(0x4e00)) + "xyz";  // 129 bytes: exactly the room
  // 67 bytes for a room of 67: the last one gives way to the zero, which then sits at 233 + 66 =
  // 299.
  info.city = QString(67, 'c');
  mxsim::Reset();
  Q_EMIT agent->sig_modifyGroup(info);
  drainAgentThread();
  image = lastImage("ModifyGroup");
  ASSERT_EQ(image.size(), 1852u);
  EXPECT_EQ(image.substr(34, 129), (QString(42, QChar(0x4e00)) + "xyz").toUtf8().toStdString());
  EXPECT_EQ(image[163], '\0');
  EXPECT_EQ(image.substr(233, 66), std::string(66, 'c'));
  EXPECT_EQ(image[299], '\0');

  // 130 bytes: the last character goes.
  info.groupName = QString(43, QChar(0x4e00)) + "a";
  mxsim::Reset();
  Q_EMIT agent->sig_modifyGroup(info);
  drainAgentThread();
  image = lastImage("ModifyGroup");
  EXPECT_EQ(image.substr(34, 130), QString(43, QChar(0x4e00)).toUtf8().toStdString() + '\0');
  // A three-byte character that would end on the last byte is not halved.
  info.groupName = QString(41, 'a') + QString(30, QChar(0x4e00));
  mxsim::Reset();
  Q_EMIT agent->sig_modifyGroup(info);
  drainAgentThread();
  image = lastImage("ModifyGroup");
  EXPECT_EQ(image.substr(34, 130), (QString(41, 'a') + QString(29, QChar(0x4e00))).toUtf8().toStdString() +
                                       std::string(2, '\0'));

  // One byte over the 33 that fit. Unlike names, a group id is never shortened, as a shortened id
  // would be a different id; the slot logs the refusal and makes no call.
  info.groupId = QString(34, 'i');
  mxsim::Reset();
  QtLogCapture log;
  Q_EMIT agent->sig_modifyGroup(info);
  drainAgentThread();
  EXPECT_TRUE(mxsim::Journal().empty());
  EXPECT_EQ(log.count("slot_modifyGroup refused"), 1);
}

// The six texts lie end to end, 65 + 34 + 129 + 34 + 129 + 513 = 904, which is where the three
// numbers start. They end at 916, and 132 zero bytes fill the record up to 1048.
TEST_F(ImAgentTest, MemberCardRecordFillsEachFieldToItsRoom) {
  Agent_GroupMemberCard card;
  card.member = QString(64, 'm');
  card.groupId = QString(33, 'g');
  card.text3 = QString(128, '3');
  card.text4 = QString(33, '4');
  card.text5 = QString(128, '5');
  card.text6 = QString(512, '6');
  card.value7 = 7;
  card.value8 = -8;
  card.value9 = 9;
  Q_EMIT agent->sig_modifyMemberCard(card);
  drainAgentThread();
  std::string image = lastImage("ModifyMemberCard");
  ASSERT_EQ(image.size(), 1048u);
  struct Field {
    size_t offset, room;
    char fill;
  };
  const Field fields[] = {{0, 65, 'm'},  {65, 34, 'g'},  {99, 129, '3'},
                          {228, 34, '4'}, {262, 129, '5'}, {391, 513, '6'}};
  for (const Field f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(image.substr(f.offset, f.room - 1), std::string(f.room - 1, f.fill));
    EXPECT_EQ(image[f.offset + f.room - 1], '\0');
  }
  int32_t v = 0;
  std::memcpy(&v, image.data() + 904, 4);
  EXPECT_EQ(v, 7);
  std::memcpy(&v, image.data() + 908, 4);
  EXPECT_EQ(v, -8);
  std::memcpy(&v, image.data() + 912, 4);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(image.substr(916), std::string(132, '\0'));

  // A text one byte over is cut; an id one byte over refuses the call.
  card.text6 = QString(513, '6');
  mxsim::Reset();
  Q_EMIT agent->sig_modifyMemberCard(card);
  drainAgentThread();
  image = lastImage("ModifyMemberCard");
  ASSERT_EQ(image.size(), 1048u);
  EXPECT_EQ(image.substr(391, 513), std::string(512, '6') + '\0');
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    // A fresh copy for each pass, so only one of the two ids is too long at a time. The copy still
    // has the oversized text6, which is merely cut and so can't be what causes the refusal.
    Agent_GroupMemberCard over = card;
    if (which == 0)
      over.member = QString(65, 'm');
    else
      over.groupId = QString(34, 'g');
    mxsim::Reset();
    QtLogCapture log;
    Q_EMIT agent->sig_modifyMemberCard(over);
    drainAgentThread();
    EXPECT_TRUE(mxsim::Journal().empty());
    EXPECT_EQ(log.count("slot_modifyMemberCard refused"), 1);
  }
}

TEST_F(ImAgentTest, VoiceSlotsReportTheirResults) {
  QSignalSpy duration(agent, &IM_Agent::sig_returnVoiceDuration);
  QSignalSpy code(agent, &IM_Agent::sig_returnVoiceErrorCode);
  QSignalSpy stopped(agent, &IM_Agent::sig_stopRecording);
  ChatMsgData msg;
  msg.setFileName("/v/a.amr");
  msg.setMsgId("v-1");
  Q_EMIT agent->sig_getVoiceDuration(msg);
  drainAgentThread();
  // From here the library's call fails with 3. The signal then gives -1 and not the library's
  // code, along with the message it was asked about.
  mxsim::SetResult("GetVoiceDuration", 3);
  Q_EMIT agent->sig_getVoiceDuration(msg);
  drainAgentThread();
  ASSERT_EQ(duration.size(), 2);
  EXPECT_EQ(duration[0][1].toInt(), 0);
  EXPECT_EQ(duration[1][1].toInt(), -1);
  EXPECT_EQ(duration[1][0].value<ChatMsgData>().msgId(), "v-1");
  const auto rows = mxsim::JournalOf("GetVoiceDuration");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text(0), "/v/a.amr");

  // Here the library's result is passed on unchanged, 0 and 5 alike, unlike the duration above.
  for (int result : {0, 5}) {
    mxsim::SetResult("StartVoiceRecording", result);
    Q_EMIT agent->sig_startVoiceRecording("v.amr", "s");
    drainAgentThread();
  }
  // Each of the three values makes the library call, but only one sig_stopRecording results. None
  // of them adds to the error codes, which stay at the two from the starts.
  Q_EMIT agent->sig_stopVoiceRecording(0);
  Q_EMIT agent->sig_stopVoiceRecording(2);
  Q_EMIT agent->sig_stopVoiceRecording(1);
  drainAgentThread();
  ASSERT_EQ(code.size(), 2);
  EXPECT_EQ(code[0][0].toInt(), 0);
  EXPECT_EQ(code[1][0].toInt(), 5);
  EXPECT_EQ(stopped.size(), 1);
  EXPECT_EQ(mxsim::JournalOf("StopVoiceRecording").size(), 3u);
}

// The images the library got, read by a decoder written from the records'
// offset tables alone.
TEST_F(ImAgentTest, AnOutsideDecoderReadsTheGroupRecordsAsSent) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("python3"), "python3");
  const char* source = getenv("NYX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const QString reader = QString(source) + "/client/agents/group_records_reader.py";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Writes the image to a file named after the kind and returns what the reader printed. The file
  // is closed before the run so that all bytes are on disk. A non-zero exit code adds " (failed)",
  // so output from a failed run can't equal an expected record. The open is checked with
  // EXPECT_TRUE because ASSERT_TRUE can't be used where a value is returned.
  auto decode = [&](const char* kind, const std::string& image) {
    const QString path = dir.filePath(kind);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image.data(), qint64(image.size()));
    f.close();
    const ToolRun run = runTool("python3", {reader, kind, path});
    return QString::fromUtf8(run.out).trimmed() + (run.exitCode == 0 ? "" : " (failed)");
  };

  Agent_ModifyGroupInfo info;
  info.groupId = QString(33, 'i');
  // One character of 3 bytes plus 126 letters is exactly the limit, so the name must come back
  // whole.
  info.groupName = QString::fromUtf8("\xe5\x9b\xa2") + QString(126, 'n');  // 129 bytes
  info.type = 2;
  info.province = "P";
  info.city = QString(67, 'c');  // one over: cut to 66
  info.scope = -1;
  info.declared = "hello";
  info.permission = 3;
  info.groupDomain = QString(512, 'o');
  info.isDiscuss = true;
  // Both requests may share one drain because lastImage() picks the row by function name.
  Q_EMIT agent->sig_modifyGroup(info);
  Agent_GroupMemberCard card;
  card.member = QString(64, 'm');
  card.groupId = "g1";
  card.text6 = QString(600, 'x');  // cut to 512
  card.value7 = 7;
  card.value9 = -9;
  Q_EMIT agent->sig_modifyMemberCard(card);
  drainAgentThread();

  const QStringList modify = {
      "groupId=" + QString(33, 'i'),
      "groupName=" + info.groupName,
      "type=2",
      "province=P",
      "city=" + QString(66, 'c'),
      "scope=-1",
      "declared=hello",
      "permission=3",
      "groupDomain=" + QString(512, 'o'),
      "isDiscuss=1"};
  EXPECT_EQ(decode("modify", lastImage("ModifyGroup")), modify.join('\n'));
  // text3 to text5 and value8 were never set on the card; they must arrive as empty texts and 0,
  // not as leftover memory.
  const QStringList cardLines = {
      "member=" + QString(64, 'm'), "groupId=g1", "text3=", "text4=", "text5=",
      "text6=" + QString(512, 'x'), "value7=7", "value8=0", "value9=-9"};
  EXPECT_EQ(decode("card", lastImage("ModifyMemberCard")), cardLines.join('\n'));
  // The decoder itself refuses what breaks the tables.
  std::string broken = lastImage("ModifyMemberCard");
  // Byte 1047 is the last of the zero tail that starts at 916. A reader that accepted anything
  // would make the two comparisons above worthless.
  broken[1047] = 1;
  EXPECT_EQ(decode("card", broken), "bad record: tail is not zero (failed)");
}

}  // namespace
