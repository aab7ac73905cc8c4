#pragma once

// The room as its modules use it: the send path and the operation log, the
// room's id, state and options, the user manager, the stream session, the
// sibling modules a module reaches, and the calls of the user manager that
// fan out to the device modules. RoomImp implements it; a module holds a
// RoomModuleHost and never the room's own header.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "nyx/nyx_types.h"
#include "src/room/roomoptions.h"

namespace room_pdu {
class Desktop;
}
namespace vexo {
namespace nyx {
class IRoom;
}
}  // namespace vexo

namespace rtcimp {

class AnnotationInternalImp;
class AudioImp;
class DeviceIdCompatibilityManager;
class StreamSession;
class UserManagerImp;

class RoomModuleHost {
 public:
  // The room as the public interface hands it out.
  vexo::nyx::IRoom* publicRoom() const { return m_publicRoom; }
  // One record of the room's operation log. Not through a virtual table:
  // device events may still arrive while the room's destructor runs (it
  // stops them first thing), and the destructor rewrites the table.
  void createLogPduMsg(std::string text, int32_t level, int64_t time) {
    m_log(this, std::move(text), level, time);
  }

  virtual std::string getRoomId() = 0;
  // Joined and connected.
  virtual bool isWorking() = 0;
  // Joined, whatever the connection.
  virtual bool isJoinComplete() const = 0;
  // A copy of the options taken under their lock.
  virtual RoomOptions options() const = 0;
  // One room message on the main signalling session: 1016 without one,
  // 1008 for a negative node id or an empty body, else the session's
  // result.
  virtual int SendData(int type,
                       int priority,
                       int srcNodeId,
                       int dstNodeId,
                       const std::string& body) = 0;
  virtual std::string getFullDeviceId(const std::string& deviceId) = 0;
  virtual int updateAppData(const std::string& key,
                            const std::string& value) = 0;

  // Made and bound on the first call.
  virtual UserManagerImp* getUserManagerImp() = 0;
  virtual AudioImp* getAudioImp() = 0;
  virtual AnnotationInternalImp* getAnnotationInternalImp() = 0;
  // Made on first use, binds nothing.
  virtual DeviceIdCompatibilityManager* getDeviceIdCompatibilityManager() = 0;
  // The current stream session, taken from the manager when there is none;
  // may be null.
  virtual StreamSession* getStreamSession() = 0;

  // The user manager's calls on the room: the own name, kick-outs, and the
  // participants' devices and departures, which go to the device modules.
  virtual void setOwnUserName(const std::string& name) = 0;
  virtual void KickoutByServer(int reason, const std::string& fromId) = 0;
  virtual void KickoutByOthers(int reason, const std::string& fromId) = 0;
  // A participant's announced cameras, microphones and desktops go to the
  // camera device of the video module, the audio device and the screen
  // module, each made for them.
  virtual void handOnUserCameras(const std::string& userId,
                                 std::vector<vexo::nyx::Camera>& cameras) = 0;
  virtual void handOnUserMicrophones(
      const std::string& userId,
      std::vector<vexo::nyx::Microphone>& microphones) = 0;
  virtual void handOnUserDesktops(
      const std::string& userId,
      const std::vector<const room_pdu::Desktop*>& desktops) = 0;
  // A participant who left: their subscriptions close in the media modules
  // that exist, and the remote control hears of it.
  virtual void onUserLeftModules(const std::string& userId) = 0;

 protected:
  using LogEntry = void (*)(RoomModuleHost* host,
                            std::string text,
                            int32_t level,
                            int64_t time);
  RoomModuleHost(vexo::nyx::IRoom* publicRoom, LogEntry log)
      : m_publicRoom(publicRoom), m_log(log) {}
  virtual ~RoomModuleHost() = default;

 private:
  vexo::nyx::IRoom* const m_publicRoom;
  const LogEntry m_log;
};

}  // namespace rtcimp
