#pragma once

// A small event dispatcher for a worker thread that mostly sleeps: posted
// events, timers and socket notifiers, waited for in one poll over an
// eventfd and the notifiers' descriptors. A wake-up from another thread is
// one eventfd write, and only while the thread may be waiting: posts that
// find it awake cost nothing more. Set it on a QThread before the thread
// starts (QThread::setEventDispatcher); every member but wakeUp and
// interrupt runs on that thread.

#include <atomic>
#include <chrono>
#include <vector>

#include <QAbstractEventDispatcher>

class WorkerEventDispatcher : public QAbstractEventDispatcher {
  Q_OBJECT
 public:
  explicit WorkerEventDispatcher(QObject* parent = nullptr);
  ~WorkerEventDispatcher() override;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
  bool hasPendingEvents() override;

  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;

  void registerTimer(int timerId, int interval, Qt::TimerType timerType,
                     QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;

  // Any thread.
  void wakeUp() override;
  void interrupt() override;
  void flush() override {}

  // How many eventfd writes the wake-ups made (for tests).
  int wakeWrites() const { return wakeWrites_.load(std::memory_order_relaxed); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    int id;
    int interval;
    Qt::TimerType type;
    QObject* object;
    Clock::time_point deadline;
  };

  // Sends the timer events that are due; true when one was sent.
  bool fireTimers();
  // Milliseconds to the next timer's deadline, -1 without timers.
  int msToNextTimer() const;
  // Polls the wake descriptor and the notifiers for up to |timeoutMs|;
  // true when a notifier was activated.
  bool waitAndDispatch(int timeoutMs);
  void drainWake();

  int wakeFd_ = -1;
  // 1 while a wake-up is written and not yet drained.
  std::atomic<int> wakePending_{0};
  std::atomic<bool> interrupted_{false};
  std::atomic<int> wakeWrites_{0};
  std::vector<QSocketNotifier*> notifiers_;
  std::vector<Timer> timers_;
};
