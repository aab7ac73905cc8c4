// The conference callbacks, fired as the library fires them from threads of
// its own: the stored request comes back with the converted records, queued
// to a receiver on the GUI thread; blocks are built field by field.

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "agents/agent_request_map.h"
#include "agents/conference_agent.h"
#include "agents/conference_callback.h"
#include "agents/conference_test_util.h"
#include "gtest/gtest.h"
#include "testing/qt_log_capture.h"

namespace {

// Adds the table and the thread crossing to the base fixture, which supplies the agent. A test
// emits a request signal on the agent, looks up the key it was stored under, fires the answer
// through the table and checks what the slots collected.
class ConferenceCallbackTest : public ConferenceTest {
 protected:
  // Goes through the table the simulated library holds rather than calling the static functions,
  // so a callback put in the wrong slot makes the tests fail.
  const ConferenceCallbackTable& table() { return *mxsim::ConferenceTable(); }
  // Runs |fire| on a thread of the simulated library, then delivers what
  // it queued to this (the GUI) thread.
  void Fire(const std::function<void()>& fire) {
    // One thread is enough to make the emitting thread differ from the receiver's, which is what
    // turns Qt's automatic connections into queued ones.
    mxsim::FireFromThreads(1, [&](int) { fire(); });
    // The slots run inside this call and not during the fire. Without it the containers the tests
    // check would still be empty.
    QCoreApplication::processEvents();
  }
  // The key under which the last call of |function| stored its request.
  static unsigned LastKey(const std::string& function) {
    // Needs at least one earlier call of the function, as back() on an empty journal is undefined.
    // Read the key before the same function is requested again, or it belongs to the later
    // request.
    return mxsim::JournalOf(function).back().key;
  }
  // Context object of the connections. It lives on the GUI thread, so the slots run there and can
  // fill plain local vectors without a lock.
  QObject receiver;
};

// Only for plain data blocks, since memset would destroy the state of a type with constructors.
// The zeros give empty texts, null arrays and counts of 0, so a test sets just the fields it cares
// about.
template <typename T>
std::unique_ptr<T> Zeroed() {
  std::unique_ptr<T> block(new T);
  std::memset(block.get(), 0, sizeof(T));
  return block;
}

// One result of the key, reason and JSON family: the request goes through
// the agent, the answer comes from another thread.
struct SimpleCase {
  // The library function's name in the journal, used to look up the key; it also labels a failed
  // check in the loop over the cases.
  const char* function;
  // Has to put "c" in the request's confId, because the loop recognises the stored request by it.
  std::function<void(Conference_Agent*)> request;
  std::function<void(unsigned key)> answer;  // reason 201, JSON "j"
  // Connects the result signal; the slot reports the request's confId.
  std::function<void(Conference_Agent*, QObject*, std::function<void(QString, int, QString)>)>
      watch;
};

// Builds the watch function of a case. Request must be the type of the signal's first argument and
// have a confId; the slot takes it by value and hands on the confId, reason and JSON. With ctx as
// context, the connection ends when ctx is destroyed.
#define NYX_WATCH(Signal, Request)                                                     \
  [](Conference_Agent* a, QObject* ctx, std::function<void(QString, int, QString)> f) { \
    QObject::connect(a, &Conference_Agent::Signal, ctx,                                 \
                     [f](Request r, int reason, QString js) { f(r.confId, reason, js); }); \
  }

// Covers the twelve results whose callbacks share one signature. Each is answered twice under one
// key, to show that the stored request is taken out by the first answer and not merely looked up.
TEST_F(ConferenceCallbackTest, ResultsReachTheGuiThreadWithTheirStoredRequestOnce) {
  const SimpleCase cases[] = {
      {"DeleteConference", [](Conference_Agent* a) { Q_EMIT a->sig_deleteConference({"c", "", ""}); },
       [this](unsigned k) { table().onDeleteConference(k, 201, "j"); },
       NYX_WATCH(sig_onDeleteConference, Agent_RequestDeleteConf)},
      {"UpdateConference",
       [](Conference_Agent* a) {
         Agent_RequestUpdateConf r;
         r.confId = "c";
         Q_EMIT a->sig_updateConference(r);
       },
       [this](unsigned k) { table().onUpdateConference(k, 201, "j"); },
       NYX_WATCH(sig_onUpdateConference, Agent_RequestUpdateConf)},
      {"MemberQuitConference",
       [](Conference_Agent* a) { Q_EMIT a->sig_memberQuitConference({"c", "", ""}); },
       [this](unsigned k) { table().onMemberQuitConference(k, 201, "j"); },
       NYX_WATCH(sig_onMemberQuitConference, Agent_RequestMemberQuitConf)},
      {"UpdateConferenceMember",
       [](Conference_Agent* a) { Q_EMIT a->sig_updateConferenceMember({"c", "", "", 0, "", "", 0}); },
       [this](unsigned k) { table().onUpdateConferenceMember(k, 201, "j"); },
       NYX_WATCH(sig_onUpdateConferenceMember, Agent_RequestUpdateConfMember)},
      {"ConferenceMediaControl",
       [](Conference_Agent* a) {
         Agent_ConfMemberEntry e;
         e.memberId = "m";
         Q_EMIT a->sig_conferenceMediaControl({"c", 0, 0, {e}, 0, "", ""});
       },
       [this](unsigned k) { table().onConferenceMediaControl(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceMediaControl, Agent_RequestConfMediaControl)},
      {"ConferenceRecord", [](Conference_Agent* a) { Q_EMIT a->sig_conferenceRecord({"c", {}, 0, ""}); },
       [this](unsigned k) { table().onConferenceRecord(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceRecord, Agent_RequestConfRecord)},
      {"ConferenceStartPublishVideo",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStartPublishVideo({"c", ""}); },
       [this](unsigned k) { table().onConferenceStartPublishVideo(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceStartPublishVideo, Agent_RequestConfStartPublishVideo)},
      {"ConferenceStopPublishVideo",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStopPublishVideo({"c", ""}); },
       [this](unsigned k) { table().onConferenceStopPublishVideo(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceStopPublishVideo, Agent_RequestConfStopPublishVideo)},
      {"ConferenceStartScreenSharing",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStartScreenSharing({"c", ""}); },
       [this](unsigned k) { table().onConferenceStartScreenSharing(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceStartScreenSharing, Agent_RequestConfStartScreenSharing)},
      {"ConferenceStopScreenSharing",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStopScreenSharing({"c", ""}); },
       [this](unsigned k) { table().onConferenceStopScreenSharing(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceStopScreenSharing, Agent_RequestConfStopScreenSharing)},
      {"ConferenceStartPublishVoice",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStartPublishVoice({"c", 0, ""}); },
       [this](unsigned k) { table().onConferenceStartPublishVoice(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceStartPublishVoice, Agent_RequestConfStartPublishVoice)},
      {"ConferenceStopPublishVoice",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStopPublishVoice({"c", 0, ""}); },
       [this](unsigned k) { table().onConferenceStopPublishVoice(k, 201, "j"); },
       NYX_WATCH(sig_onConferenceStopPublishVoice, Agent_RequestConfStopPublishVoice)},
  };
  for (const SimpleCase& c : cases) {
    // Made anew for each case. Its destruction at the end of the round cuts the connection, whose
    // slot refers to locals that end with the same round.
    QObject ctx;
    std::vector<QString> confIds;
    int reason = 0;
    QString json;
    QThread* ranOn = nullptr;
    // Records the thread it runs on, since a direct call from the library's thread would deliver
    // the same values and go unnoticed.
    c.watch(agent, &ctx, [&](QString id, int r, QString js) {
      confIds.push_back(id);
      reason = r;
      json = js;
      ranOn = QThread::currentThread();
    });
    c.request(agent);
    // The agent passes the request on during the emit, so the journal already has its row here.
    const unsigned key = LastKey(c.function);
    Fire([&] { c.answer(key); });
    Fire([&] { c.answer(key); });  // a second answer finds nothing stored
    // Two signals for one request: an answer without a stored request is still reported, with a
    // default request in place of the stored one.
    ASSERT_EQ(confIds.size(), 2u) << c.function;
    EXPECT_EQ(confIds[0], "c") << c.function;
    EXPECT_EQ(confIds[1], "") << c.function;
    // The slot overwrites reason and json each time, so these are the second answer's values. They
    // show that an answer passes both on even when its key finds nothing.
    EXPECT_EQ(reason, 201) << c.function;
    EXPECT_EQ(json, "j") << c.function;
    EXPECT_EQ(ranOn, QThread::currentThread()) << c.function;
  }
}

// The create result has its own signature, with the new conference's id beside the request, and so
// needs a test apart from the table of cases.
TEST_F(ConferenceCallbackTest, CreateResultCarriesTheIdAndAnUnknownKeyADefaultRequest) {
  std::vector<std::pair<Agent_RequestCreateConf, QString>> seen;
  QObject::connect(agent, &Conference_Agent::sig_onCreateConference, &receiver,
                   [&](Agent_RequestCreateConf r, int, QString id, QString) {
                     seen.push_back({r, id});
                   });
  Agent_RequestCreateConf r;
  r.confName = "weekly";
  Q_EMIT agent->sig_createConference(r);
  const unsigned key = LastKey("CreateConference");
  Fire([&] { table().onCreateConference(key, 200, "c-9", "{}"); });
  // Uses a key no request was stored under and null for both texts. The signal must come all the
  // same, with a default request and an empty id.
  Fire([&] { table().onCreateConference(987654, 200, nullptr, nullptr); });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first.confName, "weekly");
  EXPECT_EQ(seen[0].second, "c-9");
  EXPECT_TRUE(seen[1].first.confName.isEmpty());
  EXPECT_TRUE(seen[1].second.isEmpty());
}

// The store holds requests of different types under one kind of key. An answer must check the type
// it finds, or it would read a delete request as if it were a lock request.
TEST_F(ConferenceCallbackTest, AStoredRequestOfAnotherTypeGivesADefaultOne) {
  std::vector<QString> seen;
  QObject::connect(agent, &Conference_Agent::sig_onLockConference, &receiver,
                   [&](Agent_RequestLockConf r, QString, int, QString) { seen.push_back(r.confId); });
  Q_EMIT agent->sig_deleteConference({"c", "", ""});
  const unsigned key = LastKey("DeleteConference");
  // The answer carries "c" as its own confId, but the slot keeps only the request's. An empty
  // string there can therefore only come from a default request.
  Fire([&] { table().onLockConference(key, "c", 200, ""); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].isEmpty());
}

// Gives most fields a value that names its own number, such as 6 in value6 and "twelve" in text12,
// so a field copied to the wrong place shows up as the wrong number. Flags and device type differ
// per member and are passed in.
void FillMember(ConferenceMemberData& m, const char* id, int flags, int deviceType) {
  mxsim::FillText(m.memberId, id);
  mxsim::FillText(m.text2, std::string(id) + "-name");
  m.memberIdType = 1;
  m.value4 = 4;
  m.flags = flags;
  m.value6 = 6;
  mxsim::FillText(m.text12, "twelve");
  mxsim::FillText(m.text13, "thirteen");
  mxsim::FillText(m.text15, "fifteen");
  m.deviceType = deviceType;
  m.value17 = 17;
}

// Follows the same numbering, including value20, which is set so that a test can see it is not
// copied. The member array stays null with a count of 0 until the caller sets both.
std::unique_ptr<ConferenceInfoData> Info(const char* confId) {
  auto b = Zeroed<ConferenceInfoData>();
  mxsim::FillText(b->confId, confId);
  mxsim::FillText(b->text4, "owner-7");
  b->value5 = 5;
  b->value20 = 20;
  b->value30 = 30;
  mxsim::FillText(b->text31, "thirty-one");
  b->value32 = 32;
  mxsim::FillText(b->text33, "thirty-three");
  b->value34 = 34;
  mxsim::FillText(b->text35, "thirty-five");
  return b;
}

// Sends one block through two callbacks, so any difference between the records comes from the
// conversion and not from the input.
TEST_F(ConferenceCallbackTest, MemberJoinCarriesFields31To35AndInformationDoesNot) {
  std::vector<ConferenceMemberData> members(2);
  std::memset(members.data(), 0, members.size() * sizeof(ConferenceMemberData));
  FillMember(members[0], "m1", 1, 3);
  FillMember(members[1], "m2", 2, 4);
  auto block = Info("c1");
  block->memberCount = 2;
  // The block only borrows the array, so members must stay alive and unresized until the last fire
  // that uses the block.
  block->members = members.data();
  std::vector<Agent_ConfInfo> joined, info;
  std::vector<QString> joinRequests;
  QObject::connect(agent, &Conference_Agent::sig_onMemberJoinConference, &receiver,
                   [&](Agent_RequestMemberJoinConf r, int, Agent_ConfInfo i, QString) {
                     joined.push_back(i);
                     joinRequests.push_back(r.userName);
                   });
  QObject::connect(agent, &Conference_Agent::sig_onGetConferenceInfo, &receiver,
                   [&](Agent_RequestGetConfInfo, int, Agent_ConfInfo i, QString) {
                     info.push_back(i);
                   });
  Agent_RequestMemberJoinConf join;
  join.userName = "bob";
  Q_EMIT agent->sig_memberJoinConference(join);
  const unsigned key = LastKey("MemberJoinConference");
  Fire([&] { table().onMemberJoinConference(key, 200, block.get(), ""); });
  // The slot ignores the request, so the key need not match a stored one.
  Fire([&] { table().onGetConferenceInfo(1, 200, block.get(), ""); });
  Fire([&] { table().onGetConferenceInfo(2, 200, nullptr, ""); });
  ASSERT_EQ(joined.size(), 1u);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(joinRequests[0], "bob");
  const Agent_ConfInfo& j = joined[0];
  EXPECT_EQ(j.confId, "c1");
  EXPECT_EQ(j.ownerId, "owner-7");
  EXPECT_EQ(j.statusFlags, 5);
  // The block holds 20 here, so the 0 shows that the value was left behind and not that it was
  // missing.
  EXPECT_EQ(j.field20, 0);  // not the client's
  EXPECT_EQ(j.field30, 30);
  EXPECT_EQ(j.field31, "thirty-one");
  EXPECT_EQ(j.field32, 32);
  EXPECT_EQ(j.field33, "thirty-three");
  EXPECT_EQ(j.field34, 34);
  EXPECT_EQ(j.field35, "thirty-five");
  ASSERT_EQ(j.members.size(), 2);
  // Checked apart from the list's size, because the record carries the count as a field of its
  // own.
  EXPECT_EQ(j.memberCount, 2);
  EXPECT_EQ(j.members[1].memberId, "m2");
  EXPECT_EQ(j.members[1].field12, "twelve");
  EXPECT_EQ(j.members[1].field15, "fifteen");
  EXPECT_EQ(j.members[1].deviceType, 4);
  const Agent_ConfInfo& i = info[0];
  EXPECT_EQ(i.confId, "c1");
  EXPECT_EQ(i.field30, 30);
  EXPECT_TRUE(i.field31.isEmpty());
  // The same block gave 32 in the join record, so the 0 is the conversion's choice.
  EXPECT_EQ(i.field32, 0);
  EXPECT_TRUE(i.field35.isEmpty());
  EXPECT_TRUE(info[1].confId.isEmpty());  // null block: a default record
}

// Walks through the ways a list can be short or empty: a blank id, a null array, a negative count
// and a count that is too large. In each the signal still comes, because a request is waiting for
// its answer.
TEST_F(ConferenceCallbackTest, ConferenceListsSkipEmptyIdsAndAnswerANullArrayWithNothing) {
  QtLogCapture log;
  std::vector<ConferenceInfoData> blocks(3);
  std::memset(blocks.data(), 0, blocks.size() * sizeof(ConferenceInfoData));
  mxsim::FillText(blocks[0].confId, "first");
  // Sets another text and leaves confId empty, to show that the id alone decides whether an entry
  // is skipped.
  mxsim::FillText(blocks[1].text2, "id left empty");
  mxsim::FillText(blocks[2].confId, "third");
  // One character is enough, as the zeroed rest of the field ends the text.
  blocks[2].text31[0] = 'x';  // a list never carries fields 31 to 35
  std::vector<std::pair<QString, QList<Agent_ConfInfo>>> lists;
  QObject::connect(agent, &Conference_Agent::sig_onGetConferenceInfoList, &receiver,
                   [&](Agent_RequestGetConfInfoList r, int, QList<Agent_ConfInfo> l, QString) {
                     lists.push_back({r.field1, l});
                   });
  QObject::connect(agent, &Conference_Agent::sig_onGetHistoryConferenceInfoList, &receiver,
                   [&](Agent_RequestGetHistoryConfInfoList r, int, QList<Agent_ConfInfo> l,
                       QString) { lists.push_back({r.field1, l}); });
  Agent_RequestGetConfInfoList request;
  request.field1 = "mine";
  Q_EMIT agent->sig_getConferenceInfoList(request);
  unsigned key = LastKey("GetConferenceInfoList");
  Fire([&] { table().onGetConferenceInfoList(key, 200, 3, blocks.data(), ""); });
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].first, "mine");
  // Three blocks went in and two records come out, in their original order: the skipped entry
  // leaves no blank record behind.
  ASSERT_EQ(lists[0].second.size(), 2);
  EXPECT_EQ(lists[0].second[0].confId, "first");
  EXPECT_EQ(lists[0].second[1].confId, "third");
  EXPECT_TRUE(lists[0].second[1].field31.isEmpty());

  // A null array takes the request and answers with an empty list.
  Q_EMIT agent->sig_getConferenceInfoList(request);
  // The second request got a key of its own. The first key was used up by the answer above and
  // would bring back a default request without "mine".
  key = LastKey("GetConferenceInfoList");
  // Taken after the request is stored and before the answer, so that the answer alone explains the
  // change.
  const int stored = AgentRequestMap::instance()->size();
  Fire([&] { table().onGetConferenceInfoList(key, 404, -1, nullptr, ""); });
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1].first, "mine");
  EXPECT_TRUE(lists[1].second.isEmpty());
  // The early way out for a null array must take the request as well, or each failed query would
  // leave an entry in the map.
  EXPECT_EQ(AgentRequestMap::instance()->size(), stored - 1);
  EXPECT_EQ(log.count("Conference_CallBack::callback_onGetConferenceInfoList,reason=404,"
                      "count=-1,查询会议列表异常"),
            1);
  Agent_RequestGetHistoryConfInfoList history;
  history.field1 = "past";
  Q_EMIT agent->sig_getHistoryConferenceInfoList(history);
  key = LastKey("GetHistoryConferenceInfoList");
  // The count is positive this time, so it is the null pointer by itself that has to lead to the
  // empty list.
  Fire([&] { table().onGetHistoryConferenceInfoList(key, 200, 2, nullptr, ""); });
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[2].first, "past");
  EXPECT_TRUE(lists[2].second.isEmpty());
  EXPECT_EQ(log.count("Conference_CallBack::callback_onGetHistoryConferenceInfoList,reason=200,"
                      "count=2,查询会议列表异常"),
            1);
  // Counts of zero or less and counts beyond any list read nothing.
  Fire([&] { table().onGetConferenceInfoList(1, 200, -1, blocks.data(), ""); });
  // Only three blocks lie behind the pointer, so believing 70000 would read far past them. Such a
  // count is refused outright: the result is an empty list, not one cut down to a limit.
  Fire([&] { table().onGetConferenceInfoList(1, 200, 70000, blocks.data(), ""); });
  ASSERT_EQ(lists.size(), 5u);
  EXPECT_TRUE(lists[3].second.isEmpty());
  EXPECT_TRUE(lists[4].second.isEmpty());
}

