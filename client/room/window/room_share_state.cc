/*
 * Answers the primary screen's size from an installed source or from Qt; without a screen the size
 * is invalid.
 */
#include "room/window/room_share_state.h"

#include <utility>

#include <QGuiApplication>
#include <QScreen>

void RoomShareState::setScreenSizeSource(std::function<QSize()> source) {
  _screenSize = std::move(source);
}

QSize RoomShareState::primaryScreenSize() const {
  if (_screenSize)
    return _screenSize();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize();
}
