#pragma once

// The base of every room module page: a plain widget that knows the room
// window, which is also its Qt parent.

#include <QWidget>

class RoomWindowFace;

class CModBase : public QWidget {
  Q_OBJECT
 public:
  CModBase(QWidget* parent, RoomWindowFace* roomWnd);
  ~CModBase() override;

  // Called by the room window on the pages of its page list after a
  // successful join and when the room is left.
  virtual void onRoomJoined();
  virtual void onRoomLeft();

 protected:
  // Every module event's slot starts with this: false (after writing
  // "<slot> return; _room_wnd.is_working() false") once the room window
  // has begun to leave the meeting, or when there is no room window.
  bool roomWorking(const char* slotName) const;

  RoomWindowFace* _room_wnd;
};
