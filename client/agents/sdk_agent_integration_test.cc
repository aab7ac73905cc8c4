// The sign-in, VoIP and IM agents over the network backend against the
// fake service (tests/fixtures/mx_service.py): two processes sign in,
// publish their presence and see each other's state, a call of one reaches
// the other, and texts, a withdrawal and a group go between them through
// the IM callbacks. The second process is this program again, running a
// disabled peer test below.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "agents/agent_sim_test.h"
#include "agents/im_agent.h"
#include "agents/sdk_agent.h"
#include "agents/voip_agent.h"
#include "gtest/gtest.h"
#include "mxsdk/testing/child_process.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/app_dir.h"
#include "testing/qt_log_capture.h"

namespace {

using mxsdk::test_process::Child;

// What this process's agents reported.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  bool connected = false;
  QStringList online;
  QStringList callers;

  template <typename Pred>
  bool waitUntil(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(15), pred);
  }
};

// Signs out when it goes, before the receivers declared ahead of it: the
// sign-out joins the library's receiving thread, which calls them directly,
// so nothing of theirs is touched after they are gone (an early ASSERT too).
struct SignOutAtEnd {
  ~SignOutAtEnd() {
    Q_EMIT SDK_Agent::instance()->sig_logout();
    drainAgentThread();
  }
};

// Signs in through the agents as the login window does and records what
// comes back (on the library's threads, so the receivers are direct).
void signIn(Seen* seen, QObject* context, const QString& serverFile, const QString& user,
            const QString& token) {
  SDK_Agent* agent = SDK_Agent::instance();
  QObject::connect(agent, &SDK_Agent::sig_onConnectState, context,
                   [seen](Agent_ConnectState s) {
                     std::lock_guard<std::mutex> lock(seen->mutex);
                     seen->connected = seen->connected || s.code == 1;
                     seen->changed.notify_all();
                   }, Qt::DirectConnection);
  auto states = [seen](const QList<Agent_PersonState>& list) {
    std::lock_guard<std::mutex> lock(seen->mutex);
    for (const Agent_PersonState& s : list) {
      if (s.value1 == 1)
        seen->online << s.text1;
    }
    seen->changed.notify_all();
  };
  QObject::connect(agent, &SDK_Agent::sig_onReceiveFriendsPublishPresence, context, states,
                   Qt::DirectConnection);
  QObject::connect(agent, &SDK_Agent::sig_onGetUserState, context,
                   [states](int, QList<Agent_PersonState> l) { states(l); },
                   Qt::DirectConnection);
  QObject::connect(Voip_Agent::instance(), &Voip_Agent::sig_onCallEvents, context,
                   [seen](int reason, Agent_VoIPCallMsg m) {
                     std::lock_guard<std::mutex> lock(seen->mutex);
                     if (reason == 200)
                       seen->callers << m.caller + ">" + m.callee;
                     seen->changed.notify_all();
                   }, Qt::DirectConnection);
  Agent_LoginRequest request;
  request.loginType = 1;
  request.userId = user;
  request.appId = "corvala-demo";
  request.appToken = token;
  Q_EMIT agent->sig_InitAgent();
  Q_EMIT agent->sig_setInternalDNS(false, QString(), -1);
  Q_EMIT agent->sig_setServerEnvType(serverFile, 1);
  Q_EMIT agent->sig_login(request);
}

class SdkAgentServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
    const char* source = getenv("NYX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "NYX_SOURCE_DIR names the source tree";
    service_ = mxsdk::test_process::Spawn(
        {"/usr/bin/python3", std::string(source) + "/tests/fixtures/mx_service.py"}, true);
    std::istringstream first(mxsdk::test_process::ReadLine(service_.out));
    std::string ca, otherCa;
    first >> port_ >> ca >> otherCa;
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(dir_.isValid());
    serverFile_ = dir_.path() + "/server.xml";
    std::ofstream out(serverFile_.toStdString());
    out << "<?xml version=\"1.0\"?>\n<ServerAddr>\n  <Connector>\n    <server>\n"
        << "      <host>127.0.0.1</host>\n      <port>" << port_ << "</port>\n"
        << "    </server>\n  </Connector>\n  <ca>" << ca << "</ca>\n</ServerAddr>\n";
  }
  void TearDown() override {
    Q_EMIT SDK_Agent::instance()->sig_logout();
    Q_EMIT SDK_Agent::instance()->sig_uninitSDK();
    drainAgentThread();
    if (service_.in >= 0)
      close(service_.in);
    if (service_.pid > 0) {
      serviceLog_ = mxsdk::test_process::ReadAll(service_.out);
      mxsdk::test_process::Wait(service_.pid);
    }
  }

  Child service_;
  int port_ = 0;
  QTemporaryDir dir_;
  QString serverFile_;
  std::string serviceLog_;
};

