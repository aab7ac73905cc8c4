#pragma once

// What the room window's topic classes ask of the window that owns them,
// beyond what its pages ask (RoomWindowFace): the host's and the share
// button's looks, the focus video, the invite page, the conference
// information panel, the way out of the meeting, the extension prompt's
// answers and the toolbar buttons' slots. The room window implements it;
// on the GUI thread.

#include "room/faces/room_window_face.h"

class PPC_Info;

class RoomWindowCalls : public RoomWindowFace {
 public:
  // How long a tip shows (milliseconds).
  static constexpr int kTipMs = 3000;

  // The looks that follow the host, the focus video and the invite page.
  virtual void updateHostDisplay() = 0;
  virtual void updateFocusView() = 0;
  virtual void updateShareButton() = 0;
  virtual void refreshInvitePage() = 0;

  // The conference information panel, built when first asked for; its
  // change is told to the window's listeners.
  virtual PPC_Info* confInfoPanel() const = 0;
  virtual void emitConfInfoChanged() = 0;
  // Tells the conference's owner that the own client refuses the host's
  // camera request (|action|) on the owner's device |deviceCode|.
  virtual void sendCameraRefusal(int deviceCode, int action) = 0;
  // The extension prompt's answers.
  virtual void slot_selectMinute(int minute) = 0;
  virtual void slot_selectMinute_close() = 0;

  // The way out: the popups and the layout button hidden, the room left,
  // the leave told.
  virtual void hidePopups() = 0;
  virtual void hideLayoutButton() = 0;
  virtual void LeavRoom() = 0;
  virtual void emitLeaveRoom() = 0;

  // The slots of the screen toolbar's buttons.
  virtual void showUsersList(bool checked) = 0;
  virtual void showChatsList(bool checked) = 0;
  virtual void showInviteing(bool checked) = 0;
  virtual void slots_open_Annotation(bool on) = 0;
  virtual void slot_up_screen_menu(bool checked) = 0;
  virtual void onRoomdoleave() = 0;
};
