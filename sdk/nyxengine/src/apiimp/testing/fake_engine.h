#pragma once

// A fake engine with the engine's symbols (INYXEngine::Instance and the
// statics the C wrappers call) and scripted objects, linked with the
// wrappers' static library in place of the engine: each family is tested
// without media. Every operation records its arguments and returns the
// scripted result.

#include <string>
#include <vector>

#include "nyx/nyx_engine.h"

namespace rtcimp {
namespace testing {

class FakeEngine : public vexo::nyx::INYXEngine {
 public:
  // What the last call received.
  struct Call {
    std::string name;
    std::string serverUrl;
    std::string first;   // token, access key, OEM name, room id, text
    std::string second;  // secret key
    vexo::nyx::uint32 callIdIn = 0;
  };

  // The engine INYXEngine::Instance hands out; made anew after release.
  static FakeEngine* Current();

  void release() override;
  int init(IListener* listener,
           const std::string& serverUrl,
           const std::string& token) override;
  int init(IListener* listener,
           const std::string& serverUrl,
           const std::string& accessKey,
           const std::string& secretKey) override;
  int initWithOEM(IListener* listener,
                  const std::string& serverUrl,
                  const std::string& oemName) override;
  int uninit() override;
  bool isWorking() override { return working; }

  int getRoomByRoomId(vexo::nyx::uint32& callId,
                      const vexo::RoomId& roomId,
                      vexo::nyx::RoomResultCallback func) override;
  int getRoomByRoomId(vexo::nyx::uint32& callId,
                      const vexo::RoomId& roomId) override;
  int getRoomByAppRoomId(vexo::nyx::uint32& callId,
                         const vexo::String& appRoomId,
                         vexo::nyx::RoomResultCallback func) override;
  int getRoomByAppRoomId(vexo::nyx::uint32& callId,
                         const vexo::String& appRoomId) override;
  int findRooms(vexo::nyx::uint32& callId,
                const vexo::String& text) override;
  int scheduleRoom(vexo::nyx::uint32& callId,
                   const vexo::nyx::RoomInfo& room,
                   vexo::nyx::RoomIdResultCallback func) override;
  int scheduleRoom(vexo::nyx::uint32& callId,
                   const vexo::nyx::RoomInfo& room) override;
  int cancelRoom(vexo::nyx::uint32& callId,
                 const vexo::RoomId& roomId) override;
  int getUsersCount(vexo::nyx::uint32& callId,
                    const vexo::RoomId& roomId) override;
  int callOutgoingDevice(vexo::nyx::uint32& callId,
                         const vexo::String& name,
                         const vexo::RoomId& roomId,
                         const vexo::String& uri,
                         const vexo::UserId& userId) override;
  void setSystemInfo(std::string systemInfo) override;
  int setOption(vexo::nyx::EngineOption option,
                const std::string& value) override;
  int setOption(vexo::nyx::EngineOption option, void* value) override;
  std::string getOption(vexo::nyx::EngineOption option) override;
  int getOption(vexo::nyx::EngineOption option, void* value) override;
  int setUserInfo(const vexo::nyx::User& user) override;
  const vexo::nyx::User& getUserInfo() override { return user; }
  const std::string& getTempDir() override { return tempDir; }

  // The script.
  int result = 0;             // every int operation's result
  bool working = false;       // isWorking; init sets it, uninit clears it
  vexo::nyx::uint32 nextCallId = 7;  // written back when 0 comes in
  std::string optionText;     // getOption's text
  vexo::nyx::User user;
  std::string tempDir;

  // The record.
  IListener* listener = nullptr;
  std::vector<Call> calls;
  vexo::nyx::RoomInfo lastRoom;
  int lastOption = -1;
  std::string lastOptionValue;
  std::string systemInfo;
  int uninits = 0;

  // Counts of releases over the process, for the tests of uninit.
  static int releases;

 private:
  int record(const std::string& name, vexo::nyx::uint32& callId,
             const std::string& first, const std::string& second = "");
};

}  // namespace testing
}  // namespace rtcimp
