#pragma once

// The commands an outside check sends the program it shows on standard
// input, one a line: each line, trimmed, goes to the handler; the end of
// the input quits the application.

#include <unistd.h>

#include <functional>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

class StdinCommands : public QObject {
 public:
  explicit StdinCommands(std::function<void(const QByteArray&)> handle)
      : input_(STDIN_FILENO, QSocketNotifier::Read), handle_(std::move(handle)) {
    connect(&input_, &QSocketNotifier::activated, this, [this] { readSome(); });
  }

 private:
  void readSome() {
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input_.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending_.append(buf, static_cast<int>(n));
    int end;
    while ((end = pending_.indexOf('\n')) >= 0) {
      const QByteArray command = pending_.left(end).trimmed();
      pending_.remove(0, end + 1);
      handle_(command);
    }
  }

  QSocketNotifier input_;
  QByteArray pending_;
  std::function<void(const QByteArray&)> handle_;
};