TEST_F(SdkAgentServiceTest, TwoProcessesSeeEachOtherAndACallReachesTheCallee) {
  // The peer: this program again, as bob, with a data root of its own.
  QTemporaryDir peerHome;
  const std::string home = getenv("CORVALA_HOME") ? getenv("CORVALA_HOME") : "";
  setenv("CORVALA_HOME", peerHome.path().toLocal8Bit().constData(), 1);
  setenv("AGENTS_PEER_SERVER", serverFile_.toLocal8Bit().constData(), 1);
  Child peer = mxsdk::test_process::Spawn({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                           "--gtest_filter=SdkAgentPeer.DISABLED_BobAnswersAlice"},
                          false);
  setenv("CORVALA_HOME", home.c_str(), 1);

  QtLogCapture log;
  Seen seen;
  QObject context;
  SignOutAtEnd signOut;
  signIn(&seen, &context, serverFile_, "alice", "alice-app-token");
  ASSERT_TRUE(seen.waitUntil([&] { return seen.connected; }));
  Q_EMIT SDK_Agent::instance()->sig_publishPresenceQZ(1, 0, "online");
  // Bob signs in after or before alice: either his presence comes, or the
  // state query finds him.
  bool bobOnline = false;
  for (int i = 0; i < 30 && !bobOnline; ++i) {
    Q_EMIT SDK_Agent::instance()->sig_getUserState({"bob"});
    bobOnline = seen.waitUntil([&] { return seen.online.contains("bob"); }) ;
  }
  ASSERT_TRUE(bobOnline);
  Q_EMIT Voip_Agent::instance()->sig_makeCall(1, "bob");
  EXPECT_TRUE(seen.waitUntil([&] { return seen.callers.contains("alice>bob"); }));

  const std::string peerOut = mxsdk::test_process::ReadAll(peer.out);
  EXPECT_EQ(mxsdk::test_process::Wait(peer.pid), 0) << peerOut;
  EXPECT_NE(peerOut.find("saw alice"), std::string::npos) << peerOut;
  EXPECT_NE(peerOut.find("call alice>bob"), std::string::npos) << peerOut;

  // No app token in the client log or the library's trace files.
  EXPECT_FALSE(log.all().contains("alice-app-token"));
  for (const QString& root : {QString::fromStdString(home), peerHome.path()}) {
    QDir logs(root + "/custom/logs");
    for (const QString& name : logs.entryList({"SdkLog_*.txt"})) {
      QFile f(logs.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray text = f.readAll();
      EXPECT_FALSE(text.contains("alice-app-token")) << name.toStdString();
      EXPECT_FALSE(text.contains("bob-app-token")) << name.toStdString();
    }
  }
}

// Run only by the test above, in a process of its own.
TEST(SdkAgentPeer, DISABLED_BobAnswersAlice) {
  const char* server = getenv("AGENTS_PEER_SERVER");
  ASSERT_NE(server, nullptr);
  Seen seen;
  QObject context;
  SignOutAtEnd signOut;
  signIn(&seen, &context, QString::fromLocal8Bit(server), "bob", "bob-app-token");
  ASSERT_TRUE(seen.waitUntil([&] { return seen.connected; }));
  Q_EMIT SDK_Agent::instance()->sig_publishPresenceQZ(1, 0, "online");
  bool aliceOnline = false;
  for (int i = 0; i < 30 && !aliceOnline; ++i) {
    Q_EMIT SDK_Agent::instance()->sig_getUserState({"alice"});
    aliceOnline = seen.waitUntil([&] { return seen.online.contains("alice"); });
  }
  ASSERT_TRUE(aliceOnline);
  std::printf("saw alice\n");
  std::fflush(stdout);
  ASSERT_TRUE(seen.waitUntil([&] { return seen.callers.contains("alice>bob"); }));
  std::printf("call alice>bob\n");
  std::fflush(stdout);
}

}  // namespace

