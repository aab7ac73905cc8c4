#include "webrtc/base/platform_file.h"

#include <unistd.h>

namespace rtc {

bool ClosePlatformFile(PlatformFile file) {
  // No retry on EINTR: Linux has released the descriptor already, and a
  // second close could hit one that another thread just opened.
  return close(file) == 0;
}

FILE* FdopenPlatformFileForWriting(PlatformFile file) {
  if (file == kInvalidPlatformFileValue)
    return nullptr;
  return fdopen(file, "w");
}

}  // namespace rtc
