/*
 * Tears down the easy-room registry by forwarding its static release() to the inherited Destroy().
 */
#include "src/room/easyroommanager.h"

namespace rtcimp {

void EasyRoomManager::release() {
  Destroy();
}

}  // namespace rtcimp
