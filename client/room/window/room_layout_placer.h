#pragma once

// Where the room window that owns this puts its toolbars and floating
// widgets while a meeting runs: the recording and switch toolbars, the
// share selector, the page buttons and the tip, which view the bottom
// toolbar covers, the frame (logged when there is none), the way out of
// full screen by Escape and the floating widgets a press over a shared
// screen may activate. The geometry itself is room_window_placement.h's.
// One per room window, on the GUI thread.

#include <QList>

#include "room/window/room_window_topic.h"

class CVideoView;
class QWidget;
class RoomPanels;

class RoomLayoutPlacer : public RoomWindowTopic {
 public:
  // |panels| keeps the recording toolbar's place until it is built.
  RoomLayoutPlacer(QWidget& widget,
                   RoomWindowState& state,
                   RoomWindowCalls& calls,
                   RoomPanels& panels)
      : RoomWindowTopic(widget, state, calls), _panels(panels) {}

  // The view whose caption the bottom toolbar would cover.
  CVideoView* toolbarCoveredView() const;
  void placeRecordToolbar();
  void placeSwitchToolbar();
  void placeShareSelector();
  void hideShareSelector();
  void placePageButtons();
  void placeTip();
  // The frame of this room; logs when there is none.
  QWidget* findFrameLogged() const;
  void leaveFullScreenOnEscape();
  // The floating widgets a press over a shared screen may activate, in
  // the order they are tried.
  QList<QWidget*> floatingWidgets() const;

 private:
  RoomPanels& _panels;
};
