#pragma once

// A scripted video module and its camera device for the C families over
// the fake engine: IMVideo::getVideo hands these out, one per room.
// Operations record "name(arguments)" and return the scripted result.

#include <string>
#include <vector>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_video.h"

namespace rtcimp {
namespace testing {

class FakeCameraDevice : public vexo::nyx::ICameraDevice {
 public:
  using Camera = vexo::nyx::Camera;

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  Camera getCamera(const std::string& deviceId) override {
    for (const Camera& c : local)
      if (c.id == deviceId)
        return c;
    return Camera();
  }
  vexo::nyx::CameraType getCameraType(const std::string&) override {
    return vexo::nyx::CameraType();
  }
  std::vector<vexo::nyx::CameraCapability> getCameraCapability(
      const std::string& deviceId) override {
    calls.push_back("getCameraCapability(" + deviceId + ")");
    return capabilities;
  }
  Camera getDefaultCamera() override { return defaultCamera; }
  int setDefaultCamera(vexo::nyx::CameraType) override { return 1004; }
  int setDefaultCamera(const std::string& deviceId) override {
    calls.push_back("setDefaultCamera(" + deviceId + ")");
    return result;
  }
  int getLocalCameras(std::vector<Camera>& cameras) override {
    cameras.insert(cameras.end(), local.begin(), local.end());
    return result;
  }
  Camera getLocalCamera(vexo::nyx::CameraType type) override {
    for (const Camera& c : local)
      if (c.type == static_cast<int32_t>(type) && type != 0)
        return c;
    return Camera();
  }
  int getRemoteCameras(const std::string& userId,
                       std::vector<Camera>& cameras) override {
    calls.push_back("getRemoteCameras(" + userId + ")");
    cameras.insert(cameras.end(), remote.begin(), remote.end());
    return result;
  }

  // The script.
  int result = 0;
  std::vector<Camera> local;
  std::vector<Camera> remote;
  std::vector<vexo::nyx::CameraCapability> capabilities;
  Camera defaultCamera;

  // The record.
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> calls;
};

class FakeVideo : public vexo::nyx::IMVideo {
 public:
  using Camera = vexo::nyx::Camera;
  using IVideoRender = vexo::nyx::IVideoRender;

  // The video module of |room| (a FakeRoom), made on first use and kept by
  // the room's id: a room made again finds its module.
  static FakeVideo* Of(vexo::nyx::IRoom* room);
  // Whether the module of the room with that id was ever asked for.
  static bool Made(const std::string& roomId);

  explicit FakeVideo(vexo::nyx::IRoom* room) : room_(room) {}

