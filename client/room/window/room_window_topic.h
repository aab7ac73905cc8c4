#pragma once

// The base of a room window's topic class that works on the window
// owning it (the window names it a friend): it holds the window and is
// neither copied nor moved. One per window and topic, on the GUI thread.

class RoomWindow;

class RoomWindowTopic {
 public:
  explicit RoomWindowTopic(RoomWindow& window) : _w(window) {}
  RoomWindowTopic(const RoomWindowTopic&) = delete;
  RoomWindowTopic& operator=(const RoomWindowTopic&) = delete;

 protected:
  ~RoomWindowTopic() = default;

  RoomWindow& _w;
};
