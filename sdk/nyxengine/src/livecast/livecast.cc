// The process-wide object of the livecast, as far as the engine's shutdown needs it.

#include "nyx/nyx_livecast.h"

#include <atomic>

namespace vexo {
namespace nyx {

namespace {

// Set by the object's creator; its destructor stops its work.
std::atomic<ILivecast*> g_livecast{nullptr};

}  // namespace

void ILivecast::release() {
  ILivecast* object = g_livecast.exchange(nullptr);
  delete object;
}

}  // namespace nyx
}  // namespace vexo
