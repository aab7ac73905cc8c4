/*
 * Serves a local socket from a thread: run() opens it, waits in poll(), and passes each accepted
 * connection to serveWriter(), which checks the writer's user, reads one packet and emits its
 * parsed pairs. The wake-up descriptor is shared by both waits, so stop() ends the thread whether
 * it is idle or waiting for a writer. The peer check is read by the thread without a lock and has
 * to be set before start().
 */
#include "login/c_recv_param_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "shell/crash_handler.h"

namespace {

const char kFolder[] = "corvala";
const char kName[] = "zezorizudu";

void closeFd(int fd) {
  if (fd >= 0)
    ::close(fd);
}

}  // namespace

// The descriptor is non-blocking so that stop() can drain it until read() fails instead of hanging
// on an empty counter.
CRecvParamThread::CRecvParamThread(QObject* parent)
    : QThread(parent), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  setObjectName("CRecvParamThread");
  prepareCrashStackOnStart(this);
  // A queued connection can carry the map to another thread only when its type is registered.
  qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

// The thread polls wakeFd_ and uses other members, so it must have ended before the descriptor is
// closed.
CRecvParamThread::~CRecvParamThread() {
  stop();
  closeFd(wakeFd_);
}

void CRecvParamThread::stop() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    // The counter stays readable until it is drained, so a wake-up written before run() reaches
    // its poll() is not lost.
    while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
  }
  wait();
  // A later start waits again.
  uint64_t count = 0;
  // Draining must come after wait(): done earlier, it could take the wake-up away before the
  // thread saw it.
  if (wakeFd_ >= 0)
    while (::read(wakeFd_, &count, sizeof(count)) > 0) {
    }
}

QString CRecvParamThread::socketPath() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty())
    return QString();
  return QFile::decodeName(runtime) + "/" + kFolder + "/" + kName;
}

QMap<QString, QString> CRecvParamThread::parseMessage(const QByteArray& message) {
  QMap<QString, QString> map;
  const QStringList parts = QString::fromLocal8Bit(message).split('&');
  for (int i = 0; i < parts.size(); ++i) {
    const QStringList pair = parts[i].split('=');
    // For "a=1&b=&c&d=1=2" the result is a="1" and b="": c gives one piece and d three, so both
    // are skipped.
    if (pair.size() != 2)
      continue;
    qInfo("pipe message args %d key: %s", i, qPrintable(pair[0]));
    map[pair[0]] = pair[1];
  }
  return map;
}

bool CRecvParamThread::woken() const {
  pollfd p = {wakeFd_, POLLIN, 0};
  // A zero timeout only looks; the counter is not consumed, so later polls see the wake-up too.
  return ::poll(&p, 1, 0) > 0;
}

int CRecvParamThread::openSocket(const QString& path, ino_t* inode) {
  const QByteArray file = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
  // Equality is refused as well, which leaves room for the terminating zero in sun_path.
  if (file.size() >= int(sizeof(sockaddr_un::sun_path))) {
    qWarning("named pipe: the socket path is too long");
    return -1;
  }
  if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
    qWarning("named pipe: cannot create its folder (errno %d)", errno);
    return -1;
  }
  // The folder must be ours and no link: it keeps other users out.
  struct stat st;
  if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    qWarning("named pipe: its folder is not the user's own");
    return -1;
  }
  ::chmod(folder.constData(), 0700);
  // Sequenced packets keep message borders, so one recv() yields one whole message. Non-blocking
  // matters for accept4(): if a pending connection vanishes after poll(), the thread must not
  // block where stop() cannot wake it.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    qWarning("Create Pipe Error: %d", errno);
    return -1;
  }
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, file.constData(), size_t(file.size()));
  // A socket that still answers belongs to a client that runs: it keeps
  // serving. One that does not was left by a run that ended uncleanly.
  const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    const bool live =
        ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(probe);
    if (live) {
      qWarning("Create Pipe Error: another client serves the named pipe");
      ::close(fd);
      return -1;
    }
  }
  ::unlink(file.constData());
  // bind() creates the file under this mask, so it has no group or other access even before the
  // chmod(). The mask belongs to the whole process and is put back at once.
  const mode_t old = ::umask(0177);
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (bound != 0 || ::chmod(file.constData(), 0600) != 0 || ::listen(fd, 8) != 0) {
    qWarning("Create Pipe Error: %d", errno);
    ::close(fd);
    return -1;
  }
  if (::stat(file.constData(), &st) == 0)
    *inode = st.st_ino;
  return fd;
}

