#pragma once

// What the room window asks of the frame dialog around it. The frame
// (CWndManger) hands itself to the room window it makes; the room window
// reaches its frame through this face alone.

#include <QString>

class CTipsDlg;
class CWndManger;
class QWidget;

class RoomFrameFace {
 public:
  virtual ~RoomFrameFace() = default;

  // The frame's own top-level window, and the frame dialog as the room
  // window's GetSelfMgr names it.
  virtual QWidget* frameWidget() = 0;
  virtual CWndManger* frameDialog() = 0;
  // Tells the lobby that the meeting's frame goes, with |code|
  // (sig_close_hide).
  virtual void emitCloseHide(int code) = 0;
  // The title bar: hidden in full screen, its title text, and the room's
  // real id once the server gives it.
  virtual void HideTitle() = 0;
  virtual void updateWndTitle(QString str) = 0;
  virtual void updateRealyRoomId(QString rid) = 0;
  // Merges (|checked|) the participants list into the room window or
  // separates it.
  virtual void slot_combinUserPage(bool checked) = 0;
  // The notice tip over the room window, made when first asked for.
  virtual CTipsDlg* getTipsDlg() const = 0;
};
