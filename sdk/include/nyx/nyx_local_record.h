#pragma once

// Recording a room's media on this machine. A recorder, named by an id the
// caller chooses, writes what it is given into a file or hands the encoded
// frames to an application sink; the caller then picks the video and the
// audio it takes. The mix recorder writes the whole meeting, all sound and
// any number of placed videos, into one recording file.
//
// The operations run on the caller's thread. A sink is called on the
// session's media threads, never on the caller's; it must stay alive until
// its recorder is stopped.

#include <stdint.h>

#include <string>

#include "nyx/nyx_module.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IRoom;
class IMixRecorder;

class IMLocalRecord : public IModule {
 public:
  // The sink of a stream-out recorder.
  class StreamOut {
   public:
    // One encoded video frame, as it arrived (before decoding).
    virtual void onVideoData(const std::string& recorderId,
                             int64_t timestamp,
                             int width,
                             int height,
                             bool keyFrame,
                             const uint8_t* data,
                             int length) = 0;
    // One block of 16-bit PCM; |length| in bytes.
    virtual void onAudioData(const std::string& recorderId,
                             int64_t timestamp,
                             int sampleRate,
                             int channels,
                             const uint8_t* data,
                             int length) = 0;
    virtual ~StreamOut() {}
  };

  // The room's module, made on first use; null for a null room.
  NYXENGINE_API static IMLocalRecord* getRecord(IRoom* room);

  // A recorder handing its media to |streamOut| (not owned). An existing
  // |recorderId| answers 0 and keeps the recorder it has.
  virtual int createRecorder(StreamOut* streamOut,
                             const std::string& recorderId,
                             bool continueDecode) = 0;
  // A recorder writing its media to the file |filePath|.
  virtual int createRecorder(const std::string& filePath,
                             const std::string& recorderId,
                             bool continueDecode) = 0;
  // The camera or screen |deviceId| ("owner_local").
  virtual int selectVideo4Recorder(const std::string& recorderId,
                                   const std::string& deviceId) = 0;
  // The first microphone of |userId| (the own one for the local user).
  virtual int selectAudio4Recorder(const std::string& recorderId,
                                   const std::string& userId) = 0;
  // The mixed sound of all participants, or of all but this one.
  virtual int selectAllAudio4Recorder(const std::string& recorderId) = 0;
  virtual int selectAllAudioWithoutMe4Recorder(
      const std::string& recorderId) = 0;
  virtual int stopRecorder(const std::string& recorderId) = 0;
  virtual int stopRecorderAll() = 0;
  // The room's one mix recorder; it lives as long as the module.
  virtual IMixRecorder* getMixRecorder() = 0;

 protected:
  IMLocalRecord() {}
  IMLocalRecord(const IMLocalRecord&) : IModule() {}
  IMLocalRecord& operator=(const IMLocalRecord&) { return *this; }
  ~IMLocalRecord() override {}
};

// One recording file of the whole meeting: the mixed sound of everyone and
// the chosen videos, each with its place in a picture of the set size (the
// file carries the layout; nothing is composed here). Use: initKvfFile,
// setMixerSize, addMetaData, addmodVideo, start; later pause, start again,
// and stop, which closes the file.
class IMixRecorder {
 public:
  virtual std::string getFileName() = 0;
  // Opens the file and starts recording the mixed sound into it. 1015
  // while a file is open.
  virtual int initKvfFile(const std::string& fileName) = 0;
  virtual int setBackgroud(const std::string& background) = 0;
  // At least 100 × 100.
  virtual int setMixerSize(int width, int height) = 0;
  virtual int addMetaData(const std::string& tag, const std::string& value) = 0;
  // Adds the video |deviceId| at (x, y, w, h), fractions of the picture, or
  // moves it there when it is already recorded.
  virtual int addmodVideo(const std::string& deviceId,
                          int z,
                          float x,
                          float y,
                          float w,
                          float h) = 0;
  virtual void removeVideo(const std::string& deviceId) = 0;
  // Stops every recorder, the sound included.
  virtual void clearVideos() = 0;
  // Frames are written only between start and pause (or stop).
  virtual int start() = 0;
  virtual int pause() = 0;
  virtual int stop() = 0;

 protected:
  virtual ~IMixRecorder() {}
};

}  // namespace nyx
}  // namespace vexo
