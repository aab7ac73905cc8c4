#pragma once

// The cameras of a room: the own ones as the application sends them (bit
// rates, the capture format of a running camera, previews, also of cameras
// whose frames the application feeds, publishing, switching and muting),
// the other participants' ones it receives (subscription and the stream's
// quality), queries, commands to another participant's camera, and the
// listener that hears the outcome.
//
// The operations run on the caller's thread. A publish or unpublish that
// answers 0 is only queued: its outcome arrives through the listener.
// Listener events arrive on the thread that initialised the engine.

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_module.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class FakeVideoCapturer;
class ICameraDevice;
class IRoom;
class IVideoRender;

class IMVideo : public IModule {
 public:
  class IListener {
   public:
    virtual void onCameraStatusNotify(DeviceStatus status,
                                      const std::string& deviceId) = 0;
    virtual void onCameraDataNotify(int level,
                                    const std::string& description,
                                    const std::string& deviceId) = 0;
    virtual void onPublishCameraNotify(const Camera& camera) = 0;
    virtual void onUnpublishCameraNotify(const Camera& camera) = 0;
    virtual void onSubscribeResult(int result, const std::string& deviceId) = 0;
    virtual void onUnsubscribeResult(int result,
                                     const std::string& deviceId) = 0;
    virtual void onPublishLocalResult(int result,
                                      const std::string& deviceId) = 0;
    virtual void onUnpublishLocalResult(int result,
                                        const std::string& deviceId) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The room's video module, made on first use; null for a null room.
  NYXENGINE_API static IMVideo* getVideo(IRoom* room);

  // Null clears it. 0.
  virtual int setListener(IListener* listener) = 0;
  // Bits per second. A maximum below the minimum is raised to it.
  virtual int setVideoBitrate(const std::string& deviceId,
                              int minBitrateBps,
                              int maxBitrateBps) = 0;
  virtual bool isLocalCameraInPreview(const std::string& deviceId) = 0;
  // The local camera of |type|; with front/back cameras the default camera
  // follows.
  virtual int previewLocalCamera(CameraType type, IVideoRender* render) = 0;
  virtual int previewLocalCamera(const Camera& camera,
                                 IVideoRender* render) = 0;
  virtual int previewLocalCamera(const std::string& deviceId,
                                 IVideoRender* render) = 0;
  // A camera fed by |capturer|: |camera|'s id becomes the full device id.
  virtual int previewLocalCamera(Camera& camera,
                                 FakeVideoCapturer* capturer,
                                 IVideoRender* render) = 0;
  // The default camera.
  virtual int previewLocalCamera(IVideoRender* render) = 0;
  virtual int unpreviewLocalCamera(const std::string& deviceId) = 0;
  virtual int unpreviewLocalCamera() = 0;
  virtual int updateCaptureCapability(const std::string& deviceId,
                                      CameraCapability capability) = 0;
  virtual int publishLocalCamera(CameraType type) = 0;
  // A camera fed by |capturer|: |camera|'s id becomes the full device id.
  virtual int publishLocalCamera(Camera& camera,
                                 FakeVideoCapturer* capturer) = 0;
  virtual int publishLocalCamera(const Camera& camera) = 0;
  // The default camera.
  virtual int publishLocalCamera() = 0;
  virtual int unpublishLocalCamera(const std::string& deviceId) = 0;
  virtual int unpublishLocalCamera() = 0;
  // Hands the publication of |fromId| over to |toId|: the stream goes on
  // with the other camera, which becomes the default one.
  virtual int switchLocalCamera(const std::string& fromId,
                                const std::string& toId) = 0;
  virtual int switchToLocalCamera(CameraType type) = 0;
  // The default camera's type; unknown before the room works.
  virtual CameraType getCurrentCameraType() = 0;
  // The format the camera captures in now; all zero when unknown.
  virtual CameraCapability getRealCaptureCapability(
      const std::string& deviceId) = 0;
  // Announces a new level or description of an own camera to the room.
  virtual int updateCameraData(const std::string& deviceId,
                               int level,
                               const std::string& description) = 0;
  virtual int muteLocalCamera(const std::string& deviceId) = 0;
  virtual int unmuteLocalCamera(const std::string& deviceId) = 0;
  // Another participant's camera: the main stream at |quality|, the given
  // stream at the highest quality, or the stream that suits this computer
  // best. 0 means queued: the outcome arrives as onSubscribeResult.
  virtual int subscribe(const std::string& deviceId, VideoQuality quality) = 0;
  virtual int subscribe(const std::string& deviceId, StreamType stream) = 0;
  virtual int subscribe(const std::string& deviceId) = 0;
  virtual int changeSubscribedVideoQuality(const std::string& deviceId,
                                           VideoQuality quality) = 0;
  virtual int unsubscribe(const std::string& deviceId) = 0;
  // The lists are appended to.
  virtual int getPublishedCameras(std::vector<Camera>& cameras) = 0;
  virtual bool isCameraPublished(const std::string& deviceId) = 0;
  virtual int getSubscribedCameras(std::vector<Camera>& cameras) = 0;
  virtual bool isCameraSubscribed(const std::string& deviceId) = 0;
  // Ask the camera's owner to publish or unpublish it; no answer comes but
  // the owner's publication events.
  virtual int remotecmdPublishCamera(const Camera& camera) = 0;
  virtual int remotecmdUnpublishCamera(const std::string& deviceId) = 0;
  // Shows a camera of the room (own or another participant's) in |render|;
  // the binding may come before the video does.
  virtual int attachRender(const std::string& deviceId,
                           IVideoRender* render) = 0;
  virtual int detachRender(IVideoRender* render) = 0;
  virtual int detachRender(const std::string& deviceId) = 0;
  virtual ICameraDevice* getCameraDevice() = 0;

