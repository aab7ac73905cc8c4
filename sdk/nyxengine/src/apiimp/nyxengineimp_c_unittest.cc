#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_engine.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeEngine;

struct Heard {
  std::vector<int> inits;
  std::vector<unsigned> callIds;
  std::vector<std::string> texts;
  unsigned count = 0;
};
Heard g_heard;

NYXEngineCallback Table() {
  NYXEngineCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onInitResult = [](int r) { g_heard.inits.push_back(r); };
  cb.onGetRoomResult = [](unsigned id, int, const _NYXRoomInfo* room) {
    g_heard.callIds.push_back(id);
    g_heard.texts.push_back(room->roomTopic);
  };
  cb.onFindRoomsResult = [](unsigned id, int, _NYXRoomInfo** rooms,
                            unsigned count) {
    g_heard.callIds.push_back(id);
    g_heard.count = count;
    for (unsigned i = 0; i < count; ++i)
      g_heard.texts.push_back((*rooms)[i].roomId);
  };
  cb.onGetUsersCountResult = [](unsigned id, int, unsigned users,
                                const char* roomId) {
    g_heard.callIds.push_back(id);
    g_heard.count = users;
    g_heard.texts.push_back(roomId);
  };
  return cb;
}

class EngineCapiTest : public ::testing::Test {
 protected:
  EngineCapiTest() { g_heard = Heard(); }
  ~EngineCapiTest() override { nyx_engine_uninit(); }
  FakeEngine* engine() { return FakeEngine::Current(); }
};

struct InitCase {
  const char* name;
  int (*init)(const NYXEngineCallback*);
  const char* call;
  const char* first;
  const char* second;
};

TEST_F(EngineCapiTest, ThreeInitFormsInstallTheAdapter) {
  const InitCase cases[] = {
      {"keys",
       [](const NYXEngineCallback* cb) {
         return nyx_engine_init(cb, "https://h:1", "ak", "sk");
       },
       "initWithKeys", "ak", "sk"},
      {"token",
       [](const NYXEngineCallback* cb) {
         return nyx_engine_initWithToken(cb, "https://h:1", "tok");
       },
       "init", "tok", ""},
      {"oem",
       [](const NYXEngineCallback* cb) {
         return nyx_engine_initWithOEM(cb, "https://h:1", "partner");
       },
       "initWithOEM", "partner", ""},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_heard = Heard();
    const NYXEngineCallback cb = Table();
    EXPECT_EQ(0, c.init(&cb));
    ASSERT_EQ(1u, engine()->calls.size());
    EXPECT_EQ(c.call, engine()->calls[0].name);
    EXPECT_EQ("https://h:1", engine()->calls[0].serverUrl);
    EXPECT_EQ(c.first, engine()->calls[0].first);
    EXPECT_EQ(c.second, engine()->calls[0].second);
    ASSERT_NE(nullptr, engine()->listener);
    engine()->listener->onInitResult(0);
    EXPECT_EQ(std::vector<int>{0}, g_heard.inits);
    nyx_engine_uninit();
  }
}

TEST_F(EngineCapiTest, ReplacedAdaptersStillTakeTheResultsQueuedForThem) {
  const NYXEngineCallback cb = Table();
  ASSERT_EQ(0, nyx_engine_initWithToken(&cb, "https://h:1", "a"));
  vexo::nyx::INYXEngine::IListener* first = engine()->listener;
  // Refused after it stored the listener, as the engine's own checks can.
  engine()->result = 1008;
  EXPECT_EQ(1008, nyx_engine_initWithToken(&cb, "https://h:1", "b"));
  vexo::nyx::INYXEngine::IListener* refused = engine()->listener;
  engine()->result = 0;
  ASSERT_EQ(0, nyx_engine_initWithToken(&cb, "https://h:1", "c"));
  // Deliveries queued on the main thread before each re-init.
  first->onInitResult(0);
  refused->onInitResult(1008);
  vexo::nyx::RoomInfo room;
  room.topic = "t";
  first->onGetRoomResult(9, 0, room);
  EXPECT_EQ((std::vector<int>{0, 1008}), g_heard.inits);
  EXPECT_EQ(std::vector<unsigned>{9}, g_heard.callIds);
}

TEST_F(EngineCapiTest, SecretsStayOutOfTheLog) {
  SdkLogCapture log(rtcbase::LS_SENSITIVE);
  const NYXEngineCallback cb = Table();
  nyx_engine_init(&cb, "https://h:1", "access-key-1", "secret-key-1");
  nyx_engine_initWithToken(&cb, "https://h:1", "token-1");
  EXPECT_TRUE(log.Contains("nyx_engine_init: serverurl:https://h:1"));
  EXPECT_TRUE(log.Contains("nyx_engine_initWithToken: cb:"));
  EXPECT_FALSE(log.Contains("secret-key-1"));
  EXPECT_FALSE(log.Contains("access-key-1"));
  EXPECT_FALSE(log.Contains("token-1"));
}

TEST_F(EngineCapiTest, NullTableDropsEveryEvent) {
  EXPECT_EQ(0, nyx_engine_initWithToken(nullptr, "https://h:1", "t"));
  ASSERT_NE(nullptr, engine()->listener);
  engine()->listener->onInitResult(0);
  engine()->listener->onGetRoomResult(1, 0, vexo::nyx::RoomInfo());
  engine()->listener->onFindRoomsResult(1, 0, vexo::nyx::RoomInfosType(2));
  EXPECT_TRUE(g_heard.inits.empty());
}

