// Records from the room server reach the room as they come: whatever the
// bytes, the room routes or drops them, never crashes.

#include <stddef.h>
#include <stdint.h>

#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"
#include "src/room/roomimp.h"
#include "src/room/roommanager.h"

namespace {

// One room for the whole run, bound to this thread, which is both its
// worker and its event thread: records are handled in the call.
rtcimp::RoomImp* Room() {
  static rtcimp::RoomImp* room = [] {
    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    rtcbase::scoped_refptr<rtcimp::RoomImp> made =
        rtcimp::RoomManager::Instance()->createRoom(nullptr, "fuzz", "u1");
    made->initRoom(nullptr, nullptr, self, self);
    // The screen module, so that desktop messages reach their handlers.
    made->getScreenImp();
    return made.get();
  }();
  return room;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtcimp::RoomImp* room = Room();
  room->HandleRecord(nullptr, reinterpret_cast<const char*>(data),
                     static_cast<int>(size));
  return 0;
}
