/*
 * Gives pages empty join and leave hooks to override, and the check that stops a page's slots when
 * the room window is missing or not working.
 */
#include "room/pages/c_mod_base.h"

#include <QDebug>

#include "room/faces/room_window_face.h"

CModBase::CModBase(QWidget* parent, RoomWindowFace* roomWnd)
    : QWidget(parent), _room_wnd(roomWnd) {}

CModBase::~CModBase() = default;

void CModBase::onRoomJoined() {}

void CModBase::onRoomLeft() {}

bool CModBase::roomWorking(const char* slotName) const {
  const bool working = _room_wnd && _room_wnd->is_working();
  if (!working)
    qDebug() << slotName << " return; _room_wnd.is_working() " << working;
  return working;
}
