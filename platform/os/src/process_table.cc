/*
 * Tells which process is running and which executable a pid runs. CurrentProcessTable hands out
 * the installed table, or else a /proc reader made on first use; SetProcessTable swaps the
 * installed one atomically.
 */
#include "nyx_os/process_table.h"

#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

#include "text.h"

namespace nyx_os {

namespace {

// Reads /proc only: the executable link is readable for the user's own
// processes and refused for others', which then count as unknown.
class ProcfsProcessTable : public ProcessTable {
 public:
  uint32_t CurrentProcessId() override {
    return static_cast<uint32_t>(getpid());
  }

  bool QueryImagePath(uint32_t pid, std::u16string* path) override {
    path->clear();
    if (pid == 0)
      return false;
    char link[32];
    snprintf(link, sizeof(link), "/proc/%u/exe", pid);
    char target[PATH_MAX];
    ssize_t length = readlink(link, target, sizeof(target));
    // readlink cuts a long target silently and adds no terminator, so a full buffer counts as
    // failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(target))
      return false;
    *path = Utf8ToUtf16(target, static_cast<size_t>(length));
    return true;
  }
};

std::atomic<ProcessTable*> g_installed{nullptr};

ProcessTable* RealProcessTable() {
  // Not deleted, so callers may still use it during static destruction.
  static ProcessTable* real = new ProcfsProcessTable();
  return real;
}

}  // namespace

ProcessTable::~ProcessTable() = default;

ProcessTable* CurrentProcessTable() {
  ProcessTable* installed = g_installed.load();
  return installed ? installed : RealProcessTable();
}

// Null brings back the real table; the result is what callers got before, fit for restoring.
ProcessTable* SetProcessTable(ProcessTable* table) {
  ProcessTable* previous = g_installed.exchange(table);
  return previous ? previous : RealProcessTable();
}

}  // namespace nyx_os
