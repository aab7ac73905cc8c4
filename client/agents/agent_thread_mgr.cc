/*
 * Builds two worker threads on demand through function-local statics, each passed to
 * prepareCrashStackOnStart before any caller can start it.
 */
#include "agents/agent_thread_mgr.h"

#include <QThread>

#include "shell/crash_handler.h"

namespace {

QThread* newThread() {
  QThread* thread = new QThread();
  prepareCrashStackOnStart(thread);
  return thread;
}

}  // namespace

QThread* AgentThreadMgr::agentThread() {
  static QThread* const thread = newThread();
  return thread;
}

QThread* AgentThreadMgr::secondThread() {
  static QThread* const thread = newThread();
  return thread;
}
