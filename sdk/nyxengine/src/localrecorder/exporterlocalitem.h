#pragma once

// The exporter items that record on this machine: each writes the media it
// chose, its layout commands and its metadata into a recording file; the
// real-time kinds also have the recording turned, while it is written, into
// an MP4 file or a push to an RTMP server.
//
// The item's sink is called on the session's media threads; it writes only
// while the item runs. stop unsubscribes from every medium before the files
// close, so no frame reaches a closed writer.

#include <atomic>
#include <string>
#include <vector>

#include "nyx/nyx_stream_exporter.h"
#include "src/localrecorder/exporteritem.h"

class IKvfWriter;
class IKvf2Player;

namespace rtcimp {

class Exporter4Local;

class ExporterItemLocal : public ExporterItem,
                          public vexo::nyx::IMStreamExporter::StreamOut {
 public:
  ~ExporterItemLocal() override;

  // IVideoMixer.
  int addMetaData(const std::string& mtag, const std::string& value) override;
  int setScaleType(int scale) override;
  int setAutoLayout(bool useAuto) override;
  int addSubVideo(const std::string& vId,
                  uint16_t zorder,
                  float x,
                  float y,
                  float w,
                  float h) override;
  int modSubVideo(const std::string& vId,
                  uint16_t zorder,
                  float x,
                  float y,
                  float w,
                  float h) override;
  bool rmvSubVideo(const std::string& vId) override;
  void clearSubVideos() override;

  // Opens the files.
  int checkedOpen(ExporterBase* owner) override;
  void setAppData(const std::string& appData) override;
  void pauseResume(bool isResume) override;
  void stop() override;
  bool setAudioUserId(const std::string& userId) override;
  bool setVideoSingle(const std::string& deviceId) override;
  bool setVideoMixed(const VideoInfos& videos) override;
  // Every change is written by the operation that makes it.
  void onMediaChanged() override {}

  virtual int initKvf();
  virtual void uninitKvf();

  // The sink (media threads).
  void onVideoData(const std::string& recorderId,
                   int64_t timestamp,
                   vexo::nyx::VideoCodec codec,
                   int width,
                   int height,
                   bool keyFrame,
                   const uint8_t* data,
                   int length) override;
  void onAudioData(const std::string& recorderId,
                   int64_t timestamp,
                   vexo::nyx::AudioCodec codec,
                   int format1,
                   int format2,
                   const uint8_t* data,
                   int length) override;

  bool running() const { return m_running; }
  bool hasWriter() const { return m_writer.load() != nullptr; }
  std::vector<std::string> recordedVideos();

 protected:
  ExporterItemLocal(int type, bool realtime);

  int createRecorder4Video(const std::string& vId);
  void removeVideoRecorder(const std::string& vId, bool erase);
  Exporter4Local* localOwner() const;
  IKvfWriter* writer() const { return m_writer.load(); }

  const bool m_realtime;

 private:
  // Records |video| (its recorder once, its placement every time).
  int recordVideo(const VideoInfo& video);

  std::atomic<IKvfWriter*> m_writer{nullptr};
  std::vector<std::string> m_recordedVideos;
  std::atomic<bool> m_running{false};
};

class ExporterItemLocalRecorder : public ExporterItemLocal {
 public:
  ExporterItemLocalRecorder();
};

class ExporterItemLocalRealTime : public ExporterItemLocal {
 public:
  ~ExporterItemLocalRealTime() override;
  int initKvf() override;
  void uninitKvf() override;
  bool hasTransfer() const { return m_player != nullptr; }

 protected:
  explicit ExporterItemLocalRealTime(int type);
  IKvf2Player* player() const { return m_player; }

 private:
  IKvf2Player* m_player = nullptr;
};

class ExporterItemLocalRealTimeRecorder : public ExporterItemLocalRealTime {
 public:
  ExporterItemLocalRealTimeRecorder();
  // Also writes "<name>.mp4" beside "<name>.kvf".
  int initKvf() override;

  // The MP4 of recording |name|: its final ".kvf" replaced by ".mp4";
  // empty for a name without it.
  static std::string mp4NameOf(const std::string& name);
};

class ExporterItemLocalRealTimeLivecast : public ExporterItemLocalRealTime {
 public:
  ExporterItemLocalRealTimeLivecast();
  // Also pushes to the RTMP URL.
  int initKvf() override;
};

}  // namespace rtcimp
