#pragma once

// What the exporters ask of the stream exporter module that owns them: the
// room and its ids, the room's stream session and whose microphone a user
// records with. The module implements it; tests give their own.

#include <string>

#include "nyx/nyx_room.h"

namespace rtcimp {

class StreamSession;

class ExporterOwner {
 public:
  // Null without a room.
  virtual vexo::nyx::IRoom* getRoom() = 0;
  // Both empty without a room.
  virtual std::string getExporterRoomId() = 0;
  virtual std::string getSelfUserId() = 0;
  // The user that owns |deviceId|: the id up to its last "_".
  virtual std::string getOwnerId(const std::string& deviceId) = 0;
  // May be null.
  virtual StreamSession* getStreamSession() = 0;
  // The microphone that records |userId|: the own recording microphone for
  // the own user, else that participant's first microphone.
  virtual std::string getUserMicrophoneId(const std::string& userId) = 0;

 protected:
  virtual ~ExporterOwner() {}
};

}  // namespace rtcimp
