// One table of the engine's interface operations against the engine's
// state: not initialised (8026 before anything else, the channel not even
// looked up), initialised with an unknown channel (8002), and a channel
// that exists (the operation's own answer). Each row says which of the
// first two checks the operation makes; argument checks and device answers
// have their own tables beside the interfaces' other tests.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;

// The interfaces of one engine, released with it.
struct Interfaces {
  explicit Interfaces(VoiceEngine* engine)
      : network(VoENetwork::GetInterface(engine)),
        sync(VoEVideoSync::GetInterface(engine)) {}
  ~Interfaces() {
    network->Release();
    sync->Release();
  }
  VoENetwork* const network;
  VoEVideoSync* const sync;
};

enum Checks { kNone = 0, kInit = 1, kChannel = 2, kBoth = 3 };

struct Row {
  const char* name;
  Checks checks;
  // Result and last error on an existing, idle channel (0 when none).
  int result;
  int error;
  std::function<int(Interfaces&, int channel)> call;
};

struct Scratch {
  int i = 0, j = 0;
  uint32_t u = 0;
  ModuleRtpRtcpImpl* rtp = nullptr;
  RtpReceiver* receiver = nullptr;
};
Scratch s;

std::vector<Row> Rows() {
  return {
      // Video sync.
      {"GetPlayoutBufferSize", kInit, 0, 0,
       [](Interfaces& i, int) { return i.sync->GetPlayoutBufferSize(s.i); }},
      {"SetMinimumPlayoutDelay", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->SetMinimumPlayoutDelay(c, 100); }},
      {"SetInitialPlayoutDelay", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->SetInitialPlayoutDelay(c, 100); }},
      // No estimate before any packet: -1 without a code.
      {"GetDelayEstimate", kBoth, -1, 0,
       [](Interfaces& i, int c) { return i.sync->GetDelayEstimate(c, &s.i, &s.j); }},
      {"GetLeastRequiredDelayMs", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->GetLeastRequiredDelayMs(c); }},
      {"SetInitTimestamp", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->SetInitTimestamp(c, 1234); }},
      {"SetInitSequenceNumber", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->SetInitSequenceNumber(c, 77); }},
      // Nothing played yet.
      {"GetPlayoutTimestamp", kBoth, -1, VE_CANNOT_RETRIEVE_VALUE,
       [](Interfaces& i, int c) { return i.sync->GetPlayoutTimestamp(c, s.u); }},
      {"GetRtpRtcp", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->GetRtpRtcp(c, &s.rtp, &s.receiver); }},
      // Network: refusals are logged, never recorded.
      {"RegisterExternalTransport", kNone, 0, 0,
       [](Interfaces& i, int c) {
         static struct : Transport {
           int SendPacket(int, const void*, size_t len) override { return static_cast<int>(len); }
           int SendRTCPPacket(int, const void*, size_t len) override {
             return static_cast<int>(len);
           }
         } transport;
         return i.network->RegisterExternalTransport(c, transport);
       }},
  };
}

TEST(VoEInterfacesTest, NotInitialisedRefusesWith8026BeforeLookingUpTheChannel) {
  VoiceEngineFixture f;
  Interfaces i(f.engine());
  for (const Row& row : Rows()) {
    if (!(row.checks & kInit))
      continue;
    SCOPED_TRACE(row.name);
    f.ClearError();
    EXPECT_EQ(-1, row.call(i, 0));
    EXPECT_EQ(VE_NOT_INITIALIZED, f.LastError());
  }
}

TEST(VoEInterfacesTest, UnknownChannelIsRefusedWith8002) {
  VoiceEngineFixture f;
  ASSERT_EQ(0, f.Init());
  Interfaces i(f.engine());
  for (const Row& row : Rows()) {
    if (!(row.checks & kChannel))
      continue;
    SCOPED_TRACE(row.name);
    f.ClearError();
    EXPECT_EQ(-1, row.call(i, 7));
    EXPECT_EQ(VE_CHANNEL_NOT_FOUND, f.LastError());
  }
}

TEST(VoEInterfacesTest, ExistingChannelGivesTheOperationsOwnAnswer) {
  VoiceEngineFixture f;
  ASSERT_EQ(0, f.Init());
  Interfaces i(f.engine());
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const int channel = f.NewChannel();
    ASSERT_GE(channel, 0);
    f.ClearError();
    EXPECT_EQ(row.result, row.call(i, channel));
    EXPECT_EQ(row.error, f.LastError());
  }
}

}  // namespace
}  // namespace webrtc
