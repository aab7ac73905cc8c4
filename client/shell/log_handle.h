#pragma once

// Packs the day's logs and crash dumps into one ZIP archive for a feedback
// report, on a worker thread of the owner's: the owner moves the object to
// its thread, emits sig_compress_logs with the feedback's id and gets
// sig_compress_logs_done with the outcome and the archive's path.

#include <functional>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class LogHandle : public QObject {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;

  explicit LogHandle(QObject* parent = nullptr);

  // The local time of archive names and of "today" (tests set a fake).
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // Where the archive of |id| packed at |time| lies: the data root's
  // custom/ folder, a name beginning with "logs".
  static QString archivePath(const QDateTime& time, int id);
  // The files a request at |time| packs: today's *.txt and *.log of the
  // log folder, today's *.dmp of the dump folder and of the working folder.
  static QStringList collectFiles(const QDateTime& time);

 Q_SIGNALS:
  void sig_compress_logs(int id);
  void sig_compress_logs_done(bool ok, QString path);

 public Q_SLOTS:
  void slot_compress_logs(int id);

 private:
  Clock clock_;
  QStringList files_;
};
