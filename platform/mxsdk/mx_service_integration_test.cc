// The network backend against the fake service (tests/fixtures/mx_service.py)
// over TLS on 127.0.0.1: two sessions in processes of their own chat and
// list a conference; in this process, a kick by a member who is not the
// host, a service whose CA is not trusted, requests before sign-in and a
// reconnect after the service dropped the connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/net_timeout.h"
#include "mxsdk/testing/child_process.h"
#include "nyx_os/testing/outside_tool.h"

namespace {

using namespace mxsdk::test_process;

// What the callbacks of this process saw.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> connectCodes;
  int kickReason = 0;
  int kickFailed = -1;
  int infoReason = 0;
  std::string createdGroup;
  std::vector<std::string> ownGroups;

  template <typename Pred>
  bool WaitUntil(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), pred);
  }
};
Seen* g_seen = nullptr;

class MxServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
    service_ = Spawn({"/usr/bin/python3", std::string(NYX_FIXTURES) + "/mx_service.py"}, true);
    std::istringstream first(ReadLine(service_.out));
    first >> port_ >> ca_ >> otherCa_;
    ASSERT_GT(port_, 0);
    char dir[] = "/tmp/mx_serviceXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    serverFile_ = WriteServerFile("server.xml", ca_);
    seen_ = std::make_unique<Seen>();
    g_seen = seen_.get();
  }

  void TearDown() override {
    if (service_.pid > 0)
      kill(service_.pid, SIGCONT);  // a test may have stopped it
    MXSDK_UnInitialize();
    mxsdk::SetNetworkTimeoutMs(mxsdk::kDefaultNetworkTimeoutMs);
    g_seen = nullptr;
    if (service_.in >= 0)
      close(service_.in);  // the service ends when its stdin closes
    if (service_.pid > 0) {
      serviceLog_ = ReadAll(service_.out);
      Wait(service_.pid);
    }
    std::string command = "rm -rf " + dir_;
    std::system(command.c_str());
  }

  // Ends the service (it ends when its stdin closes) and returns its log.
  std::string EndService() {
    close(service_.in);
    service_.in = -1;
    const std::string log = ReadAll(service_.out);
    Wait(service_.pid);
    service_.pid = -1;
    return log;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
      ++n;
    return n;
  }

  std::string WriteServerFile(const std::string& name, const std::string& ca, int port = 0) {
    const std::string path = dir_ + "/" + name;
    std::ofstream out(path);
    out << "<?xml version=\"1.0\"?>\n<ServerAddr>\n  <Connector>\n    <server>\n"
        << "      <host>127.0.0.1</host>\n      <port>" << (port ? port : port_) << "</port>\n"
        << "    </server>\n  </Connector>\n  <ca>" << ca << "</ca>\n</ServerAddr>\n";
    return path;
  }

  void Command(const std::string& json) {
    const std::string line = json + "\n";
    ASSERT_EQ(write(service_.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  int SignIn(const char* userId, const char* appToken, const std::string& serverFile) {
    static MXGeneralCallBackTable general;
    static ConferenceCallbackTable conferences;
    general.onConnectState = [](int code, int) {
      std::lock_guard<std::mutex> lock(g_seen->mutex);
      g_seen->connectCodes.push_back(code);
      g_seen->changed.notify_all();
    };
    conferences.onConferenceKickoutMember = [](unsigned int, int reason, const char*, int count,
                                               const FailedMemberData*, const char*) {
      std::lock_guard<std::mutex> lock(g_seen->mutex);
      g_seen->kickReason = reason;
      g_seen->kickFailed = count;
      g_seen->changed.notify_all();
    };
    conferences.onGetConferenceInfo = [](unsigned int, int reason, const ConferenceInfoData*,
                                         const char*) {
      std::lock_guard<std::mutex> lock(g_seen->mutex);
      g_seen->infoReason = reason;
      g_seen->changed.notify_all();
    };
    static MXMessageCallBackTable messages;
    messages.onCreateGroup = [](unsigned int, int reason, const MXGroupDetailInfo* d) {
      std::lock_guard<std::mutex> lock(g_seen->mutex);
      g_seen->createdGroup = reason == 200 ? std::string(d->groupId) : "failed";
      g_seen->changed.notify_all();
    };
    messages.onQueryOwnGroup = [](unsigned int, int, int count, const MXGroupSimpleInfo* g) {
      std::lock_guard<std::mutex> lock(g_seen->mutex);
      for (int i = 0; i < count; ++i)
        g_seen->ownGroups.push_back(std::string(g[i].groupId) + ":" + g[i].groupName);
      g_seen->ownGroups.push_back("end");
      g_seen->changed.notify_all();
    };
    EXPECT_EQ(MXSDK_Initialize(), 0);
    SetMessageCallBackFunction(&messages);
    SetGeneralCallBackFuction(&general);
    SetConfCallBackFuction(&conferences);
    SetServerEnvType(1, serverFile.c_str());
    char user[MXSDK_LOGIN_TEXT], token[MXSDK_LOGIN_TEXT], empty[MXSDK_LOGIN_TEXT] = "";
    snprintf(user, sizeof(user), "%s", userId);
    snprintf(token, sizeof(token), "%s", appToken);
    MXLoginInfo login = {1, user, empty, empty, token, empty, empty};
    return Login(&login);
  }

  bool Connected(size_t times) {
    return seen_->WaitUntil([&] {
      size_t n = 0;
      for (int code : seen_->connectCodes)
        n += code == 1;
      return n >= times;
    });
  }

  Child service_;
  int port_ = 0;
  std::string ca_, otherCa_, dir_, serverFile_, serviceLog_;
  std::unique_ptr<Seen> seen_;
};

TEST_F(MxServiceTest, TwoSessionsSeeEachOtherChatAndListAConference) {
  const std::string peer = NYX_CHAT_PEER;
  Child alice = Spawn({peer, serverFile_, "alice", "alice-app-token", "bob", "8800123",
                       dir_ + "/alice.trace"}, false);
  Child bob = Spawn({peer, serverFile_, "bob", "bob-app-token", "alice", "8800123",
                     dir_ + "/bob.trace"}, false);
  const std::string aliceOut = ReadAll(alice.out);
  const std::string bobOut = ReadAll(bob.out);
  EXPECT_EQ(Wait(alice.pid), 0) << aliceOut;
  EXPECT_EQ(Wait(bob.pid), 0) << bobOut;
  EXPECT_THAT(aliceOut, ::testing::HasSubstr("received sender=bob"));
  EXPECT_THAT(bobOut, ::testing::HasSubstr("received sender=alice"));
  // Both are members of the demo meeting; a text to its receiver arrives
  // stamped with that receiver and session.
  EXPECT_THAT(aliceOut, ::testing::HasSubstr("listed 2 first="));
  EXPECT_THAT(aliceOut, ::testing::HasSubstr(
                            "conf-received sender=bob receiver=g8800123 sessionId=g8800123"));
  EXPECT_THAT(bobOut, ::testing::HasSubstr(
                          "conf-received sender=alice receiver=g8800123 sessionId=g8800123"));
  // Nothing the sessions set in secret reaches the service's log or the
  // library's traces.
  const std::string log = EndService();
  EXPECT_THAT(log, ::testing::HasSubstr("\"op\": \"SendTextMessageEX\""));
  const std::string traces = ReadFile(dir_ + "/alice.trace") + ReadFile(dir_ + "/bob.trace");
  EXPECT_THAT(traces, ::testing::HasSubstr("SendTextMessageEX"));
  for (const char* secret : {"alice-app-token", "bob-app-token", "secret-text-from",
                             "secret-conf-text-from"}) {
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(secret))) << secret;
    EXPECT_THAT(traces, ::testing::Not(::testing::HasSubstr(secret))) << secret;
  }
}

