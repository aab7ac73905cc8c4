#pragma once

// The local recorders of a stream session, by recorder id. A recorder
// takes the media its selection covers through the session's tap and
// encoded-frame relays; the manager tells its recorders when a medium
// comes or goes and stops them. This is the part the stream session holds
// and drives; the recorders themselves write files or feed an application
// sink once they are built out.

#include <stdint.h>

#include <string>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class StreamSessionBase;

class MediaRecorder : public rtcbase::RefCountInterface {
 public:
  const std::string& recorderId() const { return recorderId_; }
  // Detaches every tap from the media the recorder selected.
  virtual void DetachAllMedias() {}
  virtual void Stop() {}

 protected:
  explicit MediaRecorder(const std::string& recorderId)
      : recorderId_(recorderId) {}
  ~MediaRecorder() override = default;

 private:
  const std::string recorderId_;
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

  // Stops one recorder and forgets it; nothing for an unknown id.
  void StopRecorder(const std::string& recorderId);
  void StopRecorderAll();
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

  // For the recorders once they are made here.
  void AddRecorder(const rtcbase::scoped_refptr<MediaRecorder>& recorder);

 private:
  StreamSessionBase* const session_;
  const int32_t number_;
  LockedMap<std::string, rtcbase::scoped_refptr<MediaRecorder>> recorders_;
};

}  // namespace rtcimp
