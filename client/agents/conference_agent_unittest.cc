// The conference agent's request slots against the simulated library:
// what each passes, what it stores under the match key, what it logs and
// the results it reports at once.

#include <functional>
#include <string>
#include <vector>

#include <QTextCodec>
#include <QVariant>

#include "agents/agent_request_map.h"
#include "agents/conference_agent.h"
#include "agents/conference_test_util.h"
#include "gtest/gtest.h"
#include "testing/qt_log_capture.h"

namespace {

Agent_ConfMemberEntry Entry(const char* id, int idType, int deviceType) {
  Agent_ConfMemberEntry e;
  e.memberId = id;
  e.memberIdType = idType;
  e.deviceType = deviceType;
  e.field2 = "unsent";
  return e;
}

struct SlotCase {
  const char* function;
  std::function<void(Conference_Agent*)> emitRequest;
  std::string args;   // as Describe gives them
  int storedType;     // meta type stored under the key; 0 when nothing is
};

class ConferenceAgentTest : public ConferenceTest {
 protected:
  // Calls made since the sign-in.
  static size_t ConferenceCalls() {
    size_t n = 0;
    for (const mxsim::Row& row : mxsim::Journal())
      n += row.function.find("Conference") != std::string::npos;
    return n;
  }
};

TEST_F(ConferenceAgentTest, EachRequestPassesItsFieldsAndConstantsInOrder) {
  const std::string m784 = "bytes:784", m268 = "bytes:268";
  const SlotCase cases[] = {
      {"CreateConference",
       [](Conference_Agent* a) {
         Agent_RequestCreateConf r;
         r.ownerPassword = "op"; r.password = "pw"; r.confName = "name"; r.confType = 4;
         r.maxMemberCount = 5; r.voiceMode = 6; r.appData = "ad"; r.autoClose = 8;
         r.moderator = "mod"; r.startTime = "st"; r.members = {{"m1", 1, 2, "x", "y"}};
         r.duration = 12; r.sendInvitation = 13; r.field14 = 14; r.remindBeforeStart = 15;
         r.remindBeforeEnd = 16; r.mediaType = 17; r.field18 = 18; r.confTopic = "tp";
         r.joinState = 20; r.field21 = "f21"; r.jsonString = "{}";
         Q_EMIT a->sig_createConference(r);
       },
       "'op'|'pw'|'name'|4|5|6|'ad'|8|'mod'|'st'|bytes:784|1|12|13|14|15|16|17|18|'tp'|20|"
       "'f21'|-1|1|'{}'",
       qMetaTypeId<Agent_RequestCreateConf>()},
      {"CreateConference",
       [](Conference_Agent* a) { Q_EMIT a->sig_createConference(Agent_RequestCreateConf()); },
       "''|''|''|0|0|0|''|0|''|''|bytes:0|0|0|0|0|0|0|0|0|''|0|''|-1|1|''",
       qMetaTypeId<Agent_RequestCreateConf>()},
      {"DeleteConference",
       [](Conference_Agent* a) { Q_EMIT a->sig_deleteConference({"c1", "ad", "js"}); },
       "'c1'|'ad'|'js'", qMetaTypeId<Agent_RequestDeleteConf>()},
      {"UpdateConference",
       [](Conference_Agent* a) {
         Agent_RequestUpdateConf r;
         r.confId = "c"; r.ownerPassword = "op"; r.password = "pw"; r.confName = "n";
         r.confType = 5; r.maxMember = 6; r.voiceMode = 7; r.appData = "ad"; r.autoClose = 9;
         r.moderator = "mo"; r.startTime = "st"; r.duration = 13; r.sendInvitation = 14;
         r.remindBeforeStart = 15; r.remindBeforeEnd = 16; r.field17 = 17; r.field18 = 18;
         r.confTopic = "tp"; r.joinState = 20; r.jsonString = "js";
         Q_EMIT a->sig_updateConference(r);
       },
       "'c'|'op'|'pw'|'n'|5|6|7|'ad'|9|'mo'|bytes:0|-1|'st'|13|14|15|16|17|18|'tp'|20|-1|'js'",
       qMetaTypeId<Agent_RequestUpdateConf>()},
      {"GetConferenceInfo",
       [](Conference_Agent* a) { Q_EMIT a->sig_getConferenceInfo({"c", "js"}); }, "'c'|'js'",
       qMetaTypeId<Agent_RequestGetConfInfo>()},
      {"GetConferenceInfoList",
       [](Conference_Agent* a) {
         Agent_RequestGetConfInfoList r{"t1", "t2", "t3", 4, 5, 6, 7, 8, 9, 10, "t11", "t12"};
         Q_EMIT a->sig_getConferenceInfoList(r);
       },
       "'t1'|'t2'|'t3'|4|5|6|7|8|9|-1|1|'t11'|'t12'",
       qMetaTypeId<Agent_RequestGetConfInfoList>()},
      {"GetHistoryConferenceInfoList",
       [](Conference_Agent* a) {
         Agent_RequestGetHistoryConfInfoList r{"t1", "t2", 3, 4, 5, 6, "t7", 8, 9, "t10", "t11"};
         Q_EMIT a->sig_getHistoryConferenceInfoList(r);
       },
       "'t1'|'t2'|3|4|5|6|'t7'|8|-1|1|'t10'|'t11'",
       qMetaTypeId<Agent_RequestGetHistoryConfInfoList>()},
      {"LockConference",
       [](Conference_Agent* a) { Q_EMIT a->sig_lockConference({"c", -1, "js"}); },
       "'c'|-1|'js'", qMetaTypeId<Agent_RequestLockConf>()},
      {"MemberJoinConference",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_memberJoinConference(
             {"c", "pw", "un", "inv", 5, "ad", 7, 8, "ph", 10, "ua", "js"});
       },
       "'c'|'pw'|'un'|'inv'|5|'ad'|7|8|'ph'|10|'ua'|'js'",
       qMetaTypeId<Agent_RequestMemberJoinConf>()},
      {"MemberQuitConference",
       [](Conference_Agent* a) { Q_EMIT a->sig_memberQuitConference({"c", "ad", "js"}); },
       "'c'|'ad'|'js'", qMetaTypeId<Agent_RequestMemberQuitConf>()},
      {"UpdateConferenceMember",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_updateConferenceMember({"c", "m", "un", 4, "ad", "js", 7});
       },
       "'c'|'m'|'un'|4|'ad'|'js'|7", qMetaTypeId<Agent_RequestUpdateConfMember>()},
      {"GetConferenceMemberInfo",
       [](Conference_Agent* a) { Q_EMIT a->sig_getConferenceMemberInfo({"c", "m", 3, "js"}); },
       "'c'|'m'|3|'js'", qMetaTypeId<Agent_RequestGetConfMemberInfo>()},
      {"GetConferenceMemberInfoList",
       [](Conference_Agent* a) { Q_EMIT a->sig_getConferenceMemberInfoList({"c", 2, 3, "js"}); },
       "'c'|2|3|'js'", qMetaTypeId<Agent_RequestGetConfMemberInfoList>()},
      {"GetHistoryConferenceMemberInfoList",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_getHistoryConferenceMemberInfoList({"c", "m", 3, 4, 5, 6, "js"});
       },
       "'c'|'m'|3|4|5|6|'js'", qMetaTypeId<Agent_RequestGetHistoryConferenceMemberInfoList>()},
      {"ConferenceInviteMember",
       [](Conference_Agent* a) {
         Agent_RequestConfInviteMember r;
         r.confId = "c";
         r.inviteMembers = {{"a", 1, 1, "", "", 9}, {"b", 1, 1, "", "", 9}};
         r.callImmediately = 3; r.appData = "ad"; r.jsonString = "js";
         Q_EMIT a->sig_conferenceInviteMember(r);
       },
       "'c'|bytes:1576|2|3|'ad'|'js'", qMetaTypeId<Agent_RequestConfInviteMember>()},
      {"ConferenceMemberRejectInvitation",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceMemberRejectInvitation({"c", "inv-id", "f3", "js"});
       },
       "'c'|''|'f3'|'js'", qMetaTypeId<Agent_RequestConfMemberRejectInvitation>()},
      {"ConferenceKickoutMember",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceKickoutMember({"c", {{"m", 1, 2}}, "ad", "js", 5});
       },
       "'c'|bytes:268|1|'ad'|'js'", qMetaTypeId<Agent_RequestConfKickoutMember>()},
      {"SetConferenceMemberRole",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_setConferenceMemberRole({"c", "m", 3, 4, "ad", "js"});
       },
       "'c'|'m'|3|4|'js'", qMetaTypeId<Agent_RequestSetConfMemberRole>()},
      {"ConferenceSendCmd",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceSendCmd({"c", 2, {Entry("m", 1, 2)}, "cmd", "js"});
       },
       "'c'|2|bytes:268|1|'cmd'|'js'", qMetaTypeId<Agent_RequestConfSendCmd>()},
      {"ConferenceMediaControl",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceMediaControl({"c", 2, 3, {Entry("m", 1, 2)}, 5, "ad", "js"});
       },
       "'c'|2|3|bytes:268|1|5|'ad'|'js'", qMetaTypeId<Agent_RequestConfMediaControl>()},
      {"ConferenceRecord",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceRecord({"c", {}, 3, "js"}); },
       "'c'|bytes:0|0|3|'js'", qMetaTypeId<Agent_RequestConfRecord>()},
      {"GetConferenceRecordList",
       [](Conference_Agent* a) { Q_EMIT a->sig_getConfRecordList({"c", 2, 3, 4}); },
       "'c'|2|3|4", qMetaTypeId<Agent_RequestConfRecordList>()},
      {"ConferenceStartPublishVideo",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStartPublishVideo({"c", "js"}); },
       "'c'|'js'", qMetaTypeId<Agent_RequestConfStartPublishVideo>()},
      {"ConferenceStopPublishVideo",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStopPublishVideo({"c", "js"}); },
       "'c'|'js'", qMetaTypeId<Agent_RequestConfStopPublishVideo>()},
      {"ConferenceStartScreenSharing",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStartScreenSharing({"c", "js"}); },
       "'c'|'js'", qMetaTypeId<Agent_RequestConfStartScreenSharing>()},
      {"ConferenceStopScreenSharing",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStopScreenSharing({"c", "js"}); },
       "'c'|'js'", qMetaTypeId<Agent_RequestConfStopScreenSharing>()},
      {"ConferenceStartPublishVoice",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStartPublishVoice({"c", 9, "js"}); },
       "'c'|0|'js'", qMetaTypeId<Agent_RequestConfStartPublishVoice>()},
      {"ConferenceStopPublishVoice",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceStopPublishVoice({"c", 9, "js"}); },
       "'c'|0|'js'", qMetaTypeId<Agent_RequestConfStopPublishVoice>()},
      {"ConferenceRequestMemberVideo",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceRequestMemberVideo({"c", "f2", "m", 4, 5, 6, 7, "js", 9});
       },
       "'c'|'f2'|'m'|4|5|6|7|'js'|9", 0},
      {"ConferenceCancelMemberVideo",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceCancelMemberVideo({"c", "f2", "m", 4, "js", 6});
       },
       "'c'|'f2'|'m'|4|'js'|6", 0},
      {"ConferenceResetMemberView",
       [](Conference_Agent* a) {
         Q_EMIT a->sig_conferenceResetMemberView({"c", "f2", 3, 4, 5, 6, "js", 8});
       },
       "'c'|'f2'|3|4|5|6|'js'|8", 0},
      {"ConferenceExtendDuration",
       [](Conference_Agent* a) { Q_EMIT a->sig_conferenceExtendDuration("c", 10, 20); },
       "'c'|10|20", 0},
  };
  for (const SlotCase& c : cases) {
    mxsim::Reset();
    c.emitRequest(agent);
    // The call and the store are done before the emit returns.
    const std::vector<mxsim::Row> rows = mxsim::JournalOf(c.function);
    ASSERT_EQ(rows.size(), 1u) << c.function;
    EXPECT_EQ(Describe(rows[0]), c.args) << c.function;
    QVariant stored;
    AgentRequestMap::instance()->take(rows[0].key, stored);
    if (c.storedType) {
      EXPECT_TRUE(rows[0].keyed) << c.function;
      EXPECT_EQ(stored.userType(), c.storedType) << c.function;
    } else {
      EXPECT_FALSE(stored.isValid()) << c.function;
    }
  }
}

