/*
 * Exercises the extension table without any packet: which registrations are accepted, how large
 * each element is, and where elements land in the block. Each test fills its own map and then
 * queries it, so the steps inside a test depend on the entries left by the earlier ones. Offsets
 * and lengths are worked out by hand from the element sizes and the 4-byte block header.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(RtpHeaderExtensionMapTest, RegisterRules) {
  RtpHeaderExtensionMap map;
  // 0 and 15 lie just outside the accepted range; 14 and 1 below are its two ends.
  EXPECT_EQ(-1, map.Register(kRtpExtensionAudioLevel, 0));
  EXPECT_EQ(-1, map.Register(kRtpExtensionAudioLevel, 15));
  EXPECT_EQ(0, map.Register(kRtpExtensionAudioLevel, 14));
  EXPECT_EQ(0, map.Register(kRtpExtensionAudioLevel, 1));
  // The same type again under the same id only changes the active flag.
  EXPECT_EQ(0, map.RegisterInactive(kRtpExtensionAudioLevel, 1));
  // Of the two entries only id 14 is still active.
  EXPECT_EQ(0, map.ActiveCount() - 1);
  // Another type under a used id is refused and changes nothing.
  EXPECT_EQ(-1, map.Register(kRtpExtensionAbsoluteSendTime, 1));
  RTPExtensionType type;
  ASSERT_EQ(0, map.TypeOfId(1, &type));
  EXPECT_EQ(kRtpExtensionAudioLevel, type);
  EXPECT_EQ(-1, map.TypeOfId(2, &type));
  // Lookups by type take the lowest id.
  uint8_t id = 0;
  ASSERT_EQ(0, map.IdOfType(kRtpExtensionAudioLevel, &id));
  EXPECT_EQ(1, id);
  EXPECT_EQ(-1, map.IdOfType(kRtpExtensionVideoRotation, &id));
  // Removes id 1 only, which is why the next lookup finds the same type under 14.
  EXPECT_EQ(0, map.Deregister(kRtpExtensionAudioLevel));
  ASSERT_EQ(0, map.IdOfType(kRtpExtensionAudioLevel, &id));
  EXPECT_EQ(14, id);
  EXPECT_EQ(0, map.Deregister(kRtpExtensionAudioLevel));
  EXPECT_FALSE(map.IsRegistered(kRtpExtensionAudioLevel));
  // Removing a type that is no longer there still answers 0.
  EXPECT_EQ(0, map.Deregister(kRtpExtensionAudioLevel));
}

TEST(RtpHeaderExtensionMapTest, EntryLengths) {
  const struct {
    RTPExtensionType type;
    int length;
  } cases[] = {
      {kRtpExtensionNone, 0},
      {kRtpExtensionTransmissionTimeOffset, 4},
      {kRtpExtensionAudioLevel, 2},
      {kRtpExtensionAbsoluteSendTime, 4},
      {kRtpExtensionVideoRotation, 2},
      {kRtpExtensionTransportSequenceNumber, 3},
      {kRtpExtensionVideoTemporalLayer, 2},
      {kRtpExtensionVideoSpatialLayer, 2},
      {kRtpExtensionVideoSvcLayer, 2},
      {static_cast<RTPExtensionType>(9), 0},
  };
  // The last row casts 9, which has no case in the length switch, and expects 0 as for
  // kRtpExtensionNone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.length, ExtensionEntry(c.type, true).length);
  }
}

TEST(RtpHeaderExtensionMapTest, SizesOffsetsAndActiveWalk) {
  RtpHeaderExtensionMap map;
  EXPECT_EQ(0, map.BlockLengthInBytes());
  EXPECT_EQ(-1, map.OffsetInBlock(kRtpExtensionAbsoluteSendTime));
  EXPECT_EQ(kRtpExtensionNone, map.FirstActive());

  map.Register(kRtpExtensionTransmissionTimeOffset, 1);
  // Sits between two active entries to show that an inactive one takes no room: the block is 4 + 4
  // + 4 = 12 bytes and id 3 starts at 8, not at 10.
  map.RegisterInactive(kRtpExtensionAudioLevel, 2);
  map.Register(kRtpExtensionAbsoluteSendTime, 3);
  EXPECT_EQ(12, map.BlockLengthInBytes());
  EXPECT_EQ(4, map.OffsetInBlock(kRtpExtensionTransmissionTimeOffset));
  EXPECT_EQ(8, map.OffsetInBlock(kRtpExtensionAbsoluteSendTime));
  EXPECT_EQ(-1, map.OffsetInBlock(kRtpExtensionAudioLevel));
  EXPECT_EQ(-1, map.OffsetInBlock(kRtpExtensionVideoRotation));
  EXPECT_EQ(kRtpExtensionTransmissionTimeOffset, map.FirstActive());
  EXPECT_EQ(kRtpExtensionAbsoluteSendTime,
            map.NextActive(kRtpExtensionTransmissionTimeOffset));
  EXPECT_EQ(kRtpExtensionNone, map.NextActive(kRtpExtensionAbsoluteSendTime));
  // Id 3 is active and follows, yet a walk cannot start from an inactive entry.
  EXPECT_EQ(kRtpExtensionNone, map.NextActive(kRtpExtensionAudioLevel));
  EXPECT_EQ(kRtpExtensionNone, map.NextActive(kRtpExtensionVideoRotation));
  EXPECT_EQ(2, map.ActiveCount());

  // 4 + 4 + 2 + 4 + 3 = 17, aligned to 20.
  EXPECT_TRUE(map.SetActive(kRtpExtensionAudioLevel, true));
  // The unused ids 4 to 8 leave no gap: the element starts at 4 + 4 + 2 + 4 = 14.
  map.Register(kRtpExtensionTransportSequenceNumber, 9);
  EXPECT_EQ(20, map.BlockLengthInBytes());
  EXPECT_EQ(14, map.OffsetInBlock(kRtpExtensionTransportSequenceNumber));
  EXPECT_FALSE(map.SetActive(kRtpExtensionVideoRotation, true));

  RtpHeaderExtensionMap inactive;
  inactive.RegisterInactive(kRtpExtensionVideoRotation, 4);
  // No active entry means no block header either, so the size is 0 and not 4.
  EXPECT_EQ(0, inactive.BlockLengthInBytes());
  EXPECT_EQ(0, inactive.ActiveCount());
}

TEST(RtpHeaderExtensionMapTest, CopyToAddsAndCopiesFlagsButKeepsOtherTypes) {
  RtpHeaderExtensionMap from;
  from.Register(kRtpExtensionAudioLevel, 1);
  from.RegisterInactive(kRtpExtensionAbsoluteSendTime, 3);
  from.Register(kRtpExtensionVideoRotation, 4);
  RtpHeaderExtensionMap to;
  to.Register(kRtpExtensionAbsoluteSendTime, 3);
  to.Register(kRtpExtensionTransmissionTimeOffset, 4);
  // Covers the three outcomes at once: id 1 is free and gets added, id 3 has the same type and
  // takes the inactive flag, and id 4 holds another type and is kept. That leaves three entries.
  from.CopyTo(&to);
  RTPExtensionType type;
  ASSERT_EQ(0, to.TypeOfId(1, &type));
  EXPECT_EQ(kRtpExtensionAudioLevel, type);
  EXPECT_EQ(-1, to.OffsetInBlock(kRtpExtensionAbsoluteSendTime));  // inactive now
  ASSERT_EQ(0, to.TypeOfId(4, &type));
  EXPECT_EQ(kRtpExtensionTransmissionTimeOffset, type);
  EXPECT_FALSE(to.IsRegistered(kRtpExtensionVideoRotation));
  EXPECT_EQ(3, to.Size());
}

}  // namespace
}  // namespace webrtc
