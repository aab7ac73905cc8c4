#pragma once

// The process-wide registry of the easy rooms, one per room id. The engine
// releases it, and closes every easy room with it, when it is
// uninitialised; the next IEasyRoom::obtain makes a new one.

#include "nyx/nyx_easyroom.h"
#include "src/livecast/easyroomimp.h"
#include "src/livecast/objmanager.h"

namespace rtcimp {

class EasyRoomManager
    : public ObjManager<EasyRoomImp, vexo::nyx::IEasyRoom, EasyRoomManager> {
 public:
  // Closes every easy room and deletes the registry; does nothing while
  // there is none.
  static void release();
};

}  // namespace rtcimp
