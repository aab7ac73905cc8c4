#pragma once

// What the agents' tests share: the library's simulation signed in as a
// test user, and a wait for everything queued to the agents' worker
// thread so far.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QThread>

#include "agents/agent_thread_mgr.h"
#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/mxsim.h"

// Returns once the worker thread has run every event queued before the
// call (its queue runs in order). The wait is a std::mutex and condition
// (not a blocking queued call), so that the thread checker sees what the
// worker wrote as done before the test reads it.
inline void drainAgentThread() {
  static QObject* marker = [] {
    auto* o = new QObject;
    o->moveToThread(AgentThreadMgr::agentThread());
    return o;
  }();
  AgentThreadMgr::agentThread()->start(QThread::InheritPriority);
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  QMetaObject::invokeMethod(marker, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ran.notify_one();
  }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(mutex);
  ran.wait(lock, [&] { return done; });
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
