/*
 * Imitates a room's camera and video calls in memory, with no real capture or network. Journaled
 * calls write a line to one journal, which the camera device reaches through a pointer set by the
 * module, and then answer from scripted results or from the scripted cameras. Previews and
 * attachments link renders to devices, and a delivered frame goes to the renders linked at that
 * moment. Listener notices run on a separate engine thread under their own mutexes, apart from the
 * one that guards the journal and the links, so a listener can call journaled methods from inside
 * a notice.
 */
#pragma once

// A room's video module and its camera device for the widget tests: local
// cameras as scripted, a journal of the calls in order
// ("previewLocalCamera(c1)", "attachRender(c1)", "unpreviewLocalCamera(c2)",
// "detachRender", "setDefaultCamera(c2)", "switchLocalCamera(c1,c2)",
// "publishLocalCamera(c2)" ...), and frames for the renders that a
// preview or an attachment feeds, deliverable from any thread as a capture
// thread would. A render gets no frame once its preview and attachment
// have ended.
//
// For the video page it also journals subscriptions ("subscribe(d1,1)",
// "unsubscribe(d1)", "changeSubscribedVideoQuality(d1,4)"), publications
// ("publishLocalCamera()", "publishLocalCamera(rtsp,capturer)",
// "unpublishLocalCamera()") and bit rates ("setVideoBitrate(c1,500000,
// 800000)"); answers with scripted results (result["subscribe"] = 1011);
// knows the owners of devices (owners["d1"] = {"u1", "Ann"}) and the own
// user; and calls the registered listeners from an engine-like thread of
// its own (onEngine).

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_render.h"
#include "testing/engine_thread.h"
#include "testing/fake_room_module.h"

// Scripted by filling its public fields, which the lookups scan. Its mutex covers the listener
// alone, so the other fields are to be set before other threads use the device.
class FakeCameraDevice : public vexo::nyx::ICameraDevice {
 public:
  using Camera = vexo::nyx::Camera;
  FakeCameraDevice() = default;
  ~FakeCameraDevice() override = default;

  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = l;
    return 0;
  }
  // The first camera with the id wins. An unknown id gives a default Camera, whose empty id is how
  // the callers here tell that nothing was found.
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
      const std::string& deviceId) override {
    auto it = capabilities.find(deviceId);
    return it == capabilities.end()
               ? std::vector<vexo::nyx::CameraCapability>()
               : it->second;
  }
  Camera getDefaultCamera() override { return getCamera(defaultCamera); }
  int setDefaultCamera(vexo::nyx::CameraType) override { return 1008; }
  // Journaled before the check, so a refused id leaves a line too. An id that no camera has
  // returns 1011 and leaves the default as it was.
  int setDefaultCamera(const std::string& deviceId) override {
    if (journal)
      journal->push_back("setDefaultCamera(" + deviceId + ")");
    if (getCamera(deviceId).id.empty())
      return 1011;
    defaultCamera = deviceId;
    return 0;
  }
  // Appends to out without clearing it, so a caller that reuses a filled vector gets the cameras
  // twice. With ready false it returns 1005 and leaves out untouched.
  int getLocalCameras(std::vector<Camera>& out) override {
    if (!ready)
      return 1005;
    out.insert(out.end(), cameras.begin(), cameras.end());
    return 0;
  }
  Camera getLocalCamera(vexo::nyx::CameraType) override { return {}; }
  // A user without an entry gets 1011, while a user scripted with an empty list gets 0 and no
  // cameras, so a test can play both cases.
  int getRemoteCameras(const std::string& userId,
                       std::vector<Camera>& out) override {
    auto it = remoteCameras.find(userId);
    if (it == remoteCameras.end())
      return 1011;
    out.insert(out.end(), it->second.begin(), it->second.end());
    return 0;
  }

  std::mutex listenerMutex;
  IListener* listener = nullptr;
  std::map<std::string, std::vector<vexo::nyx::CameraCapability>> capabilities;
  std::map<std::string, std::vector<Camera>> remoteCameras;
  bool ready = true;
  std::vector<Camera> cameras;
  std::string defaultCamera;
  // Not owned, and null for a device used alone, which then journals nothing.
  std::vector<std::string>* journal = nullptr;
};

class FakeVideoModule : public FakeRoomModule<vexo::nyx::IMVideo> {
 public:
  using Camera = vexo::nyx::Camera;
  using IVideoRender = vexo::nyx::IVideoRender;

