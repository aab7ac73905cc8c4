#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_avimporter.h"
#include "src/apiimp/testing/fake_avimporter.h"

namespace {

using rtcimp::testing::FakeImporter;

std::vector<std::string> g_heard;

void Heard(const std::string& what) {
  g_heard.push_back(what);
}

class AVImporterCapiTest : public ::testing::Test {
 protected:
  AVImporterCapiTest() { g_heard.clear(); }
  ~AVImporterCapiTest() override {
    if (importer_)
      nyx_avimporter_uninit(importer_);
  }
  static std::string RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  FakeImporter* init(const NYXAVImporterCallback* cb = nullptr) {
    EXPECT_EQ(0, nyx_avimporter_init(RoomName().c_str(), cb, &importer_));
    return static_cast<FakeImporter*>(importer_);
  }

  NYXHandle importer_ = nullptr;
};

TEST_F(AVImporterCapiTest, EngineInitResultReachesTheFirstReportOnly) {
  FakeImporter::initResult = 0;
  ASSERT_EQ(0, nyx_avimporter_initEngine(
                   [](int rv) { Heard("init " + std::to_string(rv)); },
                   "http://127.0.0.1:1", "ak", "sk"));
  vexo::nyx::IAVImporter::EngineListener* first = FakeImporter::engineListener;
  ASSERT_NE(nullptr, first);
  first->onInitResult(0);
  first->onInitResult(1001);
  EXPECT_EQ(std::vector<std::string>{"init 0"}, g_heard);
  // A second init replaces the listener; the earlier one is deleted only
  // once the engine holds the new one (LeakSanitizer sees none left).
  FakeImporter::initResult = 1015;
  EXPECT_EQ(1015, nyx_avimporter_initEngine(
                      [](int rv) { Heard("again " + std::to_string(rv)); },
                      nullptr, nullptr, nullptr));
  EXPECT_NE(nullptr, FakeImporter::engineListener);
  FakeImporter::ReportInitResult(0);
  EXPECT_EQ((std::vector<std::string>{"init 0", "again 0"}), g_heard);
  const int uninits = FakeImporter::engineUninits;
  EXPECT_EQ(0, nyx_avimporter_uninitEngine());
  EXPECT_EQ(uninits + 1, FakeImporter::engineUninits);
  // Without an init first.
  EXPECT_EQ(0, nyx_avimporter_uninitEngine());
  FakeImporter::initResult = 0;
}

TEST_F(AVImporterCapiTest, InitNeedsARoomId) {
  EXPECT_EQ(1008, nyx_avimporter_init(nullptr, nullptr, &importer_));
  EXPECT_EQ(1008, nyx_avimporter_init("r", nullptr, nullptr));
  EXPECT_EQ(1001, nyx_avimporter_init("", nullptr, &importer_));
  EXPECT_EQ(nullptr, importer_);
  EXPECT_EQ(nullptr, FakeImporter::Find(""));
}

TEST_F(AVImporterCapiTest, SecondInitKeepsTheFirstTableUntilTheLastUninit) {
  NYXAVImporterCallback first = {nullptr, [](NYXHandle, int code) {
                                   Heard("first " + std::to_string(code));
                                 }};
  NYXAVImporterCallback second = {nullptr, [](NYXHandle, int code) {
                                    Heard("second " + std::to_string(code));
                                  }};
  FakeImporter* fake = init(&first);
  NYXHandle again = nullptr;
  ASSERT_EQ(0, nyx_avimporter_init(RoomName().c_str(), &second, &again));
  EXPECT_EQ(importer_, again);
  EXPECT_EQ(2, fake->holders);
  EXPECT_EQ(1u, fake->listeners.size());
  fake->listener->onErrorNotify(1081);
  EXPECT_EQ(0, nyx_avimporter_uninit(again));
  EXPECT_EQ(1, fake->holders);
  fake->listener->onErrorNotify(1080);
  EXPECT_EQ((std::vector<std::string>{"first 1081", "first 1080"}), g_heard);
  // The last uninit clears the listener before the importer goes.
  EXPECT_EQ(0, nyx_avimporter_uninit(importer_));
  importer_ = nullptr;
  EXPECT_EQ(nullptr, FakeImporter::Find(RoomName()));
  EXPECT_FALSE(FakeImporter::listenerAtLastRelease);
  EXPECT_EQ(1008, nyx_avimporter_uninit(nullptr));
}

TEST_F(AVImporterCapiTest, EventsCarryTheHandleAndNullEntriesDropThem) {
  static NYXHandle seen = nullptr;
  NYXAVImporterCallback table = {
      [](NYXHandle h, int v) {
        seen = h;
        Heard("notify " + std::to_string(v));
      },
      nullptr};
  FakeImporter* fake = init(&table);
  fake->listener->onStatusNotify(3);
  fake->listener->onErrorNotify(1016);
  EXPECT_EQ(importer_, seen);
  EXPECT_EQ(std::vector<std::string>{"notify 3"}, g_heard);
}

TEST_F(AVImporterCapiTest, JoinResultGoesOnceToTheLastJoinsFunction) {
  FakeImporter* fake = init();
  EXPECT_EQ(1008, nyx_avimporter_join(nullptr, "u", "n",
                                      [](const char*, int) {}));
  EXPECT_EQ(1008, nyx_avimporter_join(importer_, nullptr, "n",
                                      [](const char*, int) {}));
  EXPECT_EQ(1008, nyx_avimporter_join(importer_, "u", "n", nullptr));
  EXPECT_TRUE(fake->joinedAs.empty());
  EXPECT_EQ(0, nyx_avimporter_join(importer_, "u1", "User One",
                                   [](const char* room, int rv) {
                                     Heard(std::string("one ") + room + " " +
                                           std::to_string(rv));
                                   }));
  EXPECT_EQ(0, nyx_avimporter_join(importer_, "u1", nullptr,
                                   [](const char* room, int rv) {
                                     Heard(std::string("two ") + room + " " +
                                           std::to_string(rv));
                                   }));
  EXPECT_EQ((std::vector<std::string>{"u1|User One", "u1|"}), fake->joinedAs);
  fake->listener->onJoinResult(0);
  fake->listener->onJoinResult(1016);
  EXPECT_EQ(std::vector<std::string>{"two " + RoomName() + " 0"}, g_heard);
}

TEST_F(AVImporterCapiTest, InputsAreIllegalUntilTheirKindIsEnabled) {
  FakeImporter* fake = init();
  const unsigned char data[8] = {0};
  auto inputs = [&](int expected) {
    EXPECT_EQ(expected,
              nyx_avimporter_audio_inputPCMFrame(importer_, 11, 16000, 1, data,
                                                 sizeof(data)));
    if (expected == 0) {
      EXPECT_EQ("pcm 11 16000 1 8", fake->lastInput);
    }
    EXPECT_EQ(expected, nyx_avimporter_audio_inputAACFrame(
                            importer_, 12, 48000, 2, data, 5, 1024));
    if (expected == 0) {
      EXPECT_EQ("aac 12 48000 2 5 1024", fake->lastInput);
    }
    EXPECT_EQ(expected, nyx_avimporter_video_inputRAWFrame(
                            importer_, 13, 0x30323449, 4, 2, data, 8, 90,
                            true));
    if (expected == 0) {
      EXPECT_EQ("raw 13 808596553 4x2 8 90 1", fake->lastInput);
    }
    EXPECT_EQ(expected, nyx_avimporter_video_input264Frame(importer_, 14, 640,
                                                           360, data, 6));
    if (expected == 0) {
      EXPECT_EQ("h264 14 640x360 6", fake->lastInput);
    }
  };
  inputs(1008);
  // Any non-zero value enables.
  EXPECT_EQ(0, nyx_avimporter_enableAudio(importer_, 2));
  EXPECT_EQ(0, nyx_avimporter_enableVideo(importer_, -1));
  EXPECT_TRUE(fake->audio && fake->video);
  inputs(0);
  EXPECT_EQ(0, nyx_avimporter_enableVideo(importer_, 0));
  EXPECT_FALSE(fake->video);
  EXPECT_EQ(1008, nyx_avimporter_audio_inputPCMFrame(nullptr, 0, 16000, 1,
                                                     data, 8));
  EXPECT_EQ(1008, nyx_avimporter_enableAudio(nullptr, 1));
}

TEST_F(AVImporterCapiTest, RoomIdAndWorkingState) {
  FakeImporter* fake = init();
  const std::string id = RoomName();
  char buffer[64];
  unsigned int size = static_cast<unsigned int>(id.size() + 1);
  EXPECT_EQ(0, nyx_avimporter_getRoomId(importer_, buffer, &size));
  EXPECT_EQ(id, buffer);
  EXPECT_EQ(id.size(), size);
  size = static_cast<unsigned int>(id.size());
  EXPECT_EQ(1019, nyx_avimporter_getRoomId(importer_, buffer, &size));
  EXPECT_EQ('\0', buffer[size]);
  EXPECT_EQ(1008, nyx_avimporter_getRoomId(importer_, nullptr, &size));
  EXPECT_EQ(0, nyx_avimporter_isWorking(importer_));
  fake->working = true;
  EXPECT_EQ(1, nyx_avimporter_isWorking(importer_));
  EXPECT_EQ(0, nyx_avimporter_isWorking(nullptr));
}

}  // namespace
