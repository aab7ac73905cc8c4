#include "shell/client_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/app_dir.h"
#include "shell/setting_manager.h"

namespace {

// A line the log itself raises while it writes (the SDK's log set-up, a
// failing write) is dropped instead of waiting on the log's own mutex.
thread_local bool tl_writing = false;

class WritingMark {
 public:
  WritingMark() { tl_writing = true; }
  ~WritingMark() { tl_writing = false; }
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

const char* severityWord(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "Debug:";
    case QtWarningMsg:
      return "Warning:";
    case QtCriticalMsg:
      return "Critical:";
    case QtFatalMsg:
      return "Fatal:";
    case QtInfoMsg:
      return "Info:";
  }
  return "";
}

}  // namespace

ClientLog::ClientLog(QString folder, SdkLogStarter sdkLog, Clock clock)
    : folder_(std::move(folder)),
      sdkLog_(std::move(sdkLog)),
      clock_(std::move(clock)) {}

ClientLog::~ClientLog() {
  close();
}

bool ClientLog::init() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == State::None)
    initLocked();
  return state_ == State::Open;
}

// Runs under the mutex: two threads logging their first lines at once
// would otherwise each make a file and hand the SDK a log of its own.
bool ClientLog::initLocked() {
  QDir().mkpath(folder_);
  if (sdkLog_)
    sdkLog_(folder_);
  const QString path =
      folder_ + clock_().toString("yyyy-MM-dd_hhmmss") + ".txt";
  const QByteArray name = QFile::encodeName(path);
  // A second start in the same second continues the same file. A link in
  // the folder is never followed.
  fd_ = ::open(name.constData(),
               O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    state_ = State::Open;
    path_ = path;
    return true;
  }
  struct stat st;
  if (::lstat(name.constData(), &st) == 0) {
    // The file is there and refuses us: keep the failure, drop lines.
    state_ = State::Failed;
    path_ = path;
  } else {
    // Nothing could be made: the next line tries again under a new name.
    state_ = State::None;
    path_.clear();
  }
  return false;
}

void ClientLog::write(const QString& text) {
  if (tl_writing)
    return;
  WritingMark mark;
  QByteArray bytes = text.toUtf8();
  bytes += "\r\n";
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == State::None)
    initLocked();
  if (state_ == State::Open)
    writeAll(fd_, bytes.constData(), size_t(bytes.size()));
}

void ClientLog::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  state_ = State::None;
  path_.clear();
}

void ClientLog::removeOld() const {
  QDir dir(folder_);
  if (!dir.exists())
    return;
  const QDateTime limit = clock_().addDays(-7);
  const QFileInfoList files = dir.entryInfoList(
      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
      QDir::Time);
  for (const QFileInfo& file : files) {
    if (file.isSymLink() || !file.isFile())
      continue;
    if (file.lastModified() < limit)
      QFile::remove(file.absoluteFilePath());
  }
}

QString ClientLog::currentPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

QString logFolderPath() {
  return getDataPath() + "custom/logs/";
}

ClientLog& clientLog() {
  // Never destroyed: threads may still log while the process exits.
  static ClientLog* log = new ClientLog(
      logFolderPath(),
      [](const QString& folder) {
        CSettingManager::instance()->initSdkLog(folder);
      },
      [] { return QDateTime::currentDateTime(); });
  return *log;
}

bool initLogFile() {
  return clientLog().init();
}

void closeLogFile() {
  clientLog().close();
}

void removeOldLogs() {
  clientLog().removeOld();
}

void writeLogLine(const QString& text) {
  clientLog().write(text);
}

bool isIgnoredLogMessage(QtMsgType type, const QString& message) {
  if (type != QtDebugMsg && type != QtWarningMsg)
    return false;
  return message.contains("Unknown property") || message.contains("QPainter") ||
         message.contains("QLayout");
}

QString formatLogLine(QtMsgType type,
                      const QString& message,
                      const QDateTime& time,
                      long tid) {
  // The message as the C string it travels as: an embedded zero ends it.
  const QString text = QString::fromUtf8(message.toUtf8().constData());
  return QString("[%1]: %2 - %3 %4")
      .arg(time.toString("hh:mm:ss"), QString::fromLatin1(severityWord(type)),
           QString::number(tid), text);
}

void logMessageHandler(QtMsgType type,
                       const QMessageLogContext&,
                       const QString& message) {
  if (isIgnoredLogMessage(type, message))
    return;
  ClientLog& log = clientLog();
  log.write(formatLogLine(type, message, log.now(), long(::gettid())));
}
