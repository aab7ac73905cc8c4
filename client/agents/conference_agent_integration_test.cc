// The conference agent against the fake service (tests/fixtures/mx_service.py)
// with two processes: A creates a conference; B lists it and joins; both
// hear the participants; A kicks B, who is told, and deletes it, which A
// hears as a general notification and as the typed end notification. The member array of A's kick is decoded by a reader written from
// the structure's table, and no password set here reaches the client log
// or the library's trace.
//
// This program is both processes: A runs the scenario and starts itself
// again as B (CONFERENCE_PEER_ROLE=B, with the server file and the
// conference id in the environment).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include "agents/conference_agent.h"
#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/child_process.h"
#include "mxsdk/testing/mxsim.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/client_log.h"

namespace {

using namespace mxsdk::test_process;

const char kOwnerPassword[] = "owner-pass-5521";
const char kPassword[] = "join-pass-7734";

// The source tree comes from the test's environment: a cached build
// compiles with paths relative to the build folder, so __FILE__ does not
// name it.
std::string SourceDir() {
  const char* root = getenv("NYX_SOURCE_DIR");
  return std::string(root ? root : ".") + "/client/agents";
}

std::string Fixtures() {
  return SourceDir() + "/../../tests/fixtures";
}

// What one process heard from the agent. The signals reach it directly on
// the library's thread, under |mutex|: ThreadSanitizer cannot see the lock
// of Qt's posted-event queue in the uninstrumented QtCore, and a queued
// delivery that finds the queue already woken has nothing else it could
// see. (Queued delivery to the GUI thread is the unit tests'.)
struct Heard {
  std::mutex mutex;
  QString createdId;
  int createReason = 0;
  QList<Agent_ConfInfo> listed;
  bool gotList = false;
  Agent_ConfInfo joined;
  int joinReason = 0;
  QList<QList<Agent_ConferenceParticipantMemberInfo>> participants;
  QList<Agent_ConfNtyMsg> notifications;
  QList<Agent_ConfEndNtyMsg> ends;
  QStringList endJson;
  int kickReason = 0;
  int deleteReason = 0;