TEST_F(ConferenceAgentTest, MemberArraysAreTheEntriesByteImages) {
  Agent_RequestConfKickoutMember r;
  r.confId = "c";
  r.members = {{"m1", 7, 8}, {"m2", 9, 10}};
  Q_EMIT agent->sig_conferenceKickoutMember(r);
  const auto rows = mxsim::JournalOf("ConferenceKickoutMember");
  ASSERT_EQ(rows.size(), 1u);
  const std::string image = rows[0].text(1);
  ASSERT_EQ(image.size(), 536u);
  std::string expected(536, '\0');
  auto putInt = [&](size_t at, int32_t v) {
    expected.replace(at, 4, std::string(reinterpret_cast<const char*>(&v), 4));
  };
  expected.replace(0, 2, "m1");
  putInt(260, 7);
  putInt(264, 8);
  expected.replace(268, 2, "m2");
  putInt(528, 9);
  putInt(532, 10);
  EXPECT_EQ(image, expected);
}

TEST_F(ConferenceAgentTest, NameAndTopicGoInTheLocal8BitEncodingEverythingElseInUtf8) {
  QTextCodec* before = QTextCodec::codecForLocale();
  QTextCodec* gbk = QTextCodec::codecForName("GB18030");
  ASSERT_NE(gbk, nullptr);
  QTextCodec::setCodecForLocale(gbk);
  const QString chinese = QString::fromUtf8("会议");
  Agent_RequestCreateConf create;
  create.confName = chinese;
  create.confTopic = chinese;
  create.appData = chinese;
  Q_EMIT agent->sig_createConference(create);
  Agent_RequestUpdateConf update;
  update.confName = chinese;
  update.confTopic = chinese;
  update.moderator = chinese;
  Q_EMIT agent->sig_updateConference(update);
  QTextCodec::setCodecForLocale(before);
  const std::string local = gbk->fromUnicode(chinese).toStdString();
  const std::string utf8 = chinese.toUtf8().toStdString();
  ASSERT_NE(local, utf8);
  const auto c = mxsim::JournalOf("CreateConference").at(0);
  EXPECT_EQ(c.text(2), local);   // confName
  EXPECT_EQ(c.text(19), local);  // confTopic
  EXPECT_EQ(c.text(6), utf8);    // appData
  const auto u = mxsim::JournalOf("UpdateConference").at(0);
  EXPECT_EQ(u.text(3), local);
  EXPECT_EQ(u.text(19), local);
  EXPECT_EQ(u.text(9), utf8);  // moderator
}

