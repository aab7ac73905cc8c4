#pragma once

// The stream exporter module as the exporters see it, scripted by tests:
// room and user ids, a stream session (not owned), and the microphone each
// user records with ("mic-of-<user>" unless set).

#include <map>
#include <string>

#include "src/localrecorder/exporter_owner.h"

namespace rtcimp {
namespace testing {

class FakeExporterOwner : public ExporterOwner {
 public:
  vexo::nyx::IRoom* getRoom() override { return room; }
  std::string getExporterRoomId() override { return roomId; }
  std::string getSelfUserId() override { return selfUserId; }
  std::string getOwnerId(const std::string& deviceId) override {
    const size_t cut = deviceId.rfind('_');
    if (cut == std::string::npos || cut == 0)
      return std::string();
    return deviceId.substr(0, cut);
  }
  StreamSession* getStreamSession() override { return session; }
  std::string getUserMicrophoneId(const std::string& userId) override {
    auto found = microphones.find(userId);
    return found != microphones.end() ? found->second : "mic-of-" + userId;
  }

  vexo::nyx::IRoom* room = nullptr;
  std::string roomId = "room-1";
  std::string selfUserId = "me";
  StreamSession* session = nullptr;
  std::map<std::string, std::string> microphones;
};

}  // namespace testing
}  // namespace rtcimp