// Three callbacks convert the same member block but do not fill the same fields. The test sends
// the same members to all of them and pins down the differences.
TEST_F(ConferenceCallbackTest, MemberResultsSetFlagsAndTheirOwnFields) {
  QtLogCapture log;
  std::vector<ConferenceMemberData> members(2);
  std::memset(members.data(), 0, members.size() * sizeof(ConferenceMemberData));
  // 0x805 has bits 0, 2 and 11 set. The checks below find them in field14, field16 and field25, so
  // the field's number is 14 plus the bit.
  FillMember(members[0], "m1", 0x805, 3);
  // 0xF808 sets bit 3 and bits 11 to 15, so bits above those checked for the first member are
  // present too. By the same rule bit 3 lands in field17.
  FillMember(members[1], "m2", 0xF808, 4);
  std::vector<QList<Agent_ConferenceMemberInfo>> lists;
  std::vector<Agent_ConferenceMemberInfo> single;
  QObject::connect(agent, &Conference_Agent::sig_onGetConferenceMemberInfoList, &receiver,
                   [&](Agent_RequestGetConfMemberInfoList, int, QString,
                       QList<Agent_ConferenceMemberInfo> l, QString) { lists.push_back(l); });
  QObject::connect(agent, &Conference_Agent::sig_onGetHistoryConferenceMemberInfoList, &receiver,
                   [&](Agent_RequestGetHistoryConferenceMemberInfoList, int, QString,
                       QList<Agent_ConferenceMemberInfo> l, QString) { lists.push_back(l); });
  QObject::connect(agent, &Conference_Agent::sig_onGetConferenceMemberInfo, &receiver,
                   [&](Agent_RequestGetConfMemberInfo, int, QString,
                       Agent_ConferenceMemberInfo m, QString) { single.push_back(m); });
  Fire([&] { table().onGetConferenceMemberInfoList(1, 200, "c", 2, members.data(), "j"); });
  Fire([&] { table().onGetHistoryConferenceMemberInfoList(1, "c", 200, 2, members.data(), ""); });
  // Reports an empty list rather than staying silent, which is why three lists are expected.
  Fire([&] { table().onGetConferenceMemberInfoList(1, 200, "c", -1, nullptr, ""); });
  Fire([&] { table().onGetConferenceMemberInfo(1, 200, "c", &members[0], "js"); });
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(lists[0].size(), 2);
  const Agent_ConferenceMemberInfo& a = lists[0][0];
  EXPECT_TRUE(a.field14 && a.field16 && a.field25);
  // The neighbours of the set bits, 1, 3, 4 and 10, have to stay false; a shift by one place would
  // set some of them.
  EXPECT_FALSE(a.field15 || a.field17 || a.field18 || a.field24);
  EXPECT_EQ(a.deviceType, 3);  // the member list fills it
  // Source and target numbers differ here: value17 of the block ends up in field27.
  EXPECT_EQ(a.field27, 17);
  // The block holds "twelve", which a join record does carry in its field12. This record leaves it
  // empty.
  EXPECT_TRUE(a.field12.isEmpty());
  EXPECT_TRUE(lists[0][1].field17);  // bit 3 of 0xF808
  EXPECT_EQ(lists[1][0].deviceType, 0);  // the history list does not
  EXPECT_TRUE(lists[2].isEmpty());
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].memberId, "m1");
  // The block has 3 here, so the single member result behaves like the history list and not like
  // the member list.
  EXPECT_EQ(single[0].deviceType, 0);
  // The third fire logs a count of -1 and no JSON, so only the first one matches this line.
  EXPECT_EQ(log.count("Conference_CallBack::callback_onGetConferenceMemberInfoList,reason=200,"
                      "jsonString=j,count=2,confId=c"),
            1);
  EXPECT_EQ(log.count("Conference_CallBack::callback_onGetConferenceMemberInfoList false m1 "
                      "m1-name"),
            1);
  EXPECT_EQ(log.count("Conference_CallBack::callback_onGetConferenceMemberInfo,reason=200,"
                      "confId=c,jsonString=js"),
            1);
}

