#pragma once

// Collects the Qt messages (qDebug to qWarning) written while it lives,
// from any thread.

#include <mutex>

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QtLogCapture {
 public:
  QtLogCapture() {
    {
      std::lock_guard<std::mutex> lock(registry());
      current() = this;
    }
    previous_ = qInstallMessageHandler(&QtLogCapture::handle);
  }
  ~QtLogCapture() {
    qInstallMessageHandler(previous_);
    // A message of another thread in flight ends before the capture goes.
    std::lock_guard<std::mutex> lock(registry());
    current() = nullptr;
  }
  QtLogCapture(const QtLogCapture&) = delete;
  QtLogCapture& operator=(const QtLogCapture&) = delete;

  QStringList lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // The lines that contain |text|.
  int count(const QString& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(lines_.filter(text).size());
  }
  QString all() const { return lines().join('\n'); }

 private:
  // Guards current(): messages come from any thread.
  static std::mutex& registry() {
    static std::mutex m;
    return m;
  }
  static QtLogCapture*& current() {
    static QtLogCapture* c = nullptr;
    return c;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& m) {
    std::lock_guard<std::mutex> registered(registry());
    if (QtLogCapture* c = current()) {
      std::lock_guard<std::mutex> lock(c->mutex_);
      c->lines_ << m;
    }
  }

  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  QStringList lines_;
};
