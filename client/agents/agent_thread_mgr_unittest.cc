// The agents' worker thread: one thread whoever asks first.

#include <thread>
#include <vector>

#include <QThread>

#include "agents/agent_thread_mgr.h"
#include "gtest/gtest.h"
#include "testing/thread_handover.h"

namespace {

TEST(AgentThreadMgr, ThreeAgentsAskingAtOnceGetOneThreadThatRunsAfterTheFirstStart) {
  // The IM, VoIP and login agents ask from their own threads and each
  // starts the thread; starting a running thread changes nothing.
  std::vector<QThread*> seen(3, nullptr);
  std::vector<std::thread> agents;
  for (int i = 0; i < 3; ++i) {
    agents.emplace_back([&seen, i] {
      seen[i] = AgentThreadMgr::agentThread();
      seen[i]->start(QThread::InheritPriority);
    });
  }
  for (auto& t : agents)
    t.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  EXPECT_TRUE(seen[0]->isRunning());
  EXPECT_TRUE(seen[0]->objectName().isEmpty());
  EXPECT_EQ(seen[0]->parent(), nullptr);
  EXPECT_NE(AgentThreadMgr::secondThread(), seen[0]);
  EXPECT_FALSE(AgentThreadMgr::secondThread()->isRunning());
  // Work posted to the thread runs there.
  QThread* ranOn = nullptr;
  runOnThread(seen[0], [&ranOn] { ranOn = QThread::currentThread(); });
  EXPECT_EQ(ranOn, seen[0]);
  // The program never ends the thread; the test does, to leave no thread
  // running at exit.
  seen[0]->quit();
  seen[0]->wait();
}

}  // namespace