TEST_F(ConferenceAgentTest, EmptyMemberListsStopInviteKickoutSendCmdAndMediaControl) {
  QtLogCapture log;
  const int stored = AgentRequestMap::instance()->size();
  Q_EMIT agent->sig_conferenceInviteMember({"c", {}, 0, "", ""});
  Q_EMIT agent->sig_conferenceKickoutMember({"c", {}, "", "", 0});
  Q_EMIT agent->sig_conferenceSendCmd({"c", 0, {}, "", ""});
  Q_EMIT agent->sig_conferenceMediaControl({"c", 0, 0, {}, 0, "", ""});
  EXPECT_EQ(ConferenceCalls(), 0u);
  EXPECT_EQ(AgentRequestMap::instance()->size(), stored);
  // Each wrote its request line and nothing after it.
  EXPECT_EQ(log.count("Conference_Agent::slot_conference"), 4);
  EXPECT_EQ(log.count("nRet ="), 0);
}

TEST_F(ConferenceAgentTest, AMemberIdTooLongForItsFieldRefusesTheRequest) {
  QtLogCapture log;
  const int stored = AgentRequestMap::instance()->size();
  Agent_RequestCreateConf r;
  r.members = {{"ok", 0, 0, "", ""}, {QString(260, 'x'), 0, 0, "", ""}};
  Q_EMIT agent->sig_createConference(r);
  Q_EMIT agent->sig_conferenceKickoutMember({"c", {{QString(260, 'y'), 0, 0}}, "", "", 0});
  Q_EMIT agent->sig_conferenceRecord({"c", {{QString(300, 'z'), 0}}, 0, ""});
  EXPECT_EQ(ConferenceCalls(), 0u);
  EXPECT_EQ(AgentRequestMap::instance()->size(), stored);
  EXPECT_EQ(log.count("member id does not fit"), 3);
  // 259 bytes fit.
  r.members = {{QString(259, 'x'), 0, 0, "", ""}};
  Q_EMIT agent->sig_createConference(r);
  EXPECT_EQ(mxsim::JournalOf("CreateConference").size(), 1u);
}

