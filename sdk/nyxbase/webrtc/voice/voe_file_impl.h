#pragma once

#include "webrtc/voice/include/voe_file.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEFileImpl : public VoEFile {
 public:
  int StartPlayingFileLocally(int channel,
                              InStream* stream,
                              FileFormats format,
                              float volume_scaling,
                              int start_point_ms,
                              int stop_point_ms) override;
  int StartPlayingFileLocally(int channel,
                              const char* file_name_utf8,
                              bool loop,
                              FileFormats format,
                              float volume_scaling,
                              int start_point_ms,
                              int stop_point_ms) override;
  int StopPlayingFileLocally(int channel) override;
  int IsPlayingFileLocally(int channel) override;
  int StartPlayingFileAsMicrophone(int channel,
                                   InStream* stream,
                                   bool mix_with_microphone,
                                   FileFormats format,
                                   float volume_scaling) override;
  int StartPlayingFileAsMicrophone(int channel,
                                   const char* file_name_utf8,
                                   bool loop,
                                   bool mix_with_microphone,
                                   FileFormats format,
                                   float volume_scaling) override;
  int StopPlayingFileAsMicrophone(int channel) override;
  int IsPlayingFileAsMicrophone(int channel) override;
  int StartRecordingPlayout(int channel,
                            OutStream* stream,
                            CodecInst* compression) override;
  int StartRecordingPlayout(int channel,
                            const char* file_name_utf8,
                            CodecInst* compression,
                            int max_size_bytes) override;
  int StopRecordingPlayout(int channel) override;
  int StartRecordingMicrophone(OutStream* stream,
                               CodecInst* compression) override;
  int StartRecordingMicrophone(const char* file_name_utf8,
                               CodecInst* compression,
                               int max_size_bytes) override;
  int StopRecordingMicrophone() override;
  int StartLocalAudioFrameCallback(AudioFrameOutStream* stream) override;
  int StopLocalAudioFrameCallback(AudioFrameOutStream* stream) override;
  int StartRemoteAudioFrameCallback(int channel,
                                    AudioFrameOutStream* stream) override;
  int StopRemoteAudioFrameCallback(int channel,
                                   AudioFrameOutStream* stream) override;

 protected:
  explicit VoEFileImpl(voe::SharedData* shared);
  ~VoEFileImpl() override;

  voe::SharedData* const shared_;

 private:
  // Starts device recording unless it runs: -1 without a code on failure.
  int StartDeviceRecording();
  // Stops device recording when no channel sends any more.
  int StopDeviceRecordingIfUnused();
};

}  // namespace webrtc
