/*
 * Exercises registration, on-demand creation and the active-decoder switches of the registry. Most
 * checks look at the decoder pointer in GetDecoderInfo, which shows whether a decoder exists
 * without creating one, whereas GetDecoder and the active getters would make it.
 */
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"

namespace webrtc {
namespace {

// A minimal decoder that a test can own on the stack and hand in as external.
class CountingDecoder : public AudioDecoder {
 public:
  int Init() override { return ++inits, 0; }
  size_t Channels() const override { return 1; }
  int inits = 0;
};

TEST(DecoderRegistryTest, RegistrationResults) {
  DecoderRegistry r;
  // 128 is the first value above the valid range of 0 to 127.
  EXPECT_EQ(DecoderRegistry::kInvalidRtpPayloadType,
            r.RegisterPayload(128, kDecoderPCMu));
  EXPECT_EQ(DecoderRegistry::kCodecNotSupported,
            r.RegisterPayload(0, static_cast<NetEqDecoder>(36)));
  EXPECT_EQ(0, r.RegisterPayload(0, kDecoderPCMu));
  // The payload type decides, not the codec: PCMa is refused on 0, and the next check shows that
  // PCMu is still there.
  EXPECT_EQ(DecoderRegistry::kDecoderExists, r.RegisterPayload(0, kDecoderPCMa));
  EXPECT_TRUE(r.IsType(0, kDecoderPCMu));
  // Built-in types take their rate from the codec table, so 44100 is accepted here although
  // InsertExternal refuses it.
  EXPECT_EQ(0, r.RegisterPayload(100, kDecoderAAC44kHz));
  EXPECT_EQ(44100, r.GetDecoderInfo(100)->sample_rate_hz);
  EXPECT_EQ(2, r.Size());
  EXPECT_EQ(DecoderRegistry::kDecoderNotFound, r.Remove(5));
  EXPECT_EQ(0, r.Remove(100));
  EXPECT_EQ(nullptr, r.GetDecoderInfo(100));
}

TEST(DecoderRegistryTest, ExternalDecodersOnlyAtTheFourRates) {
  DecoderRegistry r;
  CountingDecoder d;
  const struct { int rate; int result; } cases[] = {
      {44100, DecoderRegistry::kInvalidSampleRate}, {22050, -3}, {8000, 0}};
  // Each case takes the next payload type, so the two refused rates use 96 and 97 and the accepted
  // one lands on 98, which the checks below rely on.
  uint8_t pt = 96;
  for (const auto& c : cases)
    EXPECT_EQ(c.result, r.InsertExternal(pt++, kDecoderPCM16B, c.rate, &d)) << c.rate;
  EXPECT_EQ(DecoderRegistry::kInvalidPointer,
            r.InsertExternal(120, kDecoderPCM16B, 8000, nullptr));
  EXPECT_EQ(DecoderRegistry::kDecoderExists,
            r.InsertExternal(98, kDecoderPCM16B, 8000, &d));
  EXPECT_EQ(&d, r.GetDecoder(98));
  r.Reset();  // must not delete the external decoder (d is on the stack)
  EXPECT_TRUE(r.Empty());
}

TEST(DecoderRegistryTest, LazyDecodersAndSpecialTypes) {
  DecoderRegistry r;
  r.RegisterPayload(0, kDecoderPCMu);
  r.RegisterPayload(101, kDecoderAVT);
  r.RegisterPayload(127, kDecoderRED);
  r.RegisterPayload(13, kDecoderCNGnb);
  // Must come before the first GetDecoder, which fills in this pointer.
  EXPECT_EQ(nullptr, r.GetDecoderInfo(0)->decoder);
  AudioDecoder* d = r.GetDecoder(0);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(d, r.GetDecoderInfo(0)->decoder);
  // 101 and 127 are registered but have no audio decoder; 55 is not registered at all.
  EXPECT_EQ(nullptr, r.GetDecoder(101));
  EXPECT_EQ(nullptr, r.GetDecoder(127));
  EXPECT_EQ(nullptr, r.GetDecoder(55));
  EXPECT_TRUE(r.IsDtmf(101));
  EXPECT_TRUE(r.IsRed(127));
  EXPECT_TRUE(r.IsComfortNoise(13));
  EXPECT_FALSE(r.IsComfortNoise(0));
  EXPECT_EQ(0, r.GetRtpPayloadType(kDecoderPCMu));
  EXPECT_EQ(255, r.GetRtpPayloadType(kDecoderOpus));
  // The list holds plain pointers, so changing p between the checks changes what the registry
  // sees.
  NetEqPacketList list;
  NetEqPacket p;
  list.push_back(&p);
  p.header.payloadType = 13;
  EXPECT_EQ(0, r.CheckPayloadTypes(list));
  p.header.payloadType = 14;
  EXPECT_EQ(DecoderRegistry::kDecoderNotFound, r.CheckPayloadTypes(list));
}

TEST(DecoderRegistryTest, SwitchingActiveDecoderDropsTheOldOne) {
  DecoderRegistry r;
  r.RegisterPayload(111, kDecoderOpus);
  r.RegisterPayload(0, kDecoderPCMu);
  bool changed = false;
  // An unknown type must fail without becoming active; the next selection therefore still counts
  // as the first.
  EXPECT_EQ(DecoderRegistry::kDecoderNotFound, r.SetActiveDecoder(5, &changed));
  EXPECT_EQ(0, r.SetActiveDecoder(111, &changed));
  EXPECT_TRUE(changed);
  // Creates the Opus decoder, so that the later checks can tell whether it was kept or dropped.
  ASSERT_NE(nullptr, r.GetActiveDecoder());
  EXPECT_EQ(0, r.SetActiveDecoder(111, &changed));
  EXPECT_FALSE(changed);
  // Selecting the active type again must not delete its decoder.
  EXPECT_NE(nullptr, r.GetDecoderInfo(111)->decoder);
  EXPECT_EQ(0, r.SetActiveDecoder(0, &changed));
  EXPECT_TRUE(changed);
  // The entry of 111 is still there; only its decoder is gone.
  EXPECT_EQ(nullptr, r.GetDecoderInfo(111)->decoder);
  EXPECT_EQ(0, r.SetActiveDecoder(111, &changed));
  EXPECT_NE(nullptr, r.GetActiveDecoder());  // made again on demand
  EXPECT_EQ(nullptr, r.GetDecoderInfo(0)->decoder);
  // Removing the active type also clears the selection.
  r.Remove(111);
  EXPECT_EQ(nullptr, r.GetActiveDecoder());
}

TEST(DecoderRegistryTest, ActiveComfortNoiseDecoder) {
  DecoderRegistry r;
  r.RegisterPayload(13, kDecoderCNGnb);
  r.RegisterPayload(98, kDecoderCNGwb);
  EXPECT_EQ(nullptr, r.GetActiveCngDecoder());
  EXPECT_EQ(DecoderRegistry::kDecoderNotFound, r.SetActiveCngDecoder(99));
  EXPECT_EQ(0, r.SetActiveCngDecoder(13));
  // Makes the decoder of 13 exist, without which the final check would pass even if nothing were
  // dropped.
  ASSERT_NE(nullptr, r.GetActiveCngDecoder());
  EXPECT_NE(nullptr, r.GetActiveCngDecoder()->CngDecoderInstance());
  EXPECT_EQ(0, r.SetActiveCngDecoder(98));
  // Switching to 98 deletes the decoder of 13 but keeps its registration.
  EXPECT_EQ(nullptr, r.GetDecoderInfo(13)->decoder);
}

}  // namespace
}  // namespace webrtc
