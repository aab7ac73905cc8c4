// The sign-in agent: the order of the library calls from the first
// initialisation to the sign-out, the one login record and general table
// of the process, the user-state query, and the general callbacks.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include "agents/agent_sim_test.h"
#include "agents/sdk_agent.h"
#include "agents/sdk_callback_proxy.h"
#include "agents/voip_agent.h"
#include "agents/voip_callback_proxy.h"
#include "shell/setting_manager.h"
#include "testing/qt_log_capture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"

namespace {

using ::testing::ElementsAre;

// Every test here drives the one agent that SDK_Agent::instance() returns, so its thread and its
// login record can outlast the test that set them. A test that counts library calls after its own
// set-up sign-in calls mxsim::Reset() first, or the rows of that sign-in would be counted too.
class SdkAgentTest : public AgentSimTest {
 protected:
  SDK_Agent* agent = SDK_Agent::instance();

  // The fixed loginType and appId come back as arguments 0 and 3 of the Login row in the first
  // test, so a change here has to be made there as well.
  static Agent_LoginRequest request(const QString& user, const QString& token) {
    Agent_LoginRequest r;
    r.loginType = 1;
    r.userId = user;
    r.appId = "app-7";
    r.appToken = token;
    return r;
  }
  // What the login window emits once the account platform has answered.
  void signIn(const QString& user, const QString& token) {
    // Once the agent lives on the worker thread, these emits only queue their work, in this order.
    // The drain at the end is what lets a test read the journal and the log straight after
    // signIn() returns.
    Q_EMIT agent->sig_InitAgent();
    Q_EMIT agent->sig_setInternalDNS(false, QString(), -1);
    Q_EMIT agent->sig_setServerEnvType("/opt/app/custom/sdk_server_config.xml", 1);
    Q_EMIT agent->sig_login(request(user, token));
    drainAgentThread();
  }
};

// Lines of the log that hold |text|.
QStringList linesWith(const QtLogCapture& log, const QString& text) {
  return log.lines().filter(text);
}

// This has to be the first test in the process to initialise the agent. Any signIn() before it
// would already have moved the agent to the worker thread, and the first assertion would stop the
// test.
TEST_F(SdkAgentTest, SignInRunsTheLibraryCallsInOrderAndTheFirstInitOnTheCallersThread) {
  QtLogCapture log;
  // The agent was made on this (the GUI) thread, and no other test of
  // this program initialises it before.
  ASSERT_EQ(agent->thread(), QThread::currentThread());
  // Takes the library down, whatever state the fixture left it in, so that the initialisation
  // below is a first one.
  MXSDK_UnInitialize();
  Q_EMIT agent->sig_InitAgent();
  // The first initialisation ran in the emit itself, registered the VoIP
  // table there, then handed the agent to the worker thread.
  EXPECT_NE(mxsim::VoipTable(), nullptr);
  // Checked before any drain: a move that was merely queued, not made inside the emit, would fail
  // here. The same check after the drain shows that no queued work moves the agent again.
  EXPECT_EQ(agent->thread(), AgentThreadMgr::agentThread());
  drainAgentThread();
  EXPECT_EQ(agent->thread(), AgentThreadMgr::agentThread());
  EXPECT_EQ(Voip_Agent::instance()->thread(), AgentThreadMgr::agentThread());

  // The log file: the data root's custom/logs, named by the time, passed
  // with backslashes.
  const QStringList after = linesWith(log, "After_Log_Path = ");
  ASSERT_EQ(after.size(), 1);
  // In the raw string each pair of backslashes is one literal backslash to the expression. The
  // path must therefore begin with a backslash right after the label, and the anchors allow
  // nothing after .txt.
  const QRegularExpression name(
      R"(^After_Log_Path = \\.*\\custom\\logs\\SdkLog_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt$)");
  EXPECT_TRUE(name.match(after[0]).hasMatch()) << after[0].toStdString();
  // The .* in the pattern would accept a forward slash within the data root, so the expression
  // alone does not prove that every separator was turned.
  EXPECT_FALSE(after[0].contains('/')) << after[0].toStdString();
  // The library got that very path, with the configured log level.
  const mxsim::Settings traced = mxsim::LastSettings();
  EXPECT_EQ(QString::fromStdString(traced.traceFile),
            after[0].mid(QString("After_Log_Path = ").size()));
  EXPECT_EQ(traced.traceLevel, CSettingManager::instance()->getLogLevel());
  ASSERT_EQ(linesWith(log, "Before_Log_Path = ").size(), 1);
  const QString before = linesWith(log, "Before_Log_Path = ")[0];
  // The path logged before the separators were turned is the one the file system can look up, so
  // it serves for the check that the log file exists.
  const QString file = before.mid(QString("Before_Log_Path = ").size());
  EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(log.count("__________initializeSDK__________"), 1);
  EXPECT_EQ(mxsim::VoipTable(), &Voip_CallBackProxy::instance()->table());

  Q_EMIT agent->sig_setInternalDNS(false, QString(), -1);
  Q_EMIT agent->sig_setServerEnvType("/opt/app/custom/sdk_server_config.xml", 1);
  Q_EMIT agent->sig_login(request("alice", "tok-secret-1"));
  drainAgentThread();
  // The server environment leaves no row of its own between SetInternalDNS and Login; its two
  // values are read from LastSettings() instead.
  EXPECT_THAT(journalFunctions(), ElementsAre("SetCodecEnabled", "SetCodecRed", "SetCodecNack",
                                              "SetInternalDNS", "Login"));
  EXPECT_EQ(mxsim::LastSettings().serverEnvType, 1);
  EXPECT_EQ(mxsim::LastSettings().serverFile, "/opt/app/custom/sdk_server_config.xml");
  const auto rows = mxsim::Journal();
  // Row indexes follow the order just matched: 0 to 2 are the codec calls, 3 the DNS call and 4
  // the login. number(i) and text(i) read argument i of a row.
  EXPECT_EQ(rows[0].number(0), 10);
  EXPECT_EQ(rows[0].number(1), 0);
  EXPECT_EQ(rows[1].number(0), 1);
  EXPECT_EQ(rows[2].number(0), 0);
  EXPECT_EQ(rows[2].number(1), 0);
  // The signal carried three values, false, an empty text and -1, while the library call has four
  // arguments; the last is expected to be 0.
  EXPECT_EQ(rows[3].number(0), 0);
  EXPECT_EQ(rows[3].text(1), "");
  EXPECT_EQ(rows[3].number(2), -1);
  EXPECT_EQ(rows[3].number(3), 0);
  const mxsim::Row& login = rows[4];
  // Arguments 1, 3 and 4 are the user, app id and token from request(). Arguments 2, 5 and 6 are
  // expected empty, as request() sets no other text.
  EXPECT_EQ(login.number(0), 1);
  EXPECT_EQ(login.text(1), "alice");
  EXPECT_EQ(login.text(2), "");
  EXPECT_EQ(login.text(3), "app-7");
  EXPECT_EQ(login.text(4), "tok-secret-1");
  EXPECT_EQ(login.text(5), "");
  EXPECT_EQ(login.text(6), "");
  EXPECT_EQ(mxsim::GeneralTable(), SDK_CallBackProxy::instance()->table());
  EXPECT_EQ(log.count("SDK_Agent::slot_login"), 1);
  // The token never reaches the log.
  EXPECT_FALSE(log.all().contains("tok-secret-1"));

  // Sign-out: offline presence first, then the logout.
  mxsim::Reset();
  Q_EMIT agent->sig_logout();
  Q_EMIT agent->sig_uninitSDK();
  drainAgentThread();
  // Bringing the library down adds no row, so the two signals together leave exactly these two
  // calls.
  EXPECT_THAT(journalFunctions(), ElementsAre("PublishPresence_QZ", "Logout"));
  const auto out = mxsim::Journal();
  EXPECT_EQ(out[0].number(0), 2);
  EXPECT_EQ(out[0].number(1), 0);
  EXPECT_EQ(out[0].text(2), "");
  // The token buffer is wiped once the library is down.
  const char* token = agent->loginRecord().appToken;
  // Compares the full MXSDK_LOGIN_TEXT bytes by explicit length. A comparison as a C string would
  // stop at the first zero and pass even with token bytes left behind it.
  EXPECT_EQ(std::string(token, MXSDK_LOGIN_TEXT), std::string(MXSDK_LOGIN_TEXT, '\0'));

  // A later initialisation runs on the worker thread and leaves the VoIP
  // table as it was.
  QtLogCapture again;
  Q_EMIT agent->sig_InitAgent();
  drainAgentThread();
  EXPECT_EQ(again.count("After_Log_Path = "), 1);
  EXPECT_EQ(again.count("__________initializeSDK__________"), 1);
}

TEST_F(SdkAgentTest, TwoSignInsRewriteTheOneRecordAndRegisterTheSameTable) {
  // The longer name has to come first for leftovers to show: writing only "bob" and its terminator
  // over it would leave "ch-longer-user-name" further along the buffer.
  signIn("a-much-longer-user-name", "first-token");
  const MXGeneralCallBackTable* first = mxsim::GeneralTable();
  const MXLoginInfo* record = &agent->loginRecord();
  const char* userBuffer = record->userId;
  // Calls Logout() directly and not the agent's sign-out signals, whose sig_uninitSDK wipes the
  // token buffer, so the second sign-in meets the record as the first one left it.
  Logout();
  mxsim::Reset();
  signIn("bob", "second-token");
  EXPECT_EQ(mxsim::GeneralTable(), first);
  // Copied out first: the packed record's pointer field may sit off its
  // alignment, where no reference may bind to it.
  const char* const secondBuffer = agent->loginRecord().userId;
  EXPECT_EQ(secondBuffer, userBuffer);
  // No bytes of the longer first name are left behind the second.
  EXPECT_EQ(std::string(userBuffer, MXSDK_LOGIN_TEXT),
            std::string("bob") + std::string(MXSDK_LOGIN_TEXT - 3, '\0'));
  const auto logins = mxsim::JournalOf("Login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].text(1), "bob");
  EXPECT_EQ(logins[0].text(4), "second-token");
}

// The library's receiver reads the general table without a lock while the
// next sign-in registers it again: the table it reads stays whole.
TEST_F(SdkAgentTest, ASignInWhileEventsArriveLeavesTheTableWhole) {
  // Registers the table before the receiver starts. Without it the first reads could find a null
  // table, which the receiver counts as torn.
  signIn("vistor1", "tok");
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::mutex mutex;
  std::condition_variable readMore;
  int rounds = 0;
  std::thread receiver([&] {
    while (!stop.load()) {
      // As the receiver does per event: the registered table, then a slot.
      const MXGeneralCallBackTable* table = mxsim::GeneralTable();
      if (!table || !table->onConnectState || !table->onLogOut)
        ++torn;
      // rounds is changed under the mutex so that a waiter cannot miss the notification between
      // testing its condition and going to sleep.
      std::lock_guard<std::mutex> lock(mutex);
      ++rounds;
      readMore.notify_all();
    }
  });
  // The receiver is under way before the first sign-in, and reads again
  // after each: every sign-in lands among its reads.
  const auto aReadMore = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    // Taken under the lock, so only a round counted after this call satisfies the wait: with seen
    // at 5, it returns true once rounds is 6. If the receiver stalls, wait_for gives up after ten
    // seconds and returns false.
    const int seen = rounds;
    return readMore.wait_for(lock, std::chrono::seconds(10),
                             [&] { return rounds > seen; });
  };
  // From here to the join, failures are recorded with EXPECT and a flag, not ASSERT. An early
  // return would destroy a std::thread that is still joinable, which ends the whole process.
  bool reading = aReadMore();
  EXPECT_TRUE(reading);
  // Signs in as vistor2 up to vistor21, and stops early if the receiver no longer reads.
  for (int i = 0; i < 20 && reading; ++i) {
    signIn(QString("vistor%1").arg(i + 2), "tok");
    reading = aReadMore();
    EXPECT_TRUE(reading) << i;
  }
  stop = true;
  receiver.join();
  EXPECT_EQ(torn.load(), 0);
}

// The limit counts UTF-8 bytes, not characters: 33 wide characters make 99 bytes and sign in,
// while 34 make 102 and are refused, although both are far below 99 characters.
TEST_F(SdkAgentTest, ALoginTextOver99BytesRefusesTheLoginWithoutLoggingIt) {
  struct Case {
    QString user;
    QString token;
    bool signsIn;
  };
  const QString at99(99, 'u');
  const QString over(100, 't');
  // 33 three-byte characters are 99 bytes; one more is over.
  const QString wide99(33, QChar(0x4e00));
  const QString wideOver(34, QChar(0x4e00));
  const Case cases[] = {
      {at99, "tok", true},
      {wide99, "tok", true},
      {"carol", over, false},
      {wideOver, "tok", false},
  };
  for (const Case& c : cases) {
    // The user's length tells the cases apart in a failure message: 99, 33, 5 and 34.
    SCOPED_TRACE(c.user.size());
    Logout();
    mxsim::Reset();
    QtLogCapture log;
    signIn(c.user, c.token);
    const auto logins = mxsim::JournalOf("Login");
    ASSERT_EQ(logins.size(), c.signsIn ? 1u : 0u);
    if (c.signsIn) {
      EXPECT_EQ(logins[0].text(1), c.user.toUtf8().toStdString());
    } else {
      EXPECT_EQ(log.count("refused"), 1);
      // Picks whichever text was too long. In the third case that is the 100-character token; in
      // the last the token has 3 characters, so the user name is looked for.
      EXPECT_FALSE(log.all().contains(c.token.size() > 50 ? c.token : c.user));
    }
  }
}

TEST_F(SdkAgentTest, UserStateQueryPassesTheNamesAndAnEmptyListCallsNothing) {
  signIn("alice", "tok");
  mxsim::Reset();
  Q_EMIT agent->sig_getUserState({});
  drainAgentThread();
  EXPECT_TRUE(mxsim::Journal().empty());

  Q_EMIT agent->sig_getUserState({"bob", QString::fromUtf8("\xe5\xbc\xa0"), "carol"});
  drainAgentThread();
  const auto rows = mxsim::JournalOf("GetUserState");
  ASSERT_EQ(rows.size(), 1u);
  const mxsim::Row& row = rows[0];
  // One count and three names. The size is asserted before the arguments are read by index.
  ASSERT_EQ(row.args.size(), 4u);
  EXPECT_EQ(row.number(0), 3);
  EXPECT_EQ(row.text(1), "bob");
  EXPECT_EQ(row.text(2), "\xe5\xbc\xa0");
  EXPECT_EQ(row.text(3), "carol");
}

TEST_F(SdkAgentTest, PersonInfoRequestsCopyTheirFieldsCutAtACharacterBoundary) {
  signIn("alice", "tok");
  mxsim::Reset();
  Agent_PersonInfo info;
  info.value1 = 1;
  info.value2 = -2;
  info.value3 = 3;
  info.text1 = QString(64, QChar(0x4e00));  // 192 bytes: 42 characters fit in 128
  info.text2 = "nick";
  info.text3 = "about me";
  Q_EMIT agent->sig_setPersonInfo(info);
  Q_EMIT agent->sig_getPersonInfo(QString::fromUtf8("\xe6\x9d\x8e"));
  Q_EMIT agent->sig_publishPresenceQZ(1, 4, "here");
  drainAgentThread();
  EXPECT_THAT(journalFunctions(), ElementsAre("SetPersonInfo", "GetPersonInfo",
                                              "PublishPresence_QZ"));
  const auto rows = mxsim::Journal();
  const std::string& image = rows[0].text(0);
  // The journal holds the record as raw bytes. The size must match before memcpy, which would
  // otherwise read past the string or compare a record of another layout.
  ASSERT_EQ(image.size(), sizeof(MXPersonInfo));
  MXPersonInfo sent;
  std::memcpy(&sent, image.data(), sizeof(sent));
  EXPECT_EQ(sent.value2, -2);
  // 42 characters take 126 of the 128 bytes. A 43rd would need 129, so the last two bytes stay
  // unused and no character is split.
  EXPECT_EQ(mxsdk::ReadField(sent.text1), QString(42, QChar(0x4e00)).toUtf8().toStdString());
  EXPECT_EQ(mxsdk::ReadField(sent.text2), "nick");
  EXPECT_EQ(mxsdk::ReadField(sent.text3), "about me");
  // The rest of the record is zero.
  EXPECT_EQ(std::string(sent.text2 + 4, sizeof(sent.text2) - 4),
            std::string(sizeof(sent.text2) - 4, '\0'));
  EXPECT_EQ(rows[1].text(0), "\xe6\x9d\x8e");
  EXPECT_EQ(rows[2].number(0), 1);
  EXPECT_EQ(rows[2].number(1), 4);
  EXPECT_EQ(rows[2].text(2), "here");
}

// registerCallBacks() assigns eight slots: slot0, which gets a function that does nothing, and
// seven callbacks. The others stay null from the table's empty initialiser.
TEST_F(SdkAgentTest, GeneralTableHoldsItsEightSlotsAndTheRestNull) {
  signIn("alice", "tok");
  const MXGeneralCallBackTable* table = mxsim::GeneralTable();
  ASSERT_NE(table, nullptr);
  // The loop below reads the table as a plain array of 16 pointers. A slot added to or removed
  // from the struct stops the build here, before the loop could miss it or run past the end.
  static_assert(sizeof(MXGeneralCallBackTable) == 16 * sizeof(void*), "16 slots");
  const void* const* slots = reinterpret_cast<const void* const*>(table);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(slots[i] != nullptr, i < 8) << "slot " << i;
  EXPECT_EQ(table->onConnectState, &SDK_CallBackProxy::callback_onConnectState);
  EXPECT_EQ(table->onReceiveFriendsPublishPresence,
            &SDK_CallBackProxy::callback_onReceiveFriendsPublishPresence);
}

TEST_F(SdkAgentTest, ConnectStatesPassOnUnchangedWithTheirLogLine) {
  // The callback is called on this thread and emits the signal before it returns, and QSignalSpy
  // records directly, so no sign-in or drain is needed.
  QSignalSpy spy(agent, &SDK_Agent::sig_onConnectState);
  // The callback has no branch on the code. Code 4, for example, must give reason 104 both in the
  // signal and in the log line.
  for (int code : {0, 1, 2, 3, 4, 7}) {
    SCOPED_TRACE(code);
    spy.clear();
    QtLogCapture log;
    SDK_CallBackProxy::callback_onConnectState(code, 100 + code);
    ASSERT_EQ(spy.size(), 1);
    const auto state = spy[0][0].value<Agent_ConnectState>();
    EXPECT_EQ(state.code, code);
    EXPECT_EQ(state.reason, 100 + code);
    EXPECT_EQ(log.count(QString("SDK_CallBackProxy::callback_onConnectState code = %1, "
                                "reason = %2")
                            .arg(code)
                            .arg(100 + code)),
              1);
  }
}

TEST_F(SdkAgentTest, GeneralCallbacksEmitTheirSignals) {
  QSignalSpy logout(agent, &SDK_Agent::sig_onLogOut);
  QSignalSpy setInfo(agent, &SDK_Agent::sig_onSetPersonInfo);
  QSignalSpy getInfo(agent, &SDK_Agent::sig_onGetPersonInfo);
  QSignalSpy states(agent, &SDK_Agent::sig_onGetUserState);
  QSignalSpy presence(agent, &SDK_Agent::sig_onPublishPresence);
  QSignalSpy friends(agent, &SDK_Agent::sig_onReceiveFriendsPublishPresence);

  SDK_CallBackProxy::callback_onLogOut(7);
  // The callbacks drop their first argument, the match key, so the signal carries the reason at
  // index 0 and the version at index 1. The version is 40 bits wide, so a cut to 32 bits would
  // show.
  SDK_CallBackProxy::callback_onSetPersonInfo(1, 200, 0xffffffffffULL);
  SDK_CallBackProxy::callback_onPublishPresence(1, 404);
  ASSERT_EQ(logout.size(), 1);
  EXPECT_EQ(logout[0][0].toInt(), 7);
  ASSERT_EQ(setInfo.size(), 1);
  EXPECT_EQ(setInfo[0][1].toULongLong(), 0xffffffffffULL);
  ASSERT_EQ(presence.size(), 1);
  EXPECT_EQ(presence[0][0].toInt(), 404);

  MXPersonInfo info;
  std::memset(&info, 0, sizeof(info));
  info.value1 = 5;
  info.value3 = 9;
  mxsdk::WriteField(info.text1, "Alice");
  mxsdk::WriteField(info.text2, std::string(20, 'n'));
  mxsdk::WriteField(info.text3, "sig");
  SDK_CallBackProxy::callback_onGetPersonInfo(1, 200, &info);
  // A failed query may bring no record. The signal must still go out with its reason, so getInfo
  // is expected to hold two entries.
  SDK_CallBackProxy::callback_onGetPersonInfo(1, 500, nullptr);
  ASSERT_EQ(getInfo.size(), 2);
  const auto got = getInfo[0][1].value<Agent_PersonInfo>();
  EXPECT_EQ(got.value1, 5);
  EXPECT_EQ(got.value3, 9);
  EXPECT_EQ(got.text1, "Alice");
  EXPECT_EQ(got.text2, QString(20, 'n'));
  EXPECT_EQ(got.text3, "sig");
  EXPECT_EQ(getInfo[1][0].toInt(), 500);

  std::vector<MXPersonState> entries(2);
  std::memset(entries.data(), 0, sizeof(MXPersonState) * 2);
  mxsdk::WriteField(entries[0].text1, "bob");
  mxsdk::WriteField(entries[0].text4, std::string(4096, 'd'));
  entries[0].value4 = 44;
  mxsdk::WriteField(entries[1].text3, "t3");
  entries[1].value1 = -1;
  SDK_CallBackProxy::callback_onGetUserState(1, 200, 2, entries.data());
  // A count of 2 with a null pointer must give an empty list rather than a read through the
  // pointer, and the signal is still emitted.
  SDK_CallBackProxy::callback_onReceiveFriendsPublishPresence(2, nullptr);
  // Passes only the second entry, so the list must hold one state whose text3 is "t3".
  SDK_CallBackProxy::callback_onReceiveFriendsPublishPresence(1, entries.data() + 1);
  ASSERT_EQ(states.size(), 1);
  const auto list = states[0][1].value<QList<Agent_PersonState>>();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].text1, "bob");
  EXPECT_EQ(list[0].text4.size(), 4096);
  EXPECT_EQ(list[0].value4, 44);
  EXPECT_EQ(list[1].text3, "t3");
  EXPECT_EQ(list[1].value1, -1);
  ASSERT_EQ(friends.size(), 2);
  EXPECT_TRUE(friends[0][0].value<QList<Agent_PersonState>>().isEmpty());
  const auto one = friends[1][0].value<QList<Agent_PersonState>>();
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].text3, "t3");
}

}  // namespace