TEST_F(ConferenceAgentTest, ADeleteRefusedWith171550IsReportedAtOnceAndStillStored) {
  mxsim::SetResult("DeleteConference", 171550);
  std::vector<std::pair<Agent_RequestDeleteConf, int>> seen;
  QString json;
  QObject receiver;
  QObject::connect(agent, &Conference_Agent::sig_onDeleteConference, &receiver,
                   [&](Agent_RequestDeleteConf r, int reason, QString js) {
                     seen.push_back({r, reason});
                     json = js;
                   });
  Q_EMIT agent->sig_deleteConference({"c1", "ad", "{\"a\":1}"});
  ASSERT_EQ(seen.size(), 1u);  // direct: same thread, inside the emit
  EXPECT_EQ(seen[0].second, 171550);
  EXPECT_TRUE(seen[0].first.confId.isEmpty());
  EXPECT_EQ(json, "{\"a\":1}");
  const auto row = mxsim::JournalOf("DeleteConference").at(0);
  QVariant stored;
  AgentRequestMap::instance()->take(row.key, stored);
  EXPECT_EQ(stored.value<Agent_RequestDeleteConf>().confId, "c1");
  // Another refusal reports nothing at once.
  mxsim::SetResult("DeleteConference", 5);
  Q_EMIT agent->sig_deleteConference({"c2", "", ""});
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ConferenceAgentTest, AFailedCancelOfMemberVideoIsReportedWithTheRequestsValues) {
  struct Seen {
    int reason;
    QString confId, member, json;
    int type;
  };
  std::vector<Seen> seen;
  QObject receiver;
  QObject::connect(agent, &Conference_Agent::sig_onConferenceCancelMemberVideo, &receiver,
                   [&](int reason, QString c, QString m, int t, QString js) {
                     seen.push_back({reason, c, m, js, t});
                   });
  Q_EMIT agent->sig_conferenceCancelMemberVideo({"c", "f2", "m", 4, "js", 6});
  EXPECT_TRUE(seen.empty());
  mxsim::SetResult("ConferenceCancelMemberVideo", -7);
  Q_EMIT agent->sig_conferenceCancelMemberVideo({"c", "f2", "m", 4, "js", 6});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, -7);
  EXPECT_EQ(seen[0].confId, "c");
  EXPECT_EQ(seen[0].member, "m");
  EXPECT_EQ(seen[0].type, 4);
  EXPECT_EQ(seen[0].json, "js");
}

