#pragma once

// Processes with the executable paths a test gives them.

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>

#include "nyx_os/process_table.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualProcessTable : public ProcessTable {
 public:
  // |current_pid| is the id CurrentProcessId reports.
  explicit VirtualProcessTable(uint32_t current_pid);
  ~VirtualProcessTable() override;

  void AddProcess(uint32_t pid, const std::u16string& image_path);

  // ProcessTable. A pid that was not added cannot be queried.
  uint32_t CurrentProcessId() override;
  bool QueryImagePath(uint32_t pid, std::u16string* path) override;

 private:
  const uint32_t current_pid_;
  mutable std::mutex mutex_;
  std::map<uint32_t, std::u16string> processes_;
};

}  // namespace nyx_os