TEST_F(MxServiceTest, AKickFromAMemberWhoIsNotTheHostIsRefused) {
  ASSERT_EQ(SignIn("bob", "bob-app-token", serverFile_), 0);
  ASSERT_TRUE(Connected(1));
  MemberRefData target = {};
  std::snprintf(target.memberId, sizeof(target.memberId), "alice");
  MXMatchKey key = 0;
  // 8800456 is hosted by alice.
  ASSERT_EQ(ConferenceKickoutMember(&key, "8800456", &target, 1, "", "{}"), 0);
  EXPECT_NE(key, 0u);
  ASSERT_TRUE(seen_->WaitUntil([&] { return seen_->kickReason != 0; }));
  EXPECT_EQ(seen_->kickReason, 403);
  EXPECT_EQ(seen_->kickFailed, 1);
}

TEST_F(MxServiceTest, AServiceSignedByAnUntrustedAuthorityIsRefused) {
  const std::string wrong = WriteServerFile("wrong.xml", otherCa_);
  EXPECT_EQ(SignIn("bob", "bob-app-token", wrong), MXSDK_ERR_NETWORK);
  MXMatchKey key = 7;
  EXPECT_EQ(GetConferenceInfo(&key, "8800123", ""), MXSDK_ERR_NOT_LOGGED_IN);
}

