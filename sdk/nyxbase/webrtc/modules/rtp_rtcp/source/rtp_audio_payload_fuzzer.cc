// Hands the input to the audio receive strategy: the first byte picks the
// payload type (telephone event, comfort noise, RED or speech), whether the
// packet is RED and whether events reach the decoder; the rest is the
// payload. Whatever reaches the sink must lie inside the input.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_audio.h"

namespace {

class BoundsCheckingSink : public webrtc::RtpPayloadSink {
 public:
  BoundsCheckingSink(const uint8_t* begin, const uint8_t* end)
      : begin_(begin), end_(end) {}
  int32_t OnReceivedPayloadData(const uint8_t* data, size_t size,
                                const webrtc::WebRtcRTPHeader*) override {
    RTC_CHECK(data >= begin_ && data + size <= end_);
    return 0;
  }
  bool OnRecoveredPacket(const uint8_t*, size_t) override { return true; }

 private:
  const uint8_t* begin_;
  const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  static const int8_t kTypes[] = {101, 13, 127, 111};
  const uint8_t config = data[0];
  BoundsCheckingSink sink(data + 1, data + size);
  webrtc::RtpAudioReceiveStrategy strategy(0, &sink, nullptr);
  strategy.OnNewPayloadTypeCreated("telephone-event", 101, 8000);
  strategy.OnNewPayloadTypeCreated("CN", 13, 8000);
  strategy.SetForwardToDecoder((config & 4) != 0);
  webrtc::WebRtcRTPHeader header = {};
  header.header.payloadType = static_cast<uint8_t>(kTypes[config & 3]);
  header.header.numCSRCs = (config >> 4);
  webrtc::RtpPayloadSpecifics specifics = {};
  specifics.Audio.frequency = 48000;
  specifics.Audio.channels = 2;
  // Feed the payload twice so that events begun in the first pass can end
  // in the second.
  for (int pass = 0; pass < 2; ++pass) {
    strategy.ParseRtpPacket(&header, specifics, (config & 8) != 0, data + 1,
                            size - 1, 0, true);
    header.header.payloadType = static_cast<uint8_t>(kTypes[config & 3]);
  }
  RTC_CHECK_LE(strategy.ActiveTelephoneEvents().size(), 256u);
  return 0;
}
