// The canary of the thread checker's settings for code that hands work
// between threads through Qt's event queue: our own slots racing on a
// plain int with the other thread, as an agent on its worker thread and
// the GUI thread would, must still be reported, and a hand-over the
// checker can follow must not be. Built and run in the ThreadSanitizer
// build only; ctest reads the checker's report (see CMakeLists.txt).

#include <atomic>

#include <QCoreApplication>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include "gtest/gtest.h"
#include "testing/thread_handover.h"

// A request record, copied by Qt into the queued call as the agents'
// records are.
struct CanaryRecord {
  QString text;
  int number = 0;
};
Q_DECLARE_METATYPE(CanaryRecord)

// An agent: lives on the worker thread and answers the GUI thread's
// requests in queued slots.
class CanaryAgent : public QObject {
  Q_OBJECT
 public:
  int count = 0;
  int* alsoCounts = nullptr;  // set before the worker starts
  int lastNumber = 0;
  std::atomic<bool> ran{false};

 public Q_SLOTS:
  void onRequest(CanaryRecord record);

 Q_SIGNALS:
  void answered();
};

void CanaryAgent::onRequest(CanaryRecord record) {
  lastNumber = record.number;
  ++count;
  ran.store(true, std::memory_order_relaxed);
  Q_EMIT answered();
  if (alsoCounts)
    ++*alsoCounts;
}

// What the GUI thread keeps: its slot takes the agent's answers.
class CanaryWindow : public QObject {
  Q_OBJECT
 public:
  int answers = 0;
  std::atomic<bool> ran{false};

 public Q_SLOTS:
  void onAnswered();
};

void CanaryWindow::onAnswered() {
  ++answers;
  ran.store(true, std::memory_order_relaxed);
}

class CanaryRequests : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void request(CanaryRecord record);
};

class QtTsanCanaryTest : public ::testing::Test {
 protected:
  QtTsanCanaryTest() {
    qRegisterMetaType<CanaryRecord>();
    agent.moveToThread(&worker);
    QObject::connect(&requests, &CanaryRequests::request, &agent, &CanaryAgent::onRequest);
    QObject::connect(&agent, &CanaryAgent::answered, &window, &CanaryWindow::onAnswered);
  }
  ~QtTsanCanaryTest() override {
    worker.quit();
    worker.wait();
  }
  // Waits without telling the checker anything: a relaxed flag orders
  // nothing.
  static void spinUntil(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed))
      QCoreApplication::processEvents();
  }

  CanaryRequests requests;
  CanaryWindow window;
  QThread worker;
  CanaryAgent agent;
};

TEST_F(QtTsanCanaryTest, TheWorkersSlotRacingWithTheGuiThreadIsReported) {
  worker.start();
  Q_EMIT requests.request(CanaryRecord{QStringLiteral("request"), 7});
  ++agent.count;  // while the agent's slot may be counting too
  spinUntil(agent.ran);
  spinUntil(window.ran);
}

TEST_F(QtTsanCanaryTest, TheGuiThreadsSlotRacingWithTheWorkerIsReported) {
  // The agent counts its answers where the window does.
  agent.alsoCounts = &window.answers;
  worker.start();
  Q_EMIT requests.request(CanaryRecord{QStringLiteral("request"), 7});
  spinUntil(window.ran);
  runOnThread(&worker, [] {});
}

TEST_F(QtTsanCanaryTest, AHandOverTheCheckerFollowsIsQuiet) {
  worker.start();
  Q_EMIT requests.request(CanaryRecord{QStringLiteral("request"), 7});
  runOnThread(&worker, [] {});
  EXPECT_EQ(agent.count, 1);
  EXPECT_EQ(agent.lastNumber, 7);
  spinUntil(window.ran);
}

#include "qt_tsan_canary.moc"