// ---------------------------------------------------------------------------
// IM: texts, a withdrawal and a group between two processes.

// Texts only this test sends: none may reach a log or a trace.
constexpr char kPrivateText[] = "text-91-for-bob-only";
constexpr char kMeetingText[] = "text-91-for-the-meeting";
constexpr char kConfKindText[] = "text-91-of-conference-kind";

// Runs the GUI thread's events (the IM agent's task timer, queued signals)
// until |pred| holds or 15 s have passed.
template <typename Pred>
bool pumpUntil(Pred pred) {
  for (int i = 0; i < 750 && !pred(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!pred())
      QThread::msleep(20);
  }
  return pred();
}

// What one process's IM agent delivered to its GUI thread.
struct ImSeen {
  QList<ChatMsgData> received;
  QList<ChatMsgData> conference;
  QList<ChatMsgData> notices;
  QList<std::pair<int, ChatMsgData>> sent;
  QList<ChatMsgData> preSent;
  QList<int> withdrawn;
  QList<Agent_GroupDetailInfo> created;
  QList<Agent_GroupDetailInfo> details;
  QList<QString> joined;
  QList<Agent_MemberJoinedGroupNtyMsg> memberJoined;
  QList<Agent_JoinGroupNoticeInfo> joinInfo;
  bool offGuiThread = false;

  // Receivers on |context|'s (the GUI) thread, queued from the library's.
  void watch(QObject* context) {
    IM_Agent* a = IM_Agent::instance();
    QThread* gui = context->thread();
    auto here = [this, gui] { offGuiThread = offGuiThread || QThread::currentThread() != gui; };
    QObject::connect(a, &IM_Agent::sig_onReceiveMessage, context,
                     [this, here](ChatMsgData m) { here(); received << m; });
    QObject::connect(a, &IM_Agent::sig_onReceiveConfMessage, context,
                     [this, here](ChatMsgData m) { here(); conference << m; });
    QObject::connect(a, &IM_Agent::sig_onReceiveOpreateNoticeMessage, context,
                     [this, here](ChatMsgData m) { here(); notices << m; });
    QObject::connect(a, &IM_Agent::sig_onSendTextMessage, context,
                     [this, here](int r, ChatMsgData m) { here(); sent << std::make_pair(r, m); });
    QObject::connect(a, &IM_Agent::sig_onPreSendTextMessage, context,
                     [this](int, ChatMsgData m) { preSent << m; });
    QObject::connect(a, &IM_Agent::sig_onWithDrawMessage, context,
                     [this, here](int r) { here(); withdrawn << r; });
    QObject::connect(a, &IM_Agent::sig_onCreateGroup, context,
                     [this](int r, Agent_GroupDetailInfo g) { if (r == 200) created << g; });
    QObject::connect(a, &IM_Agent::sig_onQueryGroupDetail, context,
                     [this](int r, Agent_GroupDetailInfo g) { if (r == 200) details << g; });
    QObject::connect(a, &IM_Agent::sig_onJoinGroup, context,
                     [this](int r, QString g) { if (r == 200) joined << g; });
    QObject::connect(a, &IM_Agent::sig_onMemberJoinedGroupNtyMsg, context,
                     [this](Agent_MemberJoinedGroupNtyMsg n) { memberJoined << n; });
    QObject::connect(a, &IM_Agent::sig_onJoinGroupNoticeInfo, context,
                     [this](Agent_JoinGroupNoticeInfo n) { joinInfo << n; });
  }
};

// Signs in and waits until |other| is online.
bool signInAndSee(Seen* seen, QObject* context, const QString& serverFile, const QString& user,
                  const QString& other) {
  signIn(seen, context, serverFile, user, user + "-app-token");
  if (!seen->waitUntil([&] { return seen->connected; }))
    return false;
  Q_EMIT SDK_Agent::instance()->sig_publishPresenceQZ(1, 0, "online");
  for (int i = 0; i < 30; ++i) {
    Q_EMIT SDK_Agent::instance()->sig_getUserState({other});
    if (seen->waitUntil([&] { return seen->online.contains(other); }))
      return true;
  }
  return false;
}

