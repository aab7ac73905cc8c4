// Prints a crash dump of ours: the signal, the registers and the stack's
// code addresses, each with the mapped file and offset it falls in.
//
//   nyx_dump_reader FILE.dmp

#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "nyx_os/crash_dump.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DUMP\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  platform::CrashDump dump;
  if (!platform::parseCrashDump(text.str(), &dump)) {
    fprintf(stderr, "%s is not a crash dump\n", argv[1]);
    return 1;
  }
  printf("pid %d thread %d signal %d code %d address 0x%llx\n", dump.pid,
         dump.tid, dump.signal, dump.code, (unsigned long long)dump.address);
  for (const auto& m : dump.modules)
    printf("module %s (flags %u)\n", m.first.c_str(), m.second);
  for (const auto& r : dump.registers)
    printf("reg %s 0x%llx %s\n", r.first.c_str(), (unsigned long long)r.second,
           platform::describeAddress(dump, r.second).c_str());
  for (uint64_t frame : dump.frames)
    printf("frame 0x%llx %s\n", (unsigned long long)frame,
           platform::describeAddress(dump, frame).c_str());
  return 0;
}