// Covers the two remaining array types and the three things that can empty or shorten their lists:
// the count, a null array and the reason.
TEST_F(ConferenceCallbackTest, FailedMembersAndRecordingFiles) {
  std::vector<FailedMemberData> failed(2);
  std::memset(failed.data(), 0, failed.size() * sizeof(FailedMemberData));
  mxsim::FillText(failed[0].memberId, "f1");
  failed[0].memberIdType = 3;
  mxsim::FillText(failed[0].text3, "busy");
  mxsim::FillText(failed[1].memberId, "f2");
  std::vector<RecordingFileData> files(2);
  std::memset(files.data(), 0, files.size() * sizeof(RecordingFileData));
  mxsim::FillText(files[0].text1, "r1");
  // The second file has no text1, yet both are expected back: unlike conference lists, a recording
  // list does not drop entries with an empty first text.
  mxsim::FillText(files[1].text5, "r2-5");
  files[1].value3 = 33;
  std::vector<QList<Agent_FaildConferenceMemberInfo>> invites, kicks;
  std::vector<QList<Agent_ConfRecbox>> records;
  QObject::connect(agent, &Conference_Agent::sig_onConferenceInviteMember, &receiver,
                   [&](Agent_RequestConfInviteMember, int, QString,
                       QList<Agent_FaildConferenceMemberInfo> l, QString) { invites.push_back(l); });
  QObject::connect(agent, &Conference_Agent::sig_onConferenceKickoutMember, &receiver,
                   [&](Agent_RequestConfKickoutMember, int, QString,
                       QList<Agent_FaildConferenceMemberInfo> l, QString) { kicks.push_back(l); });
  QObject::connect(agent, &Conference_Agent::sig_onGetConferenceRecordList, &receiver,
                   [&](Agent_RequestConfRecordList, int, QList<Agent_ConfRecbox> l) {
                     records.push_back(l);
                   });
  Fire([&] { table().onConferenceInviteMember(1, 200, "c", 2, failed.data(), ""); });
  // The array has two entries but the count says 1, so the count has to decide where reading
  // stops.
  Fire([&] { table().onConferenceKickoutMember(1, 200, "c", 1, failed.data(), ""); });
  Fire([&] { table().onConferenceKickoutMember(1, 200, "c", 3, nullptr, ""); });
  Fire([&] { table().onGetConferenceRecordList(1, "c", 200, 2, files.data()); });
  // Repeats the call above with nothing changed but the reason, so the empty list can only be due
  // to the 404.
  Fire([&] { table().onGetConferenceRecordList(1, "c", 404, 2, files.data()); });
  ASSERT_EQ(invites.size(), 1u);
  ASSERT_EQ(invites[0].size(), 2);
  EXPECT_EQ(invites[0][0].memberId, "f1");
  EXPECT_EQ(invites[0][0].memberIdType, 3);
  EXPECT_EQ(invites[0][0].field3, "busy");
  ASSERT_EQ(kicks.size(), 2u);
  EXPECT_EQ(kicks[0].size(), 1);
  EXPECT_TRUE(kicks[1].isEmpty());  // a positive count with a null array
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].size(), 2);
  EXPECT_EQ(records[0][0].field1, "r1");
  EXPECT_EQ(records[0][1].field3, 33);
  EXPECT_EQ(records[0][1].field5, "r2-5");
  EXPECT_TRUE(records[1].isEmpty());
}

