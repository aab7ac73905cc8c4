#pragma once

// Recording and streaming a room: the description of an exporter, its
// output view, the placement of the videos of a mixed picture, the
// application's media sink, the function objects through which the media
// server's answers come back, and the mixer face of one exporter.

#include <stdint.h>

#include <functional>
#include <vector>

#include "nyx/nyx_audio_codec.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_module.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

// The codec of exported audio blocks: 16-bit PCM, 16 kHz, mono.
enum AudioCodec : int32_t {
  acodec_l16 = 0,
};

// The kind of an exporter; it also decides the class of its item.
enum ExporterType : int32_t {
  et_local_recorder = 1,           // a recording file on this machine
  et_local_realtime_recorder = 2,  // the recording plus an MP4 file
  et_local_livecast = 3,           // the recording pushed to an RTMP URL
  et_server_recorder = 4,          // the media server records
  et_server_realtime_recorder = 5,
  et_server_livecast = 6,  // the media server pushes to an RTMP URL
};

struct NYXENGINE_API ExporterInfo {
  String exporterId;
  // Filled at registration when still empty: the room's id and the own
  // user id.
  String roomId;
  String creatorId;
  String name;
  String appData;
  String reservedText;
  int32_t reservedInt = 0;
  int64_t reservedInt64 = 0;
  // The file path or push URL given at creation; a server exporter
  // replaces it with the address of the media server's reply.
  String destUrl;
  String playUrls;
};

// One exporter as a video mixer: what the application changes of its
// picture and metadata. The exporter owns it; the pointer stays valid until
// the exporter is stopped or deleted.
class IVideoMixer {
 public:
  virtual int addMetaData(const String& mtag, const String& value) = 0;
  virtual int setScaleType(int scale) = 0;
  virtual int setAutoLayout(bool useAuto) = 0;
  // x, y, w and h are fractions of the picture; w and h at least 0.03.
  virtual int addSubVideo(const String& vId,
                          uint16_t zorder,
                          float x,
                          float y,
                          float w,
                          float h) = 0;
  virtual int modSubVideo(const String& vId,
                          uint16_t zorder,
                          float x,
                          float y,
                          float w,
                          float h) = 0;
  virtual bool rmvSubVideo(const String& vId) = 0;
  virtual void clearSubVideos() = 0;

 protected:
  virtual ~IVideoMixer() {}
};

class IMStreamExporter : public IModule {
 public:
  // The output view of an exporter.
  struct NYXENGINE_API ViewInfo {
    ViewInfo() {}
    ViewInfo(int32_t w, int32_t h, int32_t bps)
        : width(w), height(h), bitrate(bps), fps(15) {}

    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved = 0;  // carried along, never looked at
    int32_t bitrate = 0;
    int32_t fps = 0;
  };

  // One video of a mixed picture: its rectangle as fractions of the view;
  // all four 0 leave the place to the automatic layout.
  struct NYXENGINE_API VideoInfo {
    VideoInfo() {}
    VideoInfo(const String& id,
              float left,
              float top,
              float width,
              float height,
              uint16_t z)
        : videoId(id), x(left), y(top), w(width), h(height), zorder(z) {}

    // The same placement: the rectangle and the stacking order; the id and
    // the scale mode are not compared.
    bool operator==(const VideoInfo& other) const {
      return x == other.x && y == other.y && w == other.w && h == other.h &&
             zorder == other.zorder;
    }
    bool operator!=(const VideoInfo& other) const { return !(*this == other); }

    String videoId;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    uint16_t zorder = 0;
    uint16_t reserved = 0;
    int32_t scaleType = 2;
  };

