#include "login/c_recv_param_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

CRecvParamThread::CRecvParamThread(QObject* parent)
    : QThread(parent), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  setObjectName("CRecvParamThread");
}

CRecvParamThread::~CRecvParamThread() {
  stop();
  if (wakeFd_ >= 0)
    ::close(wakeFd_);
}

void CRecvParamThread::stop() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
  }
  wait();
}

void CRecvParamThread::run() {
  if (wakeFd_ < 0)
    return;
  for (;;) {
    pollfd p = {wakeFd_, POLLIN, 0};
    const int n = ::poll(&p, 1, -1);
    if (n < 0 && errno == EINTR)
      continue;
    // A wake-up (or a broken descriptor) ends the wait.
    break;
  }
  uint64_t count = 0;
  while (::read(wakeFd_, &count, sizeof(count)) > 0) {
  }
}
