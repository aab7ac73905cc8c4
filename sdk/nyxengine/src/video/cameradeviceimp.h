#pragma once

// The room's cameras: those of this computer (the device manager's list,
// kept as the own participant's entry) and those every participant
// announced, the default local camera, the last record of each camera that
// went, and the device manager's hot-plug events turned into listener
// events and hand-overs to the video module.
//
// The application's threads, the SDK worker and the device manager's
// notification thread all come here. The camera lock guards the tables
// and the default camera id; it is never held while the device manager,
// the video module or a listener is called. Records are handed out as
// copies, as the tables change on other threads meanwhile.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_camera_device.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class VideoImp;

class CameraDeviceImp : public RoomModuleInternal<vexo::nyx::IModule>,
                        public vexo::nyx::ICameraDevice,
                        public DeviceManagerProxy::CameraListener {
 public:
  CameraDeviceImp();
  ~CameraDeviceImp() override;

  // vexo::nyx::ICameraDevice.
  int setListener(IListener* listener) override;
  vexo::nyx::Camera getCamera(const std::string& deviceId) override;
  vexo::nyx::CameraType getCameraType(const std::string& deviceId) override;
  std::vector<vexo::nyx::CameraCapability> getCameraCapability(
      const std::string& deviceId) override;
  vexo::nyx::Camera getDefaultCamera() override;
  int setDefaultCamera(vexo::nyx::CameraType type) override;
  int setDefaultCamera(const std::string& deviceId) override;
  int getLocalCameras(std::vector<vexo::nyx::Camera>& cameras) override;
  vexo::nyx::Camera getLocalCamera(vexo::nyx::CameraType type) override;
  int getRemoteCameras(const std::string& userId,
                       std::vector<vexo::nyx::Camera>& cameras) override;

  // Checks its arguments (1008), then 1004: capture formats are not set
  // one by one.
  virtual int setCaptureCapability(
      const std::string& deviceId,
      const vexo::nyx::CameraCapability& capability);

  // For the room, the user manager and the video module.
  void Init(RoomModuleHost* room,
            VideoImp* owner,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Stops the device manager's events: once it returns, none is running
  // or comes later. For a room that goes away without unbinding first.
  void StopDeviceEvents();
  // Registers with the device manager under |userId| (the own user id) and
  // takes its cameras as the local ones; the first becomes the default.
  // 0.
  int LoadCameraDevice(const std::string& userId);
  int GetLocalCameraCount();
  // As getLocalCameras.
  int GetLocalCamerasIntenal(std::vector<vexo::nyx::Camera>& cameras);
  vexo::nyx::Camera GetLocalCameraInternal(const std::string& deviceId);
  // The default camera, made the first local one when none was chosen.
  vexo::nyx::Camera GetDefaultCameraInternal();
  // 0 when the camera is listed under its owner; 1011 otherwise.
  int HasCamera(const std::string& deviceId);
  vexo::nyx::Camera GetCameraInternal(const std::string& deviceId);
  // Makes |camera|'s id full (written back), then adds or updates it. 0;
  // 1008 for an empty id.
  int AddUserCamera(const std::string& userId, vexo::nyx::Camera& camera);
  int UpdateUserCamera(const std::string& userId,
                       const vexo::nyx::Camera& camera);
  int DeleteUserCamera(const std::string& userId, const std::string& deviceId);
  int DeleteUserCamera(const std::string& userId);
  int DeleteLocalCamera(const std::string& deviceId);
  int UpdateRemoteCameraStatus(const std::string& userId,
                               const std::string& deviceId,
                               vexo::nyx::DeviceStatus status,
                               bool createIfMissing);
  int UpdateLocalCameraStatus(const std::string& deviceId,
                              vexo::nyx::DeviceStatus status);
  int UpdateLocalCameraPublishQuality(const std::string& deviceId,
                                      vexo::nyx::PublishVideoOptions options);
  int UpdateRemoteCameraPublishQuality(const std::string& userId,
                                       const std::string& deviceId,
                                       vexo::nyx::PublishVideoOptions options,
                                       bool createIfMissing);
  int GetRemoteCameraCount(const std::string& userId);
  // Appends every published or muted camera of every participant.
  int GetPublishedCameras(std::vector<vexo::nyx::Camera>& cameras);
  vexo::nyx::Camera GetRemovedCamera(const std::string& deviceId);
  int UpdateDefaultCamera();
  int SetDefaultCameraInternal(const vexo::nyx::Camera& camera);

  VideoImp* owner() const { return m_owner.load(); }

  // DeviceManagerProxy::CameraListener, on the device manager's thread.
  void OnCameraPlugin(vexo::nyx::Camera camera) override;
  void OnCameraPlugout(vexo::nyx::Camera camera) override;

 protected:
  virtual void CallBack_onCameraPlugin(vexo::nyx::Camera camera);
  virtual void CallBack_onCameraPlugout(vexo::nyx::Camera camera);

 private:
  // The application may list and choose cameras before any join: the first
  // such call of a bound module reads the local cameras, under the own user
  // id as far as it is known.
  void LoadOnFirstUse();
  using CameraList = std::vector<vexo::nyx::Camera>;

  // The room's log upload, while bound to a room.
  void Action(const char* operation, const std::string& text, int level);
  // An info line "rtcimp::CameraDeviceImp::operation: text" and the same
  // action record at level 2.
  void Note(const char* operation, const std::string& text);
  // The error line and level-3 record of a local operation before loading.
  void NoLocalList(const char* operation);
  // Under the camera lock. The own entry once loaded, else null.
  CameraList* LocalList();
  // The listed camera, found under its owner, else null; warns as the
  // lookups do.
  vexo::nyx::Camera* Find(const std::string& deviceId);
  // The local camera, else null with the lookup's log and record.
  vexo::nyx::Camera* FindLocal(const std::string& deviceId);
  template <typename Change>
  int UpdateLocal(const std::string& deviceId, const Change& change);
  template <typename Change>
  void UpdateRemote(const std::string& userId,
                    const std::string& deviceId,
                    bool createIfMissing,
                    const Change& change);
  void Detach();
  void PostToListener(const char* relay,
                      const vexo::nyx::Camera& camera,
                      const std::function<void(IListener*)>& call);

  std::atomic<VideoImp*> m_owner{nullptr};
  // The room the action records go to: cleared before the binding is, as
  // events and the application's calls read it on their own threads.
  std::atomic<RoomModuleHost*> m_recordRoom{nullptr};
  IListener* m_listener = nullptr;
  // The own participant's entry of m_cameras is the local camera list
  // once loaded.
  bool m_localLoaded = false;
  std::string m_localUserId;
  std::string m_defaultCameraId;
  std::map<std::string, vexo::nyx::Camera> m_removedCameras;
  std::map<std::string, CameraList> m_cameras;
  std::recursive_mutex m_cameraLock;
  std::atomic<DeviceManagerProxy*> m_deviceManager{nullptr};
  // Held over a whole detach: a second stop waits for the first one's
  // removes (which wait for an event under way) instead of returning at
  // once on the manager already taken.
  std::mutex m_detachLock;
};

}  // namespace rtcimp
