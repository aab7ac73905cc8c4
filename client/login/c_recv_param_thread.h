#pragma once

// The named-pipe listener's thread: waits for join parameters from other
// processes and hands them to the login window as a queued signal. Only
// its life is here so far: it waits on a wake-up descriptor, and stop()
// wakes it and joins it (it is never terminated: a killed thread would
// leave locks held). The socket it will serve comes with its reader.

#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>

class CRecvParamThread : public QThread {
  Q_OBJECT
 public:
  explicit CRecvParamThread(QObject* parent = nullptr);
  ~CRecvParamThread() override;

  // Where the parameters go (not owned).
  void setReceiver(QObject* receiver) { receiver_ = receiver; }
  QObject* receiver() const { return receiver_; }
  // Wakes the thread and waits for its end; harmless when it is not
  // running, and again.
  void stop();

 Q_SIGNALS:
  void sig_joinMeetingParams(QMap<QString, QString> params);

 protected:
  void run() override;

 private:
  QObject* receiver_ = nullptr;
  int wakeFd_ = -1;
};
