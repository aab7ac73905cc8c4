#include "webrtc/modules/utility/source/file_player_impl.h"

#include <string.h>
#include <strings.h>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
const size_t kMaxL16BlockBytes = 7680;
const size_t kMaxPacketBytes = 3840;
const size_t kMaxOutSamples = 1920;
}  // namespace

FilePlayer* FilePlayer::CreateForFormat(uint32_t instance_id,
                                        FileFormats format) {
  switch (format) {
    case kFileFormatWavFile:
    case kFileFormatCompressedFile:
    case kFileFormatPreencodedFile:
    case kFileFormatPcm16kHzFile:
    case kFileFormatPcm8kHzFile:
    case kFileFormatPcm32kHzFile:
      return new FilePlayerImpl(instance_id, format);
    default:
      return nullptr;
  }
}

void FilePlayer::DeleteInstance(FilePlayer* player) {
  delete player;
}

FilePlayerImpl::FilePlayerImpl(uint32_t instance_id, FileFormats format)
    : file_format_(format),
      file_module_(MediaFileModule::Create(static_cast<int32_t>(instance_id))),
      audio_decoder_(instance_id) {
  memset(&codec_, 0, sizeof(codec_));
}

FilePlayerImpl::~FilePlayerImpl() {
  MediaFileModule::Destroy(file_module_);
}

int32_t FilePlayerImpl::Frequency() const {
  if (codec_.plfreq == 0)
    return -1;
  if (codec_.plfreq == 11000)
    return 16000;
  if (codec_.plfreq == 22000 || codec_.plfreq == 44000 ||
      codec_.plfreq == 48000)
    return 32000;
  return codec_.plfreq;
}

int32_t FilePlayerImpl::AudioCodec(CodecInst* codec) const {
  *codec = codec_;
  return 0;
}

int FilePlayerImpl::Get10msAudioFromFile(int16_t* out,
                                         size_t* length_in_samples,
                                         int frequency_hz) {
  if (codec_.plfreq == 0) {
    LOG(LS_WARNING) << "Get10msAudioFromFile() playing not started!"
                    << " codec freq = " << codec_.plfreq
                    << ", wanted freq = " << frequency_hz;
    return -1;
  }
  AudioFrame unresampled;
  if (strcasecmp(codec_.plname, "L16") == 0) {
    unresampled.sample_rate_hz_ = codec_.plfreq;
    size_t length = kMaxL16BlockBytes;
    if (file_module_->ReadPlayoutBlock(
            reinterpret_cast<int8_t*>(unresampled.data_), &length) == -1)
      return -1;
    if (length == 0) {
      *length_in_samples = 0;
      return 0;
    }
    unresampled.samples_per_channel_ = length / 2;
  } else {
    int8_t encoded[kMaxPacketBytes];
    size_t encoded_length = 0;
    if (++frames_in_packet_ >= frames_per_packet_) {
      frames_in_packet_ = 0;
      encoded_length = sizeof(encoded);
      if (file_module_->ReadPlayoutBlock(encoded, &encoded_length) == -1)
        return -1;
    }
    if (audio_decoder_.Decode(&unresampled, frequency_hz, encoded,
                              encoded_length) == -1)
      return -1;
  }
  if (resampler_.InitializeIfNeeded(unresampled.sample_rate_hz_, frequency_hz,
                                    1) != 0) {
    LOG(LS_WARNING) << "Get10msAudioFromFile() unexpected codec.";
    // The callers start the count at 0; silence of the asked length.
    memset(out, 0, sizeof(int16_t) * (frequency_hz / 100));
    return 0;
  }
  const int written = resampler_.Resample(
      unresampled.data_, unresampled.samples_per_channel_, out, kMaxOutSamples);
  if (written < 0)
    return -1;
  *length_in_samples = static_cast<size_t>(written);
  if (scaling_ != 1.0f) {
    // Scaling up to 2.0 must not wrap loud samples round.
    for (int i = 0; i < written; ++i) {
      const float v = out[i] * scaling_;
      out[i] = v > 32767.f ? 32767
                           : v < -32768.f ? -32768 : static_cast<int16_t>(v);
    }
  }
  decoded_length_ms_ += 10;
  return 0;
}

int32_t FilePlayerImpl::SetAudioScaling(float scale_factor) {
  if (scale_factor >= 0 && scale_factor <= 2.0f) {
    scaling_ = scale_factor;
    return 0;
  }
  LOG(LS_WARNING) << "SetAudioScaling() non-allowed scale factor.";
  return -1;
}

bool FilePlayerImpl::PcmCodec(CodecInst* codec) const {
  memset(codec, 0, sizeof(*codec));
  strncpy(codec->plname, "L16", sizeof(codec->plname) - 1);
  codec->pltype = 93;
  codec->channels = 1;
  switch (file_format_) {
    case kFileFormatPcm8kHzFile:
      codec->plfreq = 8000;
      codec->pacsize = 80;
      codec->rate = 128000;
      return true;
    case kFileFormatPcm16kHzFile:
      codec->plfreq = 16000;
      codec->pacsize = 160;
      codec->rate = 256000;
      return true;
    case kFileFormatPcm32kHzFile:
      codec->plfreq = 32000;
      codec->pacsize = 160;
      codec->rate = 512000;
      return true;
    default:
      return false;
  }
}

