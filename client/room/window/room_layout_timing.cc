/*
 * Gives layout code its time, cursor position and scaled timers. Time and cursor come from a set
 * function, or from the system when it is empty. Timers run on the caller's object and their ids
 * stay in the caller's variable, where 0 means none.
 */
#include "room/window/room_layout_timing.h"

#include <utility>

#include <QCursor>
#include <QDateTime>
#include <QObject>

#include "room/window/room_window_placement.h"

void RoomLayoutTiming::setClock(std::function<qint64()> now) {
  _now = std::move(now);
}

void RoomLayoutTiming::setCursorSource(std::function<QPoint()> globalCursor) {
  _globalCursor = std::move(globalCursor);
}

qint64 RoomLayoutTiming::now() const {
  return _now ? _now() : QDateTime::currentMSecsSinceEpoch();
}

QPoint RoomLayoutTiming::globalCursor() const {
  return _globalCursor ? _globalCursor() : QCursor::pos();
}

int RoomLayoutTiming::interval(int ms) const {
  return room_placement::scaledInterval(ms, _intervalScale);
}

void RoomLayoutTiming::restartTimer(QObject* owner, int* id, int ms) const {
  // Overwriting the id of a running timer would leave it firing with no way to stop it.
  stopTimer(owner, id);
  *id = owner->startTimer(interval(ms), Qt::CoarseTimer);
}

// Resetting the id makes a second stop do nothing.
void RoomLayoutTiming::stopTimer(QObject* owner, int* id) {
  if (*id > 0)
    owner->killTimer(*id);
  *id = 0;
}
