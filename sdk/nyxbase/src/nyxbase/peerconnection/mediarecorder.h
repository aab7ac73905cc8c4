#pragma once

// The local recorders of a stream session, by recorder id. A recorder
// writes to a file or to an application sink; it takes the media its
// selection covers through the session's encoded-frame and audio relays
// and lets go of them when stopped. The manager tells its recorders when a
// medium comes or goes. Encoding the file and feeding the sink come with
// the recording services; here a recorder keeps its target open and counts
// what reaches it.

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/video/frame_callbacks.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/channel.h"

namespace rtcimp {

class RecorderStreamOut;
class StreamSessionBase;

class MediaRecorder : public rtcbase::RefCountInterface,
                      public webrtc::EncodedFrameObserver {
 public:
  // Which audio a recorder takes.
  enum AudioSelection { kNoAudio, kOneAudio, kAllAudio, kAllAudioButMine };

  // |file| (owned, may be null) or |streamOut| (not owned) is the target.
  MediaRecorder(StreamSessionBase* session,
                const std::string& recorderId,
                bool continueDecode,
                FILE* file,
                RecorderStreamOut* streamOut);

  const std::string& recorderId() const { return recorderId_; }

  void SelectVideo(const MediaId& id, bool isLocal);
  void SelectAudio(const MediaId& id, bool isLocal);
  void SelectAllAudio(bool withMine);

  // A medium became available or went away.
  void VideoOn(const MediaId& id, bool isLocal);
  void VideoOff(const MediaId& id);
  void AudioOn(const MediaId& id, bool isLocal);
  void AudioOff(const MediaId& id, bool isLocal);

  // Detaches every tap from the media the recorder selected.
  virtual void DetachAllMedias();
  // Detaches and closes the target.
  virtual void Stop();

  int64_t videoFrames() const { return videoFrames_; }
  int64_t audioFrames() const { return audioFrames_; }

  // webrtc::EncodedFrameObserver, on the media stack's video threads.
  void EncodedFrameCallback(const webrtc::EncodedFrame& frame) override;

 protected:
  ~MediaRecorder() override;

 private:
  // What the recorder registers for its audio.
  class AudioSink : public webrtc::MixerParticipant,
                    public webrtc::AudioFrameOutStream {
   public:
    explicit AudioSink(MediaRecorder* owner) : owner_(owner) {}
    ~AudioSink() override {}
    void Write(const webrtc::AudioFrame& frame) override;
    int32_t GetAudioFrame(int32_t, webrtc::AudioFrame*) override { return -1; }
    int32_t NeededSampleRate(int32_t) override { return 48000; }

   private:
    MediaRecorder* const owner_;
  };

  bool CoversAudio(const MediaId& id, bool isLocal) const;

  StreamSessionBase* const session_;
  const std::string recorderId_;
  const bool continueDecode_;
  std::mutex mutex_;
  FILE* file_;
  RecorderStreamOut* streamOut_;
  AudioSink audioSink_;
  MediaId video_;
  bool videoAttached_ = false;
  AudioSelection audioSelection_ = kNoAudio;
  MediaId audio_;
  // Audio media attached now, the local one as an empty media id.
  std::set<MediaId> audioAttached_;
  std::atomic<int64_t> videoFrames_{0};
  std::atomic<int64_t> audioFrames_{0};
};

class MediaRecorderManager : public rtcbase::RefCountInterface {
 public:
  // |session| (not owned) is handed to every recorder made here, with
  // |number|.
  static rtcbase::scoped_refptr<MediaRecorderManager> Create(
      StreamSessionBase* session,
      int32_t number);

  StreamSessionBase* session() const { return session_; }
  int32_t number() const { return number_; }
  bool hasRecorder(const std::string& recorderId);
  rtcbase::scoped_refptr<MediaRecorder> getRecorder(
      const std::string& recorderId);

  // 1008 for an empty path or a null sink, 1001 for a file that does not
  // open, 0 otherwise (also, changing nothing, for a known recorder id). An
  // empty |recorderId| receives a generated one.
  int CreateRecorder(const std::string& filePath,
                     std::string& recorderId,
                     bool continueDecode);
  int CreateRecorder(RecorderStreamOut* streamOut,
                     std::string& recorderId,
                     bool continueDecode);
  // 1011 for an unknown recorder.
  int SelectVideo4Recorder(const std::string& recorderId,
                           const MediaId& id,
                           bool isLocal);
  int SelectAudio4Recorder(const std::string& recorderId,
                           const MediaId& id,
                           bool isLocal);
  int SelectAllAudio4Recorder(const std::string& recorderId);
  int selectAllAudioWithoutMe4Recorder(const std::string& recorderId);

  // Stops one recorder and forgets it; 0, also for an unknown id.
  int StopRecorder(const std::string& recorderId);
  int StopRecorderAll();
  // Every recorder detaches from all its media (before a reconnection).
  void DetachAllRecorderMedias();

  // A medium became available or went away.
  void NodifyVideoOn(const MediaId& id, bool isLocal);
  void NodifyVideoOff(const MediaId& id, bool isLocal);
  void NodifyAudioOn(const MediaId& id, bool isLocal);
  void NodifyAudioOff(const MediaId& id, bool isLocal);

 protected:
  MediaRecorderManager(StreamSessionBase* session, int32_t number)
      : session_(session), number_(number) {}
  ~MediaRecorderManager() override;

  void AddRecorder(const rtcbase::scoped_refptr<MediaRecorder>& recorder);

 private:
  int Create(std::string& recorderId,
             bool continueDecode,
             FILE* file,
             RecorderStreamOut* streamOut);
  std::vector<rtcbase::scoped_refptr<MediaRecorder>> All();

  StreamSessionBase* const session_;
  const int32_t number_;
  LockedMap<std::string, rtcbase::scoped_refptr<MediaRecorder>> recorders_;
};

}  // namespace rtcimp