  void Watch(Conference_Agent* agent, QObject* ctx) {
    QObject::connect(agent, &Conference_Agent::sig_onCreateConference, ctx,
                     [this](Agent_RequestCreateConf, int reason, QString id, QString) {
                       std::lock_guard<std::mutex> lock(mutex);
                       createReason = reason;
                       createdId = id;
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onGetConferenceInfoList, ctx,
                     [this](Agent_RequestGetConfInfoList, int, QList<Agent_ConfInfo> l, QString) {
                       std::lock_guard<std::mutex> lock(mutex);
                       listed = l;
                       gotList = true;
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onMemberJoinConference, ctx,
                     [this](Agent_RequestMemberJoinConf, int reason, Agent_ConfInfo info,
                            QString) {
                       std::lock_guard<std::mutex> lock(mutex);
                       joinReason = reason;
                       joined = info;
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onConferenceParticipantNotification, ctx,
                     [this](QString, QList<Agent_ConferenceParticipantMemberInfo> l) {
                       std::lock_guard<std::mutex> lock(mutex);
                       participants.append(l);
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceNotification, ctx,
                     [this](Agent_ConfNtyMsg m, QString) {
                       std::lock_guard<std::mutex> lock(mutex);
                       notifications.append(m);
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onReceivedConferenceEndNotification, ctx,
                     [this](Agent_ConfEndNtyMsg m, QString json) {
                       std::lock_guard<std::mutex> lock(mutex);
                       ends.append(m);
                       endJson.append(json);
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onConferenceKickoutMember, ctx,
                     [this](Agent_RequestConfKickoutMember, int reason, QString,
                            QList<Agent_FaildConferenceMemberInfo>, QString) {
                       std::lock_guard<std::mutex> lock(mutex);
                       kickReason = reason;
                     }, Qt::DirectConnection);
    QObject::connect(agent, &Conference_Agent::sig_onDeleteConference, ctx,
                     [this](Agent_RequestDeleteConf, int reason, QString) {
                       std::lock_guard<std::mutex> lock(mutex);
                       deleteReason = reason;
                     }, Qt::DirectConnection);
  }
  // Runs the event loop until |done| (asked under the lock) or ten seconds
  // passed (the service is another process: its answers take real time).
  bool Until(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (done())
          return true;
      }
      if (timer.elapsed() > 10000)
        return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      usleep(2000);
    }
  }
  bool HasNotification(int type) const {
    for (const Agent_ConfNtyMsg& m : notifications)
      if (m.type == type)
        return true;
    return false;
  }
  // A members-removed notice (type 4) that names |member|: how a kick
  // reaches the conference's members, the kicked one included.
  bool HasRemoval(const QString& member) const {
    for (const Agent_ConfNtyMsg& m : notifications)
      if (m.type == 4)
        for (const Agent_ConfNtyMember& removed : m.members)
          if (removed.memberId == member)
            return true;
    return false;
  }
  bool HasParticipants(int count) const {
    for (const auto& l : participants)
      if (l.size() == count)
        return true;
    return false;
  }
};

void SignIn(const char* user, const char* token, const std::string& serverFile,
            const std::string& trace) {
  ASSERT_EQ(SetTraceFlag(1, trace.c_str()), 0);
  ASSERT_EQ(MXSDK_Initialize(), 0);
  Conference_Agent::instance();  // registers the conference table
  static MXGeneralCallBackTable general;
  SetGeneralCallBackFuction(&general);
  SetServerEnvType(1, serverFile.c_str());
  char u[MXSDK_LOGIN_TEXT], t[MXSDK_LOGIN_TEXT], empty[MXSDK_LOGIN_TEXT] = "";
  snprintf(u, sizeof(u), "%s", user);
  snprintf(t, sizeof(t), "%s", token);
  MXLoginInfo login = {1, u, empty, empty, t, empty, empty};
  ASSERT_EQ(Login(&login), 0);
}

// B: lists, joins, hears the participants and its kick, then ends.
void RunPeerB() {
  const std::string confId = getenv("CONFERENCE_PEER_ID");
  ASSERT_NO_FATAL_FAILURE(SignIn("bob", "bob-app-token", getenv("CONFERENCE_PEER_SERVER"),
                                 getenv("CONFERENCE_PEER_TRACE")));
  Conference_Agent* agent = Conference_Agent::instance();
  QObject ctx;
  Heard heard;
  heard.Watch(agent, &ctx);
  Q_EMIT agent->sig_getConferenceInfoList(Agent_RequestGetConfInfoList());
  ASSERT_TRUE(heard.Until([&] { return heard.gotList; }));
  bool listed = false;
  for (const Agent_ConfInfo& info : heard.listed)
    listed = listed || info.confId == QString::fromStdString(confId);
  EXPECT_TRUE(listed);
  Agent_RequestMemberJoinConf join;
  join.confId = QString::fromStdString(confId);
  join.password = kPassword;
  join.userName = "Bob";
  Q_EMIT agent->sig_memberJoinConference(join);
  ASSERT_TRUE(heard.Until([&] { return heard.joinReason != 0; }));
  EXPECT_EQ(heard.joinReason, 200);
  EXPECT_EQ(heard.joined.confId.toStdString(), confId);
  EXPECT_EQ(heard.joined.field35.toStdString(), "g" + confId);
  printf("joined field35=%s\n", heard.joined.field35.toUtf8().constData());
  fflush(stdout);
  ASSERT_TRUE(heard.Until([&] { return heard.HasParticipants(2); }));
  printf("participants 2\n");
  fflush(stdout);
  ASSERT_TRUE(heard.Until([&] { return heard.HasRemoval("bob"); }));
  printf("kicked\n");
  fflush(stdout);
  Logout();
  MXSDK_UnInitialize();
}

// Reads member structures from their byte image with a struct format
// written from the structures' table (texts up to their terminator, the
// padding checked to be zero).
std::string DecodeMembers(const std::string& format, const std::string& image) {
  const char* script =
      "import struct,sys\n"
      "fmt=sys.argv[1]; data=bytes.fromhex(sys.argv[2]); size=struct.calcsize(fmt)\n"
      "assert len(data)%size==0, (len(data), size)\n"
      "for i in range(0,len(data),size):\n"
      "    fields=struct.unpack_from(fmt,data,i)\n"
      "    out=[]\n"
      "    for f in fields:\n"
      "        if isinstance(f,bytes):\n"
      "            text=f.split(b'\\0')[0]\n"
      "            assert f[len(text):]==bytes(len(f)-len(text)), 'bytes after the text'\n"
      "            out.append(text.decode())\n"
      "        else: out.append(str(f))\n"
      "    print(','.join(out))\n";
  std::string hex;
  char b[3];
  for (unsigned char c : image) {
    snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  Child py = Spawn({"/usr/bin/python3", "-c", script, format, hex}, false);
  const std::string out = ReadAll(py.out);
  EXPECT_EQ(Wait(py.pid), 0);
  return out;
}

TEST(ConferenceService, TwoProcessesCreateListJoinKickAndDelete) {
  if (getenv("CONFERENCE_PEER_ROLE")) {
    RunPeerB();
    return;
  }
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("python3"), "python3");
  qInstallMessageHandler(logMessageHandler);
  ASSERT_TRUE(initLogFile());
  Child service = Spawn({"/usr/bin/python3", Fixtures() + "/mx_service.py"}, true);
  std::istringstream first(ReadLine(service.out));
  int port = 0;
  std::string ca, otherCa;
  first >> port >> ca >> otherCa;
  ASSERT_GT(port, 0);
  char dirTemplate[] = "/tmp/conference_serviceXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string serverFile = dir + "/server.xml";
  {
    std::ofstream out(serverFile);
    out << "<?xml version=\"1.0\"?>\n<ServerAddr>\n  <Connector>\n    <server>\n"
        << "      <host>127.0.0.1</host>\n      <port>" << port << "</port>\n"
        << "    </server>\n  </Connector>\n  <ca>" << ca << "</ca>\n</ServerAddr>\n";
  }
  ASSERT_NO_FATAL_FAILURE(SignIn("alice", "alice-app-token", serverFile, dir + "/a.trace"));
  Conference_Agent* agent = Conference_Agent::instance();
  QObject ctx;
  Heard heard;
  heard.Watch(agent, &ctx);

  Agent_RequestCreateConf create;
  create.ownerPassword = kOwnerPassword;
  create.password = kPassword;
  create.confName = "Planning";
  create.confTopic = "Budget";
  create.members = {{"bob", 1, 3, "", ""}};
  Q_EMIT agent->sig_createConference(create);
  ASSERT_TRUE(heard.Until([&] { return !heard.createdId.isEmpty(); }));
  EXPECT_EQ(heard.createReason, 200);
  const std::string confId = heard.createdId.toStdString();

  Child b = Spawn({"/proc/self/exe", "--gtest_filter=ConferenceService.*"}, false,
                  {"CONFERENCE_PEER_ROLE=B", "CONFERENCE_PEER_ID=" + confId,
                   "CONFERENCE_PEER_SERVER=" + serverFile,
                   "CONFERENCE_PEER_TRACE=" + dir + "/b.trace"});
  // B's join reaches A as the participants' list.
  ASSERT_TRUE(heard.Until([&] { return heard.HasParticipants(2); }));

  Agent_RequestConfKickoutMember kick;
  kick.confId = heard.createdId;
  kick.members = {{"bob", 1, 3}};
  Q_EMIT agent->sig_conferenceKickoutMember(kick);
  ASSERT_TRUE(heard.Until([&] { return heard.kickReason != 0; }));
  EXPECT_EQ(heard.kickReason, 200);
  const std::string bOut = ReadAll(b.out);
  EXPECT_EQ(Wait(b.pid), 0) << bOut;
  EXPECT_NE(bOut.find("joined field35=g" + confId), std::string::npos) << bOut;
  EXPECT_NE(bOut.find("participants 2"), std::string::npos) << bOut;
  EXPECT_NE(bOut.find("kicked"), std::string::npos) << bOut;

  Agent_RequestDeleteConf del;
  del.confId = heard.createdId;
  Q_EMIT agent->sig_deleteConference(del);
  ASSERT_TRUE(heard.Until([&] {
    return heard.deleteReason != 0 && heard.HasNotification(6) && !heard.ends.isEmpty();
  }));
  EXPECT_EQ(heard.deleteReason, 200);
  // The typed end notification, through the library's end block.
  ASSERT_EQ(heard.ends.size(), 1);
  EXPECT_EQ(heard.ends[0].field1, 1);
  EXPECT_EQ(heard.ends[0].field2, heard.createdId);
  EXPECT_EQ(heard.ends[0].field3, "alice");
  EXPECT_EQ(heard.endJson[0].toStdString(),
            "{\"confId\": \"" + confId + "\", \"endedBy\": \"alice\"}");
  Logout();
  MXSDK_UnInitialize();

  close(service.in);
  const std::string serviceLog = ReadAll(service.out);
  Wait(service.pid);
  const std::string logPath = clientLog().currentPath().toStdString();
  closeLogFile();
  const std::string log = ReadFile(logPath) +
                          ReadFile(dir + "/a.trace") + ReadFile(dir + "/b.trace") + serviceLog;
  EXPECT_NE(log.find("Conference_Agent::slot_createConference"), std::string::npos);
  for (const char* secret : {kOwnerPassword, kPassword})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  std::system(("rm -rf " + dir).c_str());
}

// Runs after the service test: from here on this process uses the
// simulated library, whose journal keeps the arrays the agent built.
TEST(ConferenceJournal, MemberArraysReadBackWithTheStructuresTable) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("python3"), "python3");
  mxsim::Use();
  mxsim::Reset();
  ASSERT_EQ(MXSDK_Initialize(), 0);
  char user[MXSDK_LOGIN_TEXT] = "alice", empty[MXSDK_LOGIN_TEXT] = "",
       token[MXSDK_LOGIN_TEXT] = "t";
  MXLoginInfo login = {1, user, empty, empty, token, empty, empty};
  ASSERT_EQ(Login(&login), 0);
  Conference_Agent* agent = Conference_Agent::instance();
  Agent_RequestCreateConf create;
  create.members = {{"m1", 1, 2, "four", "five"}, {QString(259, 'x'), -1, 7, "", ""}};
  Q_EMIT agent->sig_createConference(create);
  Agent_RequestConfInviteMember invite;
  invite.inviteMembers = {{"i1", 3, 4, "t4", "t5", 99}};
  Q_EMIT agent->sig_conferenceInviteMember(invite);
  Agent_RequestConfKickoutMember kick;
  kick.members = {{"k1", 1, 3}, {"k2", 2, 4}};
  Q_EMIT agent->sig_conferenceKickoutMember(kick);
  Agent_RequestConfRecord record;
  record.members = {{"r1", 1}, {"r2", 2}, {"r3", 3}};
  Q_EMIT agent->sig_conferenceRecord(record);
  struct Case {
    const char* function;
    size_t arg;
    const char* format;
    std::string expected;
  };
  const Case cases[] = {
      {"CreateConference", 10, "<260sii257s257s2s",
       "m1,1,2,four,five,\n" + std::string(259, 'x') + ",-1,7,,,\n"},
      {"ConferenceInviteMember", 1, "<260sii257s257s6s", "i1,3,4,t4,t5,\n"},
      {"ConferenceKickoutMember", 1, "<260sii", "k1,1,3\nk2,2,4\n"},
      {"ConferenceRecord", 1, "<260si", "r1,1\nr2,2\nr3,3\n"},
  };
  for (const Case& c : cases) {
    const auto rows = mxsim::JournalOf(c.function);
    ASSERT_EQ(rows.size(), 1u) << c.function;
    EXPECT_EQ(DecodeMembers(c.format, rows[0].text(c.arg)), c.expected) << c.function;
  }
  EXPECT_EQ(mxsim::JournalOf("ConferenceRecord")[0].text(1).size(), 792u);
  Logout();
  MXSDK_UnInitialize();
}

}  // namespace