TEST_F(MxServiceTest, RequestsBeforeLoginAnswerNonzeroAndSendNothing) {
  ASSERT_EQ(MXSDK_Initialize(), 0);
  SetServerEnvType(1, serverFile_.c_str());
  MXMatchKey key = 7;
  char msgId[MXSDK_MSGID_BUFFER];
  EXPECT_EQ(SendTextMessageEX(&key, "bob", "x", 1, "", msgId, ""), MXSDK_ERR_NOT_LOGGED_IN);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(GetConferenceInfoList(&key, "", "", "", 0, 0, 0, 0, 0, 0, -1, 1, "", ""),
            MXSDK_ERR_NOT_LOGGED_IN);
}

TEST_F(MxServiceTest, ReconnectsAndSignsInAgainWhenTheConnectionDrops) {
  ASSERT_EQ(SignIn("carol", "carol-app-token", serverFile_), 0);
  ASSERT_TRUE(Connected(1));
  Command("{\"drop\": true}");
  ASSERT_TRUE(Connected(2));
  {
    std::lock_guard<std::mutex> lock(seen_->mutex);
    EXPECT_THAT(seen_->connectCodes, ::testing::Contains(2));  // the drop was reported
  }
  MXMatchKey key = 0;
  ASSERT_EQ(GetConferenceInfo(&key, "8800123", ""), 0);
  ASSERT_TRUE(seen_->WaitUntil([&] { return seen_->infoReason != 0; }));
  EXPECT_EQ(seen_->infoReason, 200);
}

// A guest signs in under a new id at each join: a sign-in as another user
// while signed in is sent and answered, a repeat of the same one is not.
TEST_F(MxServiceTest, ASignInAsAnotherUserWhileSignedInIsSentAndAnswered) {
  ASSERT_EQ(SignIn("vistor1700000001", "demo-app-token", serverFile_), 0);
  ASSERT_TRUE(Connected(1));
  char user[MXSDK_LOGIN_TEXT] = "vistor1700000001", token[MXSDK_LOGIN_TEXT] = "demo-app-token",
       empty[MXSDK_LOGIN_TEXT] = "";
  MXLoginInfo login = {1, user, empty, empty, token, empty, empty};
  ASSERT_EQ(Login(&login), 0);  // the same again: kept as it is
  snprintf(user, sizeof(user), "%s", "vistor1700000042");
  ASSERT_EQ(Login(&login), 0);
  ASSERT_TRUE(Connected(2));
  MXMatchKey key = 0;
  ASSERT_EQ(GetConferenceInfo(&key, "8800123", ""), 0);
  ASSERT_TRUE(seen_->WaitUntil([&] { return seen_->infoReason != 0; }));
  EXPECT_EQ(seen_->infoReason, 200);
  MXSDK_UnInitialize();
  const std::string log = EndService();
  EXPECT_EQ(Count(log, "\"op\": \"Login\""), 2u) << log;
  EXPECT_THAT(log,
              ::testing::HasSubstr("\"op\": \"GetConferenceInfo\", \"user\": \"vistor1700000042\""));
}

