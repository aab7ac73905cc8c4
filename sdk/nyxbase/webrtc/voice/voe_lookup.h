#pragma once

#include "webrtc/voice/channel_manager.h"

namespace webrtc {
namespace voe {

class SharedData;

// The first checks of most interface operations. Each records its code as
// the engine's last error when it fails.

// False, with 8026, while the engine is not initialised.
bool EngineInitialized(SharedData* shared);
// The channel with id |channel|, or an empty handle with 8002. The handle
// keeps the channel alive while the operation uses it.
ChannelOwner LookUpChannel(SharedData* shared, int channel);

}  // namespace voe
}  // namespace webrtc
