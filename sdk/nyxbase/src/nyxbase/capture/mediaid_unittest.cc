#include "src/nyxbase/capture/mediaid.h"

#include <map>
#include <string>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

TEST(MediaIdTest, TypeTakesNoPartInEqualityOrOrder) {
  const MediaId video("u1", "cam", MediaId::kVideo);
  const MediaId screen("u1", "cam", MediaId::kScreen);
  EXPECT_TRUE(video == screen);
  EXPECT_FALSE(video != screen);
  EXPECT_FALSE(video < screen);
  EXPECT_FALSE(screen < video);

  std::map<MediaId, int> by_id;
  by_id[video] = 1;
  by_id[screen] = 2;
  ASSERT_EQ(1u, by_id.size());
  EXPECT_EQ(2, by_id[MediaId("u1", "cam", MediaId::kAudio)]);
}

TEST(MediaIdTest, DeviceIdsCompareUpToTheirFirstNul) {
  const std::string with_tail("cam\0tail", 8);
  const MediaId cut("u1", with_tail, MediaId::kVideo);
  const MediaId plain("u1", "cam", MediaId::kVideo);
  // The ordering stops at the NUL, and equality agrees with it, so a map
  // lookup and a search by == find the same entry.
  EXPECT_FALSE(cut < plain);
  EXPECT_FALSE(plain < cut);
  EXPECT_TRUE(cut == plain);

  // Bytes above 0x7f order as unsigned.
  EXPECT_TRUE(MediaId("u", "a", 0) < MediaId("u", "\xe9", 0));
  // The empty device orders first within a user; the user decides first.
  EXPECT_TRUE(MediaId("u", "", 0) < MediaId("u", "a", 0));
  EXPECT_TRUE(MediaId("a", "z", 0) < MediaId("b", "", 0));
  EXPECT_FALSE(MediaId("u1", "cam", 0) == MediaId("u2", "cam", 0));
}

TEST(MediaIdTest, ValidityEmptinessAndKinds) {
  struct {
    MediaId id;
    bool valid;
    bool empty;
  } cases[] = {
      {MediaId(), false, true},
      {MediaId("", "", MediaId::kScreen), false, true},
      {MediaId("u", "", MediaId::kVideo), false, false},
      {MediaId("", "d", MediaId::kVideo), false, false},
      {MediaId("u", "d", MediaId::kUnknown), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.valid, c.id.isValid()) << c.id.userId << "/" << c.id.deviceId;
    EXPECT_EQ(c.empty, c.id.isEmpty()) << c.id.userId << "/" << c.id.deviceId;
  }

  MediaId id("u", "d", MediaId::kAudio);
  EXPECT_TRUE(id.isAudio());
  EXPECT_FALSE(id.isVideo());
  id.type = MediaId::kScreen;
  EXPECT_TRUE(id.isScreen());
  EXPECT_TRUE(id.clear());
  EXPECT_TRUE(id.isEmpty());
  EXPECT_EQ(MediaId::kUnknown, id.type);
}

}  // namespace
}  // namespace rtcimp
