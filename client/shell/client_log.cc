#include "shell/client_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringMatcher>
#include <QTimer>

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

long currentThreadId() {
  thread_local const long id = long(::gettid());
  return id;
}

// The process's log, for the crash filter (set once it exists).
std::atomic<ClientLog*> g_processLog{nullptr};

}  // namespace

ClientLog::ClientLog(QString folder,
                     SdkLogStarter sdkLog,
                     Clock clock,
                     FlushScheduler scheduler)
    : folder_(std::move(folder)),
      sdkLog_(std::move(sdkLog)),
      clock_(std::move(clock)),
      scheduler_(std::move(scheduler)) {
  if (scheduler_)
    buffer_.reset(new char[kBufferSize]);
}

ClientLog::~ClientLog() {
  close();
}

bool ClientLog::takeFlusher(bool bounded) {
  // The system call, not the cached id: this runs in a signal handler too.
  const long self = long(::gettid());
  // A crash inside a flush of this very thread cannot wait for it.
  if (bounded && flusher_.load(std::memory_order_acquire) == self)
    return false;
  for (int tries = 0;; ++tries) {
    long none = 0;
    if (flusher_.compare_exchange_weak(none, self, std::memory_order_acquire))
      return true;
    // A flush of another thread ends within a write; a crashing thread
    // does not wait for ever on one that will not.
    if (bounded && tries > 100000)
      return false;
    sched_yield();
  }
}

void ClientLog::releaseFlusher() {
  flusher_.store(0, std::memory_order_release);
}

void ClientLog::writeBuffered() {
  const size_t used = used_.load(std::memory_order_acquire);
  const int fd = fd_.load(std::memory_order_acquire);
  if (used > 0 && fd >= 0)
    writeAll(fd, buffer_.get(), used);
  used_.store(0, std::memory_order_release);
}

void ClientLog::flushLocked() {
  flushArmed_ = false;
  if (!buffer_ || used_.load(std::memory_order_relaxed) == 0)
    return;
  takeFlusher(false);
  writeBuffered();
  releaseFlusher();
}

void ClientLog::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  flushLocked();
}

void ClientLog::flushOnCrash() {
  if (!buffer_ || !takeFlusher(true))
    return;
  writeBuffered();
  releaseFlusher();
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
  writeUtf8(text.toUtf8());
}

void ClientLog::writeUtf8(QByteArray bytes) {
  if (tl_writing)
    return;
  WritingMark mark;
  bytes += "\r\n";
  const size_t size = size_t(bytes.size());
  bool arm = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::None)
      initLocked();
    if (state_ != State::Open)
      return;
    if (!buffer_) {
      writeAll(fd_, bytes.constData(), size);
      return;
    }
    size_t used = used_.load(std::memory_order_relaxed);
    if (used + size > kBufferSize) {
      flushLocked();
      used = 0;
    }
    if (size > kBufferSize) {
      writeAll(fd_, bytes.constData(), size);
      return;
    }
    // Past |used_|: the crash filter never reads these bytes before they
    // are published whole.
    std::memcpy(buffer_.get() + used, bytes.constData(), size);
    used_.store(used + size, std::memory_order_release);
    if (!flushArmed_)
      arm = flushArmed_ = true;
  }
  // Outside the lock: the scheduler may post to another thread.
  if (arm && !scheduler_())
    flush();
}

void ClientLog::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  flushLocked();
  // Not while the crash filter writes: the number could name another file
  // by the time it writes.
  takeFlusher(false);
  const int fd = fd_.exchange(-1);
  if (fd >= 0)
    ::close(fd);
  releaseFlusher();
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

QString ClientLog::currentPath() {
  std::lock_guard<std::mutex> lock(mutex_);
  flushLocked();
  return path_;
}

QString logFolderPath() {
  return getDataPath() + "custom/logs/";
}

namespace {

// How long a line may wait in the buffer before it is written.
constexpr int kFlushDelayMs = 100;

// The flush timer runs on the application's thread; a line logged on any
// thread arms it through that thread's event queue.
bool scheduleProcessFlush() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return false;
  QMetaObject::invokeMethod(
      app,
      [] { QTimer::singleShot(kFlushDelayMs, [] { clientLog().flush(); }); },
      Qt::QueuedConnection);
  return true;
}

