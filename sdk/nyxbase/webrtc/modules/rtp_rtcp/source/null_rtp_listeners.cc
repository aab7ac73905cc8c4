/*
 * Provides do-nothing receivers for payload data, stream changes and telephone events, so that
 * code can call through a valid pointer when nobody is listening. Each accessor returns the
 * address of one function-local static, which its callers share and must not delete.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"

namespace webrtc {
namespace {

class NullPayloadSink : public RtpPayloadSink {
 public:
  int32_t OnReceivedPayloadData(const uint8_t*, size_t,
                                const WebRtcRTPHeader*) override {
    return 0;
  }
  // Answers true although the packet is dropped, just as the payload call above answers 0.
  bool OnRecoveredPacket(const uint8_t*, size_t) override { return true; }
};

class NullStreamListener : public RtpStreamListener {
 public:
  int32_t OnInitializeDecoder(int32_t, int8_t, const char*, int, uint8_t,
                              uint32_t) override {
    return 0;
  }
  void OnIncomingSSRCChanged(int32_t, uint32_t) override {}
  void OnIncomingCSRCChanged(int32_t, uint32_t, bool) override {}
};

class NullTelephoneEventListener : public RtpTelephoneEventListener {
 public:
  void OnPlayTelephoneEvent(int32_t, uint8_t, uint16_t, uint8_t) override {}
};

}  // namespace

// Created on first use; they hold no state, so any thread may share them.
RtpPayloadSink* NullRtpPayloadSink() {
  static NullPayloadSink sink;
  return &sink;
}

RtpStreamListener* NullRtpStreamListener() {
  static NullStreamListener listener;
  return &listener;
}

RtpTelephoneEventListener* NullRtpTelephoneEventListener() {
  static NullTelephoneEventListener listener;
  return &listener;
}

}  // namespace webrtc
