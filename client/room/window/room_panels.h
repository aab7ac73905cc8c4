#pragma once

// The room window's toolbars and panels that are built when first asked
// for: the screen toolbar, the recording toolbar and the network state
// dialog are built here for the window that owns this, and what they are
// told before they exist is kept and handed to them once built, so that
// they show what they would have shown had they come with the window.
// It keeps the place the recording toolbar was given, the own camera and
// microphone as the screen toolbar's buttons show them, and what the
// invite page is built with. One per room window, on the GUI thread.

#include <functional>
#include <optional>

#include <QString>

#include "room/pages/part_steps.h"
#include "room/window/room_window_topic.h"

class CnetStateDlg;
class RecordToolbar;
class ScreenToolbar;

class RoomPanels : public RoomWindowTopic {
 public:
  using RoomWindowTopic::RoomWindowTopic;

  // Build the part into the window and hand it what it was told so far.
  void buildScreenToolbar();
  void buildRecordToolbar();
  void buildNetStateDlg();

  // Runs |step| on the network state dialog now if it is built, else when
  // it is; a later step of the same |key| replaces a waiting one.
  void toNetStateDlg(const char* key, std::function<void(CnetStateDlg*)> step);
  // Runs |step| on the recording toolbar now if it is built, else when it
  // is.
  void toRecordToolbar(std::function<void(RecordToolbar*)> step);
  // Runs |step| on the screen toolbar now if it is built, else when it is;
  // a later step of the same non-empty |key| replaces a waiting one.
  void toScreenToolbar(const char* key,
                       std::function<void(ScreenToolbar*)> step);

  // Where the recording toolbar goes once built: whether below the info
  // bar's row.
  void placeRecordBar(bool belowInfo) { _recordBarBelowInfo = belowInfo; }

  // What the window keeps for the parts while they are not built: the own
  // camera and microphone as the screen toolbar's buttons show them, and
  // what the invite page is built with (the invite site as the window
  // started, the room id it was last told).
  struct Kept {
    bool screenCameraOn = false;
    bool screenMicOn = false;
    QString inviteSite;
    QString inviteRoomId;
  };
  Kept kept;

 private:
  // What each part is told once built, oldest first.
  PartSteps<ScreenToolbar> _screenToolbarSteps;
  PartSteps<RecordToolbar> _recordToolbarSteps;
  PartSteps<CnetStateDlg> _netStateSteps;
  // Not set until the window first placed it.
  std::optional<bool> _recordBarBelowInfo;
};
