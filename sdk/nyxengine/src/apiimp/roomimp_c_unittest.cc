#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_chat.h"
#include "nyx/nyx_capi_room.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_room.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeChat;
using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeRoom;

std::vector<std::string> g_order;

NYXRoomCallback Table() {
  NYXRoomCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onJoinResult = [](NYXHandle room, int result) {
    g_order.push_back("entry " +
                      static_cast<FakeRoom*>(room)->roomId + " " +
                      std::to_string(result));
  };
  cb.onPublicData = [](NYXHandle, const char* data, unsigned len,
                       const char* from) {
    g_order.push_back(std::string(data, len) + " from " + from);
  };
  return cb;
}

void OnJoined(const char* roomId, int result) {
  g_order.push_back(std::string("once ") + roomId + " " +
                    std::to_string(result));
}

class RoomCapiTest : public ::testing::Test {
 protected:
  RoomCapiTest() {
    g_order.clear();
    FakeEngine::Current()->working = true;
  }
  ~RoomCapiTest() override { FakeEngine::Current()->working = false; }

  NYXHandle init(const char* id) {
    const NYXRoomCallback cb = Table();
    NYXHandle room = nullptr;
    EXPECT_EQ(0, nyx_room_init(id, &cb, &room));
    return room;
  }
};

TEST_F(RoomCapiTest, InitFailsWith1007WhenNoRoomCanBeHad) {
  SdkLogCapture log(rtcbase::LS_INFO);
  FakeRoom::FailNextObtain();
  NYXHandle room = reinterpret_cast<NYXHandle>(0x1);
  EXPECT_EQ(1007, nyx_room_init("r-fail", nullptr, &room));
  EXPECT_EQ(reinterpret_cast<NYXHandle>(0x1), room);
  EXPECT_TRUE(log.Contains(
      "nyx_room_initWithUserId: IRoom::obtain failed. roomId=r-fail"));
  EXPECT_EQ(1008, nyx_room_init(nullptr, nullptr, &room));
  EXPECT_EQ(1008, nyx_room_init("r", nullptr, nullptr));
}

TEST_F(RoomCapiTest, InitIsInitWithAnEmptyUserId) {
  NYXHandle room = nullptr;
  EXPECT_EQ(0, nyx_room_initWithUserId("r-user", "u-9", nullptr, &room));
  EXPECT_EQ("u-9", static_cast<FakeRoom*>(room)->userIdAtObtain);
  nyx_room_uninit(room);
  room = init("r-user");
  EXPECT_EQ("", static_cast<FakeRoom*>(room)->userIdAtObtain);
  nyx_room_uninit(room);
}

TEST_F(RoomCapiTest, JoinFunctionRunsOnceBeforeTheEntry) {
  NYXHandle room = init("r-join");
  FakeRoom* fake = static_cast<FakeRoom*>(room);
  _NYXUser user;
  memset(&user, 0, sizeof(user));
  strcpy(user.userId, "u1");
  strcpy(user.userName, "Ann");
  EXPECT_EQ(0, nyx_room_join(room, &user, nullptr, OnJoined));
  EXPECT_EQ("", fake->joinPassword);
  EXPECT_FALSE(fake->joinCallbackGiven);
  EXPECT_EQ("u1", fake->joinedUser.userId);
  EXPECT_EQ("Ann", fake->joinedUser.userName);
  fake->listener->onJoinResult(0);
  fake->listener->onJoinResult(5);  // a re-join
  EXPECT_EQ((std::vector<std::string>{"once r-join 0", "entry r-join 0",
                                      "entry r-join 5"}),
            g_order);
  EXPECT_EQ(0, nyx_room_joinWithToken(room, &user, "pw", nullptr, "tk"));
  EXPECT_EQ("pw", fake->joinPassword);
  EXPECT_EQ("tk", fake->joinToken);
  nyx_room_uninit(room);
}

TEST_F(RoomCapiTest, SecondInitKeepsTheFirstAdapter) {
  NYXHandle room = init("r-twice");
  NYXRoomCallback other;
  memset(&other, 0, sizeof(other));
  NYXHandle again = nullptr;
  EXPECT_EQ(0, nyx_room_init("r-twice", &other, &again));
  EXPECT_EQ(room, again);
  FakeRoom* fake = static_cast<FakeRoom*>(room);
  EXPECT_EQ(1, fake->listenerSets);
  _NYXUser user;
  memset(&user, 0, sizeof(user));
  nyx_room_join(again, &user, "", OnJoined);
  fake->listener->onJoinResult(0);
  EXPECT_EQ((std::vector<std::string>{"once r-twice 0", "entry r-twice 0"}),
            g_order);
  nyx_room_uninit(room);
}

