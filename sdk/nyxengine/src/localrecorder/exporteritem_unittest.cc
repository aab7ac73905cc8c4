#include "src/localrecorder/exporteritem.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/localrecorder/exporterbaseimp.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

typedef ExporterItem::VideoInfo VideoInfo;
typedef ExporterItem::VideoInfos VideoInfos;

// The item base alone: counts the changes it reports.
class CountingItem : public ExporterItem {
 public:
  CountingItem() : ExporterItem(4) {}
  void onMediaChanged() override { ++changes; }
  int changes = 0;
};

// The item in each state a selection can find it in.
enum class State { kFresh, kSingle, kMixed, kAuto };

const char* Name(State state) {
  switch (state) {
    case State::kFresh:
      return "fresh";
    case State::kSingle:
      return "single";
    case State::kMixed:
      return "mixed";
    case State::kAuto:
      return "auto";
  }
  return "?";
}

const VideoInfos kMixed = {VideoInfo("u1_cam", 0, 0, 0.5f, 0.5f, 1),
                           VideoInfo("u2_cam", 0.5f, 0, 0.5f, 0.5f, 2)};
const VideoInfos kAuto = {VideoInfo("u1_cam", 0, 0, 0, 0, 0),
                          VideoInfo("u2_cam", 0, 0, 0, 0, 0)};

void Bring(CountingItem& item, State state) {
  switch (state) {
    case State::kFresh:
      break;
    case State::kSingle:
      ASSERT_TRUE(item.setVideoSingle("u1_cam"));
      break;
    case State::kMixed:
      ASSERT_TRUE(item.setVideoMixed(kMixed));
      break;
    case State::kAuto:
      ASSERT_TRUE(item.setVideoMixed(kAuto));
      break;
  }
  item.changes = 0;
}

struct Expect {
  bool single;
  std::string singleId;
  std::vector<std::string> ids;  // of the sub-videos
  bool autoLayout;
  int changes;
};

std::vector<std::string> Ids(const ExporterItem& item) {
  std::vector<std::string> ids;
  for (const VideoInfo& video : item.subVideos())
    ids.push_back(video.videoId);
  return ids;
}

struct Case {
  const char* operation;
  std::function<bool(CountingItem&)> run;  // its answer as true or false
  State state;
  bool result;
  Expect after;
};

