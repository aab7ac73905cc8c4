#pragma once

// A local recorder of a room: one video, taken encoded as it arrives
// before decoding, and the selected audio as 16-bit PCM at 16 kHz mono,
// either single media mixed by a mixer of the recorder's own, all audio
// through the session's mixer, or all remote audio. MediaRecorderFile
// writes them through a recbox MediaFile (an MP4 holds H.264 or VP8; other
// codecs are refused and told); MediaRecorderStreamOut hands
// them to an application sink. The owner stops a recorder before its last
// release, so that no media thread calls into a recorder being destroyed.
//
// Locks: the control lock serialises the selections, the attach and detach
// calls and stop (they come from the recording module's thread and from
// the session's notifications). The media lock guards the target (the
// MediaFile, replaced, written and closed under it, or the sink); the
// video and audio threads take only the media lock, so a mixer that holds
// its delivery lock while calling onAudioData never waits for a thread
// that holds the control lock while removing that mixer's taps.

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>

#include "nyx/nyx_audio_codec.h"
#include "nyx/nyx_video_options.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/audiodatalistener.h"
#include "src/nyxbase/peerconnection/recorderstreamout.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/video/frame_callbacks.h"

class MediaFile;

namespace rtcimp {

class AudioMixer;
class StreamSessionBase;

// 0 when |session| is set; else logs "Session is null" and gives 1015.
int SessionIsValid(const StreamSessionBase* session);

class MediaRecorder : public webrtc::EncodedFrameObserver,
                      public IAudioDataListener,
                      public rtcbase::RefCountInterface {
 public:
  typedef std::map<MediaId, bool> Medias;  // id → isLocal

  // L16, 16 kHz, mono, 10 ms blocks: every audio reaches the recorder so.
  static const vexo::nyx::AudioCodecInst& AudioFormat();

  MediaRecorder(const std::string& recorderId, bool continueDecode);

  const std::string& recorderId() const { return recorderId_; }
  void setStreamSession(StreamSessionBase* session);

  int SelectVideo(const MediaId& id, bool isLocal);
  int SelectAudio(const MediaId& id, bool isLocal);
  int SelectAllAudio();
  int selectAllAudioWithoutMe();

  int AttachVideo(const MediaId& id, bool isLocal);
  void DetachVideo(const MediaId& id, bool isLocal);
  int AttachAudio(const MediaId& id, bool isLocal);
  void DetachAudio(const MediaId& id, bool isLocal);

  bool isVideoSelected(const MediaId& id);
  // False while all audio is recorded.
  bool isAudioSelected(const MediaId& id);

  virtual int StartRecorder();
  virtual int StopRecorder();
  // Back to waiting for the notifications; the selections stay.
  void DetachAllMedias();

  // For tests and the manager's reports.
  Medias selectedVideos();
  Medias attachedVideos();
  Medias selectedAudios();
  Medias attachedAudios();
  bool hasOwnMixer();

 protected:
  ~MediaRecorder() override;

  // The media lock, held by the subclasses around their target.
  std::mutex& mediaLock() { return mediaLock_; }

 private:
  int SelectAllAudio(bool withMine);
  void DetachSelectedAudios();
  void ReleaseOwnMixer();
  // 1015 without a session, 1008 for an id without user or device, each
  // logged; locked by the caller.
  int CheckSessionAndId(const char* what, const MediaId& id);

  std::recursive_mutex controlLock_;
  std::mutex mediaLock_;
  Medias selectedVideos_;
  Medias attachedVideos_;
  Medias selectedAudios_;
  Medias attachedAudios_;
  std::string recorderId_;
  StreamSessionBase* streamSession_ = nullptr;
  rtcbase::scoped_refptr<AudioMixer> ownMixer_;
  bool selectAll_ = false;
  bool selectAllWithoutMe_ = false;
  const bool continueDecode_;
};

// Hears what a recorder cannot record: |status| 1004 (not implemented)
// for frames of a codec no file of the recorder holds, told once until the
// codec changes, and |what| in words. Called on the thread that brought
// the media, under the recorder's media lock: it must not call back into
// the recorder.
class RecorderStatusObserver {
 public:
  virtual void OnRecorderStatus(const std::string& recorderId,
                                int status,
                                const std::string& what) = 0;

 protected:
  virtual ~RecorderStatusObserver() {}
};

// recbox's sink maker, replaceable by tests.
struct MediaFileMaker {
  MediaFile* (*create)(const char* name,
                       int32_t format,
                       vexo::nyx::VideoCodec videoCodec,
                       int32_t mediaType);
  void (*destroy)(MediaFile* file);
};

class MediaRecorderFile : public MediaRecorder {
 public:
  // recbox's by default; |maker| (null for recbox's) must outlive every
  // file recorder made after the call.
  static void SetMediaFileMakerForTesting(const MediaFileMaker* maker);

  MediaRecorderFile(const std::string& recorderId,
                    bool continueDecode,
                    const std::string& filePath);

  int StartRecorder() override;
  // Closes the file: 1004 when frames of the video were refused since the
  // start (the file lacks them), else 0.
  int StopRecorder() override;

  // webrtc::EncodedFrameObserver, on the receiving video thread.
  void EncodedFrameCallback(const webrtc::EncodedFrame& frame) override;
  // IAudioDataListener, on a mixer's thread.
  int onAudioData(const std::string& name,
                  int64_t timestampNs,
                  const char* data,
                  unsigned length) override;

  // The kind of file and the codec of the frames last written.
  int32_t format();
  vexo::nyx::VideoCodec videoCodec();
  bool hasMediaFile();
  // |observer| (not owned, null for none) is told from now on; the
  // recorder stops telling at StopRecorder.
  void SetStatusObserver(RecorderStatusObserver* observer);

 protected:
  ~MediaRecorderFile() override;

 private:
  // Under the media lock.
  void CloseFile();
  void OpenFile();

  const std::string filePath_;
  const MediaFileMaker maker_;
  int32_t format_ = 1;
  vexo::nyx::VideoCodec videoCodec_ = vexo::nyx::codec_vp8;
  int32_t mediaType_ = 1;
  MediaFile* mediaFile_ = nullptr;
  // Once stopped, late frames open no new file.
  bool stopped_ = false;
  // A codec the open file cannot hold is told once until the codec
  // changes.
  int32_t refusedCodecType_ = -1;
  // Some frame of the video was refused: the stop answers 1004.
  bool refusedVideo_ = false;
  RecorderStatusObserver* statusObserver_ = nullptr;
};

class MediaRecorderStreamOut : public MediaRecorder {
 public:
  // |streamOut| (not owned) outlives the recorder.
  MediaRecorderStreamOut(const std::string& recorderId,
                         bool continueDecode,
                         RecorderStreamOut* streamOut);

  int StopRecorder() override;

  void EncodedFrameCallback(const webrtc::EncodedFrame& frame) override;
  int onAudioData(const std::string& name,
                  int64_t timestampNs,
                  const char* data,
                  unsigned length) override;

 protected:
  ~MediaRecorderStreamOut() override;

 private:
  RecorderStreamOut* streamOut_;
};

}  // namespace rtcimp
