#include "room/window/room_window_parts.h"

namespace {

// What the process builds its room windows from; the GUI thread's.
RoomWindowParts gParts;

}  // namespace

RoomWindowParts roomWindowParts() {
  return gParts;
}

void setRoomWindowParts(const RoomWindowParts& parts) {
  gParts = parts;
}
