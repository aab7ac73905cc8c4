#pragma once

#include "webrtc/common_types.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

class AudioFrameOutStream;
class VoiceEngine;

// Files and streams played into a channel's playout or in place of (or
// mixed with) the microphone, recordings of playout and microphone, and
// sinks of the frames either side carries. Channel -1 addresses the
// engine-wide side: the transmit mixer for files played as microphone, the
// output mixer for playout recording and played frames. Operations answer
// 0 or -1 and record the engine's last error; the Is* ones answer 1 or 0.
class VoEFile {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEFile* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  virtual int StartPlayingFileLocally(
      int channel,
      InStream* stream,
      FileFormats format = kFileFormatPcm16kHzFile,
      float volume_scaling = 1.0f,
      int start_point_ms = 0,
      int stop_point_ms = 0) = 0;
  virtual int StartPlayingFileLocally(
      int channel,
      const char* file_name_utf8,
      bool loop = false,
      FileFormats format = kFileFormatPcm16kHzFile,
      float volume_scaling = 1.0f,
      int start_point_ms = 0,
      int stop_point_ms = 0) = 0;
  virtual int StopPlayingFileLocally(int channel) = 0;
  virtual int IsPlayingFileLocally(int channel) = 0;

  virtual int StartPlayingFileAsMicrophone(
      int channel,
      InStream* stream,
      bool mix_with_microphone = false,
      FileFormats format = kFileFormatPcm16kHzFile,
      float volume_scaling = 1.0f) = 0;
  virtual int StartPlayingFileAsMicrophone(
      int channel,
      const char* file_name_utf8,
      bool loop = false,
      bool mix_with_microphone = false,
      FileFormats format = kFileFormatPcm16kHzFile,
      float volume_scaling = 1.0f) = 0;
  virtual int StopPlayingFileAsMicrophone(int channel) = 0;
  virtual int IsPlayingFileAsMicrophone(int channel) = 0;

  // |compression| null: 16-bit PCM.
  virtual int StartRecordingPlayout(int channel,
                                    OutStream* stream,
                                    CodecInst* compression = nullptr) = 0;
  virtual int StartRecordingPlayout(int channel,
                                    const char* file_name_utf8,
                                    CodecInst* compression = nullptr,
                                    int max_size_bytes = -1) = 0;
  virtual int StopRecordingPlayout(int channel) = 0;

  // The stream form leaves the device as it is; the file form starts its
  // recording when it does not record yet.
  virtual int StartRecordingMicrophone(OutStream* stream,
                                       CodecInst* compression = nullptr) = 0;
  virtual int StartRecordingMicrophone(const char* file_name_utf8,
                                       CodecInst* compression = nullptr,
                                       int max_size_bytes = -1) = 0;
  virtual int StopRecordingMicrophone() = 0;

  virtual int StartLocalAudioFrameCallback(AudioFrameOutStream* stream) = 0;
  virtual int StopLocalAudioFrameCallback(AudioFrameOutStream* stream) = 0;
  virtual int StartRemoteAudioFrameCallback(int channel,
                                            AudioFrameOutStream* stream) = 0;
  virtual int StopRemoteAudioFrameCallback(int channel,
                                           AudioFrameOutStream* stream) = 0;

 protected:
  VoEFile() {}
  virtual ~VoEFile() {}
};

}  // namespace webrtc
