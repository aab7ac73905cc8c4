#pragma once

// The writer that pushes PCM audio (transcoded to AAC) and H.264 video live
// to an RTMP URL, on one time line driven by the audio.

#include <functional>
#include <memory>

#include "audiocrate/audiotranscoder.h"
#include "recbox/mediafilebase.h"
#include "recbox/rtmppush.h"

class RtmpPusherProxy : public MediaFileBase {
 public:
  using TranscoderFactory = std::function<vexo::AudioTranscoder*(
      const vexo::nyx::AudioCodecInst& from,
      const vexo::nyx::AudioCodecInst& to)>;

  RtmpPusherProxy(const std::string& url, int32_t mediaType);
  // For tests: the session and the transcoders come from the caller.
  RtmpPusherProxy(const std::string& url,
                  int32_t mediaType,
                  std::unique_ptr<RtmpPush> push,
                  TranscoderFactory transcoders);
  ~RtmpPusherProxy() override;

  int32_t Start() override;
  int32_t Stop() override;
  int32_t Pause() override;
  int32_t Resume() override;
  int32_t SetAudioCodec(const vexo::nyx::AudioCodecInst& codec) override;
  int32_t inAudioData(const uint8_t* data,
                      uint32_t length,
                      int32_t sampleRate,
                      int32_t channels,
                      int64_t stamp) override;
  int32_t inVideoData(const uint8_t* data,
                      uint32_t length,
                      int32_t width,
                      int32_t height,
                      uint8_t keyFrame,
                      int64_t stamp) override;

  void OutputAAC(const uint8_t* data, uint16_t length);
  // The next NAL unit of |buffer| from |position|; -1 without a start code.
  static int32_t read_h264_frame(const uint8_t* buffer,
                                 uint32_t bufferLength,
                                 uint32_t& position,
                                 int32_t& startCodeLength,
                                 const uint8_t*& unit,
                                 uint32_t& unitLength);

  // State, for tests.
  uint32_t tsDelta() const { return tsdelta; }
  uint32_t videoStep() const { return vtsStep; }
  uint32_t audioBlocks() const { return audioCount; }
  uint32_t videoBuffers() const { return videoCount; }
  bool isConnected() const { return connected; }

 private:
  void createTranscoder();
  int32_t restartPush();
  void computeSteps();

  std::unique_ptr<RtmpPush> push;
  TranscoderFactory transcoderFactory;
  uint8_t spsBuffer[RtmpPush::kMaxParameterSet];
  int32_t m_spsLen;
  uint8_t ppsBuffer[RtmpPush::kMaxParameterSet];
  int32_t m_ppsLen;
  bool connected;
  bool paramsSent;
  std::shared_ptr<vexo::AudioTranscoder> transcoder;
  uint64_t ats;
  uint64_t lastAts;
  uint32_t audioCount;
  uint64_t apadstart;
  uint64_t vts;
  uint64_t vlastts;
  uint32_t videoCount;
  int32_t paused;
  vexo::nyx::AudioCodecInst codec;
  bool firstAudioIn;
  uint32_t tsdelta;
  uint32_t vtsStep;
};
