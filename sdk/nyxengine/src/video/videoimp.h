#pragma once

// The room's video: bit rates and capture formats of the own cameras,
// their previews (also of cameras fed by the application), publishing and
// unpublishing them through the room's stream session, and the stream
// session's video reports.
//
// The application's operations run on its own thread and hand their work
// to the stream session, which queues it; the outcome comes back through
// the sink on the session's threads. The module lock guards the listener,
// the pending resource request and the publication records.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "nyx/nyx_video.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace room_pdu {
class Webcam;
}

namespace rtcimp {

class CameraDeviceImp;

class VideoImp : public RoomModuleInternal<vexo::nyx::IMVideo>,
                 public ConnectionVideoSink {
 public:
  // What the module keeps of a camera that was published or given a bit
  // rate.
  struct PublishInfo {
    vexo::nyx::CameraCapability capability;  // Of the main stream.
    int32_t minBitrateBps = 0;
    int32_t maxBitrateBps = 0;
    vexo::nyx::VideoQuality quality = vexo::nyx::quality_high;
  };

  VideoImp();
  ~VideoImp() override;

  // vexo::nyx::IMVideo.
  int setListener(IListener* listener) override;
  int setVideoBitrate(const std::string& deviceId,
                      int minBitrateBps,
                      int maxBitrateBps) override;
  bool isLocalCameraInPreview(const std::string& deviceId) override;
  int previewLocalCamera(vexo::nyx::CameraType type,
                         vexo::nyx::IVideoRender* render) override;
  int previewLocalCamera(const vexo::nyx::Camera& camera,
                         vexo::nyx::IVideoRender* render) override;
  int previewLocalCamera(const std::string& deviceId,
                         vexo::nyx::IVideoRender* render) override;
  int previewLocalCamera(vexo::nyx::Camera& camera,
                         vexo::nyx::FakeVideoCapturer* capturer,
                         vexo::nyx::IVideoRender* render) override;
  int previewLocalCamera(vexo::nyx::IVideoRender* render) override;
  int unpreviewLocalCamera(const std::string& deviceId) override;
  int unpreviewLocalCamera() override;
  int updateCaptureCapability(const std::string& deviceId,
                              vexo::nyx::CameraCapability capability) override;
  int publishLocalCamera(vexo::nyx::CameraType type) override;
  int publishLocalCamera(vexo::nyx::Camera& camera,
                         vexo::nyx::FakeVideoCapturer* capturer) override;
  int publishLocalCamera(const vexo::nyx::Camera& camera) override;
  int publishLocalCamera() override;
  int unpublishLocalCamera(const std::string& deviceId) override;
  int unpublishLocalCamera() override;
  int switchLocalCamera(const std::string& fromId,
                        const std::string& toId) override;
  int switchToLocalCamera(vexo::nyx::CameraType type) override;
  vexo::nyx::CameraType getCurrentCameraType() override;
  vexo::nyx::CameraCapability getRealCaptureCapability(
      const std::string& deviceId) override;
  int updateCameraData(const std::string& deviceId,
                       int level,
                       const std::string& description) override;
  int muteLocalCamera(const std::string& deviceId) override;
  int unmuteLocalCamera(const std::string& deviceId) override;
  int subscribe(const std::string& deviceId,
                vexo::nyx::VideoQuality quality) override;
  int subscribe(const std::string& deviceId,
                vexo::nyx::StreamType stream) override;
  int subscribe(const std::string& deviceId) override;
  int changeSubscribedVideoQuality(const std::string& deviceId,
                                   vexo::nyx::VideoQuality quality) override;
  int unsubscribe(const std::string& deviceId) override;
  int getPublishedCameras(std::vector<vexo::nyx::Camera>& cameras) override;
  bool isCameraPublished(const std::string& deviceId) override;
  int getSubscribedCameras(std::vector<vexo::nyx::Camera>& cameras) override;
  bool isCameraSubscribed(const std::string& deviceId) override;
  int remotecmdPublishCamera(const vexo::nyx::Camera& camera) override;
  int remotecmdUnpublishCamera(const std::string& deviceId) override;
  bool isCameraOngoing(const std::string& deviceId,
                       const std::string& kind) const override;
  bool isCameraWait(const std::string& deviceId,
                    const std::string& kind) const override;
  int attachRender(const std::string& deviceId,
                   vexo::nyx::IVideoRender* render) override;
  int detachRender(vexo::nyx::IVideoRender* render) override;
  int detachRender(const std::string& deviceId) override;
  vexo::nyx::ICameraDevice* getCameraDevice() override;
  int setMixerDataListener(vexo::nyx::IVideoRender* listener) override;
  int setMixerMainVideo(const std::string& deviceId) override;
  int setMixerVideoSize(int width, int height, int background) override;
  int addMixerOverlayVideo(const std::string& deviceId,
                           int zOrder,
                           float x,
                           float y,
                           float width,
                           float height) override;
  int addMixerOverlayVideoPixel(const std::string& deviceId,
                                int zOrder,
                                int x,
                                int y,
                                int width,
                                int height) override;
  int updateMixerOverlayVideo(const std::string& deviceId,
                              int zOrder,
                              float x,
                              float y,
                              float width,
                              float height) override;
  int updateMixerOverlayVideoPixel(const std::string& deviceId,
                                   int zOrder,
                                   int x,
                                   int y,
                                   int width,
                                   int height) override;
  int removeMixerOverlayVideo(const std::string& deviceId) override;
  int clearMixerVideos() override;

  void Init(RoomModuleHost* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            CameraDeviceImp* cameraDeviceImp,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Ends every subscription of the participant's media.
  void CloseAllSubscriptionVideo(const std::string& userId);
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // The camera device's hot-plug hand-overs of a local camera: announced
  // to the room, a published one unpublished first. On the device
  // manager's thread.
  void OnLocalCameraPlugin(vexo::nyx::Camera camera);
  void OnLocalCameraPlugout(vexo::nyx::Camera camera);
  // Takes |streamSession| (null included) in place of the one held and
  // registers the sink with it.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  CameraDeviceImp* cameraDeviceImp() const { return m_cameraDeviceImp; }

  int PreviewLocalCameraInternal(const vexo::nyx::Camera& camera,
                                 vexo::nyx::IVideoRender* render,
                                 vexo::nyx::FakeVideoCapturer* capturer);
  int UnpreviewLocalCameraInternal(const vexo::nyx::Camera& camera);
  int PublishLocalCameraInternal(const vexo::nyx::Camera& camera);
  int UnpublishLocalCameraInternal(const vexo::nyx::Camera& camera);
  // Announces a changed level or description of a held own camera; true
  // when something changed.
  bool UpdateCameraDataInternal(vexo::nyx::Camera& camera,
                                int level,
                                const std::string& description);
  // What a camera offering |deviceOptions| is published with when the
  // application gave nothing, from the engine's video options.
  vexo::nyx::PublishVideoOptions GetDefaultPublishOptions(
      const vexo::nyx::VideoDeviceOptions& deviceOptions);
  // The engine's video options that the defaults are made of, at the
  // values a process without an engine uses.
  struct DefaultVideoOptions {
    vexo::nyx::CameraCapability capability;  // Wins when valid.
    int32_t quality = vexo::nyx::quality_low;
    bool assist1 = false;
    int32_t codec = vexo::nyx::codec_vp8;
    int32_t ratio = vexo::nyx::ratio_4_3;
  };
  static DefaultVideoOptions ReadDefaultVideoOptions();
  static vexo::nyx::PublishVideoOptions DefaultPublishOptions(
      const vexo::nyx::VideoDeviceOptions& deviceOptions,
      const DefaultVideoOptions& engine);
  // 0 when every stream of |options| has a supported capability, else 1028.
  int IsCameraHDQualitiySupport(const vexo::nyx::PublishVideoOptions& options);
  bool BuildAddWebcamMsg(const vexo::nyx::Camera& camera, std::string& body);
  bool BuildRemoveWebcamMsg(const vexo::nyx::Camera& camera,
                            std::string& body);

  // The pre-check of a subscription: the room works, the id names another
  // participant's known camera and a stream session is held.
  int working_getremotecamera(const std::string& deviceId);
  // The stream to receive of a remote camera: hardware-decoded H.264
  // first, else the last software stream good enough for the wanted
  // quality (engine option 4 unless |useGiven|), else the main stream.
  vexo::nyx::StreamType GetDefaultSubscibeStream(
      const std::string& deviceId,
      bool useGiven,
      vexo::nyx::VideoQuality given);
  int subscribeInternal(const std::string& deviceId,
                        vexo::nyx::StreamType stream,
                        vexo::nyx::VideoQuality quality);

  // The quality requests of the room (MODIFY_RESOURCE_REQ): the last of
  // those arriving within a second is applied a second after the first,
  // on the work thread.
  void DelayDoHandleModifyResourceReq(uint32_t generation);
  void HandleModifyResourceReq(const std::string& body);
  // What the camera is sent with at quality step |quality| (4, 2 or 1),
  // derived from what it was published with. 0; 1003 when it is at that
  // step already (|out| untouched); 1015 without a publication record.
  int ComputeQualityCapability(const std::string& deviceId,
                               vexo::nyx::VideoQuality quality,
                               PublishInfo& out);
  // |record| scaled to |quality|: a quarter or half of the size (the
  // nearest supported format of the same ratio), an eighth or a third of
  // the bit rates, 80 % of the frame rate; |record| itself for step 4.
  static PublishInfo DeriveQuality(const PublishInfo& record,
                                   vexo::nyx::VideoQuality quality);

  // The stream session's key of any camera of the room: its owner and its
  // id in the form the owner announced it.
  MediaId MediaOfDevice(const std::string& deviceId);
  // Recomputes the participant's camera bits in its status.
  void UpdateUserCameraStatus(const std::string& userId);

  // The listener events: logged and traced here, delivered on the event
  // thread in the order raised, dropped while no listener is set.
  void CallBack_onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                                     std::string deviceId);
  void CallBack_onCameraDataNotify(int level,
                                   std::string description,
                                   std::string deviceId);
  void CallBack_onPublishCameraNotify(vexo::nyx::Camera camera);
  void CallBack_onUnpublishCameraNotify(vexo::nyx::Camera camera);
  void CallBack_onSubscribeResult(int result, std::string deviceId);
  void CallBack_onUnsubscribeResult(int result, std::string deviceId);
  void CallBack_onPublishLocalResult(int result, std::string deviceId);
  void CallBack_onUnpublishLocalResult(int result, std::string deviceId);

  // The room protocol's video level and the qualities.
  static vexo::nyx::VideoQuality toVideoQuality(int level);
  static int toVideoLevel(vexo::nyx::VideoQuality quality);

  bool isFrontBack() const { return m_isfrontback; }
  // A copy; false when the camera has no record.
  bool GetPublishInfo(const std::string& deviceId, PublishInfo& info);

  // ConnectionVideoSink, on the stream session's threads.
  void onPublishVideoResult(int32_t result,
                            const std::string& userId,
                            const std::string& deviceId) override;
  void onUnpublishVideoResult(int32_t result,
                              const std::string& userId,
                              const std::string& deviceId) override;
  void onSubscriptionVideoResult(int32_t result,
                                 const std::string& userId,
                                 const std::string& deviceId) override;
  void onUnSubscriptionVideoResult(int32_t result,
                                   const std::string& userId,
                                   const std::string& deviceId) override;
  void onPublishVideoNotify(
      const std::string& userId,
      const std::string& deviceId,
      const vexo::nyx::PublishVideoOptions& options) override;
  void onUnpublishVideoNotify(const std::string& userId,
                              const std::string& deviceId) override;

 private:
  // The room's log upload, while bound to a room.
  void Action(const char* operation, const std::string& text, int level);
  // Logs "operation: text" and sends it as a level-2 trace record.
  void Note(const char* operation, const std::string& text);
  // Posts |call| with the listener to the event thread; under the module
  // lock.
  void PostToListener(const char* operation,
                      const std::string& text,
                      const std::function<void(IListener*)>& call);
  // The entry and argument checks of an overlay operation; |relative| are
  // the fractional placement values, none for the pixel forms.
  int OverlayEntry(const char* operation,
                   const std::string& deviceId,
                   int zOrder,
                   std::initializer_list<float> relative);
  // The entry checks and the mixability of a mixer operation on a device.
  int MixerDevice(const char* operation,
                  const std::string& deviceId,
                  int zOrder,
                  MediaId& media);
  std::string FullDeviceId(const std::string& userId,
                           const std::string& deviceId);
  // The own participant's full form of |deviceId|: unchanged when it
  // already begins with the own user id, else prefixed with it and "_".
  std::string FullOwnDeviceId(const std::string& deviceId);
  MediaId OwnMedia(const std::string& deviceId);
  // Announces a newly added own camera to the room.
  void SendAddWebcam(const vexo::nyx::Camera& camera);
  // The room's camera messages.
  void HandleAddCamera(const std::string& body, int srcNodeId);
  void HandleDeleteCamera(const std::string& body, int srcNodeId);
  void HandleUpdateCamera(const std::string& body, int srcNodeId);
  void HandleVideoIndiction(const std::string& body, int srcNodeId);
  void HandlePubResourceIdc(const std::string& resourceId);
  // The record of a camera another participant announced.
  vexo::nyx::Camera RemoteCameraRecord(const std::string& fullId,
                                       const room_pdu::Webcam& webcam);
  // A camera message about |nodeId|'s cameras is taken from the server or
  // from that participant only.
  bool FromOwner(const char* operation, int nodeId, int srcNodeId);
  // Queues the MODIFY_RESOURCE_REQ body for its delayed handling.
  void QueueModifyResourceReq(const std::string& body);
  // A VIDEO_INDICTION with |opt| for |deviceId| to the camera's owner.
  int SendCameraCommand(const std::string& deviceId, int opt);
  int MuteOwnCamera(const char* operation,
                    const std::string& deviceId,
                    bool mute);
  // The session of a query's entry checks; null when one fails.
  rtcbase::scoped_refptr<StreamSession> QuerySession(
      const std::string& deviceId);
  // Logs |text| as an error and a level-3 action record; |code|.
  int Refused(const char* operation, const std::string& text, int code);
  void HoldStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  void DropStreamSession();
  // A reference to the session held; null when none.
  rtcbase::scoped_refptr<StreamSession> Session();

  rtcbase::scoped_refptr<StreamSession> m_streamSession;  // Module lock.
  IListener* m_listener = nullptr;
  CameraDeviceImp* m_cameraDeviceImp = nullptr;
  const bool m_isfrontback;
  std::atomic<uint32_t> m_publishRequestTime{0};
  std::atomic<uint32_t> m_subscribeRequestTime{0};  // Taken by subscribe.
  std::map<std::string, PublishInfo> m_publishInfos;
  std::string m_lastResourceReq;  // Module lock.
  uint32_t m_delayHandleTime = 0;  // Module lock.
  // Module lock. Moved by setListener, so that a delayed handling
  // scheduled before does not take over a request that came after.
  uint32_t m_resourceReqGeneration = 0;
};

}  // namespace rtcimp
