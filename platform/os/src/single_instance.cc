#include "nyx_os/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

std::string SingleInstance::lockFolder(const std::string& fallbackFolder) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : fallbackFolder;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

SingleInstance::Result SingleInstance::acquire(
    const std::string& name,
    const std::string& fallbackFolder) {
  return acquireIn(lockFolder(fallbackFolder), name);
}

SingleInstance::Result SingleInstance::acquireIn(const std::string& folder,
                                                 const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += name + ".lock";
  // Close-on-exec: programs we start must not inherit the lock. A link in
  // the folder is not followed.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return Result::Failed;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0)
    return Result::First;  // the descriptor stays open for the run
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
}

}  // namespace platform
