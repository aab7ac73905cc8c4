#pragma once

// A room's media, as the room core and the room modules use it: preview,
// publish, subscribe, mute, switch, render, tap and record media, and hand
// the session the media server's parameters, the ICE servers and the
// room's signal channel. Requests that need the network return at once
// whether they were queued; their outcome arrives later through the sinks
// of connectionsinks.h. Every operation is called on the SDK worker thread.
// Results are codes of the engine's error table (0 success).

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_audio_codec.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx/nyx_video_render.h"
#include "nyx_export.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcbase {
class SignalChannel;
}  // namespace rtcbase

namespace statistic_pdu {
class StatisticDataInfo;
}  // namespace statistic_pdu

namespace rtcimp {

class AnnotationCapture;
class IAudioDataListener;
// The application's sink of recorded media (the local-record module's
// stream out); not owned.
class RecorderStreamOut;

// One ICE server of the server configuration.
struct IceServerInfo {
  std::string uri;
  std::string username;
  std::string password;
};

class NYXBASE_API StreamSession : public rtcbase::RefCountInterface {
 public:
  // What the session reports to its ConnectionSink, from the ICE state.
  enum State : int32_t {
    kStateNew = 0,
    kStateChecking = 1,
    kStateConnected = 2,
    kStateFailed = 3,
    kStateDisconnected = 4,
    kStateClosed = 5,
  };

  StreamSession();
  StreamSession(const StreamSession&);
  StreamSession& operator=(const StreamSession&);
  ~StreamSession() override;

  // The media-server and the peer-to-peer session of |room| (not owned).
  static rtcbase::scoped_refptr<StreamSession> CreateMcu(
      vexo::nyx::IRoom* room);
  static rtcbase::scoped_refptr<StreamSession> CreateP2P(
      vexo::nyx::IRoom* room);

  // Connection.
  virtual int initlize(ConnectionSink* sink, bool dropReceiveMedia) = 0;
  virtual int uninitlize() = 0;
  virtual int reconnect(ConnectionSink* sink, bool dropReceiveMedia) = 0;
  virtual int refreshNetwork() = 0;
  virtual int closeConnect() = 0;
  // Null detaches the session from the channel it held.
  virtual int setSignalChannel(rtcbase::SignalChannel* channel) = 0;
  // A record that the room read from |channel| before this session listened
  // there (the room starts it only once the join reply is handled, and the
  // server sends the user list, offers and candidates right behind the
  // reply): handled as if the channel had delivered it.
  virtual void receiveEarlyRecord(rtcbase::SignalChannel* channel,
                                  const std::string& record) = 0;
  virtual int setParams(const std::string& userId,
                        int32_t nodeId,
                        const std::string& roomToken,
                        bool isMcu,
                        bool useDtls,
                        const std::string& setup,
                        const std::string& iceUfrag,
                        const std::string& icePwd,
                        const std::string& fingerPrint,
                        const std::string& icePriorityProtocol,
                        const std::string& audioCodec) = 0;
  virtual int setAudioCodec(const std::string& codec) = 0;
  virtual int setAutoAudioSubscrib(bool autoSubscribe) = 0;
  // Bit rates in bit/s.
  virtual int setVideoBitrate(const MediaId& id,
                              int32_t minBps,
                              int32_t maxBps,
                              bool flag) = 0;
  virtual int getVideoBitrate(const std::string& deviceId,
                              int32_t& minBps,
                              int32_t& maxBps) = 0;
  virtual int addIceServer(const IceServerInfo& server) = 0;
  virtual int addIceServers(const std::vector<IceServerInfo>& servers) = 0;
  virtual int setRemoteICEaddr(const std::string& addr, bool udpBlocked) = 0;
  virtual int setRemoteICECandidate(const std::string& mid,
                                    int32_t mlineIndex,
                                    const std::string& candidate) = 0;
  // One room_pdu packet of |type| with |body| on the signal channel.
  virtual int sendPdu(int32_t type,
                      int32_t priority,
                      int32_t src,
                      int32_t dst,
                      const std::string& body) = 0;
  virtual State getState() = 0;
  virtual int getCapturedCapability(const MediaId& id,
                                    vexo::nyx::CameraCapability& cap) = 0;
  virtual int setAudioSink(ConnectionAudioSink* sink) = 0;
  virtual int setVideoSink(ConnectionVideoSink* sink) = 0;
  virtual int setScreenSink(ConnectionScreenSink* sink) = 0;