TEST(ExporterItemTest, OperationsInEachState) {
  const auto single2 = [](CountingItem& item) {
    return item.setVideoSingle("u2_cam");
  };
  const auto single1 = [](CountingItem& item) {
    return item.setVideoSingle("u1_cam");
  };
  const auto mixed = [](CountingItem& item) {
    return item.setVideoMixed(kMixed);
  };
  const auto mixedReordered = [](CountingItem& item) {
    return item.setVideoMixed({kMixed[1], kMixed[0]});
  };
  const auto add = [](CountingItem& item) {
    return item.addSubVideo("u3_cam", 5, 0.1f, 0.1f, 0.3f, 0.3f) == 0;
  };
  const auto remove = [](CountingItem& item) {
    return item.rmvSubVideo("u1_cam");
  };
  const auto clear = [](CountingItem& item) {
    item.clearSubVideos();
    return true;
  };
  const auto autoOn = [](CountingItem& item) {
    return item.setAutoLayout(true) == 0;
  };
  const std::vector<std::string> both = {"u1_cam", "u2_cam"};
  const Case cases[] = {
      {"single other",
       single2,
       State::kFresh,
       true,
       {true, "u2_cam", {}, true, 1}},
      {"single other",
       single2,
       State::kSingle,
       true,
       {true, "u2_cam", {}, true, 1}},
      {"single other",
       single2,
       State::kMixed,
       true,
       {true, "u2_cam", {}, true, 1}},
      {"single same",
       single1,
       State::kSingle,
       false,
       {true, "u1_cam", {}, true, 0}},
      {"single same",
       single1,
       State::kMixed,
       true,
       {true, "u1_cam", {}, true, 1}},
      {"mixed", mixed, State::kFresh, true, {false, "", both, false, 1}},
      {"mixed", mixed, State::kSingle, true, {false, "", both, false, 1}},
      {"mixed", mixed, State::kMixed, false, {false, "", both, false, 0}},
      {"mixed reordered",
       mixedReordered,
       State::kMixed,
       false,
       {false, "", both, false, 0}},
      {"mixed", mixed, State::kAuto, true, {false, "", both, false, 1}},
      {"add", add, State::kFresh, true, {false, "", {"u3_cam"}, false, 1}},
      {"add",
       add,
       State::kSingle,
       true,
       {false, "u1_cam", {"u3_cam"}, true, 1}},
      {"add",
       add,
       State::kMixed,
       true,
       {false, "", {"u1_cam", "u2_cam", "u3_cam"}, false, 1}},
      {"add",
       add,
       State::kAuto,
       true,
       {false, "", {"u1_cam", "u2_cam", "u3_cam"}, true, 1}},
      {"remove", remove, State::kFresh, false, {false, "", {}, false, 0}},
      {"remove", remove, State::kSingle, false, {true, "u1_cam", {}, true, 0}},
      {"remove",
       remove,
       State::kMixed,
       true,
       {false, "", {"u2_cam"}, false, 1}},
      {"clear", clear, State::kFresh, true, {false, "", {}, false, 0}},
      {"clear", clear, State::kSingle, true, {true, "u1_cam", {}, true, 0}},
      {"clear", clear, State::kMixed, true, {true, "", {}, false, 1}},
      {"clear", clear, State::kAuto, true, {true, "", {}, false, 1}},
      {"auto on", autoOn, State::kMixed, true, {false, "", both, true, 1}},
      {"auto on", autoOn, State::kAuto, true, {false, "", both, true, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " in " + Name(c.state));
    CountingItem item;
    Bring(item, c.state);
    EXPECT_EQ(c.result, c.run(item));
    EXPECT_EQ(c.after.single, item.single());
    EXPECT_EQ(c.after.singleId, item.singleVideoId());
    EXPECT_EQ(c.after.ids, Ids(item));
    EXPECT_EQ(c.after.autoLayout, item.autoLayout());
    EXPECT_EQ(c.after.changes, item.changes);
  }
}

TEST(ExporterItemTest, SingleAndClearKeepOrDropTheSingleVideo) {
  CountingItem item;
  ASSERT_TRUE(item.setVideoSingle("u1_cam"));
  EXPECT_EQ("u1_cam", item.singleVideoId());
  // Nothing to clear: the single video stays.
  item.clearSubVideos();
  EXPECT_EQ("u1_cam", item.singleVideoId());
  ASSERT_TRUE(item.setVideoMixed(kMixed));
  EXPECT_EQ("", item.singleVideoId());
  EXPECT_FALSE(item.setVideoSingle(""));
}

TEST(ExporterItemTest, AutoLayoutZeroesTheRectanglesAndScaleReachesEach) {
  CountingItem item;
  ASSERT_TRUE(item.setVideoMixed(kMixed));
  EXPECT_EQ(3, item.subVideos()[0].scaleType);
  item.changes = 0;
  ASSERT_EQ(0, item.setScaleType(2));
  EXPECT_EQ(1, item.changes);
  ASSERT_EQ(0, item.setScaleType(2));
  EXPECT_EQ(1, item.changes);
  for (const VideoInfo& video : item.subVideos())
    EXPECT_EQ(2, video.scaleType);
  // A new entry takes the item's scale mode.
  ASSERT_EQ(0, item.addSubVideo("u3_cam", 0, 0, 0, 0.5f, 0.5f));
  EXPECT_EQ(2, item.subVideos().back().scaleType);

  ASSERT_EQ(0, item.setAutoLayout(true));
  for (const VideoInfo& video : item.subVideos())
    EXPECT_EQ(0.f, video.x + video.y + video.w + video.h) << video.videoId;
  // Switching off reports a change but leaves the zeroes.
  item.changes = 0;
  ASSERT_EQ(0, item.setAutoLayout(false));
  EXPECT_EQ(1, item.changes);

  // One rectangle set in the list turns the automatic layout off.
  VideoInfos oneSet = kAuto;
  oneSet[1].w = 0.5f;
  ASSERT_TRUE(item.setVideoMixed(oneSet));
  EXPECT_FALSE(item.autoLayout());
  ASSERT_TRUE(item.setVideoMixed(kAuto));
  EXPECT_TRUE(item.autoLayout());
}

TEST(ExporterItemTest, SubVideoRangesAndMoves) {
  struct Range {
    float x, y, w, h;
    int result;
  };
  const Range ranges[] = {
      {0, 0, 0.03f, 1, 0},       {0, 0, 0.02f, 1, 1008},
      {1.0f, 0, 0.5f, 0.5f, 0},  {1.01f, 0, 0.5f, 0.5f, 1008},
      {0, 0, 0.5f, 0.02f, 1008}, {0, -0.01f, 0.5f, 0.5f, 1008},
      {0, 1.0f, 1.0f, 1.0f, 0},  {-0.01f, 0, 0.5f, 0.5f, 1008},
      {0, 0, 1.01f, 0.5f, 1008},
  };
  for (const Range& r : ranges) {
    CountingItem item;
    SCOPED_TRACE(std::to_string(r.x) + " " + std::to_string(r.y) + " " +
                 std::to_string(r.w) + " " + std::to_string(r.h));
    EXPECT_EQ(r.result, item.addSubVideo("v_1", 0, r.x, r.y, r.w, r.h));
    EXPECT_EQ(r.result == 0 ? 1u : 0u, item.subVideos().size());
  }

  CountingItem item;
  rtcbase::testing::SdkLogCapture capture;
  EXPECT_EQ(1008, item.addSubVideo("", 0, 0, 0, 0.5f, 0.5f));
  EXPECT_TRUE(capture.Contains(" Failed: (RT_FAILED(rv))"));
  ASSERT_EQ(0, item.addSubVideo("v_1", 1, 0, 0, 0.5f, 0.5f));
  ASSERT_EQ(0, item.modSubVideo("v_1", 4, 0.25f, 0.25f, 0.75f, 0.75f));
  ASSERT_EQ(1u, item.subVideos().size());
  EXPECT_TRUE(item.subVideos()[0] ==
              VideoInfo("", 0.25f, 0.25f, 0.75f, 0.75f, 4));
  EXPECT_FALSE(item.rmvSubVideo(""));
  EXPECT_TRUE(capture.Contains("(RT_FAILED(InputStringArgValid(vId)))"));
}

TEST(ExporterItemTest, AudioChoiceChangesOnlyToAnotherId) {
  CountingItem item;
  EXPECT_EQ(vexo::NYX_userId_noneUser, item.audioUserId());
  // The current value, even the initial no-user id, is no change.
  EXPECT_FALSE(item.setAudioUserId(vexo::NYX_userId_noneUser));
  rtcbase::testing::SdkLogCapture capture;
  EXPECT_FALSE(item.setAudioUserId(""));
  EXPECT_TRUE(capture.Contains("userId is empty."));
  EXPECT_TRUE(item.setAudioUserId(vexo::NYX_userId_allUser));
  EXPECT_FALSE(item.setAudioUserId(vexo::NYX_userId_allUser));
  EXPECT_TRUE(item.setAudioUserId("u2"));
  EXPECT_EQ(2, item.changes);
}

TEST(ExporterItemTest, OpensOnlyWithAnOwnerAndPrintsItsMedia) {
  CountingItem item;
  EXPECT_FALSE(item.isValid());
  EXPECT_EQ(1008, item.checkedOpen(nullptr));
  testing::FakeExporterOwner owner;
  ExporterBase exporter(&owner);
  item.info().exporterId = "e1";
  EXPECT_FALSE(item.isValid());
  ASSERT_EQ(0, item.checkedOpen(&exporter));
  EXPECT_TRUE(item.isValid());

  EXPECT_EQ("eId:e1", item.toString(false));
  ASSERT_TRUE(item.setVideoMixed({VideoInfo("a_1", 0, 0, 0, 0, 0)}));
  EXPECT_EQ(
      "eId:e1 a:userId2None v:mixeds videos:1 "
      "vid:a_1 (0.00 0.00 0.00 0.00 z-0) r-3  v-layout-auto",
      item.toString(true));
  ASSERT_TRUE(item.setVideoSingle("a_1"));
  EXPECT_EQ("eId:e1 a:userId2None v:single a_1", item.toString(true));
}

}  // namespace
}  // namespace rtcimp
