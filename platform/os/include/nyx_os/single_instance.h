#pragma once

// One running copy of a program per user: an exclusive lock on
// NAME.lock in $XDG_RUNTIME_DIR (else a folder the caller gives). The lock
// is held for the rest of the process; the kernel frees it when the
// process ends, however it ends.

#include <string>

#include "nyx_os_export.h"

namespace platform {

class NYX_OS_API SingleInstance {
 public:
  enum class Result {
    First,           // the lock is ours
    AlreadyRunning,  // another holder has it
    Failed,          // no lock could be had at all
  };

  // Takes the lock of |name| in |folder|, or in $XDG_RUNTIME_DIR (else
  // |fallbackFolder|) when |folder| is empty.
  static Result acquire(const std::string& name,
                        const std::string& fallbackFolder = std::string());
  static Result acquireIn(const std::string& folder, const std::string& name);
  // Where acquire looks.
  static std::string lockFolder(const std::string& fallbackFolder);
};

}  // namespace platform