  // Local media.
  virtual int setExcludedWindows(
      const vexo::nyx::ScreenWindow& screen,
      const std::vector<vexo::nyx::WindowId>& windows) = 0;
  virtual int setExcludedWindows(
      const std::vector<vexo::nyx::WindowId>& windows) = 0;
  virtual int setAnnotationScreenCapture(const vexo::nyx::ScreenWindow& screen,
                                         AnnotationCapture* capture) = 0;
  virtual int publishMedia(const MediaId& id,
                           const vexo::nyx::PublishVideoOptions& options,
                           vexo::nyx::FakeVideoCapturer* capturer) = 0;
  virtual int publishMedia(const MediaId& id,
                           const vexo::nyx::PublishVideoOptions& options) = 0;
  virtual int publishMedia(const MediaId& id) = 0;
  virtual int unpublishMedia(const MediaId& id) = 0;
  virtual int subscribeMedia(const MediaId& id,
                             vexo::nyx::StreamType stream,
                             vexo::nyx::VideoQuality level) = 0;
  virtual int subscribeMedia(const MediaId& id) = 0;
  virtual int unsubscribeMedia(const MediaId& id) = 0;
  virtual int switchLocalMedia(const MediaId& from, const MediaId& to) = 0;
  virtual int previewMedia(const MediaId& id,
                           vexo::nyx::PublishVideoOptions options,
                           vexo::nyx::IVideoRender* render,
                           vexo::nyx::FakeVideoCapturer* capturer) = 0;
  virtual int unpreviewMedia(const MediaId& id) = 0;
  virtual int changeVideoQuality(const MediaId& id,
                                 vexo::nyx::StreamType stream,
                                 vexo::nyx::CameraCapability capability,
                                 bool changeCapture) = 0;

  // Renders.
  virtual int attachRender(const MediaId& id,
                           vexo::nyx::IVideoRender* render) = 0;
  virtual int detachRender(vexo::nyx::IVideoRender* render) = 0;
  virtual int detachRender(const MediaId& id) = 0;
  virtual int switchRender(vexo::nyx::IVideoRender* from,
                           vexo::nyx::IVideoRender* to) {
    (void)from;
    (void)to;
    return -1;
  }
  virtual MediaId getMediaIdOfRender(vexo::nyx::IVideoRender* render) = 0;
  virtual vexo::nyx::IVideoRender* getRender(const MediaId& id) = 0;

  // Muting and queries.
  virtual int muteMedia(const MediaId& id, bool mute) = 0;
  virtual int muteRemoteAudio(bool mute) = 0;
  virtual int monitorAudioLevel(bool on) = 0;
  virtual bool isMediaInPreview(const MediaId& id) = 0;
  virtual bool isMediaUnpublishing(const MediaId& id) = 0;
  virtual bool isMediaPublished(const MediaId& id) = 0;
  virtual bool isMediaSubscribed(const MediaId& id) = 0;
  virtual bool setRemoteUnpubed(const MediaId& id) = 0;
  // |kind|: "audio", "video" or "screen".
  virtual bool getPublishedMedias(std::vector<MediaId>& medias,
                                  const std::string& kind) = 0;
  virtual bool getSubscribedMedias(std::vector<MediaId>& medias,
                                   const std::string& kind) = 0;
  virtual bool reservedQuery(const MediaId& id, const std::string& text) = 0;

