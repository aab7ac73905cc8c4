// The process-wide object of the live service, as far as the engine's shutdown needs it.

#include "nyx/nyx_live.h"

#include <atomic>

namespace vexo {
namespace nyx {

namespace {

// Set by the object's creator; its destructor stops its work.
std::atomic<INYXLive*> g_live{nullptr};

}  // namespace

void INYXLive::release() {
  INYXLive* object = g_live.exchange(nullptr);
  delete object;
}

}  // namespace nyx
}  // namespace vexo
