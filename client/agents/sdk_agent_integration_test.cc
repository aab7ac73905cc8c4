// The sign-in and VoIP agents over the network backend against the fake
// service (tests/fixtures/mx_service.py): two processes sign in, publish
// their presence and see each other's state, and a call of one reaches the
// other. The second process is this program again, running the disabled
// peer test below.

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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "agents/agent_sim_test.h"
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
  Q_EMIT SDK_Agent::instance()->sig_logout();
  drainAgentThread();
}

}  // namespace