  // The application's sink of exported media.
  class StreamOut {
   public:
    virtual void onVideoData(const String& recorderId,
                             int64_t timestamp,
                             VideoCodec codec,
                             int width,
                             int height,
                             bool keyFrame,
                             const uint8_t* data,
                             int length) = 0;
    virtual void onAudioData(const String& recorderId,
                             int64_t timestamp,
                             AudioCodec codec,
                             int format1,
                             int format2,
                             const uint8_t* data,
                             int length) = 0;
    virtual ~StreamOut() {}
  };

  // Once per answer of the media server to a select, mix, pause/resume or
  // destroy request, and per error notice of an exporter.
  typedef std::function<
      void(const String& eId, Result result, const String& msg)>
      ResultListener;
  // Once, when the media server answers the creation of a server exporter.
  typedef std::function<void(Result result, const ExporterInfo& info)>
      CreateCallback;

  // The room's stream exporter, created on first use; null for a null room.
  static NYXENGINE_API IMStreamExporter* getExporter(IRoom* room);

  // Every create operation writes the exporter's id into |eId|: a new GUID
  // when it came empty, even when a later step fails.
  virtual void setListener(ResultListener listener) = 0;
  virtual Result createLocalRecorder(String& eId,
                                     const String& filePath,
                                     const ViewInfo& view) = 0;
  // Not implemented: 1004.
  virtual Result createLocalRealtimeRecorder(String& eId,
                                             StreamOut* out,
                                             const ViewInfo& view) = 0;
  // |filePath|'s folder must exist.
  virtual Result createLocalRealtimeRecorder(String& eId,
                                             const String& filePath,
                                             const ViewInfo& view) = 0;
  // |pushUrl| is an "rtmp://" URL.
  virtual Result createLocalLivecast(String& eId,
                                     const String& pushUrl,
                                     const ViewInfo& view) = 0;
  // The media server records or pushes; |cb| hears its answer once.
  virtual Result createServerRecorder(String& eId,
                                      const String& filePath,
                                      const ViewInfo& view,
                                      CreateCallback cb) = 0;
  virtual Result createServerRealtimeRecorder(String& eId,
                                              const String& filePath,
                                              const ViewInfo& view,
                                              CreateCallback cb) = 0;
  virtual Result createServerLivecast(String& eId,
                                      const String& pushUrl,
                                      const String& name,
                                      const ViewInfo& view,
                                      CreateCallback cb) = 0;
  // A server exporter's application data; 1011 for any other id.
  virtual Result updateExporterInfo(const String& eId,
                                    const String& appData) = 0;
  // |audioUserId|: a user id, "userId2allUser" or "userId2withoutMe".
  virtual Result selectAudio4Exporter(const String& eId,
                                      const String& audioUserId) = 0;
  virtual Result selectSingleVideo4Exporter(const String& eId,
                                            const String& singleVideo) = 0;
  virtual Result selectMixedVideos4Exporter(
      const String& eId,
      const std::vector<VideoInfo>& mixedVideos) = 0;
  virtual IVideoMixer* getVideoMixer(const String& eId) = 0;
  virtual Result pauseResume(const String& eId, bool isResume) = 0;
  virtual Result stopExporter(const String& eId) = 0;
  virtual Result stopExporterAll() = 0;
  // Not implemented: 1004.
  virtual Result getExporterInfo(const String& eId) = 0;
  virtual Result findExporterInfos(uint32_t& callId,
                                   uint32_t begindex,
                                   uint32_t ncount,
                                   const String& filter) = 0;
  virtual Result deleteExporter(const String& eId) = 0;
  // A local exporter's item in any state, else null.
  virtual IVideoMixer* getLocalVideoMixer(String eId) = 0;

 protected:
  IMStreamExporter() {}
  ~IMStreamExporter() override {}
};

// Texts for logs.
NYXENGINE_API String toString(const IMStreamExporter::VideoInfo& video);
NYXENGINE_API String toString(const IMStreamExporter::ViewInfo& view);
NYXENGINE_API String
toString(const std::vector<IMStreamExporter::VideoInfo>& videos);

}  // namespace nyx
}  // namespace vexo
