#include "webrtc/system_wrappers/include/sleep.h"

#include <errno.h>
#include <time.h>

namespace webrtc {

void SleepMs(int msecs) {
  if (msecs <= 0)
    return;
  timespec left;
  left.tv_sec = msecs / 1000;
  left.tv_nsec = static_cast<long>(msecs % 1000) * 1000000L;
  // A signal handler must not cut the sleep short.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace webrtc
