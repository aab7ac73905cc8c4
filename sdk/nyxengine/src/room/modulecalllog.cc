/*
 * Keeps one process-wide list of entries behind a mutex: Record appends while the atomic flag is
 * on, and both Take forms empty the list, so an entry reaches one caller only.
 */
#include "src/room/modulecalllog.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "src/nyxbase/rtthread.h"

namespace rtcimp {

namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_linesLock;
std::vector<ModuleCallLog::Entry> g_entries;  // guarded by g_linesLock

}  // namespace

void ModuleCallLog::Enable(bool on) {
  g_enabled = on;
  if (!on)
    Take();
}

void ModuleCallLog::Record(const std::string& line) {
  if (!g_enabled)
    return;
  // Looked up before locking, so the mutex covers only the append.
  rtcbase::RtThread* thread = rtcbase::RtThread::current();
  std::lock_guard<std::mutex> lock(g_linesLock);
  g_entries.push_back(Entry{line, thread});
}

std::vector<std::string> ModuleCallLog::Take() {
  std::vector<std::string> lines;
  for (Entry& entry : TakeEntries())
    lines.push_back(std::move(entry.line));
  return lines;
}

std::vector<ModuleCallLog::Entry> ModuleCallLog::TakeEntries() {
  std::lock_guard<std::mutex> lock(g_linesLock);
  std::vector<Entry> entries;
  // Swapping leaves the shared list empty without copying entries under the lock.
  entries.swap(g_entries);
  return entries;
}

}  // namespace rtcimp