// Fixes the table's layout by position. To add a callback, take its slot out of the list of nulls
// and raise the expected number of filled ones; the two must add up to 58.
TEST_F(ConferenceCallbackTest, TheTableFills37SlotsAndLeaves21Null) {
  // Views the struct as a row of pointers, which lets one loop check the slots without naming
  // them.
  const void* const* slots = reinterpret_cast<const void* const*>(&table());
  // Has to hold before the loop runs: it shows that the struct is exactly 58 pointers long, so no
  // index up to 57 reads past its end.
  ASSERT_EQ(sizeof(ConferenceCallbackTable), 58 * sizeof(void*));
  const std::vector<int> nulls = {1, 5, 16, 28, 29, 36, 37, 43, 45, 46, 47, 48, 49,
                                  50, 51, 52, 53, 54, 55, 56, 57};
  int filled = 0;
  for (int i = 0; i < 58; ++i) {
    const bool isNull = std::find(nulls.begin(), nulls.end(), i) != nulls.end();
    // Fails both for a slot that should be filled and is null and for one that should be null and
    // is filled; the message gives its index.
    EXPECT_EQ(slots[i] == nullptr, isNull) << "slot " << i;
    filled += slots[i] != nullptr;
  }
  EXPECT_EQ(filled, 37);
  // Compares addresses and not contents: the library has to hold the very table the singleton
  // owns, not a copy.
  EXPECT_EQ(Conference_CallBack::instance()->table(), &table());
}