// Whether any of |texts| is in the log or the library's trace files under
// |root|.
bool leaked(const QtLogCapture& log, const QString& root, const QStringList& texts) {
  for (const QString& t : texts) {
    if (log.all().contains(t))
      return true;
  }
  QDir logs(root + "/custom/logs");
  for (const QString& name : logs.entryList({"SdkLog_*.txt"})) {
    QFile f(logs.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
      return true;
    const QByteArray text = f.readAll();
    for (const QString& t : texts) {
      if (text.contains(t.toUtf8()))
        return true;
    }
  }
  return false;
}

TEST_F(SdkAgentServiceTest, TextsAWithdrawalAndAGroupGoBetweenTwoProcesses) {
  IM_Agent::instance();  // made on this, the GUI, thread
  QTemporaryDir peerHome;
  const std::string home = getenv("CORVALA_HOME") ? getenv("CORVALA_HOME") : "";
  setenv("CORVALA_HOME", peerHome.path().toLocal8Bit().constData(), 1);
  setenv("AGENTS_PEER_SERVER", serverFile_.toLocal8Bit().constData(), 1);
  Child peer = mxsdk::test_process::Spawn({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                           "--gtest_filter=ImAgentPeer.DISABLED_BobChatsWithAlice"},
                          true);
  setenv("CORVALA_HOME", home.c_str(), 1);

  QtLogCapture log;
  Seen seen;
  ImSeen im;
  QObject context;
  im.watch(&context);
  SignOutAtEnd signOut;
  ASSERT_TRUE(signInAndSee(&seen, &context, serverFile_, "alice", "bob"));
  // gtest's own lines come first.
  std::string peerLine;
  while ((peerLine = mxsdk::test_process::ReadLine(peer.out)) != "ready" && !peerLine.empty()) {
  }
  ASSERT_EQ(peerLine, "ready");

  IM_Agent* a = IM_Agent::instance();
  Q_EMIT a->sig_sendTextMessageEX("bob", kPrivateText, Agent_MsgType(1), "", "");
  Q_EMIT a->sig_sendTextMessageEX("g8800123", kMeetingText, Agent_MsgType(1), "", "");
  Q_EMIT a->sig_sendTextMessageEX("bob", kConfKindText, Agent_MsgType(50), "", "");
  ASSERT_TRUE(pumpUntil([&] { return im.sent.size() == 3; }));
  ASSERT_EQ(im.preSent.size(), 3);
  // The service answered each send with the id the library wrote into the
  // caller's buffer.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(im.sent[i].first, 200);
    EXPECT_FALSE(im.preSent[i].msgId().isEmpty());
    EXPECT_EQ(im.sent[i].second.msgId(), im.preSent[i].msgId());
  }
  const QString firstId = im.preSent[0].msgId();

  // Withdrawn by its sender: the result, then the notice built from the
  // stored request.
  Q_EMIT a->sig_withDrawMessage(firstId, "bob", "alice", 1);
  ASSERT_TRUE(pumpUntil([&] { return !im.notices.isEmpty(); }));
  EXPECT_EQ(im.withdrawn, QList<int>{200});
  EXPECT_EQ(im.notices[0].msgType(), 25);
  EXPECT_EQ(im.notices[0].msgId(), firstId);
  EXPECT_EQ(im.notices[0].sessionId(), "bob");
  EXPECT_EQ(im.notices[0].sender(), "alice");

  // A group created here and joined by bob: the creation's record, its
  // domain decoded only when read back, and the join notices.
  Q_EMIT a->sig_createGroup("team-91", 0, "p", "c", 1, "d", 0, 0, "aGVsbG8=", false);
  ASSERT_TRUE(pumpUntil([&] { return !im.created.isEmpty(); }));
  const QString groupId = im.created[0].groupId;
  EXPECT_TRUE(groupId.startsWith("g")) << groupId.toStdString();
  EXPECT_EQ(im.created[0].groupName, "team-91");
  EXPECT_EQ(im.created[0].groupDomain, "aGVsbG8=");
  Q_EMIT a->sig_queryGroupDetail(groupId);
  ASSERT_TRUE(pumpUntil([&] { return !im.details.isEmpty(); }));
  EXPECT_EQ(im.details[0].groupDomain, "hello");
  const std::string line = groupId.toStdString() + "\n";
  ASSERT_EQ(write(peer.in, line.data(), line.size()), ssize_t(line.size()));
  ASSERT_TRUE(pumpUntil([&] { return !im.memberJoined.isEmpty(); }));
  EXPECT_EQ(im.memberJoined[0].groupId, groupId);
  EXPECT_EQ(im.memberJoined[0].member, "bob");
  EXPECT_EQ(im.memberJoined[0].groupName, "team-91");
  close(peer.in);
  peer.in = -1;

  const std::string peerOut = mxsdk::test_process::ReadAll(peer.out);
  EXPECT_EQ(mxsdk::test_process::Wait(peer.pid), 0) << peerOut;
  for (const char* want :
       {"text from alice ok", "meeting text stamped g8800123 g8800123",
        "conference kind on its own signal", "withdrawal notice 25", "joined", "member list 2",
        "on the GUI thread", "log clean"})
    EXPECT_NE(peerOut.find(want), std::string::npos) << want << "\n" << peerOut;
  EXPECT_NE(peerOut.find("ids " + firstId.toStdString()), std::string::npos) << peerOut;
  EXPECT_FALSE(im.offGuiThread);

  EXPECT_FALSE(leaked(log, QString::fromStdString(home),
                      {kPrivateText, kMeetingText, kConfKindText}));
  EXPECT_EQ(serviceLog_.find("text-91"), std::string::npos);
}

