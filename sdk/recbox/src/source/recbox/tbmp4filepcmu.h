#pragma once

// The MP4 writer for 16-bit PCM, 16 kHz mono: encodes it to AAC itself and
// pads with silence when the audio falls behind the video.

#include <memory>

#include "aacencoder/aacencoderimp.h"
#include "recbox/tbmp4fileaac.h"

class TbMp4FilePcmu : public TbMp4FileAAC, public AACEncoderObserver {
 public:
  TbMp4FilePcmu(const std::string& name,
                vexo::nyx::VideoCodec videoCodec,
                int32_t mediaType);
  ~TbMp4FilePcmu() override;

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
  void ReCreateMp4File() override;
  void OnAACFrame(const uint8_t* data, uint32_t length, uint32_t stamp) override;

 private:
  void setupEncoder();

  std::shared_ptr<AACEncoderImp> encoder;
  uint8_t stampStarted;
  int64_t lastStamp;
  std::unique_ptr<uint8_t[]> silence;
};
