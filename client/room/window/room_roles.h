#pragma once

// The views the room-wide roles are shown on as this room window last set
// them: the focus video's view and the lecturer's view with the sound
// level the lecturer was chosen at. One per room window, on the GUI
// thread; the video page owns the views.

class CVideoView;

class RoomRoles {
 public:
  // The view whose user this client made the focus video; null when none.
  CVideoView* focusView() const { return _focusView; }
  void setFocusView(CVideoView* view) { _focusView = view; }
  // The view of the lecturer the host chose, and the level it was chosen
  // at.
  CVideoView* lecturerView() const { return _lecturerView; }
  int lecturerLevel() const { return _lecturerLevel; }
  void setLecturer(CVideoView* view, int level) {
    _lecturerView = view;
    _lecturerLevel = level;
  }

 private:
  CVideoView* _focusView = nullptr;
  CVideoView* _lecturerView = nullptr;
  int _lecturerLevel = 0;
};
