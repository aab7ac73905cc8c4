#pragma once

// The client log: every Qt message of the program goes, one line each, into
// one text file per run in custom/logs of the data root, beside the SDK's
// log file. Lines are "[hh:mm:ss]: Word: - thread-id message" with CR LF,
// UTF-8. Any thread may log; one mutex serialises opening and writing, so
// each line is written whole and lines keep their order.
//
// A log with a flush scheduler gathers lines in a buffer and hands them to
// the system in one write per batch: when the scheduler's call comes (a
// short timer in the program), when the buffer is full, when the file is
// closed or its path asked for, at exit, and from the crash filter before
// the dump (flushLogOnCrash). A log without one writes each line at once.

#include <stddef.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One log folder and its current file. The program uses the process-wide
// one behind the free functions below; tests make their own.
class ClientLog {
 public:
  using Clock = std::function<QDateTime()>;
  // Hands the SDK its own log file in the given folder.
  using SdkLogStarter = std::function<void(const QString& folder)>;
  // Asked, when a line enters an empty buffer, to call flush() soon; false
  // when it cannot (no event loop), and the lines are written at once.
  using FlushScheduler = std::function<bool()>;

  // |folder| ends with a slash. |clock| gives the local time of file names
  // and of lines. Without |scheduler| every line is written as it comes.
  ClientLog(QString folder,
            SdkLogStarter sdkLog,
            Clock clock,
            FlushScheduler scheduler = nullptr);
  ~ClientLog();
  ClientLog(const ClientLog&) = delete;
  ClientLog& operator=(const ClientLog&) = delete;

  // Opens this run's file (once; later calls answer whether it is open).
  // A file that cannot be created leaves no file behind, so the next line
  // tries again under a new name; a file that exists but cannot be opened
  // is kept as failed and later lines are dropped.
  bool init();
  // Appends |text| and CR LF, opening the file first when there is none.
  void write(const QString& text);
  // The same for a line already in UTF-8.
  void writeUtf8(QByteArray line);
  // Hands the buffered lines to the system.
  void flush();
  // The same from the crash filter, inside a signal handler: no lock, no
  // allocation. A flush another thread is in the middle of is waited for
  // (boundedly); lines being appended while it runs stay out.
  void flushOnCrash();
  // Closes the file after a flush; the next line opens a new one.
  void close();
  // Deletes every regular file in the folder last changed more than seven
  // days ago; links and folders stay.
  void removeOld() const;

  // The file lines go to (empty before init), after a flush: the file
  // holds every line written so far.
  QString currentPath();
  const QString& folder() const { return folder_; }
  QDateTime now() const { return clock_(); }

 private:
  enum class State { None, Open, Failed };
  static constexpr size_t kBufferSize = 64 * 1024;
  bool initLocked();
  // Under |mutex_|.
  void flushLocked();
  // Writes the buffered bytes and empties the buffer; the caller holds
  // |flusher_|.
  void writeBuffered();
  bool takeFlusher(bool bounded);
  void releaseFlusher();

  const QString folder_;
  const SdkLogStarter sdkLog_;
  const Clock clock_;
  const FlushScheduler scheduler_;
  mutable std::mutex mutex_;
  State state_ = State::None;
  std::atomic<int> fd_{-1};
  QString path_;
  // Lines not yet written: appended under |mutex_| and published through
  // |used_|; emptied only by the holder of |flusher_| (the thread id of a
  // flush under way, 0 when none), so the crash filter writes a stable
  // prefix of whole lines.
  std::unique_ptr<char[]> buffer_;
  std::atomic<size_t> used_{0};
  std::atomic<long> flusher_{0};
  bool flushArmed_ = false;
};

// The program's log in the data root's custom/logs/, whose SDK log is
// named by the settings store.
ClientLog& clientLog();
// The log folder of the data root, with a trailing slash.
QString logFolderPath();

bool initLogFile();
void closeLogFile();
// Hands the program's buffered lines to the system (before the log folder
// is read).
void flushLogFile();
// The program's log from the crash filter: async-signal-safe.
void flushLogOnCrash();
void removeOldLogs();
void writeLogLine(const QString& text);
void logMessageHandler(QtMsgType type,
                       const QMessageLogContext& context,
                       const QString& message);
// Sends |text| as a debug message of the default category, the message
// qDebug().noquote() << text sends, without a debug stream to build and
// copy it into. Callers whose text costs something to make ask the default
// category whether debug messages are on first.
void logDebugText(const QString& text);
// Debug and warning texts from Qt's own noise (unknown properties,
// painter and layout complaints) are dropped; other types never are.
bool isIgnoredLogMessage(QtMsgType type, const QString& message);
// The line (UTF-8, without its CR LF) the handler writes for a message at
// |time| from thread |tid|.
QByteArray formatLogLine(QtMsgType type,
                         const QString& message,
                         const QTime& time,
                         long tid);
