#include "nyx/nyx_video_codec.h"

#include <cctype>
#include <set>
#include <string>

#include "gtest/gtest.h"

namespace vexo {
namespace nyx {
namespace {

// Every lookup finds a row's codec again from each of its forms, and no
// form of one row names another's codec: a row added with a name or a
// payload type already taken would be found by the first row's lookups.
TEST(VideoCodecTableTest, EachFormOfARowLeadsBackToItsCodecAlone) {
  std::set<int32_t> codecs;
  std::set<int32_t> payloads;
  for (const VideoCodecEntry& entry : kVideoCodecs) {
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(codecs.insert(entry.codec).second);
    EXPECT_EQ(&entry, FindVideoCodec(entry.codec));
    EXPECT_EQ(&entry, FindVideoCodecByName(entry.name));
    EXPECT_EQ(&entry, FindVideoCodecByPriorityName(entry.priorityName));
    std::string upper = entry.name;
    for (char& c : upper)
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(upper, entry.priorityName);
    EXPECT_TRUE(payloads.insert(entry.payloadType).second);
    EXPECT_EQ(&entry, FindVideoCodecByPayload(entry.payloadType));
    if (entry.encodedPayloadType >= 0 &&
        entry.encodedPayloadType != entry.payloadType) {
      EXPECT_TRUE(payloads.insert(entry.encodedPayloadType).second);
      EXPECT_EQ(&entry, FindVideoCodecByPayload(entry.encodedPayloadType));
    }
  }
  // The four numbers of the public enum, each with its row.
  EXPECT_EQ((std::set<int32_t>{codec_vp8, codec_h264, codec_vp9, codec_h265}),
            codecs);
}

TEST(VideoCodecTableTest, FormsOutsideTheTableFindNothing) {
  EXPECT_EQ(nullptr, FindVideoCodec(4));
  EXPECT_EQ(nullptr, FindVideoCodec(-1));
  // Names are matched exactly: the settings' names are lower case, the
  // base layer's upper case.
  EXPECT_EQ(nullptr, FindVideoCodecByName("VP8"));
  EXPECT_EQ(nullptr, FindVideoCodecByName(std::string("vp8\0x", 5)));
  EXPECT_EQ(nullptr, FindVideoCodecByPriorityName("h264"));
  EXPECT_EQ(nullptr, FindVideoCodecByName(""));
  EXPECT_EQ(nullptr, FindVideoCodecByPayload(96));
  EXPECT_EQ(nullptr, FindVideoCodecByPayload(-1));
}

}  // namespace
}  // namespace nyx
}  // namespace vexo
