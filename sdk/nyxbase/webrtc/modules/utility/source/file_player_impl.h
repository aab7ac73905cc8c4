#pragma once

#include <memory>

#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/modules/utility/include/file_player.h"
#include "webrtc/modules/utility/include/media_file.h"
#include "webrtc/modules/utility/source/file_audio_coder.h"

namespace webrtc {

class FilePlayerImpl : public FilePlayer {
 public:
  FilePlayerImpl(uint32_t instance_id, FileFormats format);
  ~FilePlayerImpl() override;

  int Get10msAudioFromFile(int16_t* out,
                           size_t* length_in_samples,
                           int frequency_hz) override;
  int32_t SetFileEvents(FileEvents* events) override;
  int32_t StartPlayingFile(InStream& source,
                           uint32_t start_ms,
                           float volume_scaling,
                           uint32_t notification_ms,
                           uint32_t stop_ms,
                           const CodecInst* codec) override;
  int32_t StartPlayingFile(const char* file_name_utf8,
                           bool loop,
                           uint32_t start_ms,
                           float volume_scaling,
                           uint32_t notification_ms,
                           uint32_t stop_ms,
                           const CodecInst* codec) override;
  int32_t StopPlayingFile() override;
  bool IsPlayingFile() const override;
  int32_t PlayoutPosition(uint32_t* position_ms) override;
  int32_t AudioCodec(CodecInst* codec) const override;
  int32_t Frequency() const override;
  int32_t SetAudioScaling(float scale_factor) override;

 private:
  // The codec of a raw PCM format, or false for another format.
  bool PcmCodec(CodecInst* codec) const;
  int32_t SetUpAudioDecoder();

  const FileFormats file_format_;
  MediaFileModule* file_module_;
  uint32_t decoded_length_ms_ = 0;
  FileAudioCoder audio_decoder_;
  CodecInst codec_;
  int32_t frames_per_packet_ = 0;
  int32_t frames_in_packet_ = 0;
  PushResampler<int16_t> resampler_;
  float scaling_ = 1.0f;
};

}  // namespace webrtc