  // Audio taps.
  virtual int startRemoteAudioFrameCallback(
      const MediaId& id,
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) = 0;
  virtual int stopRemoteAudioFrameCallback(const MediaId& id,
                                           const std::string& name) = 0;
  virtual int startLocalAudioFrameCallback(
      const MediaId& id,
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) = 0;
  virtual int stopLocalAudioFrameCallback(const std::string& name) = 0;
  virtual int startMixerAudioFrameCallback(
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) = 0;
  virtual int stopMixerAudioFrameCallback(const std::string& name) = 0;

  // Video mixer.
  virtual int setMixerDataListener(vexo::nyx::IVideoRender* listener) = 0;
  virtual int setMixerMainVideo(const MediaId& id) = 0;
  // |background|: the colour where no video is drawn, 0xRRGGBB; 0 black.
  virtual int setMixerVideoSize(int32_t width,
                                int32_t height,
                                int32_t background) = 0;
  // Relative coordinates.
  virtual int addOverlayVideo(const MediaId& id,
                              int32_t zOrder,
                              float x,
                              float y,
                              float w,
                              float h) = 0;
  // Pixels.
  virtual int addOverlayVideo(const MediaId& id,
                              int32_t zOrder,
                              int32_t x,
                              int32_t y,
                              int32_t w,
                              int32_t h) = 0;
  virtual int updateOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 float x,
                                 float y,
                                 float w,
                                 float h) = 0;
  virtual int updateOverlayVideo(const MediaId& id,
                                 int32_t zOrder,
                                 int32_t x,
                                 int32_t y,
                                 int32_t w,
                                 int32_t h) = 0;
  virtual int removeOverlayVideo(const MediaId& id) = 0;
  virtual int clearOverlayVideo() = 0;

  // Statistics.
  virtual int enableStats(bool on) = 0;
  virtual int getPduStatisticInfo(statistic_pdu::StatisticDataInfo& report) = 0;
  virtual vexo::nyx::RoomStats getRoomStats() = 0;
  virtual vexo::nyx::MediaStats getMediaStats(const std::string& deviceId) = 0;
  virtual vexo::nyx::MediaStats getAudioStats() = 0;
  virtual vexo::nyx::MediaStats getVideoStats() = 0;

  // Session options 12 (int) and 13 (bool).
  virtual int setOption(int32_t option, const void* value) = 0;
  virtual int getOption(int32_t option, int32_t& value) = 0;

  // Local recorders; an empty |recorderId| receives a generated one.
  virtual int createRecorder(RecorderStreamOut* streamOut,
                             std::string& recorderId,
                             bool continueDecode) = 0;
  virtual int createRecorder(const std::string& filePath,
                             std::string& recorderId,
                             bool continueDecode) = 0;
  virtual int selectVideo4Recorder(const std::string& recorderId,
                                   const MediaId& id) = 0;
  virtual int selectAudio4Recorder(const std::string& recorderId,
                                   const MediaId& id) = 0;
  virtual int selectAllAudio4Recorder(const std::string& recorderId) = 0;
  virtual int selectAllAudioWithoutMe4Recorder(
      const std::string& recorderId) = 0;
  virtual int stopRecorder(const std::string& recorderId) = 0;
  virtual int stopRecorderAll() = 0;

  virtual int changeSubscribedVideoQuality(const MediaId& id,
                                           vexo::nyx::VideoQuality level) = 0;
  // |operation|: "pub", "unpub", "sub" or "unsub".
  virtual bool isCameraOngoing(const MediaId& id,
                               const std::string& operation) {
    (void)id;
    (void)operation;
    return false;
  }
  virtual bool isCameraWait(const MediaId& id, const std::string& operation) {
    (void)id;
    (void)operation;
    return false;
  }
  // 1004: not implemented unless a session knows better.
  virtual int enableAudioOptions() { return 1004; }
};

}  // namespace rtcimp
