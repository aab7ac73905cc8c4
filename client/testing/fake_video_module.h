#pragma once

// A room's video module and its camera device for the widget tests: local
// cameras as scripted, a journal of the calls in order
// ("previewLocalCamera(c1)", "attachRender(c1)", "unpreviewLocalCamera(c2)",
// "detachRender", "setDefaultCamera(c2)", "switchLocalCamera(c1,c2)",
// "publishLocalCamera(c2)" ...), and frames for the renders that a
// preview or an attachment feeds, deliverable from any thread as a capture
// thread would. A render gets no frame once its preview and attachment
// have ended.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_render.h"
#include "testing/fake_room_module.h"

class FakeCameraDevice : public vexo::nyx::ICameraDevice {
 public:
  using Camera = vexo::nyx::Camera;
  FakeCameraDevice() = default;
  ~FakeCameraDevice() override = default;

  int setListener(IListener*) override { return 0; }
  Camera getCamera(const std::string& deviceId) override {
    for (const auto& c : cameras)
      if (c.id == deviceId)
        return c;
    return {};
  }
  vexo::nyx::CameraType getCameraType(const std::string&) override {
    return vexo::nyx::ct_unknow;
  }
  std::vector<vexo::nyx::CameraCapability> getCameraCapability(
      const std::string&) override {
    return {};
  }
  Camera getDefaultCamera() override { return getCamera(defaultCamera); }
  int setDefaultCamera(vexo::nyx::CameraType) override { return 1008; }
  int setDefaultCamera(const std::string& deviceId) override {
    if (journal)
      journal->push_back("setDefaultCamera(" + deviceId + ")");
    if (getCamera(deviceId).id.empty())
      return 1011;
    defaultCamera = deviceId;
    return 0;
  }
  int getLocalCameras(std::vector<Camera>& out) override {
    if (!ready)
      return 1005;
    out.insert(out.end(), cameras.begin(), cameras.end());
    return 0;
  }
  Camera getLocalCamera(vexo::nyx::CameraType) override { return {}; }
  int getRemoteCameras(const std::string&, std::vector<Camera>&) override {
    return 1011;
  }

  bool ready = true;
  std::vector<Camera> cameras;
  std::string defaultCamera;
  std::vector<std::string>* journal = nullptr;
};

class FakeVideoModule : public FakeRoomModule<vexo::nyx::IMVideo> {
 public:
  using Camera = vexo::nyx::Camera;
  using IVideoRender = vexo::nyx::IVideoRender;

  FakeVideoModule() { device.journal = &journal_; }
  ~FakeVideoModule() override = default;

  // Scripts a local camera.
  void addCamera(const std::string& id,
                 const std::string& name,
                 vexo::nyx::DeviceStatus status = vexo::nyx::ds_ready) {
    Camera c;
    c.id = id;
    c.name = name;
    c.status = status;
    device.cameras.push_back(c);
  }

