// The process-wide object of the outgoing-device service, as far as the engine's shutdown needs it.

#include "nyx/nyx_outgoing.h"

#include <atomic>

namespace vexo {
namespace nyx {

namespace {

// Set by the object's creator; its destructor stops its work.
std::atomic<INYXOutgoing*> g_outgoing{nullptr};

}  // namespace

void INYXOutgoing::release() {
  INYXOutgoing* object = g_outgoing.exchange(nullptr);
  delete object;
}

}  // namespace nyx
}  // namespace vexo
