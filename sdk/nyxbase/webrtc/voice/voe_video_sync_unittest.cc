#include <gtest/gtest.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;

class VoEVideoSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, f_.Init());
    sync_ = VoEVideoSync::GetInterface(f_.engine());
    channel_ = f_.NewChannel();
    ASSERT_GE(channel_, 0);
  }
  void TearDown() override { sync_->Release(); }

  VoiceEngineFixture f_;
  VoEVideoSync* sync_ = nullptr;
  int channel_ = -1;
};

TEST_F(VoEVideoSyncTest, PlayoutBufferIsTheDevices) {
  int buffer_ms = 0;
  f_.adm().playout_buffer_ms = 120;
  EXPECT_EQ(0, sync_->GetPlayoutBufferSize(buffer_ms));
  EXPECT_EQ(120, buffer_ms);
  f_.adm().fail.insert("PlayoutBuffer");
  buffer_ms = 7;
  EXPECT_EQ(-1, sync_->GetPlayoutBufferSize(buffer_ms));
  EXPECT_EQ(VE_AUDIO_DEVICE_ERROR, f_.LastError());
  EXPECT_EQ(7, buffer_ms);
}

// The video side reads the voice channel's own RTP objects, not copies.
TEST_F(VoEVideoSyncTest, HandsOutTheChannelsOwnRtpObjects) {
  ModuleRtpRtcpImpl* rtp_rtcp = nullptr;
  RtpReceiver* receiver = nullptr;
  ASSERT_EQ(0, sync_->GetRtpRtcp(channel_, &rtp_rtcp, &receiver));
  ModuleRtpRtcpImpl* own_rtp_rtcp = nullptr;
  RtpReceiver* own_receiver = nullptr;
  f_.channel(channel_)->GetRtpRtcp(&own_rtp_rtcp, &own_receiver);
  EXPECT_EQ(own_rtp_rtcp, rtp_rtcp);
  EXPECT_EQ(own_receiver, receiver);
  ASSERT_NE(nullptr, rtp_rtcp);
  // What was set through the interface is what the module sends with.
  ASSERT_EQ(0, sync_->SetInitTimestamp(channel_, 0x1234));
  EXPECT_EQ(0x1234u, rtp_rtcp->StartTimestamp());
}

// Delays outside 0..10000 ms are the channel's to refuse (what the jitter
// buffer can hold within them is the coding module's).
TEST_F(VoEVideoSyncTest, DelayLimitsComeFromTheChannel) {
  struct Case {
    int delay_ms;
    int result;
    int error;
  } const cases[] = {{0, 0, 0},
                     {1000, 0, 0},
                     {-1, -1, VE_INVALID_ARGUMENT},
                     {10001, -1, VE_INVALID_ARGUMENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    f_.ClearError();
    EXPECT_EQ(c.result, sync_->SetMinimumPlayoutDelay(channel_, c.delay_ms));
    EXPECT_EQ(c.error, f_.LastError());
    f_.ClearError();
    EXPECT_EQ(c.result, sync_->SetInitialPlayoutDelay(channel_, c.delay_ms));
    EXPECT_EQ(c.error, f_.LastError());
  }
}

}  // namespace
}  // namespace webrtc
