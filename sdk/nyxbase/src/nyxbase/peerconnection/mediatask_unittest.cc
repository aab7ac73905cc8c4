/*
 * Checks media tasks by themselves, without a queue: names and opposites, operation texts,
 * equality, deadlines and subclass views. Tasks are made through the Create functions, and kinds
 * are written as plain numbers, so a renumbered enum would fail here. The deadline test replaces
 * the clock and moves it by hand, so no test waits.
 */
#include "src/nyxbase/peerconnection/mediatask.h"

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace {

const MediaId kCam("u1", "cam", MediaId::kVideo);

TEST(MediaTaskTest, KindsHaveTheirNamesAndOpposites) {
  struct Case {
    int32_t kind;
    const char* text;
    int32_t opposite;
  };
  // 7 and -1 lie just outside the two ends of the name table and must give the bare prefix.
  const Case cases[] = {
      {0, ", task = MediaOptType_unknown", 0},
      {1, ", task = Pub", 2},
      {2, ", task = UnPub", 1},
      {3, ", task = Sub", 4},
      {4, ", task = UnSub", 3},
      {5, ", task = RecoverAllPublishMedias", 0},
      {6, ", task = P2PSubscribeReq", 0},
      {7, ", task = ", 0},
      {-1, ", task = ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.text, CreateMediaTask(kCam, c.kind, 7000)->typeText());
    EXPECT_EQ(c.opposite, oppositeMediaOptType(c.kind));
  }
  // Pins the full text, with the media id's part first and no separator beyond the one typeText()
  // brings.
  EXPECT_EQ("userId = u1, deviceId = cam, type = video, task = Pub",
            CreateMediaTask(kCam, 1, 7000)->toString());
  EXPECT_EQ(
      "userId = , deviceId = , type = MediaType_unknown, task = "
      "RecoverAllPublishMedias",
      CreateRecoverAllPublishMediasTask()->toString());
}

TEST(MediaTaskTest, OperationTextsAreCaseSensitive) {
  // "pub " shows that nothing is trimmed, and "recover" that a recovery cannot be asked for by
  // text.
  const std::pair<const char*, int32_t> cases[] = {
      {"pub", 1},  {"unpub", 2}, {"sub", 3}, {"unsub", 4}, {"Pub", 0},
      {"SUB", 0},  {"", 0},      {"pub ", 0}, {"recover", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(c.second, toMediaOptType(c.first));
  }
}

TEST(MediaTaskTest, SameTaskIgnoresTheMediaType) {
  const MediaId screen("u1", "cam", MediaId::kScreen);
  // The timeouts differ as well, 0 against 7000, and must not matter either.
  EXPECT_TRUE(CreateMediaTask(kCam, 1, 0)->isSameTask(
      *CreateMediaTask(screen, 1, 7000)));
  EXPECT_FALSE(CreateMediaTask(kCam, 1, 0)->isSameTask(
      *CreateMediaTask(kCam, 2, 0)));
  EXPECT_FALSE(CreateMediaTask(kCam, 1, 0)->isSameTask(
      *CreateMediaTask(MediaId("u2", "cam", 2), 1, 0)));
  EXPECT_TRUE(CreateRecoverAllPublishMediasTask()->hasEmptyMediaId());
  // The media type is set here, yet the id counts as empty because both of its texts are.
  EXPECT_TRUE(CreateMediaTask(MediaId("", "", 3), 1, 0)->hasEmptyMediaId());
  EXPECT_FALSE(CreateMediaTask(MediaId("u1", "", 0), 1, 0)->hasEmptyMediaId());
}

TEST(MediaTaskTest, TimesOutAtItsDeadlineAcrossTheClockWrap) {
  // The second start is 100 ms below the largest clock value, so the deadlines wrap: 7000 ms ahead
  // becomes 6899, and the recovery's 5000 ms becomes 4899.
  const uint32_t starts[] = {1000u, 0xFFFFFFFFu - 100u};
  for (uint32_t start : starts) {
    SCOPED_TRACE(start);
    // Must be in place before the tasks are made, since they read the clock in their constructor.
    rtc::ScopedFakeClock clock(start);
    auto key = CreateMediaTask(kCam, 1, 0);
    EXPECT_TRUE(key->isTimeout());
    auto task = CreateMediaTask(kCam, 1, 7000);
    auto recover = CreateRecoverAllPublishMediasTask();
    EXPECT_FALSE(task->isTimeout());
    EXPECT_FALSE(recover->isTimeout());
    clock.AdvanceMs(50);  // before the wrap when starting below it
    EXPECT_FALSE(task->isTimeout());
    // The steps add up to 4999 ms here, then 5000, 6999 and 7000, so each deadline is tested one
    // millisecond before it and exactly on it.
    clock.AdvanceMs(4949);
    EXPECT_FALSE(recover->isTimeout());
    clock.AdvanceMs(1);
    EXPECT_TRUE(recover->isTimeout());
    clock.AdvanceMs(1999);
    EXPECT_FALSE(task->isTimeout());
    clock.AdvanceMs(1);
    EXPECT_TRUE(task->isTimeout());
    // Long overdue, at 107000 ms after the start, must still read as expired.
    clock.AdvanceMs(100000);
    EXPECT_TRUE(task->isTimeout());
  }
}

TEST(MediaTaskTest, SubclassFieldsAreReadOnlyFromTheirClass) {
  vexo::nyx::Camera camera;
  camera.id = "cam";
  auto publish = CreatePublishVideoTask(kCam, camera, 7000);
  // Has the same kind as |publish| but not its class, so the cast alone tells them apart.
  auto plain_publish = CreateMediaTask(kCam, 1, 7000);
  // Stream 1 and level 3 differ, so swapped arguments would show.
  auto subscribe = CreateSubscribeCameraTask(kCam, 1, 3, 7000);
  auto plain_subscribe = CreateMediaTask(kCam, 3, 7000);

  ASSERT_NE(nullptr, AsPublishVideoTask(publish.get()));
  EXPECT_EQ("cam", AsPublishVideoTask(publish.get())->camera.id);
  EXPECT_EQ(1, publish->optType);
  EXPECT_EQ(nullptr, AsPublishVideoTask(plain_publish.get()));
  // Refused by its kind, before the cast is tried.
  EXPECT_EQ(nullptr, AsPublishVideoTask(subscribe.get()));

  ASSERT_NE(nullptr, AsSubscribeCameraTask(subscribe.get()));
  EXPECT_EQ(1, AsSubscribeCameraTask(subscribe.get())->stream);
  EXPECT_EQ(3, AsSubscribeCameraTask(subscribe.get())->level.load());
  EXPECT_EQ(3, subscribe->optType);
  EXPECT_EQ(nullptr, AsSubscribeCameraTask(plain_subscribe.get()));
  EXPECT_EQ(nullptr, AsSubscribeCameraTask(nullptr));
  EXPECT_EQ(nullptr, AsP2PSubscribeReqTask(plain_subscribe.get()));
}

}  // namespace
}  // namespace rtcimp
