#include "src/apiimp/testing/fake_room.h"

#include <map>
#include <mutex>

namespace rtcimp {
namespace testing {

namespace {

}  // namespace

std::mutex g_mutex;
bool g_fail_next = false;

namespace {

std::map<std::string, FakeRoom*>& RoomsById() {
  static auto* rooms = new std::map<std::string, FakeRoom*>;
  return *rooms;
}
std::map<vexo::nyx::IRoom*, FakeChat*>& ChatsByRoom() {
  static auto* chats = new std::map<vexo::nyx::IRoom*, FakeChat*>;
  return *chats;
}
}  // namespace

int FakeRoom::releases = 0;
bool FakeRoom::listenersAtRelease = false;

FakeRoom* FakeRoom::Find(const std::string& roomId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeRoom*& room = RoomsById()[roomId];
  if (!room)
    room = new FakeRoom(roomId);
  return room;
}

void FakeRoom::FailNextObtain() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fail_next = true;
}

int FakeRoom::release() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++releases;
  RoomsById().erase(roomId);
  auto chat = ChatsByRoom().find(this);
  listenersAtRelease =
      listener || (chat != ChatsByRoom().end() && chat->second->listener);
  if (chat != ChatsByRoom().end()) {
    delete chat->second;
    ChatsByRoom().erase(chat);
  }
  delete this;
  return 0;
}

FakeChat* FakeChat::Of(vexo::nyx::IRoom* room) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeChat*& chat = ChatsByRoom()[room];
  if (!chat)
    chat = new FakeChat(room);
  return chat;
}

namespace {

int Take(const std::vector<vexo::nyx::Message>& history,
         bool reverse,
         unsigned begin,
         unsigned& count,
         std::vector<vexo::nyx::Message>& out) {
  out.clear();
  const size_t n = history.size();
  for (size_t i = begin; i < n && out.size() < count; ++i)
    out.push_back(reverse ? history[n - 1 - i] : history[i]);
  count = static_cast<unsigned>(out.size());
  return 0;
}

}  // namespace

int FakeChat::getPublicHistoryMessage(bool reverse,
                                      unsigned begin,
                                      unsigned& count,
                                      std::vector<vexo::nyx::Message>& out) {
  Take(history, reverse, begin, count, out);
  return result;
}

int FakeChat::getPrivateHistoryMessage(const std::string& userId,
                                       bool reverse,
                                       unsigned begin,
                                       unsigned& count,
                                       std::vector<vexo::nyx::Message>& out) {
  historyUser = userId;
  Take(history, reverse, begin, count, out);
  return result;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IRoom* IRoom::obtain(const RoomId& roomId) {
  return obtain(roomId, "");
}

IRoom* IRoom::obtain(const RoomId& roomId, const UserId& userId) {
  {
    std::lock_guard<std::mutex> lock(rtcimp::testing::g_mutex);
    if (rtcimp::testing::g_fail_next) {
      rtcimp::testing::g_fail_next = false;
      return nullptr;
    }
  }
  rtcimp::testing::FakeRoom* room = rtcimp::testing::FakeRoom::Find(roomId);
  room->userIdAtObtain = userId;
  return room;
}

IMChat* IMChat::getChat(IRoom* room) {
  return room ? rtcimp::testing::FakeChat::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