  // Points the device at the module's journal so that changes of the default camera fall in order
  // among the module's own calls.
  FakeVideoModule() { device.journal = &journal_; }
  ~FakeVideoModule() override = default;

  // Runs |work| on the module's engine-like thread and waits for it.
  void onEngine(std::function<void()> work) { engine_.run(std::move(work)); }
  // Calls the registered module listener (and the device's) there.
  void fire(std::function<void(IListener*)> call) {
    // The lambda captures by reference, which relies on onEngine waiting until it has run. The
    // listener mutex is held across the call: setListener on another thread returns only after the
    // current notice ends, and the listener itself must not call setListener or listener() from a
    // notice.
    onEngine([&] {
      std::lock_guard<std::mutex> lock(listenerMutex_);
      if (listener_)
        call(listener_);
    });
  }
  // Works as fire does but under the device's own mutex, so a device notice does not hold up a
  // change of the module's listener.
  void fireDevice(
      std::function<void(vexo::nyx::ICameraDevice::IListener*)> call) {
    onEngine([&] {
      std::lock_guard<std::mutex> lock(device.listenerMutex);
      if (device.listener)
        call(device.listener);
    });
  }
  IListener* listener() {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    return listener_;
  }

  // Owners of devices: user id and name.
  std::map<std::string, std::pair<std::string, std::string>> owners;
  // The own user; empty: every user is the own one.
  std::string selfUser;
  // Scripted results by operation name; 0 when absent.
  std::map<std::string, int> result;
  // Cameras the module counts as published locally.
  std::set<std::string> published;

  // Scripts a local camera.
  void addCamera(const std::string& id,
                 const std::string& name,
                 vexo::nyx::DeviceStatus status = vexo::nyx::ds_ready) {
    // Appends without looking for a duplicate; a second camera with the same id stays hidden from
    // getCamera, though getLocalCameras lists both.
    Camera c;
    c.id = id;
    c.name = name;
    c.status = status;
    device.cameras.push_back(c);
  }