// Checks that the general notification copies its nested member array, and that a null block still
// produces a signal.
TEST_F(ConferenceCallbackTest, GeneralNotificationCopiesItsMembersAndCounts) {
  std::vector<NotificationMemberData> members(2);
  std::memset(members.data(), 0, members.size() * sizeof(NotificationMemberData));
  mxsim::FillText(members[0].memberId, "n1");
  members[0].deviceType = 7;
  mxsim::FillText(members[1].memberId, "n2");
  auto block = Zeroed<ConferenceNotificationData>();
  block->type = 3;
  mxsim::FillText(block->confId, "c1");
  block->action = 53;
  block->state = 2;
  mxsim::FillText(block->invitationId, "inv");
  mxsim::FillText(block->appData, "app");
  block->memberCount = 2;
  block->members = members.data();
  // Goes with the null memberDetails left by Zeroed; the message then has an empty detail list and
  // a count of 0.
  block->memberDetailCount = 0;
  block->value35 = 35;
  std::vector<std::pair<Agent_ConfNtyMsg, QString>> seen;
  QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceNotification, &receiver,
                   [&](Agent_ConfNtyMsg m, QString js) { seen.push_back({m, js}); });
  Fire([&] { table().onReceivedConferenceNotification(block.get(), "{\"n\":1}"); });
  // The JSON is passed on even without a block, so the receiver gets a default message together
  // with the text.
  Fire([&] { table().onReceivedConferenceNotification(nullptr, "{}"); });
  ASSERT_EQ(seen.size(), 2u);
  const Agent_ConfNtyMsg& m = seen[0].first;
  // One string compares fourteen fields at once, and the ones not set above have to appear empty
  // or as 0. Members, counts and field35 are not part of it and are checked one by one.
  EXPECT_EQ(m.toString(),
            "type=3,confId=c1,memberId=,memberIdType=0,inviter=,action=53,invitationId=inv,"
            "invitee=,inviteeIdType=0,inviterIdType=0,cause=,appData=app,state=2,cmdData=");
  ASSERT_EQ(m.members.size(), 2);
  EXPECT_EQ(m.members[0].memberId, "n1");
  EXPECT_EQ(m.members[0].deviceType, 7);
  EXPECT_EQ(m.memberCount, 2);
  EXPECT_EQ(m.memberDetailCount, 0);
  EXPECT_TRUE(m.memberDetails.isEmpty());
  EXPECT_EQ(m.field35, 35);
  EXPECT_EQ(seen[0].second, "{\"n\":1}");
  EXPECT_EQ(seen[1].first.toString(), Agent_ConfNtyMsg().toString());
  EXPECT_EQ(seen[1].second, "{}");
}