TEST_F(EngineCapiTest, UninitUninitsAndReleasesTheEngine) {
  const NYXEngineCallback cb = Table();
  nyx_engine_initWithToken(&cb, "https://h:1", "t");
  FakeEngine* first = engine();
  first->result = 0;
  const int releases = FakeEngine::releases;
  EXPECT_EQ(1, nyx_engine_isWorking());
  EXPECT_EQ(0, nyx_engine_uninit());
  EXPECT_EQ(releases + 1, FakeEngine::releases);
  // A fresh engine, not working.
  EXPECT_EQ(0, nyx_engine_isWorking());
  EXPECT_EQ(0, engine()->uninits);
  // Uninit without init passes the engine's result through.
  engine()->result = 1015;
  EXPECT_EQ(1015, nyx_engine_uninit());
}

TEST_F(EngineCapiTest, CallIdWrittenBackWhenZero) {
  const NYXEngineCallback cb = Table();
  nyx_engine_initWithToken(&cb, "https://h:1", "t");
  engine()->nextCallId = 42;
  unsigned id = 0;
  EXPECT_EQ(0, nyx_engine_getRoomByRoomId(&id, "r1"));
  EXPECT_EQ(42u, id);
  unsigned mine = 9;
  EXPECT_EQ(0, nyx_engine_getUsersCount(&mine, "r1"));
  EXPECT_EQ(9u, mine);
  EXPECT_EQ("getUsersCount", engine()->calls.back().name);

  vexo::nyx::RoomInfo room;
  room.topic = "Plans";
  engine()->listener->onGetRoomResult(id, 0, room);
  engine()->listener->onGetUsersCountResult(mine, 0, 3, "r1");
  EXPECT_EQ((std::vector<unsigned>{42, 9}), g_heard.callIds);
  EXPECT_EQ((std::vector<std::string>{"Plans", "r1"}), g_heard.texts);
  EXPECT_EQ(3u, g_heard.count);
}

TEST_F(EngineCapiTest, FindRoomsPassesTheEnginesAnswerAndListsConvert) {
  const NYXEngineCallback cb = Table();
  nyx_engine_initWithToken(&cb, "https://h:1", "t");
  engine()->result = 1004;
  unsigned id = 0;
  EXPECT_EQ(1004, nyx_engine_findRooms(&id, "weekly"));
  vexo::nyx::RoomInfosType rooms(2);
  rooms[0].roomId = "a";
  rooms[1].roomId = "b";
  engine()->listener->onFindRoomsResult(5, 0, rooms);
  EXPECT_EQ(2u, g_heard.count);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), g_heard.texts);
}

TEST_F(EngineCapiTest, NullArgumentsStopBeforeTheEngine) {
  SdkLogCapture log(rtcbase::LS_INFO);
  unsigned id = 0;
  EXPECT_EQ(1008, nyx_engine_findRooms(&id, nullptr));
  EXPECT_EQ(1008, nyx_engine_cancelRoom(nullptr, "r"));
  EXPECT_EQ(1008, nyx_engine_scheduleRoom(&id, nullptr));
  EXPECT_EQ(1008, nyx_engine_setOption2(1, nullptr));
  EXPECT_TRUE(engine()->calls.empty());
  EXPECT_TRUE(log.Contains(
      "nyxengineimp_c.cc:"));
  EXPECT_TRUE(log.Contains(", nyx_engine_findRooms Failed: (RT_FAILED(rv))"));
}

TEST_F(EngineCapiTest, ScheduleRoomConvertsTheRecord) {
  _NYXRoomInfo room;
  NYXRoomInfoInit(&room);
  strcpy(room.roomTopic, "Review");
  strcpy(room.ownerId, "me");
  unsigned id = 0;
  EXPECT_EQ(0, nyx_engine_scheduleRoom(&id, &room));
  EXPECT_EQ("Review", engine()->lastRoom.topic);
  EXPECT_EQ("me", engine()->lastRoom.ownerId);
  EXPECT_EQ(100, engine()->lastRoom.duration);
  EXPECT_FALSE(engine()->lastRoom.voiceActivated);
}

struct TextCase {
  const char* name;
  int code;
  unsigned size;
  int result;
  const char* text;
};

TEST_F(EngineCapiTest, ErrorMessagesAndVersionIntoBuffers) {
  const TextCase cases[] = {
      {"known", 1008, 64, 0, "illegal argument"},
      {"other known", 1019, 64, 0, "need more buff"},
      {"unknown", 4242, 64, 0, ""},
      {"short", 1008, 8, 1019, "illegal"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[64];
    memset(buf, 'x', sizeof(buf));
    unsigned size = c.size;
    EXPECT_EQ(c.result, nyx_engine_getErrorMessage(c.code, buf, &size));
    EXPECT_STREQ(c.text, buf);
    EXPECT_EQ(strlen(c.text), size);
  }
  char version[8];
  unsigned size = sizeof(version);
  EXPECT_EQ(1019, nyx_engine_getVersion(version, &size));
  EXPECT_STREQ("v3.0.2.", version);
  EXPECT_EQ(1008, nyx_engine_getVersion(nullptr, &size));
}

TEST_F(EngineCapiTest, OptionsPassThrough) {
  engine()->optionText = "value-7";
  char buf[32];
  unsigned size = sizeof(buf);
  EXPECT_EQ(0, nyx_engine_getOption2(3, buf, &size));
  EXPECT_STREQ("value-7", buf);
  EXPECT_EQ(3, engine()->lastOption);
  EXPECT_EQ(0, nyx_engine_setOption2(4, "on"));
  EXPECT_EQ(4, engine()->lastOption);
  EXPECT_EQ("on", engine()->lastOptionValue);
}

}  // namespace