TEST_F(ConferenceAgentTest, FailedMemberVideoRequestAndViewResetAreLogged) {
  QtLogCapture log;
  Q_EMIT agent->sig_conferenceRequestMemberVideo({"c", "", "m", 0, 0, 0, 0, "", 0});
  Q_EMIT agent->sig_conferenceResetMemberView({"c", "", 0, 0, 0, 0, "", 0});
  EXPECT_EQ(log.count("nRet="), 0);
  mxsim::SetResult("ConferenceRequestMemberVideo", 3);
  mxsim::SetResult("ConferenceResetMemberView", 4);
  Q_EMIT agent->sig_conferenceRequestMemberVideo({"c", "", "m", 0, 0, 0, 0, "", 0});
  Q_EMIT agent->sig_conferenceResetMemberView({"c", "", 0, 0, 0, 0, "", 0});
  EXPECT_EQ(log.count("Conference_Agent::slot_conferenceRequestMemberVideo,confId=c,member=m,"
                      "nRet=3"),
            1);
  EXPECT_EQ(log.count("Conference_Agent::slot_conferenceResetMemberView,confId=c,nRet=4"), 1);
}

TEST_F(ConferenceAgentTest, CountedSlotsCountEachOnItsOwn) {
  struct Case {
    const char* label;
    std::function<int()> counter;
    std::function<void()> emitRequest;
  };
  const Case cases[] = {
      {"getConferenceInfo call_times: ", Conference_Agent::getConferenceInfoCalls,
       [this] { Q_EMIT agent->sig_getConferenceInfo({}); }},
      {"getConferenceMemberInfo call_times: ", Conference_Agent::getConferenceMemberInfoCalls,
       [this] { Q_EMIT agent->sig_getConferenceMemberInfo({}); }},
      {"getConferenceMemberInfoList call_times: ",
       Conference_Agent::getConferenceMemberInfoListCalls,
       [this] { Q_EMIT agent->sig_getConferenceMemberInfoList({}); }},
      {"getHistoryConferenceMemberInfoList call_times: ",
       Conference_Agent::getHistoryConferenceMemberInfoListCalls,
       [this] { Q_EMIT agent->sig_getHistoryConferenceMemberInfoList({}); }},
  };
  for (const Case& c : cases) {
    const int start = c.counter();
    std::vector<int> others;
    for (const Case& o : cases)
      others.push_back(o.counter());
    QtLogCapture log;
    c.emitRequest();
    c.emitRequest();
    EXPECT_EQ(log.count(QString(c.label) + QString::number(start)), 1) << c.label;
    EXPECT_EQ(log.count(QString(c.label) + QString::number(start + 1)), 1) << c.label;
    EXPECT_EQ(c.counter(), start + 2);
    int changed = 0;
    for (size_t i = 0; i < others.size(); ++i)
      changed += cases[i].counter() != others[i];
    EXPECT_EQ(changed, 1) << c.label;
  }
}