// Each typed notification has a signal of its own. The test gives every message type a separate
// vector, so an event sent to the wrong signal leaves one vector empty.
TEST_F(ConferenceCallbackTest, TypedNotificationsReachTheirOwnSignals) {
  auto invite = Zeroed<InviteNotificationData>();
  mxsim::FillText(invite->text1, "one");
  invite->value2 = 2;
  mxsim::FillText(invite->text4, "four");
  mxsim::FillText(invite->text6, "six");
  // Fills the area with bytes that are not zero and do not end, so a conversion that took it for
  // one of the neighbouring texts would show in the checks of field5, field6 and field9.
  std::memset(invite->unread, 'u', sizeof invite->unread);
  mxsim::FillText(invite->text9, "nine");
  ReminderNotificationData reminder{};
  reminder.value1 = 1;
  mxsim::FillText(reminder.text2, "c1");
  mxsim::FillText(reminder.text3, "three");
  reminder.value4 = 4;
  EndNotificationData end{};
  end.value1 = 9;
  mxsim::FillText(end.text3, "bye");
  AppointmentNotificationData appointment{};
  appointment.value8 = 8;
  mxsim::FillText(appointment.text9, "nine");
  std::vector<Agent_ConfInviteNtyMsg> invites;
  std::vector<Agent_ConfBeforeStartNtyMsg> starts;
  std::vector<Agent_ConfBeforeEndNtyMsg> ends;
  std::vector<Agent_ConfEndNtyMsg> finished;
  std::vector<Agent_ConfAppointmentNtyMsg> appointments;
  QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceInviteNotification,
                   &receiver, [&](Agent_ConfInviteNtyMsg m, QString) { invites.push_back(m); });
  QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceBeforeStartNotification,
                   &receiver, [&](Agent_ConfBeforeStartNtyMsg m, QString) { starts.push_back(m); });
  QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceBeforeEndNotification,
                   &receiver, [&](Agent_ConfBeforeEndNtyMsg m, QString) { ends.push_back(m); });
  QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceEndNotification, &receiver,
                   [&](Agent_ConfEndNtyMsg m, QString) { finished.push_back(m); });
  QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceAppointmentNotification,
                   &receiver,
                   [&](Agent_ConfAppointmentNtyMsg m, QString) { appointments.push_back(m); });
  // Leaves out the reminder before the end on purpose, so that its vector can be checked for being
  // empty first.
  Fire([&] {
    table().onReceivedConferenceInviteNotification(invite.get(), "");
    table().onReceivedConferenceBeforeStartNotification(&reminder, "");
    table().onReceivedConferenceEndNotification(&end, "");
    table().onReceivedConferenceAppointmentNotification(&appointment, "");
  });
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0].field1, "one");
  EXPECT_EQ(invites[0].field2, 2);
  EXPECT_EQ(invites[0].field4, "four");
  EXPECT_TRUE(invites[0].field5.isEmpty());
  EXPECT_EQ(invites[0].field6, "six");
  EXPECT_EQ(invites[0].field9, "nine");
  ASSERT_EQ(starts.size(), 1u);
  // Both reminders use one block type, so swapped slots would compile. This line catches a start
  // reminder that arrives as an end reminder.
  EXPECT_TRUE(ends.empty());
  Fire([&] { table().onReceivedConferenceBeforeEndNotification(&reminder, ""); });
  ASSERT_EQ(ends.size(), 1u);
  // The counterpart of the earlier check: the end reminder must not have added to the start
  // reminders.
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].field3, "three");
  EXPECT_EQ(ends[0].field2, starts[0].field2);
  EXPECT_EQ(ends[0].field4, 4);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].field1, 9);
  EXPECT_EQ(finished[0].field3, "bye");
  ASSERT_EQ(appointments.size(), 1u);
  EXPECT_EQ(appointments[0].field8, 8);
  EXPECT_EQ(appointments[0].field9, "nine");
}