int32_t FilePlayerImpl::StartPlayingFile(const char* file_name_utf8,
                                         bool loop,
                                         uint32_t start_ms,
                                         float volume_scaling,
                                         uint32_t notification_ms,
                                         uint32_t stop_ms,
                                         const CodecInst* codec) {
  const char* name = file_name_utf8 ? file_name_utf8 : "";
  if (file_format_ == kFileFormatPcm16kHzFile ||
      file_format_ == kFileFormatPcm8kHzFile ||
      file_format_ == kFileFormatPcm32kHzFile) {
    CodecInst pcm;
    if (!PcmCodec(&pcm)) {
      LOG(LS_WARNING) << "StartPlayingFile() sample frequency not "
                      << "supported for PCM format.";
      return -1;
    }
    if (file_module_->PlayFile(file_name_utf8, notification_ms, loop,
                               file_format_, &pcm, start_ms, stop_ms) != 0) {
      LOG(LS_WARNING) << "StartPlayingFile() failed to initialize "
                      << "pcm file " << name;
      return -1;
    }
  } else if (file_format_ == kFileFormatPreencodedFile) {
    if (file_module_->PlayFile(file_name_utf8, notification_ms, loop,
                               file_format_, codec, 0, 0) != 0) {
      LOG(LS_WARNING) << "StartPlayingFile() failed to initialize "
                      << "pre-encoded file " << name;
      return -1;
    }
  } else if (file_module_->PlayFile(file_name_utf8, notification_ms, loop,
                                    file_format_, nullptr, start_ms,
                                    stop_ms) != 0) {
    LOG(LS_WARNING) << "StartPlayingFile() failed to initialize file " << name;
    return -1;
  }
  SetAudioScaling(volume_scaling);
  if (SetUpAudioDecoder() != 0) {
    StopPlayingFile();
    return -1;
  }
  return 0;
}

int32_t FilePlayerImpl::StartPlayingFile(InStream& source,
                                         uint32_t start_ms,
                                         float volume_scaling,
                                         uint32_t notification_ms,
                                         uint32_t stop_ms,
                                         const CodecInst* codec) {
  int32_t result;
  if (file_format_ == kFileFormatPcm16kHzFile ||
      file_format_ == kFileFormatPcm8kHzFile ||
      file_format_ == kFileFormatPcm32kHzFile) {
    CodecInst pcm;
    PcmCodec(&pcm);
    result = file_module_->PlayStream(&source, notification_ms, file_format_,
                                      &pcm, start_ms, stop_ms);
  } else if (file_format_ == kFileFormatPreencodedFile) {
    result = file_module_->PlayStream(&source, notification_ms, file_format_,
                                      codec, 0, 0);
  } else {
    result = file_module_->PlayStream(&source, notification_ms, file_format_,
                                      nullptr, start_ms, stop_ms);
  }
  if (result != 0) {
    LOG(LS_ERROR) << "StartPlayingFile() failed to initialize stream "
                  << "playout.";
    return -1;
  }
  SetAudioScaling(volume_scaling);
  if (SetUpAudioDecoder() != 0) {
    StopPlayingFile();
    return -1;
  }
  return 0;
}

int32_t FilePlayerImpl::SetUpAudioDecoder() {
  if (file_module_->CurrentCodec(&codec_) != 0) {
    LOG(LS_WARNING) << "Failed to retrieve codec info of file data.";
    memset(&codec_, 0, sizeof(codec_));
    return -1;
  }
  if (strcasecmp(codec_.plname, "L16") != 0) {
    if (codec_.plfreq < 100 ||
        audio_decoder_.SetDecodeCodec(codec_, 2) == -1) {
      LOG(LS_WARNING) << "SetUpAudioDecoder() codec " << codec_.plname
                      << " not supported.";
      memset(&codec_, 0, sizeof(codec_));
      return -1;
    }
  }
  frames_per_packet_ = codec_.plfreq >= 100 ? codec_.pacsize / (codec_.plfreq / 100)
                                            : 1;
  frames_in_packet_ = 0;
  return 0;
}

int32_t FilePlayerImpl::StopPlayingFile() {
  memset(&codec_, 0, sizeof(codec_));
  frames_per_packet_ = 0;
  frames_in_packet_ = 0;
  return file_module_->StopPlaying();
}

bool FilePlayerImpl::IsPlayingFile() const {
  return file_module_->IsPlaying();
}

int32_t FilePlayerImpl::PlayoutPosition(uint32_t* position_ms) {
  return file_module_->PositionMs(position_ms);
}

int32_t FilePlayerImpl::SetFileEvents(FileEvents* events) {
  return file_module_->SetFileEvents(events);
}

}  // namespace webrtc
