#include "room/window/room_window_parts.h"

namespace {

RoomWindowParts& currentParts() {
  static RoomWindowParts parts;
  return parts;
}

}  // namespace

RoomWindowParts roomWindowParts() {
  return currentParts();
}

void setRoomWindowParts(const RoomWindowParts& parts) {
  currentParts() = parts;
}
