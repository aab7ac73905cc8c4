/*
 * Entry checks shared by interface methods: the error code is stored here, so a caller only has to
 * turn false or an invalid handle into its own failure return.
 */
#include "webrtc/voice/voe_lookup.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/shared_data.h"

namespace webrtc {
namespace voe {

bool EngineInitialized(SharedData* shared) {
  if (shared->statistics().Initialized())
    return true;
  shared->SetLastError(VE_NOT_INITIALIZED, kTraceError);
  return false;
}

ChannelOwner LookUpChannel(SharedData* shared, int channel) {
  ChannelOwner owner = shared->channel_manager().GetChannel(channel);
  if (!owner.IsValid())
    shared->SetLastError(VE_CHANNEL_NOT_FOUND, kTraceError);
  // An invalid owner is returned too, so test IsValid() before using channel().
  return owner;
}

}  // namespace voe
}  // namespace webrtc
