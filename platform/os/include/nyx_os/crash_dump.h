#pragma once

// Our crash dump: a small text file that tells where the process was when
// it crashed, without any of its memory (dumps travel with feedback). It
// holds the signal and its information, the crashing thread's registers
// that point into a mapping, the process's mappings (/proc/self/maps) and
// the code addresses found in the top 64 KiB of the crashing stack.
//
//   NYXDUMP 1
//   pid 4711
//   signal 11 code 1 address 0x0
//   module 5 /usr/bin/program          (a mapped file and its write flags)
//   thread 4711
//   reg rip 0x55d0c1a2b3c4
//   frame 0x55d0c1a2b000
//   maps
//   ... the lines of /proc/self/maps ...
//   end
//
// writeCrashDump is async-signal-safe; parseCrashDump reads a dump back.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx_os/crash_guard.h"
#include "nyx_os_export.h"

namespace platform {

// What a dump filter is asked about.
enum class DumpCallbackType {
  Module,         // a mapped file: may trim its write flags
  Thread,         // the crashing thread
  ThreadEx,       // the crashing thread's extended state
  IncludeThread,  // whether the crashing thread is looked at at all
  IncludeModule,  // whether a mapped file is looked at at all
  Memory,         // a memory range (never asked: dumps hold no memory)
  Cancel,         // whether to stop (never asked)
};

struct DumpCallbackInput {
  DumpCallbackType type = DumpCallbackType::Module;
  const char* modulePath = nullptr;  // Module, IncludeModule
};

// Write flags of a module.
constexpr uint32_t kModuleWriteModule = 0x1;
constexpr uint32_t kModuleWriteDataSeg = 0x2;
constexpr uint32_t kModuleWriteCodeSegs = 0x4;

struct DumpCallbackOutput {
  uint32_t moduleWriteFlags = 0;
};

// Whether the item asked about goes into the dump.
using DumpCallback = bool (*)(void* param,
                              const DumpCallbackInput* input,
                              DumpCallbackOutput* output);

// Writes the dump of this process to |fd|; |pointers| may be null (no
// thread part then), |callback| too (everything included). Async-signal-safe.
NYX_OS_API bool writeCrashDump(int fd,
                               const ExceptionPointers* pointers,
                               DumpCallback callback,
                               void* param);

struct CrashMapping {
  uint64_t start = 0, end = 0, offset = 0;
  std::string perms, path;
};

struct CrashDump {
  int pid = 0, tid = 0, signal = 0, code = 0;
  uint64_t address = 0;
  std::vector<std::pair<std::string, uint32_t>> modules;
  std::vector<std::pair<std::string, uint64_t>> registers;
  std::vector<uint64_t> frames;
  std::vector<CrashMapping> maps;
};

// Reads a dump; false (and |dump| unspecified) for anything malformed.
NYX_OS_API bool parseCrashDump(const std::string& text, CrashDump* dump);

// "file+0xoffset" for an address inside a mapped file, "[name]+0x..." for
// a named anonymous one, "?" elsewhere.
NYX_OS_API std::string describeAddress(const CrashDump& dump, uint64_t address);

}  // namespace platform