  // The joined picture of the room's videos: one main video and overlays
  // placed on it, delivered frame by frame to |listener| (null removes it).
  // The listener, the size or the main video must come before overlays.
  virtual int setMixerDataListener(IVideoRender* listener) = 0;
  virtual int setMixerMainVideo(const std::string& deviceId) = 0;
  // |background|: the colour of the picture wherever no video is drawn,
  // 0xRRGGBB (the low 24 bits count); 0 black.
  virtual int setMixerVideoSize(int width, int height, int background) = 0;
  // |zOrder| 0 to 10; x, y, width and height fractions of the picture from
  // -1.0 to 1.0, or output pixels in the ...Pixel forms.
  virtual int addMixerOverlayVideo(const std::string& deviceId,
                                   int zOrder,
                                   float x,
                                   float y,
                                   float width,
                                   float height) = 0;
  virtual int addMixerOverlayVideoPixel(const std::string& deviceId,
                                        int zOrder,
                                        int x,
                                        int y,
                                        int width,
                                        int height) = 0;
  virtual int updateMixerOverlayVideo(const std::string& deviceId,
                                      int zOrder,
                                      float x,
                                      float y,
                                      float width,
                                      float height) = 0;
  virtual int updateMixerOverlayVideoPixel(const std::string& deviceId,
                                           int zOrder,
                                           int x,
                                           int y,
                                           int width,
                                           int height) = 0;
  virtual int removeMixerOverlayVideo(const std::string& deviceId) = 0;
  virtual int clearMixerVideos() = 0;

  // Whether the stream session is carrying out (ongoing) or holds queued
  // (wait) a task of |kind| ("pub", "unpub", "sub" or "unsub") for the
  // camera.
  virtual bool isCameraOngoing(const std::string& deviceId,
                               const std::string& kind) const {
    (void)deviceId;
    (void)kind;
    return false;
  }
  virtual bool isCameraWait(const std::string& deviceId,
                            const std::string& kind) const {
    (void)deviceId;
    (void)kind;
    return false;
  }

 protected:
  IMVideo() {}
  IMVideo(const IMVideo&) : IModule() {}
  IMVideo& operator=(const IMVideo&) { return *this; }
  ~IMVideo() override {}
};

}  // namespace nyx
}  // namespace vexo
