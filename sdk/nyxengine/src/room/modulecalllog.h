#pragma once

// The binding steps of a room's modules (construction, Init, UnInit,
// message entry, destruction) as lines "Class::Operation", in the order
// they happened, across all rooms of the process. The room's orders of
// creating, binding, unbinding and deleting its modules rest on them.
// Nothing is kept until Enable(true): a room in use writes no lines.

#include <string>
#include <vector>

namespace rtcbase {
class RtThread;
}

namespace rtcimp {

class ModuleCallLog {
 public:
  struct Entry {
    std::string line;
    rtcbase::RtThread* thread;  // the SDK thread it was written on, or null
  };

  static void Enable(bool on);
  // Keeps |line| while enabled; safe from any thread.
  static void Record(const std::string& line);
  // The lines kept so far, which are forgotten.
  static std::vector<std::string> Take();
  static std::vector<Entry> TakeEntries();
};

}  // namespace rtcimp
