#pragma once

// Hands what a session recorder delivers to a sink of the public face
// (IMLocalRecord::StreamOut), so that sinks never see the session's types.
// Called on the session's media threads; the sink must outlive the
// recorders it was given to.

#include <stdint.h>

#include <string>

#include "nyx/nyx_local_record.h"
#include "src/nyxbase/peerconnection/recorderstreamout.h"

namespace rtcimp {

class RecorderSinkBridge : public RecorderStreamOut {
 public:
  explicit RecorderSinkBridge(vexo::nyx::IMLocalRecord::StreamOut* sink)
      : m_sink(sink) {}
  ~RecorderSinkBridge() override {}

  void onVideoFrame(const std::string& recorderId,
                    int64_t timestampNs,
                    int32_t width,
                    int32_t height,
                    bool keyFrame,
                    const uint8_t* data,
                    int32_t length) override {
    m_sink->onVideoData(recorderId, timestampNs, width, height, keyFrame, data,
                        length);
  }
  // The PCM goes on as bytes; |length| is in bytes already.
  void onAudioFrame(const std::string& recorderId,
                    int64_t timestampNs,
                    int32_t sampleRate,
                    int32_t channels,
                    const int16_t* data,
                    int32_t length) override {
    m_sink->onAudioData(recorderId, timestampNs, sampleRate, channels,
                        reinterpret_cast<const uint8_t*>(data), length);
  }

 private:
  vexo::nyx::IMLocalRecord::StreamOut* const m_sink;
};

}  // namespace rtcimp
