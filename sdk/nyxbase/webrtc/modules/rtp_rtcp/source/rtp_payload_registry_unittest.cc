/*
 * Checks RTPPayloadRegistry through its public calls: which payload types it accepts, what it
 * answers per packet, and how it turns an RTX packet back into the media packet it repeats. Each
 * test starts with a fresh registry, built with the audio strategy or, in the video fixtures, the
 * video one, and codecs are registered through the fixture's helper. The RTX tests configure the
 * RTX type and SSRC as the case needs, feed in a media header so that the registry knows the
 * current media type, then restore a built packet and compare its bytes.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"

namespace webrtc {
namespace {

class PayloadRegistryTest : public ::testing::Test {
 protected:
  explicit PayloadRegistryTest(bool audio = true)
      : registry_(RtpPayloadStrategy::Create(audio)) {}

  // Returns the registry's own result, 0 or -1 in these tests. Whether a new record was created is
  // dropped, so a test that cares about replacement looks the type up afterwards.
  int Register(const char* name, int8_t pt, uint32_t freq = 8000,
               uint8_t channels = 1, uint32_t rate = 0) {
    bool created = false;
    return registry_.RegisterReceivePayload(name, pt, freq, channels, rate,
                                            &created);
  }

  RTPPayloadRegistry registry_;
};

class VideoPayloadRegistryTest : public PayloadRegistryTest {
 protected:
  VideoPayloadRegistryTest() : PayloadRegistryTest(false) {}
};

// The marker bit shares a byte with the payload type, so a type plus 128 can equal an RTCP packet
// type. 64 reads as 192, and 72, 75 and 79 as 200, 203 and 207, so they are refused; 63, 65, 71
// and 80 read as 191, 193, 199 and 208 and must pass.
TEST_F(PayloadRegistryTest, RefusesTypesThatReadAsRtcpWithMarker) {
  struct Case {
    int8_t pt;
    int result;
  } cases[] = {{63, 0}, {64, -1}, {65, 0}, {71, 0}, {72, -1}, {75, -1},
               {79, -1}, {80, 0}};
  int n = 0;
  for (const Case& c : cases) {
    rtc::LogCapture log;
    // Distinct names: audio codecs must be unique.
    char name[8];
    snprintf(name, sizeof(name), "c%d", n++);
    EXPECT_EQ(c.result, Register(name, c.pt)) << int(c.pt);
    if (c.result != 0) {
      EXPECT_TRUE(log.Contains("Can't register invalid receiver payload type: " +
                               std::to_string(c.pt)));
    }
  }
}

TEST_F(PayloadRegistryTest, ReRegisteringUpdatesRateAndOtherNameFails) {
  EXPECT_EQ(0, Register("opus", 111, 48000, 2, 0));
  // The name matches regardless of case, and the stored rate 0 gives way to 64000 in the existing
  // record. From then on the rate is fixed, which is why 32000 is refused at the end of the test.
  EXPECT_EQ(0, Register("OPUS", 111, 48000, 2, 64000));
  const PayloadRecord* payload = nullptr;
  ASSERT_TRUE(registry_.PayloadTypeToPayload(111, &payload));
  EXPECT_EQ(64000u, payload->typeSpecific.Audio.rate);
  rtc::LogCapture log;
  EXPECT_EQ(-1, Register("ISAC", 111, 16000, 1, 0));
  EXPECT_TRUE(log.Contains("Payload type already registered: 111"));
  // Same name but another clock rate or a fixed rate that differs is not
  // compatible either.
  EXPECT_EQ(-1, Register("opus", 111, 16000, 2, 0));
  EXPECT_EQ(-1, Register("opus", 111, 48000, 2, 32000));
}

TEST_F(PayloadRegistryTest, AudioNamesAreUnique) {
  EXPECT_EQ(0, Register("PCMU", 0));
  EXPECT_EQ(0, Register("PCMU", 96));
  const PayloadRecord* payload = nullptr;
  // Registering PCMU at 96 with the same clock rate and channels evicts the record at 0, so the
  // codec keeps a single receive type.
  EXPECT_FALSE(registry_.PayloadTypeToPayload(0, &payload));
  EXPECT_TRUE(registry_.PayloadTypeToPayload(96, &payload));
  // Another clock rate is another codec.
  EXPECT_EQ(0, Register("PCMU", 97, 16000));
  EXPECT_TRUE(registry_.PayloadTypeToPayload(96, &payload));
}

// The clock rate and specifics a packet asks for follow every change of
// the registrations: new, re-registered with a rate, dropped as a
// duplicate codec, deregistered.
TEST_F(PayloadRegistryTest, PerPacketAnswersFollowRegistrations) {
  struct Step {
    const char* what;
    uint8_t ask;  // The payload type as a packet carries it.
    int frequency;
    uint8_t channels;
    uint32_t rate;
  };
  // A frequency of -1 marks a type the registry must not know. Both lookups have to agree on that,
  // and the step's channels and rate are then not compared.
  auto check = [this](const Step& s) {
    EXPECT_EQ(s.frequency, registry_.GetPayloadTypeFrequency(s.ask)) << s.what;
    RtpPayloadSpecifics specifics;
    // Filler values, so that a lookup returning true without writing the fields fails on the
    // frequency.
    specifics.Audio = {1, 9, 1};
    const bool known = registry_.GetPayloadSpecifics(s.ask, &specifics);
    EXPECT_EQ(s.frequency != -1, known) << s.what;
    if (known) {
      EXPECT_EQ(static_cast<uint32_t>(s.frequency), specifics.Audio.frequency)
          << s.what;
      EXPECT_EQ(s.channels, specifics.Audio.channels) << s.what;
      EXPECT_EQ(s.rate, specifics.Audio.rate) << s.what;
    }
  };
  ASSERT_EQ(0, Register("opus", 111, 48000, 2, 0));
  check({"new", 111, 48000, 2, 0});
  ASSERT_EQ(0, Register("opus", 111, 48000, 2, 64000));
  check({"new rate", 111, 48000, 2, 64000});
  ASSERT_EQ(0, Register("PCMU", 0));
  check({"PCMU at 0", 0, 8000, 1, 0});
  ASSERT_EQ(0, Register("PCMU", 96));
  check({"PCMU moved away from 0", 0, -1, 0, 0});
  check({"PCMU moved to 96", 96, 8000, 1, 0});
  // A key below zero is the byte a packet carries above 127.
  ASSERT_EQ(0, Register("G722", -56, 16000, 1, 0));
  // -56 as an unsigned byte is 256 - 56 = 200. With its top bit cleared 200 becomes 72, so the
  // next step catches a lookup that masks the type to seven bits.
  check({"type 200", 200, 16000, 1, 0});
  check({"type 72 is not 200", 72, -1, 0, 0});
  ASSERT_EQ(0, registry_.DeRegisterReceivePayload(111));
  check({"deregistered", 111, -1, 0, 0});
  check({"others stay", 96, 8000, 1, 0});
}

TEST_F(VideoPayloadRegistryTest, MaxRateFollowsReRegistration) {
  ASSERT_EQ(0, Register("VP8", 100, 90000, 1, 0));
  ASSERT_EQ(0, Register("VP8", 100, 90000, 1, 2500));
  RtpPayloadSpecifics specifics;
  ASSERT_TRUE(registry_.GetPayloadSpecifics(100, &specifics));
  EXPECT_EQ(kRtpVideoVp8, specifics.Video.videoCodecType);
  EXPECT_EQ(2500u, specifics.Video.maxRate);
}

// Looks up the type from the codec. A rate of 0 matches whatever rate is stored, while 32000 is
// compared with the stored 64000 and fails. Channels and the full name count even when the rate
// does not.
TEST_F(PayloadRegistryTest, ReceivePayloadTypeMatchesRateOnlyWhenAsked) {
  ASSERT_EQ(0, Register("opus", 111, 48000, 2, 64000));
  int8_t pt = -1;
  EXPECT_EQ(0, registry_.ReceivePayloadType("OPUS", 48000, 2, 0, &pt));
  EXPECT_EQ(111, pt);
  EXPECT_EQ(-1, registry_.ReceivePayloadType("opus", 48000, 2, 32000, &pt));
  EXPECT_EQ(-1, registry_.ReceivePayloadType("opus", 48000, 1, 0, &pt));
  EXPECT_EQ(-1, registry_.ReceivePayloadType("opu", 48000, 2, 0, &pt));
}

// The first report of a type returns false and a repeat returns true. Registering a codec, even at
// the unrelated type 8, clears both this memory and the last received type, which goes back to -1.
TEST_F(PayloadRegistryTest, ReportMediaPayloadTypeForgetsOnRegistration) {
  EXPECT_FALSE(registry_.ReportMediaPayloadType(96));
  EXPECT_TRUE(registry_.ReportMediaPayloadType(96));
  registry_.SetLastReceivedPayloadType(96);
  ASSERT_EQ(0, Register("PCMA", 8));
  EXPECT_FALSE(registry_.ReportMediaPayloadType(96));
  EXPECT_EQ(-1, registry_.LastReceivedPayloadType());
}

TEST_F(VideoPayloadRegistryTest, CodecTypesFromNames) {
  struct Case {
    const char* name;
    int8_t pt;
    RtpVideoCodecTypes type;
  } cases[] = {{"vp8", 100, kRtpVideoVp8},   {"H264", 101, kRtpVideoH264},
               {"h265", 102, kRtpVideoH265}, {"I420", 103, kRtpVideoGeneric},
               {"VP9", 104, kRtpVideoGeneric}, {"RED", 127, kRtpVideoNone},
               {"ulpfec", 125, kRtpVideoNone}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, Register(c.name, c.pt, 90000));
    RtpPayloadSpecifics specifics;
    ASSERT_TRUE(registry_.GetPayloadSpecifics(c.pt, &specifics));
    EXPECT_EQ(c.type, specifics.Video.videoCodecType) << c.name;
    EXPECT_EQ(90000, registry_.GetPayloadTypeFrequency(c.pt));
  }
  // Registering RED and ULPFEC by name is also what tells the registry their payload types, so no
  // separate setter is called before these checks.
  EXPECT_EQ(127, registry_.RedPayloadType());
  EXPECT_EQ(125, registry_.UlpfecPayloadType());
  RTPHeader header;
  header.payloadType = 127;
  EXPECT_TRUE(registry_.IsRed(header));
  EXPECT_TRUE(registry_.IsEncapsulated(header));
  EXPECT_EQ(-1, registry_.GetPayloadTypeFrequency(99));
}

// RTX restore: an RTX packet is the retransmission's header, the original
// sequence number (OSN) and the original payload.
class RtxRestoreTest : public VideoPayloadRegistryTest {
 protected:
  static constexpr uint32_t kMediaSsrc = 0x11223344;
  static constexpr uint32_t kRtxSsrc = 0x55667788;

  // The payload count includes the two OSN bytes, so it must be at least 2, or the writes to bytes
  // 12 and 13 run past the vector. The default gives a 14-byte packet with nothing behind the OSN.
  std::vector<uint8_t> RtxPacket(bool marker, size_t payload = 2,
                                 uint16_t osn = 0xBEEF) {
    std::vector<uint8_t> packet = testing::RtpPacketBuilder()
                                      .PayloadType(97)
                                      .Marker(marker)
                                      .Seq(7)
                                      .Ssrc(kRtxSsrc)
                                      .Payload(payload, 0x5A)
                                      .Build();
    packet[12] = static_cast<uint8_t>(osn >> 8);
    packet[13] = static_cast<uint8_t>(osn);
    return packet;
  }

  // The buffer behind out has 1450 bytes whatever the capacity, which is only the size told to the
  // registry; a value above 1450 must not be passed. The length goes in as the packet's size and
  // comes back as the restored size. On failure out keeps its 1450 bytes.
  bool Restore(const std::vector<uint8_t>& packet, std::vector<uint8_t>* out,
               size_t capacity = 1450) {
    RTPHeader header;
    EXPECT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header, nullptr));
    out->assign(1450, 0);
    size_t length = packet.size();
    if (!registry_.RestoreRtxPacket(out->data(), capacity, packet.data(),
                                    &length, kMediaSsrc, header)) {
      return false;
    }
    out->resize(length);
    return true;
  }

  void SeeMediaPacket(uint8_t pt) {
    RTPHeader media;
    media.ssrc = kMediaSsrc;
    media.payloadType = pt;
    registry_.SetIncomingPayloadType(media);
  }
};

TEST_F(RtxRestoreTest, RestoresOsnSsrcPayloadTypeAndMarker) {
  registry_.SetRtxSsrc(kRtxSsrc);
  // -1 names no associated type, so the restored type has to come from the last media packet, 100.
  registry_.SetRtxPayloadType(97, -1);
  SeeMediaPacket(100);
  // RTX packets themselves never become the incoming media type.
  RTPHeader rtx;
  rtx.ssrc = kRtxSsrc;
  rtx.payloadType = 97;
  registry_.SetIncomingPayloadType(rtx);
  EXPECT_TRUE(registry_.IsRtx(rtx));

  struct Case {
    bool marker;
    uint8_t byte1;
  } cases[] = {{false, 100}, {true, 0x80 | 100}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(Restore(RtxPacket(c.marker), &out));
    ASSERT_EQ(12u, out.size());
    EXPECT_EQ(c.byte1, out[1]);
    EXPECT_EQ(0xBE, out[2]);
    EXPECT_EQ(0xEF, out[3]);
    EXPECT_EQ(0x11, out[8]);
    EXPECT_EQ(0x44, out[11]);
  }
  std::vector<uint8_t> out;
  ASSERT_TRUE(Restore(RtxPacket(false, 10), &out));
  // The 12 + 10 bytes lose the two of the OSN, and the payload moves up from byte 14 to byte 12.
  ASSERT_EQ(20u, out.size());
  EXPECT_EQ(0x5A, out[12]);
  EXPECT_EQ(0x5A, out[19]);
}

TEST_F(RtxRestoreTest, AssociatedPayloadTypeWinsOverLastMediaType) {
  registry_.SetRtxSsrc(kRtxSsrc);
  registry_.SetRtxPayloadType(97, 100);
  // The last media packet was of another codec, or of a type 127 that is
  // not the stream's RED; the retransmission repeats VP8.
  for (uint8_t last : {101, 127}) {
    SeeMediaPacket(last);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Restore(RtxPacket(false), &out));
    EXPECT_EQ(100, out[1]) << static_cast<int>(last);
  }
}

// A sender with RED on keeps the RED packets it sent and resends those:
// the payload behind the OSN is a RED block, which read as VP8 breaks the
// picture. While the media come as RED, a retransmission is restored as
// RED, its marker kept.
TEST_F(RtxRestoreTest, WhileTheMediaComeAsRedARetransmissionIsRed) {
  ASSERT_EQ(0, Register("red", 127, 90000));
  ASSERT_EQ(0, Register("vp8", 100, 90000));
  registry_.SetRtxSsrc(kRtxSsrc);
  registry_.SetRtxPayloadType(97, 100);
  struct Case {
    uint8_t lastMedia;
    bool marker;
    uint8_t byte1;
  } cases[] = {{127, false, 127}, {127, true, 0x80 | 127}, {100, false, 100}};
  // The last case returns to 100 after RED, which shows that restoring as RED follows the latest
  // media packet and does not stick.
  for (const Case& c : cases) {
    SeeMediaPacket(c.lastMedia);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Restore(RtxPacket(c.marker), &out));
    EXPECT_EQ(c.byte1, out[1]) << static_cast<int>(c.lastMedia);
  }
}

TEST_F(RtxRestoreTest, Failures) {
  std::vector<uint8_t> out;
  // No media packet seen yet.
  registry_.SetRtxPayloadType(97, -1);
  {
    rtc::LogCapture log;
    EXPECT_FALSE(Restore(RtxPacket(false), &out));
    EXPECT_TRUE(log.Contains("Incorrect RTX configuration, dropping packet."));
  }
  SeeMediaPacket(100);
  // Too short for an OSN.
  std::vector<uint8_t> shorter = RtxPacket(false);
  // That leaves the 12-byte header and one byte, half an OSN.
  shorter.resize(13);
  EXPECT_FALSE(Restore(shorter, &out));
  // Does not fit the caller's buffer: 20 bytes restored into 19.
  EXPECT_FALSE(Restore(RtxPacket(false, 10), &out, 19));
  EXPECT_TRUE(Restore(RtxPacket(false, 10), &out, 20));
  // A negative RTX type changes nothing.
  rtc::LogCapture log;
  registry_.SetRtxPayloadType(-5, 100);
  EXPECT_TRUE(log.Contains("Invalid RTX payload type: -5"));
}

// Neither an RTX SSRC nor an RTX type is set here, and no media packet has been seen. The restore
// still succeeds, whereas with an RTX type set and no media type known it fails.
TEST_F(RtxRestoreTest, WithoutRtxThePayloadTypeIsLeftAlone) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(Restore(RtxPacket(false), &out));
  EXPECT_EQ(97, out[1]);
  EXPECT_FALSE(registry_.RtxEnabled());
}

}  // namespace
}  // namespace webrtc
