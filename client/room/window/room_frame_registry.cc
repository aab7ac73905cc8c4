/*
 * Holds one process-wide hash from room id to frame pointer. The hash does not own the frames, so
 * an entry is good only while its frame lives and has to be removed before the frame goes.
 */
#include "room/window/room_frame_registry.h"

#include <QHash>

namespace {

// Built at the first call, so a caller running during static initialization still finds a
// constructed map.
QHash<QString, CWndManger*>& frames() {
  static QHash<QString, CWndManger*> map;
  return map;
}

}  // namespace

CWndManger* findRoomFrame(const QString& roomId) {
  return frames().value(roomId, nullptr);
}

void registerRoomFrame(const QString& roomId, CWndManger* frame) {
  frames().insert(roomId, frame);
}

void updateRoomFrameKey(const QString& oldId, const QString& newId) {
  auto it = frames().find(oldId);
  if (it == frames().end() || oldId == newId)
    return;
  // Read before the erase, which invalidates the iterator.
  CWndManger* frame = it.value();
  frames().erase(it);
  frames().insert(newId, frame);
}

void unregisterRoomFrame(const QString& roomId, const CWndManger* frame) {
  auto it = frames().find(roomId);
  if (it != frames().end() && it.value() == frame)
    frames().erase(it);
}

int roomFrameCount() {
  return frames().size();
}
