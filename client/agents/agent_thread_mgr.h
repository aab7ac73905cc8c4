#pragma once

// The worker threads of the agents that call the IM library outside the GUI
// thread. Each accessor creates its thread on first use (safe against two
// first uses at once) and never deletes it; the agents move themselves onto
// the thread and start it (starting a running thread changes nothing).

#include <QObject>

class QThread;

class AgentThreadMgr : public QObject {
  Q_OBJECT

 public:
  AgentThreadMgr() = delete;

  static QThread* agentThread();
  static QThread* secondThread();
};