TEST_F(MxServiceTest, ScriptedFaultsAnswerWithTheirReasonAndPasswordsStayOutOfTheLog) {
  ASSERT_EQ(SignIn("alice", "alice-app-token", serverFile_), 0);
  ASSERT_TRUE(Connected(1));
  Command("{\"fault\": {\"op\": \"GetConferenceInfo\", \"reason\": 500}}");
  std::string reply;
  do {  // the request log lines come first, then the command's "ok"
    reply = ReadLine(service_.out);
  } while (reply != "ok" && !reply.empty());
  ASSERT_EQ(reply, "ok");
  MXMatchKey key = 0;
  ASSERT_EQ(MemberJoinConference(&key, "8800456", "room-pass-4711", "Alice", "", 0, "", 0, 0,
                                 "", 0, "", "{}"),
            0);
  ASSERT_EQ(GetConferenceInfo(&key, "8800123", ""), 0);
  ASSERT_TRUE(seen_->WaitUntil([&] { return seen_->infoReason != 0; }));
  EXPECT_EQ(seen_->infoReason, 500);
  MXSDK_UnInitialize();
  const std::string log = EndService();
  EXPECT_THAT(log, ::testing::HasSubstr("\"op\": \"MemberJoinConference\""));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("room-pass-4711")));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("alice-app-token")));
}

TEST_F(MxServiceTest, ACreatedGroupIsListedWithTheConferenceGroups) {
  ASSERT_EQ(SignIn("bob", "bob-app-token", serverFile_), 0);
  ASSERT_TRUE(Connected(1));
  MXMatchKey key = 0;
  ASSERT_EQ(CreateGroup(&key, "Team", 1, "", "", 0, "hello", 0, 0, "", 0), 0);
  ASSERT_TRUE(seen_->WaitUntil([&] { return !seen_->createdGroup.empty(); }));
  EXPECT_EQ(seen_->createdGroup, "gr1");
  ASSERT_EQ(QueryOwnGroup(&key, "", 20, 0), 0);
  ASSERT_TRUE(seen_->WaitUntil([&] { return !seen_->ownGroups.empty(); }));
  EXPECT_THAT(seen_->ownGroups, ::testing::UnorderedElementsAre(
                                    "gr1:Team", "g8800123:ConfGroup", "g8800456:ConfGroup", "end"));
}

TEST_F(MxServiceTest, ARefusedSignInIsNotRepeatedUntilTheNextLogin) {
  ASSERT_EQ(SignIn("bob", "not-the-token", serverFile_), 0);  // sent; the answer comes later
  ASSERT_TRUE(seen_->WaitUntil([&] { return !seen_->connectCodes.empty(); }));
  EXPECT_EQ(seen_->connectCodes.front(), 2);
  char user[MXSDK_LOGIN_TEXT] = "bob", token[MXSDK_LOGIN_TEXT] = "bob-app-token",
       empty[MXSDK_LOGIN_TEXT] = "";
  MXLoginInfo login = {1, user, empty, empty, token, empty, empty};
  ASSERT_EQ(Login(&login), 0);
  ASSERT_TRUE(Connected(1));
  MXSDK_UnInitialize();
  const std::string log = EndService();
  EXPECT_EQ(Count(log, "\"op\": \"Login\""), 2u) << log;
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("not-the-token")));
}

