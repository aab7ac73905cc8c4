#pragma once

// What the room's notices do to the room window that owns this: the data
// commands that put the own hand down, the room's application data (host,
// focus video, lecturer, mute all, lock, camera ban, server recording)
// and the sound-level watch that follows the host. It keeps what the
// notices remember between them: the wait for the echo of the own host
// write, whether a server recording was announced, how often the own
// hand was put down. One per room window, on the GUI thread.

#include <QString>

#include "room/window/room_window_topic.h"

class RoomNotices : public RoomWindowTopic {
 public:
  using RoomWindowTopic::RoomWindowTopic;

  // A host's put-down command in the room's data lowers the own hand
  // (never a host's own).
  void putOwnHandDown();

  // The room's application data, one key each.
  void onHostNotice(const QString& value);
  void onFocusNotice(const QString& value);
  void onLecturerNotice(const QString& value);
  void onMuteAllNotice(const QString& value);
  void onLockNotice(const QString& value);
  void onCameraBanNotice(const QString& value);
  void onServerRecordNotice(const QString& value);

  // The own sound level is watched once joined; a host in the automatic
  // voice mode lets the room choose the lecturer instead.
  void startLevelMonitor();
  void followHostLevelMonitor();
  // The participants page lists the own user once it is joined.
  void addSelfToUsersPage();

  // The window wrote the own id as host and waits for its echo.
  bool ownHostEcho() const { return _ownHostEcho; }
  void setOwnHostEcho(bool on) { _ownHostEcho = on; }
  // A server recording was announced in this meeting.
  bool serverRecordAnnounced() const { return _serverRecordAnnounced; }
  void forgetServerRecord() { _serverRecordAnnounced = false; }
  // How often a host's command put the own hand down.
  int handsPutDown() const { return _handsPutDown; }

 private:
  // The participant's name, else the id.
  QString nameOf(const QString& uid) const;

  bool _ownHostEcho = false;
  bool _serverRecordAnnounced = false;
  int _handsPutDown = 0;
};