  vexo::nyx::IRoom* getRoom() override { return room_; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return ""; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return ""; }

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int setVideoBitrate(const std::string& deviceId, int lo, int hi) override {
    return call("setVideoBitrate", deviceId + "," + std::to_string(lo) + "," +
                                       std::to_string(hi));
  }
  bool isLocalCameraInPreview(const std::string&) override { return false; }
  int previewLocalCamera(vexo::nyx::CameraType, IVideoRender*) override {
    return 1004;
  }
  int previewLocalCamera(const Camera&, IVideoRender*) override {
    return 1004;
  }
  int previewLocalCamera(const std::string& deviceId,
                         IVideoRender* render) override {
    return call("previewLocalCamera", deviceId + "," + Ptr(render));
  }
  int previewLocalCamera(Camera& camera,
                         vexo::nyx::FakeVideoCapturer* capturer,
                         IVideoRender* render) override {
    lastCamera = camera;
    const int rv = call("previewFed", camera.id + "," + Ptr(capturer) + "," +
                                          Ptr(render));
    if (rv == 0 && !runningId.empty())
      camera.id = runningId;
    return rv;
  }
  int previewLocalCamera(IVideoRender* render) override {
    return call("previewLocalCamera", Ptr(render));
  }
  int unpreviewLocalCamera(const std::string& deviceId) override {
    return call("unpreviewLocalCamera", deviceId);
  }
  int unpreviewLocalCamera() override {
    return call("unpreviewLocalCamera", "");
  }
  int updateCaptureCapability(const std::string& deviceId,
                              vexo::nyx::CameraCapability capability) override {
    lastCapability = capability;
    return call("updateCaptureCapability", deviceId);
  }
  int publishLocalCamera(vexo::nyx::CameraType) override { return 1004; }
  int publishLocalCamera(Camera& camera,
                         vexo::nyx::FakeVideoCapturer* capturer) override {
    lastCamera = camera;
    const int rv = call("publishFed", camera.id + "," + Ptr(capturer));
    if (rv == 0 && !runningId.empty())
      camera.id = runningId;
    return rv;
  }
  int publishLocalCamera(const Camera& camera) override {
    lastCamera = camera;
    return call("publishLocalCamera", camera.id);
  }
  int publishLocalCamera() override { return call("publishLocalCamera", ""); }
  int unpublishLocalCamera(const std::string& deviceId) override {
    return call("unpublishLocalCamera", deviceId);
  }
  int unpublishLocalCamera() override {
    return call("unpublishLocalCamera", "");
  }
  int switchLocalCamera(const std::string& from,
                        const std::string& to) override {
    return call("switchLocalCamera", from + "," + to);
  }
  int switchToLocalCamera(vexo::nyx::CameraType) override { return 1004; }
  vexo::nyx::CameraType getCurrentCameraType() override {
    return vexo::nyx::CameraType();
  }
  vexo::nyx::CameraCapability getRealCaptureCapability(
      const std::string&) override {
    return vexo::nyx::CameraCapability();
  }
  int updateCameraData(const std::string& deviceId,
                       int level,
                       const std::string& description) override {
    return call("updateCameraData",
                deviceId + "," + std::to_string(level) + "," + description);
  }
  int muteLocalCamera(const std::string& deviceId) override {
    return call("muteLocalCamera", deviceId);
  }
  int unmuteLocalCamera(const std::string& deviceId) override {
    return call("unmuteLocalCamera", deviceId);
  }
  int subscribe(const std::string&, vexo::nyx::VideoQuality) override {
    return 1004;
  }
  int subscribe(const std::string&, vexo::nyx::StreamType) override {
    return 1004;
  }
  int subscribe(const std::string& deviceId) override {
    return call("subscribe", deviceId);
  }
  int changeSubscribedVideoQuality(const std::string& deviceId,
                                   vexo::nyx::VideoQuality quality) override {
    return call("changeSubscribedVideoQuality",
                deviceId + "," + std::to_string(static_cast<int>(quality)));
  }
  int unsubscribe(const std::string& deviceId) override {
    return call("unsubscribe", deviceId);
  }
  int getPublishedCameras(std::vector<Camera>& cameras) override {
    cameras.insert(cameras.end(), published.begin(), published.end());
    return result;
  }
  bool isCameraPublished(const std::string& deviceId) override {
    return Has(published, deviceId);
  }
  int getSubscribedCameras(std::vector<Camera>& cameras) override {
    cameras.insert(cameras.end(), subscribed.begin(), subscribed.end());
    return result;
  }
  bool isCameraSubscribed(const std::string& deviceId) override {
    return Has(subscribed, deviceId);
  }
  int remotecmdPublishCamera(const Camera& camera) override {
    lastCamera = camera;
    return call("remotecmdPublishCamera", camera.id);
  }
  int remotecmdUnpublishCamera(const std::string& deviceId) override {
    return call("remotecmdUnpublishCamera", deviceId);
  }
  int attachRender(const std::string& deviceId,
                   IVideoRender* render) override {
    return call("attachRender", deviceId + "," + Ptr(render));
  }
  int detachRender(IVideoRender* render) override {
    return call("detachRender", Ptr(render));
  }
  int detachRender(const std::string& deviceId) override {
    return call("detachRenderById", deviceId);
  }
  vexo::nyx::ICameraDevice* getCameraDevice() override { return &device; }
  int setMixerDataListener(IVideoRender*) override { return 1004; }
  int setMixerMainVideo(const std::string&) override { return 1004; }
  int setMixerVideoSize(int, int, int) override { return 1004; }
  int addMixerOverlayVideo(const std::string&, int, float, float, float,
                           float) override {
    return 1004;
  }
  int addMixerOverlayVideoPixel(const std::string&, int, int, int, int,
                                int) override {
    return 1004;
  }
  int updateMixerOverlayVideo(const std::string&, int, float, float, float,
                              float) override {
    return 1004;
  }
  int updateMixerOverlayVideoPixel(const std::string&, int, int, int, int,
                                   int) override {
    return 1004;
  }
  int removeMixerOverlayVideo(const std::string&) override { return 1004; }
  int clearMixerVideos() override { return 1004; }

  // A pointer as the fake writes it into its call lines.
  static std::string Ptr(const void* p) {
    return std::to_string(reinterpret_cast<uintptr_t>(p));
  }

  // The script.
  int result = 0;
  std::string runningId;  // the id a fed camera gets on success
  std::vector<Camera> published;
  std::vector<Camera> subscribed;
  FakeCameraDevice device;

  // The record.
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> calls;
  Camera lastCamera;
  vexo::nyx::CameraCapability lastCapability;

 private:
  int call(const std::string& name, const std::string& arguments) {
    calls.push_back(name + "(" + arguments + ")");
    return result;
  }
  static bool Has(const std::vector<Camera>& list, const std::string& id) {
    for (const Camera& c : list)
      if (c.id == id)
        return true;
    return false;
  }
  vexo::nyx::IRoom* room_;
};

}  // namespace testing
}  // namespace rtcimp
