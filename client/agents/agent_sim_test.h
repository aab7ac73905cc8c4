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

// Returns once the worker thread has run every event queued before the
// call (its queue runs in order).
inline void drainAgentThread() {
  static QObject* marker = [] {
    auto* o = new QObject;
    o->moveToThread(AgentThreadMgr::agentThread());
    return o;
  }();
  AgentThreadMgr::agentThread()->start(QThread::InheritPriority);
  QMetaObject::invokeMethod(marker, [] {}, Qt::BlockingQueuedConnection);
}

// The functions in the journal, in order.
inline std::vector<std::string> journalFunctions() {
  std::vector<std::string> names;
  for (const mxsim::Row& row : mxsim::Journal())
    names.push_back(row.function);
  return names;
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
