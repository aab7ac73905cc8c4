#pragma once

// Two FakeRooms of one meeting joined by a bus, as a room server joins its
// participants: application data written in one room and public data sent
// in it reach the other room's listener, private data reaches the room of
// its target. Like our room server the bus relays nothing back to the
// writer; switched to Relay::All it also reports every write to the writer
// itself, as a server that echoes. Deliveries run on each room's own
// thread (FakeRoom::fire), so the windows see them queued and in order.

#include <string>

#include "testing/fake_room.h"

class FakeRoomBus {
 public:
  enum class Relay { Others, All };

  class Room : public FakeRoom {
   public:
    Room(FakeRoomBus* bus, std::string roomId, std::string userId)
        : FakeRoom(std::move(roomId)), bus_(bus), userId_(std::move(userId)) {}
    const std::string& userId() const { return userId_; }

    int updateAppData(const std::string& key,
                      const std::string& value) override {
      FakeRoom::updateAppData(key, value);
      bus_->relayAppData(this, key, value);
      return 0;
    }
    int sendPublicData(const char* data, unsigned int len) override {
      bus_->relayData(this, nullptr, std::string(data, data ? len : 0));
      return 0;
    }
    int sendPrivateData(const char* data, unsigned int len,
                        const vexo::UserId& toId) override {
      Room* target = bus_->roomOf(toId);
      if (!target)
        return 1004;
      bus_->relayData(this, target, std::string(data, data ? len : 0));
      return 0;
    }

   private:
    FakeRoomBus* bus_;
    const std::string userId_;
  };

  // |first| and |second| are the participants' user ids as the room
  // reports them (with their device codes).
  FakeRoomBus(const std::string& first, const std::string& second,
              Relay relay = Relay::Others, const std::string& roomId = "r1")
      : a(this, roomId, first), b(this, roomId, second), relay(relay) {}

  // The room of the participant |userId|, or null.
  Room* roomOf(const std::string& userId) {
    if (userId == a.userId())
      return &a;
    if (userId == b.userId())
      return &b;
    return nullptr;
  }
  Room* otherOf(Room* room) { return room == &a ? &b : &a; }
  // Waits until both rooms delivered everything relayed so far.
  void drain() {
    a.drain();
    b.drain();
  }

  Room a;
  Room b;
  Relay relay;

 private:
  void relayAppData(Room* writer, const std::string& key,
                    const std::string& value) {
    otherOf(writer)->setAppData(key, value);
    for (Room* r : receivers(writer, nullptr)) {
      r->fire([key, value](vexo::nyx::IRoom::IListener* l) {
        l->onAppDataNotify(key, value);
      });
    }
  }
  // Public data when |target| is null, else private data to |target|.
  void relayData(Room* writer, Room* target, const std::string& bytes) {
    const std::string from = writer->userId();
    for (Room* r : receivers(writer, target)) {
      r->fire([bytes, from, target](vexo::nyx::IRoom::IListener* l) {
        if (target)
          l->onPrivateData(bytes.data(), unsigned(bytes.size()), from);
        else
          l->onPublicData(bytes.data(), unsigned(bytes.size()), from);
      });
    }
  }
  std::vector<Room*> receivers(Room* writer, Room* target) {
    if (target) {
      if (target == writer && relay == Relay::Others)
        return {};
      return {target};
    }
    std::vector<Room*> out{otherOf(writer)};
    if (relay == Relay::All)
      out.push_back(writer);
    return out;
  }
};
