#pragma once

// What the SDK may learn about other processes: their executable's path.
// Access is query-only: nothing here opens a process for writing, signals
// it or reads its memory.

#include <stdint.h>

#include <string>

#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API ProcessTable {
 public:
  virtual ~ProcessTable();

  virtual uint32_t CurrentProcessId() = 0;
  // The full path of the executable of process |pid|; false when the process
  // does not exist or may not be queried by this user.
  virtual bool QueryImagePath(uint32_t pid, std::u16string* path) = 0;
};

// The process table in use; never null.
NYX_OS_API ProcessTable* CurrentProcessTable();
// Makes |table| the one in use (null restores the real one) and returns the
// previous one. The caller keeps ownership; meant for tests.
NYX_OS_API ProcessTable* SetProcessTable(ProcessTable* table);

}  // namespace nyx_os
