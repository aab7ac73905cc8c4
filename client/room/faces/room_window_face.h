#pragma once

// What the room pages and video panels ask of the room window. The room
// window implements it; widget tests use client/testing/fake_room_window.h.

#include <QRect>
#include <QString>

class RoomWindowFace {
 public:
  virtual ~RoomWindowFace() = default;

  // True until the room window begins to leave the meeting.
  virtual bool is_working() const = 0;
  // Shows |text| in the room window's tip label for |ms| milliseconds.
  virtual void showTipMsg(const QString& text, int ms) = 0;
  // True when the room frame window is full screen.
  virtual bool isFrameFullScreen() const = 0;
  // Stores the flags of the gallery's page buttons; nothing shows or
  // hides until applyPageButtons.
  virtual void setPageButtonsVisible(bool hasPrevious, bool hasNext) = 0;
  virtual void applyPageButtons() = 0;

  // What the participants list asks. A window without a room (the views'
  // demo programs) answers with no user and no host.
  // The own user id of the room, without a device suffix.
  virtual QString getUserId() const { return QString(); }
  // True when the own user is the room's host.
  virtual bool isHost() const { return false; }
  // True when |uid| is the room's host id.
  virtual bool isHostUser(const QString& /*uid*/) const { return false; }
  // The participant menu of a row of the participants list.
  virtual void slot_userItemMenu(QString& /*uid*/) {}

  // What the screen toolbar asks while the local screen is shared.
  // Invites |uid| to control the local screen: 0 when the invitation went
  // out, else the reason it did not.
  virtual int invateRemoteContrl(const QString& /*uid*/,
                                 const QString& /*uname*/) {
    return -1;
  }
  // Ends the remote control of the local screen.
  virtual void termialRemoteContrl() {}
  // True when the local user is the one sharing the screen.
  virtual bool isSelfSharing() const { return false; }
  // The display name of a participant of the room.
  virtual QString getUserName(const QString& /*uid*/) const { return QString(); }
};
