// The process-wide object of the recording service, as far as the engine's shutdown needs it.

#include "nyx/nyx_record.h"

#include <atomic>

namespace vexo {
namespace nyx {

namespace {

// Set by the object's creator; its destructor stops its work.
std::atomic<INYXRecord*> g_record{nullptr};

}  // namespace

void INYXRecord::release() {
  INYXRecord* object = g_record.exchange(nullptr);
  delete object;
}

}  // namespace nyx
}  // namespace vexo