// Run only by the test above, in a process of its own.
TEST(ImAgentPeer, DISABLED_BobChatsWithAlice) {
  IM_Agent::instance();
  const char* server = getenv("AGENTS_PEER_SERVER");
  ASSERT_NE(server, nullptr);
  QtLogCapture log;
  Seen seen;
  ImSeen im;
  QObject context;
  im.watch(&context);
  SignOutAtEnd signOut;
  ASSERT_TRUE(signInAndSee(&seen, &context, QString::fromLocal8Bit(server), "bob", "alice"));
  std::printf("ready\n");
  std::fflush(stdout);

  ASSERT_TRUE(pumpUntil([&] {
    return im.received.size() == 2 && im.conference.size() == 1 && !im.notices.isEmpty();
  }));
  const ChatMsgData& first = im.received[0];
  if (first.sender() == "alice" && first.receiver() == "bob" && first.msgContent() == kPrivateText)
    std::printf("text from alice ok\n");
  std::printf("ids %s\n", first.msgId().toUtf8().constData());
  const ChatMsgData& meeting = im.received[1];
  if (meeting.msgContent() == kMeetingText)
    std::printf("meeting text stamped %s %s\n", meeting.receiver().toUtf8().constData(),
                meeting.sessionId().toUtf8().constData());
  if (im.conference[0].msgContent() == kConfKindText && im.conference[0].msgType() == 50)
    std::printf("conference kind on its own signal\n");
  if (im.notices[0].msgId() == first.msgId())
    std::printf("withdrawal notice %d\n", im.notices[0].msgType());
  std::fflush(stdout);

  const QString groupId = QString::fromStdString(mxsdk::test_process::ReadLine(0));
  ASSERT_FALSE(groupId.isEmpty());
  Q_EMIT IM_Agent::instance()->sig_joinGroup(groupId, "let me in");
  ASSERT_TRUE(pumpUntil([&] { return !im.joined.isEmpty() && !im.joinInfo.isEmpty(); }));
  if (im.joined[0] == groupId)
    std::printf("joined\n");
  const Agent_JoinGroupNoticeInfo& info = im.joinInfo[0];
  if (info.groupId == groupId && info.members.size() == info.count)
    std::printf("member list %d\n", info.count);
  if (!im.offGuiThread)
    std::printf("on the GUI thread\n");
  if (!leaked(log, QString::fromLocal8Bit(getenv("CORVALA_HOME")),
              {kPrivateText, kMeetingText, kConfKindText}))
    std::printf("log clean\n");
  std::fflush(stdout);
  Q_EMIT SDK_Agent::instance()->sig_logout();
  drainAgentThread();
}
