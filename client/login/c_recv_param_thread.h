#pragma once

// The named-pipe listener's thread: serves the local socket
// $XDG_RUNTIME_DIR/corvala/zezorizudu (a sequenced-packet socket, folder
// 0700, socket 0600) where other programs of the same user write join
// parameters "key=value&key=value" of at most 256 bytes, one writer at a
// time, and hands each message's pairs to the login window as a queued
// signal. A writer of another user, an empty connection, a failed read
// or a message over 256 bytes is dropped with one log line and the
// service goes on. stop() wakes the thread's poll() through a wake-up
// descriptor and joins it (it is never terminated: a killed thread would
// leave locks held).

#include <sys/types.h>

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class CRecvParamThread : public QThread {
  Q_OBJECT
 public:
  // The longest message a writer may send.
  static constexpr int kMaxMessage = 256;
  // A writer that connected and wrote nothing is dropped after this long.
  static constexpr int kWriterWaitMs = 2000;
  // Whether a writer running as |uid| may hand parameters in.
  using PeerCheck = std::function<bool(uid_t uid)>;

  explicit CRecvParamThread(QObject* parent = nullptr);
  ~CRecvParamThread() override;

  // Where the parameters go (not owned).
  void setReceiver(QObject* receiver) { receiver_ = receiver; }
  QObject* receiver() const { return receiver_; }
  // Set before the start; by default only the client's own user passes.
  void setPeerCheck(PeerCheck check) { peerCheck_ = std::move(check); }
  // Wakes the thread and waits for its end; harmless when it is not
  // running, and again.
  void stop();
  // True while the socket takes writers.
  bool isListening() const { return listening_.load(std::memory_order_acquire); }

  // The socket's path; empty without XDG_RUNTIME_DIR.
  static QString socketPath();
  // A message's pairs: the text (locale-decoded) split at "&", each part
  // taken only when "=" splits it in exactly two; a later key wins. Only
  // the keys are logged.
  static QMap<QString, QString> parseMessage(const QByteArray& message);

 Q_SIGNALS:
  void sig_joinMeetingParams(QMap<QString, QString> params);

 protected:
  void run() override;

 private:
  // The listening socket, or -1; |inode| gets its file's inode.
  int openSocket(const QString& path, ino_t* inode);
  // Serves one accepted writer; closes nothing.
  void serveWriter(int fd);
  // True when the wake-up descriptor was written.
  bool woken() const;

  QObject* receiver_ = nullptr;
  PeerCheck peerCheck_;
  int wakeFd_ = -1;
  std::atomic<bool> listening_{false};
};
