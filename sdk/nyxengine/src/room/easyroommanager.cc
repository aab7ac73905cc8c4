#include "src/room/easyroommanager.h"

namespace rtcimp {

// No easy room can be made yet, so there is never a manager to release.
void EasyRoomManager::release() {}

}  // namespace rtcimp