void CRecvParamThread::serveWriter(int fd) {
  ucred cred;
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    qWarning("named pipe: writer dropped, its credentials are unknown (errno %d)", errno);
    return;
  }
  const bool allowed = peerCheck_ ? peerCheck_(cred.uid) : cred.uid == ::geteuid();
  if (!allowed) {
    qWarning("named pipe: writer of user %u dropped", unsigned(cred.uid));
    return;
  }
  pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(p, 2, kWriterWaitMs);
  } while (ready < 0 && errno == EINTR);
  // Tested before the result of poll(), so a stop wins even when a message is ready too; that
  // message is then not read.
  if (p[1].revents != 0)
    return;
  if (ready <= 0) {
    qWarning("named pipe: writer dropped, it wrote nothing in time");
    return;
  }
  char buffer[kMaxMessage];
  ssize_t n;
  do {
    // MSG_TRUNC: the packet's whole length, so that a longer one is seen.
    n = ::recv(fd, buffer, sizeof(buffer), MSG_TRUNC | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    qWarning("Read Data From Pipe Failed! errno %d", errno);
    return;
  }
  if (n == 0) {
    qWarning("named pipe: writer dropped, it wrote nothing");
    return;
  }
  // With MSG_TRUNC a 300-byte packet gives n = 300 though only 256 bytes were stored; without this
  // check the QByteArray below would read past the buffer.
  if (n > kMaxMessage) {
    qWarning("named pipe: message of %zd bytes dropped (at most %d)", n, kMaxMessage);
    return;
  }
  Q_EMIT sig_joinMeetingParams(parseMessage(QByteArray(buffer, int(n))));
}

void CRecvParamThread::run() {
  if (wakeFd_ < 0)
    return;
  const QString path = socketPath();
  int listenFd = -1;
  // The socket file's inode, for the clean-up at the end.
  ino_t inode = 0;
  if (path.isEmpty())
    qWarning("Create Pipe Error: no XDG_RUNTIME_DIR");
  else
    listenFd = openSocket(path, &inode);
  listening_.store(listenFd >= 0, std::memory_order_release);
  for (;;) {
    pollfd p[2] = {{wakeFd_, POLLIN, 0}, {listenFd, POLLIN, 0}};
    // Without a listening socket only the wake-up descriptor is polled: the thread stays idle
    // until stop().
    const int n = ::poll(p, listenFd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR)
      continue;
    // A wake-up (or a broken descriptor) ends the wait.
    if (n < 0 || p[0].revents != 0)
      break;
    // These conditions persist, so going on would make poll() return at once, again and again.
    if (p[1].revents & (POLLERR | POLLNVAL)) {
      qWarning("named pipe: the socket failed, the service ends");
      break;
    }
    const int conn = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        qWarning("Connection pip failed! error number: %d", errno);
      continue;
    }
    serveWriter(conn);
    ::close(conn);
    if (woken())
      break;
  }
  listening_.store(false, std::memory_order_release);
  if (listenFd >= 0) {
    ::close(listenFd);
    // Only our own socket goes: a later client may have taken the name.
    const QByteArray file = QFile::encodeName(path);
    struct stat st;
    // If the inode could not be read after binding it is still 0, so the comparison fails and the
    // file stays.
    if (::lstat(file.constData(), &st) == 0 && st.st_ino == inode)
      ::unlink(file.constData());
  }
}
