/*
 * Stands in for the jitter buffer behind the NetEq interface, so that a test decides what comes
 * back from it. No audio is buffered or decoded here: a call is matched against the expectations
 * the test has set and runs the action given there. The override on each method makes a changed
 * NetEq signature fail to compile instead of leaving the mock beside the real method.
 */
#pragma once

#include <gmock/gmock.h>

#include "webrtc/modules/audio_coding/neteq/neteq.h"

namespace webrtc {
namespace acm2 {

// A jitter buffer whose every call is scripted, for tests of what the audio
// coding module hands it and what it makes of its answers.
class MockNetEq : public NetEq {
 public:
  MOCK_METHOD(int, InsertPacket,
              (const RTPHeader&, const uint8_t*, size_t, uint32_t), (override));
  MOCK_METHOD(int, InsertSyncPacket, (const RTPHeader&, uint32_t), (override));
  // Without an action this returns 0 and writes nothing through its pointers, so a test whose
  // caller reads the samples, counts or output type must script an action that fills them.
  MOCK_METHOD(int, GetAudio,
              (size_t, int16_t*, int*, int*, NetEqOutputType*), (override));
  MOCK_METHOD(int, RegisterPayloadType, (NetEqDecoder, uint8_t), (override));
  MOCK_METHOD(int, RegisterExternalDecoder,
              (AudioDecoder*, NetEqDecoder, uint8_t, int), (override));
  MOCK_METHOD(int, RemovePayloadType, (uint8_t), (override));
  MOCK_METHOD(bool, SetMinimumDelay, (int), (override));
  MOCK_METHOD(bool, SetMaximumDelay, (int), (override));
  // The const in the specification has to match NetEq, or the override is refused.
  MOCK_METHOD(int, LeastRequiredDelayMs, (), (const, override));
  MOCK_METHOD(int, SetTargetDelay, (), (override));
  MOCK_METHOD(int, TargetDelay, (), (override));
  MOCK_METHOD(int, CurrentDelay, (), (override));
  MOCK_METHOD(void, SetPlayoutMode, (NetEqPlayoutMode), (override));
  MOCK_METHOD(NetEqPlayoutMode, PlayoutMode, (), (const, override));
  MOCK_METHOD(int, NetworkStatistics, (NetEqNetworkStatistics*), (override));
  MOCK_METHOD(void, WaitingTimes, (std::vector<int>*), (override));
  MOCK_METHOD(void, GetRtcpStatistics, (RtcpReportStatistics*), (override));
  MOCK_METHOD(void, GetRtcpStatisticsNoReset, (RtcpReportStatistics*), (override));
  MOCK_METHOD(void, EnableVad, (), (override));
  MOCK_METHOD(void, DisableVad, (), (override));
  MOCK_METHOD(bool, GetPlayoutTimestamp, (uint32_t*), (override));
  MOCK_METHOD(int, SetTargetNumberOfChannels, (), (override));
  MOCK_METHOD(int, SetTargetSampleRate, (), (override));
  MOCK_METHOD(int, LastError, (), (const, override));
  MOCK_METHOD(int, LastDecoderError, (), (override));
  MOCK_METHOD(void, FlushBuffers, (), (override));
  MOCK_METHOD(void, PacketBufferStatistics, (int*, int*), (const, override));
  MOCK_METHOD(int, DecodedRtpInfo, (int*, uint32_t*), (const, override));
};

}  // namespace acm2
}  // namespace webrtc
