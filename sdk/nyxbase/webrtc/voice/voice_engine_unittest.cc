/*
 * Tests the engine's lifetime and its static entry points: instance ids, the reference count
 * shared by handle and interfaces, null arguments, the version string and the trace setters. The
 * tests create real engines but never call Init, so no audio device is involved. Each one gives
 * back its references before it ends.
 */
#include <string.h>

#include <gtest/gtest.h>

#include "webrtc/voice/include/voe_audio_processing.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/include/voe_dtmf.h"
#include "webrtc/voice/include/voe_external_media.h"
#include "webrtc/voice/include/voe_file.h"
#include "webrtc/voice/include/voe_hardware.h"
#include "webrtc/voice/include/voe_neteq_stats.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voe_rtp_rtcp.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/include/voe_volume_control.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {
namespace {

// The cast holds only for engines that are a VoiceEngineImpl, not for one from a replacement
// library.
int RefCount(VoiceEngine* engine) {
  return static_cast<VoiceEngineImpl*>(engine)->RefCountForTesting();
}

TEST(VoiceEngineTest, InstanceIdsCountUpAndModuleIdsCarryThem) {
  VoiceEngine* first = VoiceEngine::Create();
  VoiceEngine* second = VoiceEngine::Create();
  ASSERT_TRUE(first && second);
  const uint32_t a = static_cast<VoiceEngineImpl*>(first)->instance_id();
  const uint32_t b = static_cast<VoiceEngineImpl*>(second)->instance_id();
  EXPECT_GE(a, 1u);
  // Holds only if no other engine is created between the two Create calls above.
  EXPECT_EQ(a + 1, b);
  // The instance id sits above the low 16 bits: for id 2 the module id is 2 * 65536 + 99 = 131171.
  EXPECT_EQ(static_cast<int32_t>(b * 65536 + 99), voe::SharedData::DeviceModuleId(b));
  EXPECT_TRUE(VoiceEngine::Delete(first));
  EXPECT_TRUE(VoiceEngine::Delete(second));
  EXPECT_EQ(nullptr, first);
}

// Every interface holds the engine: the handle's Delete leaves it alive and
// the last interface's Release ends it.
TEST(VoiceEngineTest, TwelveInterfacesKeepTheEngineAliveAfterDelete) {
  VoiceEngine* engine = VoiceEngine::Create();
  ASSERT_TRUE(engine);
  EXPECT_EQ(1, RefCount(engine));
  // Delete clears the variable it is given, so a copy is passed and |engine| stays usable for
  // reading the count.
  VoiceEngine* handle = engine;

  VoEAudioProcessing* apm = VoEAudioProcessing::GetInterface(engine);
  VoEBase* base = VoEBase::GetInterface(engine);
  VoECodec* codec = VoECodec::GetInterface(engine);
  VoEDtmf* dtmf = VoEDtmf::GetInterface(engine);
  VoEExternalMedia* media = VoEExternalMedia::GetInterface(engine);
  VoEFile* file = VoEFile::GetInterface(engine);
  VoEHardware* hardware = VoEHardware::GetInterface(engine);
  VoENetEqStats* neteq = VoENetEqStats::GetInterface(engine);
  VoENetwork* network = VoENetwork::GetInterface(engine);
  VoERTP_RTCP* rtp = VoERTP_RTCP::GetInterface(engine);
  VoEVideoSync* sync = VoEVideoSync::GetInterface(engine);
  VoEVolumeControl* volume = VoEVolumeControl::GetInterface(engine);
  // One reference from Create plus twelve from the GetInterface calls.
  EXPECT_EQ(13, RefCount(engine));

  EXPECT_TRUE(VoiceEngine::Delete(handle));
  EXPECT_EQ(nullptr, handle);
  EXPECT_EQ(12, RefCount(engine));

  // Each interface's Release answers the count left.
  EXPECT_EQ(11, apm->Release());
  EXPECT_EQ(10, codec->Release());
  EXPECT_EQ(9, dtmf->Release());
  EXPECT_EQ(8, media->Release());
  EXPECT_EQ(7, file->Release());
  EXPECT_EQ(6, hardware->Release());
  EXPECT_EQ(5, neteq->Release());
  EXPECT_EQ(4, network->Release());
  EXPECT_EQ(3, rtp->Release());
  EXPECT_EQ(2, sync->Release());
  EXPECT_EQ(1, volume->Release());
  // This Release destroys the engine, so the count can be checked only through the return value;
  // RefCount would read a deleted object.
  EXPECT_EQ(0, base->Release());
}

TEST(VoiceEngineTest, NullHandles) {
  VoiceEngine* none = nullptr;
  EXPECT_FALSE(VoiceEngine::Delete(none));
  EXPECT_EQ(nullptr, VoEBase::GetInterface(nullptr));
  EXPECT_EQ(nullptr, VoENetwork::GetInterface(nullptr));
  EXPECT_EQ(nullptr, VoEVolumeControl::GetInterface(nullptr));
}

TEST(VoiceEngineTest, GetVersionAndNullBuffer) {
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  char version[1024];
  EXPECT_EQ(0, base->GetVersion(version));
  EXPECT_STREQ("VoiceEngine 4.1.0\n", version);
  // A null buffer is refused with -1, and the reason is then read from LastError.
  EXPECT_EQ(-1, base->GetVersion(nullptr));
  EXPECT_EQ(8005, base->LastError());
  // The interface's reference goes first, from 2 to 1, and Delete then drops the last one.
  base->Release();
  VoiceEngine::Delete(engine);
}

class CountingTraceCallback : public TraceCallback {
 public:
  void Print(TraceLevel, const char* message, int) override {
    // With the filter opened to kTraceAll other messages may arrive as well, so only those
    // containing the test's own text are counted.
    if (strstr(message, "voice trace check"))
      ++count;
  }
  int count = 0;
};

// The three static trace setters reach the engine's trace while an engine
// holds it.
TEST(VoiceEngineTest, TraceSettersReachTheTrace) {
  VoiceEngine* engine = VoiceEngine::Create();
  // The filter is static state that outlives this engine, so the old value is saved here and put
  // back at the end.
  const uint32_t old_filter = Trace::level_filter();
  EXPECT_EQ(0, VoiceEngine::SetTraceFilter(kTraceAll));
  EXPECT_EQ(static_cast<uint32_t>(kTraceAll), Trace::level_filter());
  CountingTraceCallback callback;
  EXPECT_EQ(0, VoiceEngine::SetTraceCallback(&callback));
  WEBRTC_TRACE(kTraceWarning, kTraceVoice, 0, "voice trace check");
  EXPECT_EQ(1, callback.count);
  // The callback lives on this test's stack and has to be unregistered before it goes out of
  // scope. The second message shows that it is no longer called: the count stays at 1.
  EXPECT_EQ(0, VoiceEngine::SetTraceCallback(nullptr));
  WEBRTC_TRACE(kTraceWarning, kTraceVoice, 0, "voice trace check");
  EXPECT_EQ(1, callback.count);
  VoiceEngine::SetTraceFilter(old_filter);
  VoiceEngine::Delete(engine);
}

}  // namespace
}  // namespace webrtc
