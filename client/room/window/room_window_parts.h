#pragma once

// What a room window is built from: its room and modules, the settings
// store and the screen recorder, and the parts every room window of the
// process is built from.

#include <functional>
#include <string>

class CSettingManager;
class ScreenRecorderFace;
namespace vexo {
namespace nyx {
class IMAudio;
class IMChat;
class IMScreen;
class IMStreamExporter;
class IMUserManager;
class IMVideo;
class IMWhiteboardModule;
class IRemoteCtrl;
class IRoom;
}  // namespace nyx
}  // namespace vexo

// The room of a room id and its modules. The engine's rooms by default;
// tests hand in their doubles (client/testing/fake_room.h).
struct RoomModules {
  vexo::nyx::IRoom* room = nullptr;
  vexo::nyx::IMUserManager* users = nullptr;
  vexo::nyx::IMAudio* audio = nullptr;
  vexo::nyx::IMVideo* video = nullptr;
  vexo::nyx::IMChat* chat = nullptr;
  vexo::nyx::IMScreen* screen = nullptr;
  vexo::nyx::IMWhiteboardModule* whiteboard = nullptr;
  vexo::nyx::IRemoteCtrl* remote = nullptr;
  vexo::nyx::IMStreamExporter* exporter = nullptr;
};

// What a room window is built from: where it finds its room (the engine's
// IRoom::obtain and module getters when empty) and the settings store
// (CSettingManager::instance() when null). The engine is reached through
// engineFace() (client/shell/engine_face.h).
struct RoomWindowParts {
  std::function<RoomModules(const std::string& roomId)> obtainRoom;
  CSettingManager* settings = nullptr;
  // The screen recorders of the window and of its record manager (not
  // owned); the SDK's when null.
  ScreenRecorderFace* screenRecorder = nullptr;
};

// The parts every room window of the process is built from until changed;
// the frame dialog builds its window with them. Tests install theirs.
RoomWindowParts roomWindowParts();
void setRoomWindowParts(const RoomWindowParts& parts);
