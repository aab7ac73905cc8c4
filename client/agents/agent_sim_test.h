#pragma once

// What the agents' tests share: the library's simulation signed in as a
// test user, and a wait for everything queued to the agents' worker
// thread so far.

#include <string>
#include <vector>

#include <QObject>
#include <QThread>

#include "agents/agent_thread_mgr.h"
#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/mxsim.h"
#include "testing/thread_handover.h"

// Returns once the worker thread has run every event queued before the
// call (its queue runs in order), in a form the thread checker follows
// (not a blocking queued call), so that it sees what the worker wrote as
// done before the test reads it.
inline void drainAgentThread() {
  AgentThreadMgr::agentThread()->start(QThread::InheritPriority);
  runOnThread(AgentThreadMgr::agentThread(), [] {});
}

// The functions in the journal, in order.
inline std::vector<std::string> journalFunctions() {
  std::vector<std::string> names;
  for (const mxsim::Row& row : mxsim::Journal())
    names.push_back(row.function);
  return names;
}

// An argument the journal should hold: a number, a floating-point value
// or a text.
struct JournalValue {
  JournalValue(int n) : number(n) {}  // NOLINT: tables of cases read better
  JournalValue(long long n) : number(n) {}  // NOLINT
  JournalValue(double d) : isReal(true), real(d) {}  // NOLINT
  JournalValue(const char* t) : isText(true), text(t) {}  // NOLINT
  bool isText = false;
  bool isReal = false;
  long long number = 0;
  double real = 0;
  std::string text;
};

inline void expectArgs(const mxsim::Row& row, const std::vector<JournalValue>& want) {
  ASSERT_EQ(row.args.size(), want.size()) << row.function;
  for (size_t i = 0; i < want.size(); ++i) {
    const mxsdk::Arg& got = row.args[i];
    if (want[i].isText) {
      EXPECT_EQ(got.bytes, want[i].text) << row.function << " arg " << i;
    } else if (got.kind == mxsdk::Arg::kDouble) {
      EXPECT_EQ(got.d, want[i].isReal ? want[i].real : double(want[i].number))
          << row.function << " arg " << i;
    } else {
      EXPECT_EQ(got.i, want[i].number) << row.function << " arg " << i;
    }
  }
}

class AgentSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mxsim::Use();
    mxsim::Reset();
    ASSERT_EQ(MXSDK_Initialize(), 0);
  }
  void TearDown() override {
    drainAgentThread();
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    SetTraceFlag(0, "");
    mxsim::Reset();
  }
  // Signs in without the agents, for tests of requests that need it;
  // the journal starts empty afterwards.
  void signInDirect() {
    char user[MXSDK_LOGIN_TEXT] = "alice";
    char empty[MXSDK_LOGIN_TEXT] = "";
    char app[MXSDK_LOGIN_TEXT] = "app-1";
    char token[MXSDK_LOGIN_TEXT] = "tok-1";
    MXLoginInfo login = {1, user, empty, app, token, empty, empty};
    ASSERT_EQ(Login(&login), 0);
    mxsim::Reset();
  }
};
