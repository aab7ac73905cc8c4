#pragma once

// The base of a room window's topic class that works on the window
// owning it: it holds the window as a widget (the parent of what it
// builds, its size and place), the window's state and the calls the
// window answers, and is neither copied nor moved. One per window and
// topic, on the GUI thread.

class QWidget;
class RoomWindowCalls;
struct RoomWindowState;

class RoomWindowTopic {
 public:
  RoomWindowTopic(QWidget& widget,
                  RoomWindowState& state,
                  RoomWindowCalls& calls)
      : _widget(widget), _s(state), _w(calls) {}
  RoomWindowTopic(const RoomWindowTopic&) = delete;
  RoomWindowTopic& operator=(const RoomWindowTopic&) = delete;

 protected:
  ~RoomWindowTopic() = default;

  QWidget& _widget;
  RoomWindowState& _s;
  RoomWindowCalls& _w;
};