  // Returns a copy and leaves the journal as it is, so a test that compares whole lists calls
  // clearCalls between its steps.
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
    // Held while the frames are delivered, so an unpreview or a detach on another thread waits for
    // them, and no frame follows once it has returned. A render must therefore not call module
    // methods that lock mutex_ from RenderFrame.
    std::lock_guard<std::mutex> lock(mutex_);
    // A set, so that a render fed by several links gets one frame: a render that previews c1 and
    // is also attached to d1 counts as 1, not 2.
    std::set<IVideoRender*> renders;
    for (const auto& p : previews_)
      renders.insert(p.second);
    for (const auto& a : attached_)
      renders.insert(a.first);
    // The frame pointer is null, so a render under test has to accept that.
    for (IVideoRender* r : renders)
      r->RenderFrame(nullptr);
    return int(renders.size());
  }

  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = l;
    return 0;
  }
  bool isSelfUser(const vexo::UserId& userId) override {
    return selfUser.empty() || userId == selfUser;
  }
  vexo::UserId getOwnerId(const vexo::DeviceId& deviceId) override {
    auto it = owners.find(deviceId);
    return it == owners.end() ? vexo::UserId() : it->second.first;
  }
  vexo::String getOwnerName(const vexo::DeviceId& deviceId) override {
    auto it = owners.find(deviceId);
    return it == owners.end() ? vexo::String() : it->second.second;
  }
  int setVideoBitrate(const std::string& deviceId, int min, int max) override {
    return record("setVideoBitrate", "setVideoBitrate(" + deviceId + "," +
                                         std::to_string(min) + "," +
                                         std::to_string(max) + ")");
  }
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
  // Journals first, so a refused preview shows as well. Each camera has one render here:
  // previewing c1 again replaces the earlier one. A null render still returns 0 for a known camera
  // but adds no entry, so isLocalCameraInPreview does not change.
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
  // The camera need not be among the device's cameras: on success its id goes into published, and
  // no status is changed.
  int publishLocalCamera(Camera& camera,
                         vexo::nyx::FakeVideoCapturer* capturer) override {
    // record locks mutex_ itself and releases it before returning, so it has to run before the
    // lock below is taken.
    const int r = record("publishLocalCamera",
                         "publishLocalCamera(" + camera.id +
                             (capturer ? ",capturer)" : ",none)"));
    std::lock_guard<std::mutex> lock(mutex_);
    if (r == 0)
      published.insert(camera.id);
    return r;
  }
  // Also sets the scripted camera's status, which switchLocalCamera later reads to decide whether
  // the publication moves. With a scripted nonzero result the line is journaled, but neither the
  // status nor published changes.
  int publishLocalCamera(const Camera& camera) override {
    const int r =
        record("publishLocalCamera", "publishLocalCamera(" + camera.id + ")");
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : device.cameras)
      if (c.id == camera.id && r == 0)
        c.status = vexo::nyx::ds_published;
    if (r == 0)
      published.insert(camera.id);
    return r;
  }
  // Shares its operation name with the overloads that take a Camera, so one entry in result
  // governs them together.
  int publishLocalCamera() override {
    return record("publishLocalCamera", "publishLocalCamera()");
  }
  int unpublishLocalCamera(const std::string& deviceId) override {
    const int r = record("unpublishLocalCamera",
                         "unpublishLocalCamera(" + deviceId + ")");
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : device.cameras)
      if (c.id == deviceId)
        c.status = vexo::nyx::ds_ready;
    published.erase(deviceId);
    return r;
  }
  int unpublishLocalCamera() override {
    return record("unpublishLocalCamera", "unpublishLocalCamera()");
  }
  // As the module does: the new camera becomes the default and takes over
  // the old one's publication.
  int switchLocalCamera(const std::string& fromId,
                        const std::string& toId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back("switchLocalCamera(" + fromId + "," + toId + ")");
    // Both refusals come after the journal line and before any change: equal ids give 1008, and an
    // id missing from the scripted cameras gives 1011.
    if (fromId == toId)
      return 1008;
    // Pointers into the camera vector, so the changes land in the stored cameras and not in
    // copies; no camera may be added while they are in use.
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
    // With c1 published and c2 ready, switching from c1 to c2 makes c2 the default, c1 ready and
    // c2 published. If c1 is not published, only the default moves.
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
  // The quality is journaled as its integer value, as in subscribe(d1,1).
  int subscribe(const std::string& deviceId,
                vexo::nyx::VideoQuality quality) override {
    return record("subscribe", "subscribe(" + deviceId + "," +
                                   std::to_string(int(quality)) + ")");
  }
  int subscribe(const std::string&, vexo::nyx::StreamType) override {
    return 1004;
  }
  int subscribe(const std::string&) override { return 1004; }
  int changeSubscribedVideoQuality(const std::string& deviceId,
                                   vexo::nyx::VideoQuality quality) override {
    return record("changeSubscribedVideoQuality",
                  "changeSubscribedVideoQuality(" + deviceId + "," +
                      std::to_string(int(quality)) + ")");
  }
  int unsubscribe(const std::string& deviceId) override {
    return record("unsubscribe", "unsubscribe(" + deviceId + ")");
  }
  int getPublishedCameras(std::vector<Camera>&) override { return 0; }
  // Looks in published, which a test can also fill directly, and not at the camera's status.
  bool isCameraPublished(const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return published.count(deviceId) != 0;
  }
  int getSubscribedCameras(std::vector<Camera>&) override { return 0; }
  bool isCameraSubscribed(const std::string&) override { return false; }
  int remotecmdPublishCamera(const Camera&) override { return 1004; }
  int remotecmdUnpublishCamera(const std::string&) override { return 1004; }
  // Stored by render, so a render follows one device at a time: attaching it to d2 after d1
  // replaces d1, while one device can feed several renders.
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
  // With noDevice set, a test plays a room that has no camera device. Otherwise the pointer is to
  // a member and lasts as long as the module.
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
  // Must be called without mutex_ held. The line is journaled before the result is looked up, so
  // refused calls are visible too. An entry in result is not used up: it answers every later call
  // of that operation until the test changes it.
  int record(const std::string& op, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back(line);
    auto it = result.find(op);
    return it == result.end() ? 0 : it->second;
  }
  std::mutex listenerMutex_;
  IListener* listener_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> journal_;
  // The renders here and in attached_ are borrowed: one has to be unpreviewed or detached before
  // it is destroyed, or the next deliverFrame would call through a dangling pointer.
  std::map<std::string, IVideoRender*> previews_;
  std::map<IVideoRender*, std::string> attached_;
  // Last: its thread ends first.
  EngineThread engine_;
};