// These events have no stored request, so their signals carry only what the callback was given.
TEST_F(ConferenceCallbackTest, ParticipantsMemberVideoAndAudioPlay) {
  std::vector<ParticipantData> people(3);
  std::memset(people.data(), 0, people.size() * sizeof(ParticipantData));
  for (int i = 0; i < 3; ++i) {
    mxsim::FillText(people[i].memberId, "p" + std::to_string(i));
    people[i].deviceType = i;
  }
  std::vector<QList<Agent_ConferenceParticipantMemberInfo>> lists;
  std::vector<int> reasons;
  std::vector<QString> jsons;
  QObject::connect(agent, &Conference_Agent::sig_onConferenceParticipantNotification, &receiver,
                   [&](QString, QList<Agent_ConferenceParticipantMemberInfo> l) {
                     lists.push_back(l);
                   });
  QObject::connect(agent, &Conference_Agent::sig_onConferenceRequestMemberVideo, &receiver,
                   [&](int r, QString c, QString m, int t, QString js) {
                     reasons.push_back(r);
                     // Joins the arguments in order, so one comparison shows that the conference,
                     // the member and the media source type were not mixed up.
                     jsons.push_back(c + "/" + m + "/" + QString::number(t) + "/" + js);
                   });
  QObject::connect(agent, &Conference_Agent::sig_onConferenceAudioPlay, &receiver,
                   [&](int r, QString js) {
                     reasons.push_back(r);
                     jsons.push_back(js);
                   });
  Fire([&] { table().onConferenceParticipantNotification("c", 3, people.data()); });
  Fire([&] { table().onConferenceParticipantNotification("c", 0, nullptr); });
  // The array is valid, so the negative count alone has to stop the signal. List results differ:
  // they answer even then, because a request is waiting.
  Fire([&] { table().onConferenceParticipantNotification("c", -1, people.data()); });
  ASSERT_EQ(lists.size(), 2u);  // a negative count stays silent
  ASSERT_EQ(lists[0].size(), 3);
  EXPECT_EQ(lists[0][2].memberId, "p2");
  EXPECT_EQ(lists[0][2].deviceType, 2);
  EXPECT_TRUE(lists[1].isEmpty());  // an emptied conference
  // A negative reason has to come through with its sign, not turned into 404 or into a general
  // failure.
  Fire([&] { table().onConferenceRequestMemberVideo(-404, "c", "m", 2, "js"); });
  // 77 stands in the argument the signal does not carry, so it must not show up as the reason.
  Fire([&] { table().onConferenceAudioPlay(77, 200, "play"); });
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[0], -404);
  EXPECT_EQ(jsons[0], "c/m/2/js");
  EXPECT_EQ(reasons[1], 200);
  EXPECT_EQ(jsons[1], "play");
}