TEST_F(MxServiceTest, OpensslClientAcceptsTheServiceWithTheTestAuthority) {
  const std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(port_) +
                              " -CAfile " + ca_ +
                              " -verify_return_error -verify_ip 127.0.0.1 -brief </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), p))
    out += buffer;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_THAT(out, ::testing::HasSubstr("Verification: OK"));
  EXPECT_THAT(out, ::testing::ContainsRegex("Protocol version: TLSv1\\.[23]"));
}

// A network step that gets no answer ends with an error after the time-out
// (shortened here), instead of holding the caller's thread: a service that
// accepts the connection and never answers the handshake, and one that
// stops reading while requests are written.
constexpr int kStepMs = 300;
// Far above the step's bound even on a loaded machine; past it the step
// counts as hanging.
constexpr auto kHanging = std::chrono::seconds(20);

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - start)
      .count();
}

TEST_F(MxServiceTest, ASignInToAServiceThatNeverSpeaksTlsFailsAfterTheTimeOut) {
  // Connections complete in the listener's backlog; nobody accepts them.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t size = sizeof(address);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string silent = WriteServerFile("silent.xml", ca_, ntohs(address.sin_port));

  mxsdk::SetNetworkTimeoutMs(kStepMs);
  const auto start = std::chrono::steady_clock::now();
  auto signIn = std::async(std::launch::async,
                           [&] { return SignIn("bob", "bob-app-token", silent); });
  const bool ended = signIn.wait_for(kHanging) == std::future_status::ready;
  close(listener);  // resets the waiting connection: a hanging sign-in ends
  EXPECT_TRUE(ended) << "the handshake waited past " << kHanging.count() << " s";
  EXPECT_EQ(signIn.get(), MXSDK_ERR_NETWORK);
  if (ended)
    EXPECT_GE(MsSince(start), kStepMs - 20);
}

TEST_F(MxServiceTest, ARequestToAServiceThatStopsReadingFailsAfterTheTimeOut) {
  // Signed in at the usual bound: a sanitizer's slowdown may take the
  // handshake past the short one, which is for the write below.
  ASSERT_EQ(SignIn("bob", "bob-app-token", serverFile_), 0);
  ASSERT_TRUE(Connected(1));
  mxsdk::SetNetworkTimeoutMs(kStepMs);
  ASSERT_EQ(kill(service_.pid, SIGSTOP), 0);
  // Big requests until the socket's buffers are full and one write waits.
  const std::string text(256 * 1024, 'x');
  auto sends = std::async(std::launch::async, [&] {
    long long failedAfterMs = -1;
    for (int i = 0; i < 2000 && failedAfterMs < 0; ++i) {
      MXMatchKey key = 0;
      char msgId[MXSDK_MSGID_BUFFER];
      const auto start = std::chrono::steady_clock::now();
      if (SendTextMessageEX(&key, "nobody", text.c_str(), 1, "", msgId, "") != 0)
        failedAfterMs = MsSince(start);
    }
    return failedAfterMs;
  });
  const bool ended = sends.wait_for(kHanging) == std::future_status::ready;
  // A hanging write ends when the service does.
  kill(service_.pid, ended ? SIGCONT : SIGKILL);
  EXPECT_TRUE(ended) << "a write waited past " << kHanging.count() << " s";
  const long long failedAfterMs = sends.get();
  ASSERT_GE(failedAfterMs, 0) << "every request went out";
  EXPECT_GE(failedAfterMs, kStepMs - 20);
  // The connection the cut request left unreadable is given up: the
  // receiver reports it and signs in again, at the usual bound.
  mxsdk::SetNetworkTimeoutMs(mxsdk::kDefaultNetworkTimeoutMs);
  ASSERT_TRUE(Connected(2));
  std::lock_guard<std::mutex> lock(seen_->mutex);
  EXPECT_THAT(seen_->connectCodes, ::testing::Contains(2));
}

}  // namespace
