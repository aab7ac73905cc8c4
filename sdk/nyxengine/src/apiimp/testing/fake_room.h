#pragma once

// Scripted rooms and chats for the C families over the fake engine:
// IRoom::obtain and IMChat::getChat hand these out.

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_chat.h"
#include "nyx/nyx_room.h"

namespace rtcimp {
namespace testing {

// Guards the fakes' registries; obtain fails once after FailNextObtain.
extern std::mutex g_mutex;
extern bool g_fail_next;

class FakeRoom : public vexo::nyx::IRoom {
 public:
  explicit FakeRoom(const std::string& id) : roomId(id) {}

  // The room obtain gives for |roomId| (made on first use), null after
  // FailNextObtain.
  static FakeRoom* Find(const std::string& roomId);
  static void FailNextObtain();
  static int releases;
  // Whether the room or its chat still had a listener at the last release.
  static bool listenersAtRelease;

  int release() override;
  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int join(const vexo::nyx::User& user,
           const std::string& password,
           vexo::nyx::JoinResultCallback callback,
           const std::string& token) override {
    joinToken = token;
    return join(user, password, callback);
  }
  int join(const vexo::nyx::User& user,
           const std::string& password,
           vexo::nyx::JoinResultCallback callback) override {
    joinedUser = user;
    joinPassword = password;
    joinCallbackGiven = callback != nullptr;
    ++joins;
    return result;
  }
  int leave(int reason) override {
    leaveReason = reason;
    return result;
  }
  vexo::RoomId getRoomId() override { return roomId; }
  bool isWorking() override { return working; }
  void createLogPduMsg(std::string, int32_t, int64_t) override {}
  int getRoomStatus() override { return status; }
  const vexo::nyx::RoomInfo& getRoomInfo() override { return info; }
  std::string getAppData(const std::string& key) override {
    return key == appKey ? appValue : std::string();
  }
  int sendPublicData(const char* data, unsigned int len) override {
    sentData.assign(data, len);
    return result;
  }
  vexo::nyx::RoomStats getRoomStats() override { return roomStats; }
  vexo::nyx::MediaStats getAudioStats() override { return audioStats; }

  // The script.
  int result = 0;
  bool working = false;
  int status = 0;
  vexo::nyx::RoomInfo info;
  std::string appKey, appValue;
  vexo::nyx::RoomStats roomStats;
  vexo::nyx::MediaStats audioStats;

  // The record.
  std::string roomId;
  std::string userIdAtObtain;
  IListener* listener = nullptr;
  int listenerSets = 0;
  vexo::nyx::User joinedUser;
  std::string joinPassword = "unset";
  std::string joinToken;
  bool joinCallbackGiven = false;
  int joins = 0;
  int leaveReason = -1;
  std::string sentData;
};

class FakeChat : public vexo::nyx::IMChat {
 public:
  // The chat of |room|, made on first use.
  static FakeChat* Of(vexo::nyx::IRoom* room);

  explicit FakeChat(vexo::nyx::IRoom* room) : room_(room) {}
  ~FakeChat() override {}

  vexo::nyx::IRoom* getRoom() override { return room_; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return ""; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return ""; }

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int sendPublicMessage(const std::string& message) override {
    sent.push_back(message);
    return result;
  }
  int sendPrivateMessage(const std::string& message,
                         const std::string& toId) override {
    sent.push_back(message);
    sentTo = toId;
    return result;
  }
  // Oldest first; |count| becomes the number taken.
  int getPublicHistoryMessage(bool reverse,
                              unsigned begin,
                              unsigned& count,
                              std::vector<vexo::nyx::Message>& out) override;
  int getPrivateHistoryMessage(const std::string& userId,
                               bool reverse,
                               unsigned begin,
                               unsigned& count,
                               std::vector<vexo::nyx::Message>& out) override;

  int result = 0;
  std::vector<vexo::nyx::Message> history;  // oldest first
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> sent;
  std::string sentTo;
  std::string historyUser;

 private:
  vexo::nyx::IRoom* room_;
};

}  // namespace testing
}  // namespace rtcimp
