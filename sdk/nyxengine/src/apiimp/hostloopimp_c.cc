// The host loop of the engine's main thread for C hosts, which have no
// event loop of their own to pump it.

#include <poll.h>

#include "nyx/nyx_capi.h"
#include "src/nyxbase/rtthread.h"

extern "C" {

int nyx_hostloop_getFd(void) {
  return rtcbase::RtThread::mainThread()->hostLoopFd();
}

int nyx_hostloop_pump(int timeoutMs) {
  rtcbase::RtThread* main = rtcbase::RtThread::mainThread();
  if (!main->isCurrent())
    return NYX_ERR_WRONG_STATUS;
  const int fd = main->hostLoopFd();
  if (fd >= 0 && timeoutMs != 0) {
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, timeoutMs);
  }
  main->pumpHostLoop();
  return NYX_OK;
}

}  // extern "C"
