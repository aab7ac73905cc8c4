// Telephone-event payloads from the network through the DTMF queue and the
// tone synthesiser. The input is a run of records: a length byte, a 32-bit
// timestamp step and up to 7 payload bytes.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_event_queue.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kRates[] = {8000, 16000, 32000, 48000, 44100};
  if (size < 1)
    return 0;
  const int fs = kRates[data[0] % 5];
  webrtc::DtmfEventQueue queue(fs);
  webrtc::DtmfToneSynth synth;
  uint32_t timestamp = 0;
  size_t pos = 1;
  while (pos + 5 <= size) {
    const size_t length = data[pos] & 7;
    timestamp += static_cast<uint32_t>(data[pos + 1]) << 24 | data[pos + 2] << 16 |
                 data[pos + 3] << 8 | data[pos + 4];
    pos += 5;
    const size_t available = size - pos < length ? size - pos : length;
    webrtc::DtmfEvent event;
    if (webrtc::DtmfEventQueue::ParseEvent(timestamp, data + pos, available, &event) == 0)
      queue.InsertEvent(event);
    pos += available;
    // Play a few blocks from here.
    for (uint32_t t = 0; t < 4; ++t) {
      webrtc::DtmfEvent playing;
      if (queue.GetEvent(timestamp + t * static_cast<uint32_t>(fs / 100), &playing)) {
        if (!synth.initialized())
          synth.Init(fs, playing.event_no, playing.volume);
        webrtc::ChannelVectors out(2);
        synth.Generate(fs / 100, &out);
      } else {
        synth.Reset();
      }
    }
  }
  queue.Flush();
  return 0;
}
