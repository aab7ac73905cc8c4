#pragma once

// What the remote-control title label asks of the remote-control page
// (CRemoteMod): the status of the side the room's mode chooses, applying
// for and giving up control of the watched desktop, and the room window
// for its tips. The page implements it; the page drives the label through
// the room window, so the label needs no more of it.

#include <QString>

class RoomWindowFace;

class RemoteControlFace {
 public:
  virtual ~RemoteControlFace() = default;

  virtual int getStatus() = 0;
  virtual int applyCtrl(const QString& userId) = 0;
  virtual int cancelCtrl(const QString& userId) = 0;
  virtual RoomWindowFace* roomWindow() const = 0;
};
