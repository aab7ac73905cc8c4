#pragma once

// The client log: every Qt message of the program goes, one line each, into
// one text file per run in custom/logs of the data root, beside the SDK's
// log file. Lines are "[hh:mm:ss]: Word: - thread-id message" with CR LF,
// UTF-8, flushed to the system before the call returns. Any thread may log;
// one mutex serialises opening and writing, so each line is written whole.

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

  // |folder| ends with a slash. |clock| gives the local time of file names
  // and of lines.
  ClientLog(QString folder, SdkLogStarter sdkLog, Clock clock);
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
  // Closes the file; the next line opens a new one.
  void close();
  // Deletes every regular file in the folder last changed more than seven
  // days ago; links and folders stay.
  void removeOld() const;

  // The file lines go to (empty before init).
  QString currentPath() const;
  const QString& folder() const { return folder_; }
  QDateTime now() const { return clock_(); }

 private:
  enum class State { None, Open, Failed };
  bool initLocked();

  const QString folder_;
  const SdkLogStarter sdkLog_;
  const Clock clock_;
  mutable std::mutex mutex_;
  State state_ = State::None;
  int fd_ = -1;
  QString path_;
};

// The program's log in the data root's custom/logs/, whose SDK log is
// named by the settings store.
ClientLog& clientLog();
// The log folder of the data root, with a trailing slash.
QString logFolderPath();

bool initLogFile();
void closeLogFile();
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