void flushAtExit() {
  if (ClientLog* log = g_processLog.load())
    log->flush();
}

}  // namespace

ClientLog& clientLog() {
  // Never destroyed: threads may still log while the process exits.
  static ClientLog* log = [] {
    ClientLog* made = new ClientLog(
        logFolderPath(),
        [](const QString& folder) {
          CSettingManager::instance()->initSdkLog(folder);
        },
        [] { return QDateTime::currentDateTime(); }, &scheduleProcessFlush);
    g_processLog.store(made);
    std::atexit(&flushAtExit);
    return made;
  }();
  return *log;
}

bool initLogFile() {
  return clientLog().init();
}

void closeLogFile() {
  clientLog().close();
}

void flushLogFile() {
  clientLog().flush();
}

void flushLogOnCrash() {
  if (ClientLog* log = g_processLog.load())
    log->flushOnCrash();
}

void removeOldLogs() {
  clientLog().removeOld();
}

void writeLogLine(const QString& text) {
  clientLog().write(text);
}

void logDebugText(const QString& text) {
  // The context qDebug() gives in a release build: no file, line or
  // function, the default category.
  static const QMessageLogContext context(nullptr, 0, nullptr, "default");
  qt_message_output(QtDebugMsg, context, text);
}

bool isIgnoredLogMessage(QtMsgType type, const QString& message) {
  if (type != QtDebugMsg && type != QtWarningMsg)
    return false;
  // Every debug line is searched for the three words: matchers made once
  // skip ahead by their word's length instead of trying every position.
  static const QStringMatcher noise[] = {
      QStringMatcher(QStringLiteral("Unknown property")),
      QStringMatcher(QStringLiteral("QPainter")),
      QStringMatcher(QStringLiteral("QLayout"))};
  for (const QStringMatcher& word : noise) {
    if (word.indexIn(message) >= 0)
      return true;
  }
  return false;
}

QByteArray formatLogLine(QtMsgType type,
                         const QString& message,
                         const QTime& time,
                         long tid) {
  const int fields[] = {time.hour(), time.minute(), time.second()};
  char stamp[] = "[00:00:00]: ";
  for (int i = 0; i < 3; ++i) {
    stamp[1 + 3 * i] = char('0' + fields[i] / 10 % 10);
    stamp[2 + 3 * i] = char('0' + fields[i] % 10);
  }
  // The message as the C string it travels as: an embedded zero ends it.
  const QByteArray text = message.toUtf8();
  const char* word = severityWord(type);
  // " - " tid " ", the digits written from the end.
  char id[24];
  char* at = id + sizeof(id);
  *--at = ' ';
  unsigned long magnitude = tid < 0 ? 0ul - (unsigned long)tid : (unsigned long)tid;
  do {
    *--at = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (tid < 0)
    *--at = '-';
  at -= 3;
  std::memcpy(at, " - ", 3);
  const int idSize = int(id + sizeof(id) - at);
  QByteArray line;
  line.reserve(int(sizeof(stamp)) + 12 + idSize + text.size() + 2);
  line.append(stamp, int(sizeof(stamp)) - 1);
  line.append(word);
  line.append(at, idSize);
  line.append(text.constData(), int(qstrnlen(text.constData(), uint(text.size()))));
  return line;
}

namespace {

// The local time of the current second, worked out once a second per thread:
// a line costs no time-zone conversion.
QTime lineTime() {
  thread_local time_t second = -1;
  thread_local QTime cached;
  const time_t now = ::time(nullptr);
  if (now != second) {
    struct tm local;
    localtime_r(&now, &local);
    cached = QTime(local.tm_hour, local.tm_min, local.tm_sec);
    second = now;
  }
  return cached;
}

}  // namespace

void logMessageHandler(QtMsgType type,
                       const QMessageLogContext&,
                       const QString& message) {
  if (isIgnoredLogMessage(type, message))
    return;
  clientLog().writeUtf8(
      formatLogLine(type, message, lineTime(), currentThreadId()));
}