TEST_F(RoomCapiTest, EachInitIsUninitedAndTheLastUninitReleases) {
  NYXHandle room = init("r-counted");
  NYXHandle again = init("r-counted");
  ASSERT_EQ(room, again);
  const int releases = FakeRoom::releases;
  EXPECT_EQ(0, nyx_room_uninit(again));
  EXPECT_EQ(releases, FakeRoom::releases);
  // The first init's holder still hears the room.
  FakeRoom* fake = static_cast<FakeRoom*>(room);
  ASSERT_NE(nullptr, fake->listener);
  fake->listener->onPublicData("d", 1, "u2");
  EXPECT_EQ((std::vector<std::string>{"d from u2"}), g_order);
  EXPECT_EQ(0, nyx_room_uninit(room));
  EXPECT_EQ(releases + 1, FakeRoom::releases);
  // No init stands for the handle any more: nothing is released again.
  EXPECT_EQ(NYX_ERR_WRONG_STATUS, nyx_room_uninit(room));
  EXPECT_EQ(releases + 1, FakeRoom::releases);
}

TEST_F(RoomCapiTest, NullHandles) {
  SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(0, nyx_room_getRoomStatus(nullptr));
  EXPECT_TRUE(log.Contains("roomimp_c.cc:"));
  EXPECT_TRUE(log.Contains(", nyx_room_getRoomStatus Failed: 0 == handle"));
  _NYXUser user;
  memset(&user, 0, sizeof(user));
  EXPECT_EQ(1008, nyx_room_join(nullptr, &user, "", nullptr));
  EXPECT_EQ(1u, log.Count("Input handle is invalid, it's zero."));
  EXPECT_TRUE(log.Contains(", nyx_room_join Failed: (RT_FAILED(rv))"));
  EXPECT_EQ(1008, nyx_room_uninit(nullptr));
}

TEST_F(RoomCapiTest, TextsAndRecordsOut) {
  NYXHandle room = init("r-texts");
  FakeRoom* fake = static_cast<FakeRoom*>(room);
  fake->info.roomName = "Quarterly review";
  fake->info.topic = "Numbers";
  fake->status = 2;
  char buf[8];
  unsigned size = sizeof(buf);
  EXPECT_EQ(1019, nyx_room_getRoomName(room, buf, &size));
  EXPECT_STREQ("Quarter", buf);
  EXPECT_EQ(7u, size);
  _NYXRoomInfo info;
  NYXRoomInfoInit(&info);
  EXPECT_EQ(0, nyx_room_getRoomInfo(room, &info));
  EXPECT_STREQ("Numbers", info.roomTopic);
  EXPECT_EQ(2, nyx_room_getRoomStatus(room));
  char id[32];
  size = sizeof(id);
  EXPECT_EQ(0, nyx_room_getRoomId(room, id, &size));
  EXPECT_STREQ("r-texts", id);
  fake->audioStats.mediaType = "audio";
  NYXMediaStats stats;
  EXPECT_EQ(0, nyx_room_getAudioStats(room, &stats));
  EXPECT_STREQ("audio", stats.mediaType);
  EXPECT_EQ(1008, nyx_room_getAudioStats(room, nullptr));
  nyx_room_uninit(room);
}

TEST_F(RoomCapiTest, DataCarriesItsLength) {
  NYXHandle room = init("r-data");
  FakeRoom* fake = static_cast<FakeRoom*>(room);
  const char data[] = {'a', 0, 'b'};
  EXPECT_EQ(0, nyx_room_sendPublicData(room, data, 3));
  EXPECT_EQ(std::string(data, 3), fake->sentData);
  fake->listener->onPublicData("xyz", 2, "u2");
  EXPECT_EQ(std::vector<std::string>{"xy from u2"}, g_order);
  nyx_room_uninit(room);
}

int g_chat_events = 0;

TEST_F(RoomCapiTest, UninitEndsTheChatAndReleasesTheRoom) {
  NYXHandle room = init("r-end");
  NYXChatCallback chatTable = {
      [](NYXHandle, const NYXMessage*) { ++g_chat_events; }, nullptr};
  NYXHandle chat = nullptr;
  ASSERT_EQ(0, nyx_chat_init(room, &chatTable, &chat));
  FakeChat* fakeChat = static_cast<FakeChat*>(chat);
  ASSERT_NE(nullptr, fakeChat->listener);
  const int releases = FakeRoom::releases;
  FakeRoom::listenersAtRelease = true;
  EXPECT_EQ(0, nyx_room_uninit(room));
  EXPECT_EQ(releases + 1, FakeRoom::releases);
  // The chat and room listeners were cleared before the room went.
  EXPECT_FALSE(FakeRoom::listenersAtRelease);
  // The room and chat are gone; a new room of that id gets a fresh chat
  // with no adapter, and a fresh adapter of its own.
  NYXHandle next = init("r-end");
  NYXHandle nextChat = nullptr;
  NYXChatCallback none = {nullptr, nullptr};
  ASSERT_EQ(0, nyx_chat_init(next, &none, &nextChat));
  static_cast<FakeChat*>(nextChat)->listener->onPublicMessage(
      vexo::nyx::Message());
  EXPECT_EQ(0, g_chat_events);
  nyx_room_uninit(next);
}

}  // namespace
