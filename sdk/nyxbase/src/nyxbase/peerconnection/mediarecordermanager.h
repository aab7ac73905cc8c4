#pragma once

// The local recorders of one stream session, by recorder id. The manager
// makes and starts them, forwards the recording module's selections, turns
// the session's notices of media that came or went into attach and detach
// calls on the recorders that selected them, and stops them.
//
// The table's lock is held for every lookup and walk and through the
// notices; a selection reaches its recorder outside it (holding a
// reference, so a stop on another thread cannot delete the recorder under
// it). The recorder's own lock serialises a selection against a notice.

#include <stdint.h>

#include <map>
#include <string>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/mediarecorder.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class StreamSessionBase;

// 0 when a recorder was found; else logs "Not found recorder" and gives
// 1011.
int RecorderIsValid(const MediaRecorder* recorder);

class MediaRecorderManager : public rtcbase::RefCountInterface {
 public:
  // |session| (not owned) is bound to every recorder started here;
  // |number| is the session's kind, kept for its reports.
  static rtcbase::scoped_refptr<MediaRecorderManager> Create(
      StreamSessionBase* session,
      int32_t number = 0);

  StreamSessionBase* session() const { return session_; }
  int32_t number() const { return number_; }

  // An empty |recorderId|, or one of NUL characters only, receives a
  // generated one; a known id gives 0 and changes nothing. 1008 for an
  // empty path or a null sink; 1001 (the id cleared) when the recorder does
  // not start.
  int CreateRecorder(const std::string& filePath,
                     std::string& recorderId,
                     bool continueDecode);
  int CreateRecorder(RecorderStreamOut* streamOut,
                     std::string& recorderId,
                     bool continueDecode);

  // 1011 for an unknown recorder, else the recorder's answer.
  int SelectVideo4Recorder(const std::string& recorderId,
                           const MediaId& id,
                           bool isLocal);
  int SelectAudio4Recorder(const std::string& recorderId,
                           const MediaId& id,
                           bool isLocal);
  int SelectAllAudio4Recorder(const std::string& recorderId);
  int selectAllAudioWithoutMe4Recorder(const std::string& recorderId);

  // 1011 for an unknown recorder, else the recorder's answer (1004 for a
  // file that lacks frames of its video); the recorder is gone either way.
  int StopRecorder(const std::string& recorderId);
  int StopRecorderAll();
  // Every recorder lets go of its media and keeps its selections (before
  // a reconnection).
  void DetachAllRecorderMedias();

  // A medium became available or went away: the recorders that selected
  // it attach or detach it.
  void NodifyVideoOn(const MediaId& id, bool isLocal);
  void NodifyVideoOff(const MediaId& id, bool isLocal);
  void NodifyAudioOn(const MediaId& id, bool isLocal);
  void NodifyAudioOff(const MediaId& id, bool isLocal);

  // |observer| (not owned, null for none) hears what the file recorders
  // made from now on cannot record; it outlives them.
  void SetStatusObserver(RecorderStatusObserver* observer);

  rtcbase::scoped_refptr<MediaRecorder> GetRecorder(
      const std::string& recorderId);
  rtcbase::scoped_refptr<MediaRecorder> getRecorder(
      const std::string& recorderId) {
    return GetRecorder(recorderId);
  }
  bool hasRecorder(const std::string& recorderId) {
    return GetRecorder(recorderId) != nullptr;
  }
  size_t recorderCount();

 protected:
  MediaRecorderManager(StreamSessionBase* session, int32_t number)
      : session_(session), number_(number) {}
  ~MediaRecorderManager() override;

 private:
  int Start(const rtcbase::scoped_refptr<MediaRecorder>& recorder,
            std::string& recorderId);
  // Known ids give the recorder; under the lock.
  bool Prepare(std::string& recorderId);
  template <class Op>
  void Notify(const char* what, bool video, const MediaId& id, Op op);

  StreamSessionBase* const session_;
  const int32_t number_;
  // Re-entered by StopRecorderAll's StopRecorder.
  rtc::CriticalSection lock_;
  std::map<std::string, rtcbase::scoped_refptr<MediaRecorder>> recorders_;
  RecorderStatusObserver* statusObserver_ = nullptr;
};

}  // namespace rtcimp
