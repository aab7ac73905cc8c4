#pragma once

// The room's mix recorder: one recording file of the whole meeting, the
// mixed sound of everyone and any number of videos, each with its place in
// a picture of the size the caller sets. It composes nothing: it makes
// recorders in the room's local record module, takes their encoded frames
// through its sink and writes frames, metadata and the layout commands
// into the file.
//
// Operations run on the caller's thread, the sink on the session's media
// threads. The lock guards the writer, the lists and every write; it is
// never held while calling the local record module, whose recorder stops
// wait for a delivery in progress, which may itself be waiting for the
// lock. The sink checks the started flag, the writer and the recorder id
// under the lock, so nothing reaches a released writer and nothing of a
// stopped or removed recorder is written.

#include <stdint.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mediacrate/kvf.h"
#include "nyx/nyx_local_record.h"
#include "nyx/nyx_video_options.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class MixRecorderImp : public vexo::nyx::IMixRecorder,
                       public vexo::nyx::IMLocalRecord::StreamOut,
                       public rtcbase::RefCountInterface {
 public:
  // |owner|: the room's local record module, which outlives this recorder.
  explicit MixRecorderImp(vexo::nyx::IMLocalRecord* owner);
  // Stops the recorders and closes an open file.
  ~MixRecorderImp() override;

  // vexo::nyx::IMixRecorder.
  std::string getFileName() override;
  int initKvfFile(const std::string& fileName) override;
  int setBackgroud(const std::string& background) override;
  int setMixerSize(int width, int height) override;
  int addMetaData(const std::string& tag, const std::string& value) override;
  int addmodVideo(const std::string& deviceId,
                  int z,
                  float x,
                  float y,
                  float w,
                  float h) override;
  void removeVideo(const std::string& deviceId) override;
  void clearVideos() override;
  int start() override;
  int pause() override;
  int stop() override;

  // vexo::nyx::IMLocalRecord::StreamOut, on the media threads.
  void onVideoData(const std::string& recorderId,
                   int64_t timestamp,
                   int width,
                   int height,
                   bool keyFrame,
                   const uint8_t* data,
                   int length) override;
  void onAudioData(const std::string& recorderId,
                   int64_t timestamp,
                   int sampleRate,
                   int channels,
                   const uint8_t* data,
                   int length) override;

 private:
  // Stops the mixed-sound recorder and every video's, and forgets them.
  void stopMixRecorders();
  // The codec of the camera's main stream; H.264 when the camera is not
  // known.
  vexo::nyx::VideoCodec CodecOf(const std::string& deviceId);
  // Closes the writer; with the lock held.
  void closeWriterLocked();

  vexo::nyx::IMLocalRecord* const m_owner;
  std::mutex m_lock;
  std::string m_fileName;
  std::string m_background;
  IKvfWriter* m_writer = nullptr;
  std::string m_audioRecorderId;
  std::vector<std::string> m_videos;
  std::map<std::string, vexo::nyx::VideoCodec> m_codecs;
  std::map<std::string, uint32_t> m_firstFrames;
  std::atomic<bool> m_started{false};
  std::atomic<uint32_t> m_startTime{0};
};

}  // namespace rtcimp
