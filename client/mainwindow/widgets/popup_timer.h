#pragma once

// The time-out of a pop-up: a single-shot Qt timer in the client, a
// double in tests that fires when told.

#include <QObject>

class QTimer;

class PopupTimer : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // (Re)starts the count from |ms|.
  virtual void start(int ms) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

 Q_SIGNALS:
  void timeout();
};

// Over a single-shot QTimer.
class QtPopupTimer : public PopupTimer {
  Q_OBJECT

 public:
  explicit QtPopupTimer(QObject* parent = nullptr);
  void start(int ms) override;
  void stop() override;
  bool isActive() const override;

 private:
  QTimer* timer_;
};
