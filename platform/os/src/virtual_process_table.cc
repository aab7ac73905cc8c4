/*
 * Maps process ids to image paths, filled by AddProcess and searched by QueryImagePath under one
 * mutex; the current pid comes from the constructor.
 */
#include "nyx_os/virtual_process_table.h"

namespace nyx_os {

VirtualProcessTable::VirtualProcessTable(uint32_t current_pid)
    : current_pid_(current_pid) {}

VirtualProcessTable::~VirtualProcessTable() = default;

void VirtualProcessTable::AddProcess(uint32_t pid,
                                     const std::u16string& image_path) {
  std::lock_guard<std::mutex> lock(mutex_);
  processes_[pid] = image_path;
}

uint32_t VirtualProcessTable::CurrentProcessId() {
  return current_pid_;
}

bool VirtualProcessTable::QueryImagePath(uint32_t pid, std::u16string* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared before the lookup, so an unknown pid leaves an empty path, not an old one.
  path->clear();
  auto it = processes_.find(pid);
  if (it == processes_.end())
    return false;
  *path = it->second;
  return true;
}

}  // namespace nyx_os
