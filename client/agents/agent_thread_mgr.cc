#include "agents/agent_thread_mgr.h"

#include <QThread>

QThread* AgentThreadMgr::agentThread() {
  static QThread* const thread = new QThread();
  return thread;
}

QThread* AgentThreadMgr::secondThread() {
  static QThread* const thread = new QThread();
  return thread;
}