TEST_F(ConferenceAgentTest, LogLinesNameTheSlotAndMaskPasswords) {
  mxsim::SetKeys("CreateConference", mxsim::KeyMode::kFixed, 4000000000u);
  mxsim::SetResult("CreateConference", -3);
  QtLogCapture log;
  Agent_RequestCreateConf create;
  create.ownerPassword = "owner-secret-1";
  create.password = "conf-secret-2";
  Q_EMIT agent->sig_createConference(create);
  Agent_RequestUpdateConf update;
  update.ownerPassword = "owner-secret-3";
  update.password = "conf-secret-4";
  Q_EMIT agent->sig_updateConference(update);
  Q_EMIT agent->sig_memberJoinConference(
      {"c", "join-secret-5", "", "", 0, "", 0, 0, "", 0, "", ""});
  const QString all = log.all();
  for (const char* secret :
       {"owner-secret-1", "conf-secret-2", "owner-secret-3", "conf-secret-4", "join-secret-5"})
    EXPECT_FALSE(all.contains(secret)) << secret;
  EXPECT_EQ(log.count("Conference_Agent::slot_createConference,ownerPassword=******,"), 1);
  EXPECT_EQ(log.count("Conference_Agent::slot_memberJoinConference,confId=c,password=******,"),
            1);
  EXPECT_EQ(log.count("nRet = -3, matchKey = 4000000000"), 1);
}

TEST_F(ConferenceAgentTest, MediaControlLogsEachMemberAndOneInfoLine) {
  QtLogCapture log;
  Q_EMIT agent->sig_conferenceMediaControl(
      {"c", 0, 0, {Entry("m1", 1, 5), Entry("m2", 1, 6)}, 2, "", ""});
  EXPECT_EQ(log.count("Conference_Agent::slot_conferenceMediaControl,memberId=m1,deviceType=5"),
            1);
  EXPECT_EQ(log.count("Conference_Agent::slot_conferenceMediaControl,memberId=m2,deviceType=6"),
            1);
  EXPECT_EQ(log.count("ConferenceMediaControl agent: confId=c,unchangable=0,bAllMember=0,"
                      "action=2,appData=,jsonString=  result : 0"),
            1);
  EXPECT_EQ(log.count("nRet ="), 0);
}

TEST_F(ConferenceAgentTest, ExtendDurationLogsItsResultAndStoresNothing) {
  mxsim::SetResult("ConferenceExtendDuration", 12);
  QtLogCapture log;
  const int stored = AgentRequestMap::instance()->size();
  Q_EMIT agent->sig_conferenceExtendDuration("c", 1, 2);
  EXPECT_EQ(log.count("Conference_Agent::slot_conferenceExtendDuration ret= 12"), 1);
  EXPECT_EQ(AgentRequestMap::instance()->size(), stored);
}

}  // namespace
