#pragma once

#include "gmock/gmock.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_interface.h"

namespace webrtc {
namespace testing {

// A mock of the RTP sender's face for tests of the payload senders.
class MockRtpSender : public RtpSenderInterface {
 public:
  MOCK_METHOD(uint32_t, SSRC, (), (const, override));
  MOCK_METHOD(uint32_t, Timestamp, (), (const, override));
  MOCK_METHOD(int32_t, BuildRtpHeaderWithLayers,
              (uint8_t*, int8_t, bool, uint32_t, int64_t, bool, uint8_t, bool,
               uint8_t),
              (override));
  MOCK_METHOD(int32_t, BuildRtpHeader,
              (uint8_t*, int8_t, bool, uint32_t, int64_t, bool), (override));
  MOCK_METHOD(size_t, RtpHeaderLength, (), (const, override));
  MOCK_METHOD(uint16_t, AllocateSequenceNumbers, (uint16_t), (override));
  MOCK_METHOD(uint16_t, SequenceNumber, (), (const, override));
  MOCK_METHOD(size_t, MaxPayloadLength, (), (const, override));
  MOCK_METHOD(size_t, MaxDataPayloadLength, (), (const, override));
  MOCK_METHOD(size_t, PacketOverhead, (), (const, override));
  MOCK_METHOD(uint16_t, ActualSendBitrateKbit, (), (const, override));
  MOCK_METHOD(int32_t, SendMediaPacket,
              (uint8_t*, size_t, size_t, int64_t, StorageType, int),
              (override));
  MOCK_METHOD(bool, RewriteVideoRotation,
              (uint8_t*, size_t, const RTPHeader&, uint8_t), (override));
  MOCK_METHOD(bool, IsRtpHeaderExtensionRegistered, (RTPExtensionType),
              (override));
  MOCK_METHOD(CvoMode, ActivateCvoExtension, (), (override));
};

}  // namespace testing
}  // namespace webrtc
