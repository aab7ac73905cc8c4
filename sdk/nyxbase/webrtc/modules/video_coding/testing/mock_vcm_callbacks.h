/*
 * Replaces the callback interfaces with gMock classes, so a test can state which calls it expects
 * and script the answers. The mocks hold no state of their own and do not depend on one another. A
 * call with no action set returns gMock's default, 0 for the integer results here.
 */
#pragma once

// Mocks of the coding module's callbacks, for the tests of its parts and
// of the engines that register them.

#include "gmock/gmock.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"

namespace webrtc {

class MockVCMEncodedPayloadSink : public VCMEncodedPayloadSink {
 public:
  MOCK_METHOD(int32_t,
              SendData,
              (uint8_t,
               const EncodedImage&,
               const RTPFragmentationHeader&,
               const RtpVideoHeader*),
              (override));
};

class MockVCMRenderCallback : public VCMRenderCallback {
 public:
  MOCK_METHOD(int32_t, OnFrameToRender, (VideoFrame&), (override));
  MOCK_METHOD(int32_t, OnReferenceFrame, (const uint64_t), (override));
  MOCK_METHOD(void,
              OnReceiveCodecChanged,
              (const VideoCodecSettings&),
              (override));
};

class MockVCMFrameRequestCallback : public VCMFrameRequestCallback {
 public:
  MOCK_METHOD(int32_t, RequestKeyFrame, (), (override));
  MOCK_METHOD(int32_t, OnSliRequest, (const uint64_t), (override));
};

class MockVCMNackRequestCallback : public VCMNackRequestCallback {
 public:
  // gMock does not copy the array behind the pointer, so a test that needs the numbers after the
  // call must copy them in an action.
  MOCK_METHOD(int32_t,
              RequestRetransmission,
              (const uint16_t*, uint16_t),
              (override));
};

class MockVCMProtectionCallback : public VCMProtectionCallback {
 public:
  // The default action writes nothing through the three non-const pointers; a test whose code
  // reads them back needs an action that fills them.
  MOCK_METHOD(int,
              ProtectionRequest,
              (const FecParameters*,
               const FecParameters*,
               uint32_t*,
               uint32_t*,
               uint32_t*),
              (override));
};

class MockVCMQMSettingsCallback : public VCMQMSettingsCallback {
 public:
  MOCK_METHOD(int32_t,
              SetVideoQMSettings,
              (const uint32_t, const uint32_t, const uint32_t),
              (override));
};

}  // namespace webrtc