  QStringList calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList out;
    for (const auto& c : journal_)
      out << QString::fromStdString(c);
    return out;
  }
  void clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.clear();
  }
  // The cameras in preview now.
  std::set<std::string> previewing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> ids;
    for (const auto& p : previews_)
      ids.insert(p.first);
    return ids;
  }
  // One frame into every render a preview or an attachment feeds; any
  // thread. The number of renders fed.
  int deliverFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<IVideoRender*> renders;
    for (const auto& p : previews_)
      renders.insert(p.second);
    for (const auto& a : attached_)
      renders.insert(a.first);
    for (IVideoRender* r : renders)
      r->RenderFrame(nullptr);
    return int(renders.size());
  }

  int setListener(IListener*) override { return 0; }
  int setVideoBitrate(const std::string&, int, int) override { return 0; }
  bool isLocalCameraInPreview(const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return previews_.count(deviceId) != 0;
  }
  int previewLocalCamera(vexo::nyx::CameraType, IVideoRender*) override {
    return 1004;
  }
  int previewLocalCamera(const Camera& camera, IVideoRender* render) override {
    return previewLocalCamera(camera.id, render);
  }
  int previewLocalCamera(const std::string& deviceId,
                         IVideoRender* render) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("previewLocalCamera(" + deviceId + ")");
    if (device.getCamera(deviceId).id.empty())
      return 1011;
    if (render)
      previews_[deviceId] = render;
    return 0;
  }
  int previewLocalCamera(Camera&,
                         vexo::nyx::FakeVideoCapturer*,
                         IVideoRender*) override {
    return 1004;
  }
  int previewLocalCamera(IVideoRender*) override { return 1004; }
  int unpreviewLocalCamera(const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("unpreviewLocalCamera(" + deviceId + ")");
    return previews_.erase(deviceId) ? 0 : 1011;
  }
  int unpreviewLocalCamera() override { return 1004; }
  int updateCaptureCapability(const std::string&,
                              vexo::nyx::CameraCapability) override {
    return 0;
  }
  int publishLocalCamera(vexo::nyx::CameraType) override { return 1004; }
  int publishLocalCamera(Camera&, vexo::nyx::FakeVideoCapturer*) override {
    return 1004;
  }
  int publishLocalCamera(const Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("publishLocalCamera(" + camera.id + ")");
    for (auto& c : device.cameras)
      if (c.id == camera.id)
        c.status = vexo::nyx::ds_published;
    return 0;
  }
  int publishLocalCamera() override { return 1004; }
  int unpublishLocalCamera(const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("unpublishLocalCamera(" + deviceId + ")");
    for (auto& c : device.cameras)
      if (c.id == deviceId)
        c.status = vexo::nyx::ds_ready;
    return 0;
  }
  int unpublishLocalCamera() override { return 1004; }
  // As the module does: the new camera becomes the default and takes over
  // the old one's publication.
  int switchLocalCamera(const std::string& fromId,
                        const std::string& toId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("switchLocalCamera(" + fromId + "," + toId + ")");
    if (fromId == toId)
      return 1008;
    Camera* from = nullptr;
    Camera* to = nullptr;
    for (auto& c : device.cameras) {
      if (c.id == fromId)
        from = &c;
      if (c.id == toId)
        to = &c;
    }
    if (!from || !to)
      return 1011;
    device.defaultCamera = toId;
    if (from->status == vexo::nyx::ds_published) {
      from->status = vexo::nyx::ds_ready;
      to->status = vexo::nyx::ds_published;
    }
    return 0;
  }
  int switchToLocalCamera(vexo::nyx::CameraType) override { return 1004; }
  vexo::nyx::CameraType getCurrentCameraType() override {
    return vexo::nyx::ct_unknow;
  }
  vexo::nyx::CameraCapability getRealCaptureCapability(
      const std::string&) override {
    return {};
  }
  int updateCameraData(const std::string&, int, const std::string&) override {
    return 1004;
  }
  int muteLocalCamera(const std::string&) override { return 1004; }
  int unmuteLocalCamera(const std::string&) override { return 1004; }
  int subscribe(const std::string&, vexo::nyx::VideoQuality) override {
    return 1004;
  }
  int subscribe(const std::string&, vexo::nyx::StreamType) override {
    return 1004;
  }
  int subscribe(const std::string&) override { return 1004; }
  int changeSubscribedVideoQuality(const std::string&,
                                   vexo::nyx::VideoQuality) override {
    return 1004;
  }
  int unsubscribe(const std::string&) override { return 1004; }
  int getPublishedCameras(std::vector<Camera>&) override { return 0; }
  bool isCameraPublished(const std::string&) override { return false; }
  int getSubscribedCameras(std::vector<Camera>&) override { return 0; }
  bool isCameraSubscribed(const std::string&) override { return false; }
  int remotecmdPublishCamera(const Camera&) override { return 1004; }
  int remotecmdUnpublishCamera(const std::string&) override { return 1004; }
  int attachRender(const std::string& deviceId, IVideoRender* render) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("attachRender(" + deviceId + ")");
    if (!render)
      return 1000;
    attached_[render] = deviceId;
    return 0;
  }
  int detachRender(IVideoRender* render) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("detachRender");
    return attached_.erase(render) ? 0 : 1011;
  }
  int detachRender(const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("detachRender(" + deviceId + ")");
    return 0;
  }
  vexo::nyx::ICameraDevice* getCameraDevice() override {
    return noDevice ? nullptr : &device;
  }
  int setMixerDataListener(IVideoRender*) override { return 0; }
  int setMixerMainVideo(const std::string&) override { return 0; }
  int setMixerVideoSize(int, int, int) override { return 0; }
  int addMixerOverlayVideo(const std::string&, int, float, float, float,
                           float) override {
    return 0;
  }
  int addMixerOverlayVideoPixel(const std::string&, int, int, int, int,
                                int) override {
    return 0;
  }
  int updateMixerOverlayVideo(const std::string&, int, float, float, float,
                              float) override {
    return 0;
  }
  int updateMixerOverlayVideoPixel(const std::string&, int, int, int, int,
                                   int) override {
    return 0;
  }
  int removeMixerOverlayVideo(const std::string&) override { return 0; }
  int clearMixerVideos() override { return 0; }

  FakeCameraDevice device;
  bool noDevice = false;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> journal_;
  std::map<std::string, IVideoRender*> previews_;
  std::map<IVideoRender*, std::string> attached_;
};