// The library may answer on its own thread while the request call is still running. The agent
// therefore has to store the request before it calls the library; stored afterwards, the answer
// would find nothing and confId would be empty.
TEST_F(ConferenceCallbackTest, AnswersBeforeTheCallReturnsStillFindTheirRequests) {
  mxsim::SetAnswerBeforeReturn(true);
  // Answers with the key of the very call being made, so no lookup in the journal is needed.
  mxsim::Script("DeleteConference", [this](const mxsim::Row& row) {
    table().onDeleteConference(row.key, 200, "early");
  });
  std::vector<QString> seen;
  QObject::connect(agent, &Conference_Agent::sig_onDeleteConference, &receiver,
                   [&](Agent_RequestDeleteConf r, int, QString) { seen.push_back(r.confId); });
  for (int i = 0; i < 4; ++i)
    Q_EMIT agent->sig_deleteConference({QString("c%1").arg(i), "", ""});
  // Must come before processEvents, so that the last answer has been posted when the queue is
  // emptied.
  mxsim::WaitIdle();
  QCoreApplication::processEvents();
  ASSERT_EQ(seen.size(), 4u);
  // Each answer comes before its call returns, so the signals arrive in the order of the requests,
  // c0 to c3.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(seen[i], QString("c%1").arg(i));
}

// Stores and takes requests at the same time from several threads. Every answer repeats its
// conference id, so a request handed to the wrong answer, or lost, shows up as a pair that does
// not match.
TEST_F(ConferenceCallbackTest, ResultsFromFourThreadsWhileTheGuiThreadStoresMore) {
  // Stored requests answered from four of the library's threads while the
  // GUI thread goes on storing deletes that are answered before their call
  // returns.
  constexpr int kPerThread = 25;
  std::vector<unsigned> keys;
  for (int i = 0; i < 4 * kPerThread; ++i) {
    Q_EMIT agent->sig_lockConference({QString("lock%1").arg(i), 1, ""});
    // Position i holds the key of "lock" plus i, which is how the threads below find the right
    // key. The vector is complete before they start, so they can read it without a lock.
    keys.push_back(LastKey("LockConference"));
  }
  mxsim::SetAnswerBeforeReturn(true, 5);
  // Qt's queue of posted events is guarded by a lock inside QtCore, which
  // the thread checker cannot see; the answering threads take turns per
  // answer so that only our own code runs side by side with the stores.
  std::mutex posting;
  // The script refers to posting, which must therefore live until WaitIdle has seen the last
  // answer through.
  mxsim::Script("DeleteConference", [this, &posting](const mxsim::Row& row) {
    std::lock_guard<std::mutex> turn(posting);
    // Sends the call's first text back as the JSON, which the slot then compares with the confId
    // of the request it got.
    table().onDeleteConference(row.key, 200, row.text(0).c_str());
  });
  std::vector<std::pair<QString, QString>> locks, deletes;
  QObject::connect(agent, &Conference_Agent::sig_onLockConference, &receiver,
                   [&](Agent_RequestLockConf r, QString id, int, QString) {
                     locks.push_back({r.confId, id});
                   });
  QObject::connect(agent, &Conference_Agent::sig_onDeleteConference, &receiver,
                   [&](Agent_RequestDeleteConf r, int, QString js) {
                     deletes.push_back({r.confId, js});
                   });
  // Runs the four firing threads from a thread of its own, which leaves the GUI thread free to go
  // on storing requests in the meantime.
  std::thread library([&] {
    mxsim::FireFromThreads(4, [&](int t) {
      // Gives each thread its own range of 25: thread 2 answers 50 to 74. The ranges do not
      // overlap, so each key is answered once.
      for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
        const std::string id = "lock" + std::to_string(i);
        std::lock_guard<std::mutex> turn(posting);
        table().onLockConference(keys[i], id.c_str(), 200, "");
      }
    });
  });
  // The GUI thread must not hold posting here: each delete waits for an answer whose script takes
  // that lock, and the two would block each other.
  for (int i = 0; i < 20; ++i)
    Q_EMIT agent->sig_deleteConference({QString("del%1").arg(i), "", ""});
  // Both sources of answers have to be finished before the events are delivered, the lock results
  // through this join and the delete results through WaitIdle.
  library.join();
  mxsim::WaitIdle();
  QCoreApplication::processEvents();
  ASSERT_EQ(locks.size(), size_t(4 * kPerThread));
  // Compares pairs and not positions, since the four threads may deliver in any order. A default
  // request would give an empty first half and fail.
  for (const auto& s : locks)
    EXPECT_EQ(s.first, s.second);
  ASSERT_EQ(deletes.size(), 20u);
  for (const auto& s : deletes)
    EXPECT_EQ(s.first, s.second);
}

}  // namespace
