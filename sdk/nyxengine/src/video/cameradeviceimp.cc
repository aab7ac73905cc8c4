/*
 * Keeps the cameras of a room by user id, the own user's list among them, together with the
 * default camera and the last records of removed cameras. After Init binds the room,
 * LoadCameraDevice fills the own list from the device manager and registers for its plug events,
 * either when called or at the first use that needs the list. Participants' cameras enter through
 * AddUserCamera and the UpdateRemote calls. Plug events change the own list first, then reach the
 * listener on the signal thread and the video module. m_cameraLock guards the lists and the
 * default id, the module lock guards the listener.
 */
#include "src/video/cameradeviceimp.h"

#include <sstream>

#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/room/modulecalllog.h"
#include "src/video/videoimp.h"

namespace rtcimp {

namespace {

const char kClass[] = "rtcimp::CameraDeviceImp::";
const char kNoLocalList[] = "LocalCameras list is null.";

constexpr int kNotImplemented = 1004;
constexpr int kNullPointer = 1005;
constexpr int kNotFound = 1011;

using vexo::nyx::Camera;
using vexo::nyx::toString;

// The pointer leads into the vector itself. It holds only while the caller keeps m_cameraLock and
// neither inserts nor erases, so whatever leaves the class is a copy.
Camera* FindIn(std::vector<Camera>* list, const std::string& id) {
  for (Camera& camera : *list) {
    if (camera.id == id)
      return &camera;
  }
  return nullptr;
}

}  // namespace

CameraDeviceImp::CameraDeviceImp() {
  ModuleCallLog::Record("CameraDeviceImp::CameraDeviceImp");
  RTLOG_F(LS_INFO) << static_cast<const void*>(this);
}

// Detaches again for an object destroyed without UnInit; after UnInit, Detach finds no manager and
// does nothing. The listener is cleared under the module lock because PostToListener reads it
// there.
CameraDeviceImp::~CameraDeviceImp() {
  ModuleCallLog::Record("CameraDeviceImp::~CameraDeviceImp");
  RTLOG_F(LS_INFO) << static_cast<const void*>(this);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  m_owner = nullptr;
  Detach();
}

// Writes to the SDK log and, while a room is bound, to the room's record at level 2. Failures go
// to Action directly with level 3.
void CameraDeviceImp::Note(const char* operation, const std::string& text) {
  RTLOG(LS_INFO) << kClass << operation << ": " << text;
  Action(operation, text, 2);
}

void CameraDeviceImp::NoLocalList(const char* operation) {
  RTLOG(LS_ERROR) << kClass << operation << ": " << kNoLocalList;
  Action(operation, kNoLocalList, 3);
}

void CameraDeviceImp::Action(const char* operation,
                             const std::string& text,
                             int level) {
  // Called past the dispatch table: a room that is going changes it as its
  // destruction begins, and stops the events only just after.
  if (RoomModuleHost* room = m_recordRoom.load()) {
    room->createLogPduMsg(kClass + std::string(operation) + ":" + text, level,
                          0);
  }
}

// --- binding and loading
// ---------------------------------------------------------

void CameraDeviceImp::Init(RoomModuleHost* room,
                           VideoImp* owner,
                           rtcbase::RtThread* workThread,
                           rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("CameraDeviceImp::Init");
  m_owner = owner;
  initRoomModule(room, workThread, signalThread);
  // Set last, since LoadOnFirstUse takes a bound room as the sign that it may load, and a load
  // needs the own user id from the module that initRoomModule has just set up.
  m_recordRoom = room;
}

void CameraDeviceImp::UnInit() {
  ModuleCallLog::Record("CameraDeviceImp::UnInit");
  m_owner = nullptr;
  // Detached first: once the remove returns, no notification reads the
  // room binding that is dropped below.
  StopDeviceEvents();
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    // With the flag down LocalList returns null, so plug events and local lookups find no list,
    // and the first use after the next Init reads the devices again.
    m_localLoaded = false;
    m_localUserId.clear();
    m_cameras.clear();
    m_defaultCameraId.clear();
    m_removedCameras.clear();
  }
  uninitRoomModule();
}

void CameraDeviceImp::StopDeviceEvents() {
  // Dropped before the detach, so that a first use starting from here on does not load and
  // register the listener again, and Action writes nothing more to the room.
  m_recordRoom = nullptr;
  Detach();
}

void CameraDeviceImp::Detach() {
  // The exchange lets just one caller remove the listener. The lock makes a second caller wait
  // until that removal has returned, so it cannot go on tearing down while the first is still
  // inside the manager.
  std::lock_guard<std::mutex> lock(m_detachLock);
  DeviceManagerProxy* manager = m_deviceManager.exchange(nullptr);
  if (manager)
    manager->removeCameraListener(this);
}

// Reads the own user's cameras from the device manager, replaces the own list and makes the first
// camera the default, whatever was chosen before. Participants' lists are left alone.
int CameraDeviceImp::LoadCameraDevice(const std::string& userId) {
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager) {
    manager = GetDeviceManagerProxy();
    // Two threads may load at once. The first to store its manager wins; the other finds that one
    // in expected and goes on with it, so both register with the manager that Detach will later
    // remove the listener from.
    DeviceManagerProxy* expected = nullptr;
    if (!m_deviceManager.compare_exchange_strong(expected, manager))
      manager = expected;
  }
  if (!manager) {
    RTLOG_F(LS_ERROR) << "GetDeviceManagerProxy is null.";
    return 0;
  }
  // Registered before the list is read: the other way round, a camera plugged in between the two
  // steps could be in neither the list nor an event. One that comes both ways stays a single
  // entry, as OnCameraPlugin matches by id.
  manager->addCameraListener(this, userId);
  CameraList cameras;
  manager->getCameras(userId, cameras);
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    // A load under a new own user id must not leave the previous own list behind, where lookups by
    // user would still find it.
    if (m_localLoaded)
      m_cameras.erase(m_localUserId);
    m_cameras[userId] = cameras;
    m_localUserId = userId;
    m_localLoaded = true;
  }
  if (!cameras.empty())
    SetDefaultCameraInternal(cameras.front());
  const std::string text = "cameras=" + std::to_string(cameras.size());
  Note(__func__, text);
  return 0;
}

void CameraDeviceImp::LoadOnFirstUse() {
  {
    // Released before the load, so the device manager is not called with the lists locked. Two
    // first uses can therefore both load, and the later one replaces the list with its own
    // reading.
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    if (m_localLoaded)
      return;
  }
  // Unbound, the module is leaving its room: nothing is read until the next
  // join does it.
  if (m_recordRoom.load())
    LoadCameraDevice(getSelfUserId());
}

// --- lookups
// ---------------------------------------------------------

CameraDeviceImp::CameraList* CameraDeviceImp::LocalList() {
  // The caller holds m_cameraLock. Null means not loaded, which differs from an empty list. Once
  // loaded the result is never null, because the index operator makes an empty list if the own
  // entry has been deleted.
  return m_localLoaded ? &m_cameras[m_localUserId] : nullptr;
}

// Searches just the list of the user that getOwnerId derives from the device id, so the id has to
// be the full one, such as "a_cam1" for user "a". The caller holds m_cameraLock for as long as it
// uses the pointer.
Camera* CameraDeviceImp::Find(const std::string& deviceId) {
  const std::string ownerId = getOwnerId(deviceId);
  auto entry = m_cameras.find(ownerId);
  if (entry == m_cameras.end()) {
    RTLOG_F(LS_WARNING) << "Not found user's camera, userId:" << ownerId;
    return nullptr;
  }
  Camera* camera = FindIn(&entry->second, deviceId);
  if (!camera)
    RTLOG_F(LS_WARNING) << "Not found camera, deviceId:" << deviceId;
  return camera;
}

// Unlike Find, this looks in the own list whatever owner the id names, and also puts a miss into
// the room's record. The record says GetLocalCameraInternal even when UpdateLocal made the call.
Camera* CameraDeviceImp::FindLocal(const std::string& deviceId) {
  CameraList* local = LocalList();
  if (!local) {
    NoLocalList("GetLocalCameraInternal");
    return nullptr;
  }
  Camera* camera = FindIn(local, deviceId);
  if (!camera) {
    RTLOG_F(LS_ERROR) << "Not found  camera, id:" << deviceId;
    Action("GetLocalCameraInternal", "Not found  camera, id:" + deviceId, 3);
  }
  return camera;
}

// Gives 0 for a known camera and an error code otherwise, so it must be compared with 0 and not
// used as a boolean.
int CameraDeviceImp::HasCamera(const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  return Find(deviceId) ? 0 : kNotFound;
}

// Returns a copy, and a default Camera when there is no such device. Callers recognise the miss by
// the empty id.
Camera CameraDeviceImp::GetCameraInternal(const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  Camera* camera = Find(deviceId);
  return camera ? *camera : Camera();
}

Camera CameraDeviceImp::GetLocalCameraInternal(const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  Camera* camera = FindLocal(deviceId);
  return camera ? *camera : Camera();
}

// Picks and remembers the first own camera when no default is set, but does not load the list.
// getDefaultCamera is the reverse: it loads on first use and leaves the choice as it is.
Camera CameraDeviceImp::GetDefaultCameraInternal() {
  std::string id;
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    CameraList* local = LocalList();
    if (m_defaultCameraId.empty() && local && !local->empty())
      m_defaultCameraId = local->front().id;
    id = m_defaultCameraId;
  }
  return id.empty() ? Camera() : GetCameraInternal(id);
}

// Serves a camera's last record after it has left the lists. The record goes when the camera is
// added or plugged in again, and all of them go in UnInit.
Camera CameraDeviceImp::GetRemovedCamera(const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  auto it = m_removedCameras.find(deviceId);
  return it == m_removedCameras.end() ? Camera() : it->second;
}

int CameraDeviceImp::GetLocalCameraCount() {
  size_t count;
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    CameraList* local = LocalList();
    if (!local) {
      NoLocalList(__func__);
      return 0;
    }
    count = local->size();
  }
  const std::string text = "cout = " + std::to_string(count);
  Note(__func__, text);
  return static_cast<int>(count);
}

int CameraDeviceImp::GetLocalCamerasIntenal(std::vector<Camera>& cameras) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  CameraList* local = LocalList();
  if (!local) {
    NoLocalList(__func__);
    return kNullPointer;
  }
  // Appends, so a caller that reuses a vector has to clear it first or it will see cameras twice.
  cameras.insert(cameras.end(), local->begin(), local->end());
  return 0;
}

// Gives 0 for an invalid user id, an unknown user and a user without cameras alike.
// getRemoteCameras tells an unknown user apart by its error code.
int CameraDeviceImp::GetRemoteCameraCount(const std::string& userId) {
  if (InputStringArgValid(userId) != 0)
    return 0;
  Note(__func__, "userId = " + userId);
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  auto entry = m_cameras.find(userId);
  if (entry == m_cameras.end()) {
    const std::string text =
        "Not found user's camera, userId:" + userId + ",count = 0";
    RTLOG_F(LS_ERROR) << text;
    Action(__func__, text, 3);
    return 0;
  }
  return static_cast<int>(entry->second.size());
}

int CameraDeviceImp::GetPublishedCameras(std::vector<Camera>& cameras) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  for (const auto& entry : m_cameras) {
    for (const Camera& camera : entry.second) {
      // A muted camera still counts as published. The loop runs over all lists, so the own cameras
      // are included with the participants'.
      if (camera.status == vexo::nyx::ds_published ||
          camera.status == vexo::nyx::ds_muted) {
        cameras.push_back(camera);
      }
    }
  }
  return 0;
}

// --- the application's operations
// ---------------------------------------------------------

int CameraDeviceImp::setListener(IListener* listener) {
  // The same lock is held in PostToListener while the listener is read and the call is posted, so
  // a notification that starts after this returns uses the new listener.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "cameraDevice m_listener="
                   << static_cast<const void*>(m_listener)
                   << ",listener=" << static_cast<const void*>(listener);
  m_listener = listener;
  return 0;
}

Camera CameraDeviceImp::getCamera(const std::string& deviceId) {
  return GetCameraInternal(deviceId);
}

vexo::nyx::CameraType CameraDeviceImp::getCameraType(
    const std::string& deviceId) {
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(deviceId)))";
    return vexo::nyx::ct_unknow;
  }
  return static_cast<vexo::nyx::CameraType>(getCamera(deviceId).type);
}

std::vector<vexo::nyx::CameraCapability> CameraDeviceImp::getCameraCapability(
    const std::string& deviceId) {
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(deviceId)))";
    return {};
  }
  Note(__func__, "deviceId = " + deviceId);
  if (HasCamera(deviceId) != 0)
    return {};
  bool own;
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    // The device manager is asked about own cameras only; for a participant's camera the result is
    // empty. The decision is taken under the lock, the call to the manager is made after its
    // release.
    own = m_localLoaded && getOwnerId(deviceId) == m_localUserId;
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (own && manager)
    return manager->getCameraCapabilities(deviceId);
  RTLOG_F(LS_ERROR) << "Not implement for get remote user capabilities";
  return {};
}

Camera CameraDeviceImp::getDefaultCamera() {
  LoadOnFirstUse();
  std::string id;
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    id = m_defaultCameraId;
  }
  RTLOG_F(LS_INFO) << "defaultCameraId = " << id;
  return id.empty() ? Camera() : GetCameraInternal(id);
}

int CameraDeviceImp::setDefaultCamera(vexo::nyx::CameraType type) {
  if (InputCameraTypeArgValid(type) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputCameraTypeArgValid(type)))";
    return kIllegalArgument;
  }
  const std::string text = "type = " + std::to_string(type);
  Note(__func__, text);
  // Takes the first own camera of this type in list order, so with two of the same type the second
  // can be chosen only by its id.
  const Camera camera = getLocalCamera(type);
  if (camera.id.empty()) {
    RTLOG_F(LS_WARNING) << "Not found  camera by type = " << type;
    return kNotFound;
  }
  SetDefaultCameraInternal(camera);
  return 0;
}

int CameraDeviceImp::setDefaultCamera(const std::string& deviceId) {
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(deviceId)))";
    return kIllegalArgument;
  }
  Note(__func__, "deviceId = " + deviceId);
  LoadOnFirstUse();
  // Only the own list is searched, so a participant's camera id gives kNotFound and cannot become
  // the default.
  const Camera camera = GetLocalCameraInternal(deviceId);
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "Not found  camera by deviceId = " << deviceId;
    return kNotFound;
  }
  SetDefaultCameraInternal(camera);
  return 0;
}

int CameraDeviceImp::getLocalCameras(std::vector<Camera>& cameras) {
  LoadOnFirstUse();
  return GetLocalCamerasIntenal(cameras);
}

Camera CameraDeviceImp::getLocalCamera(vexo::nyx::CameraType type) {
  if (InputCameraTypeArgValid(type) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputCameraTypeArgValid(type)))";
    return Camera();
  }
  LoadOnFirstUse();
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  CameraList* local = LocalList();
  if (!local) {
    RTLOG_F(LS_WARNING) << kNoLocalList;
    return Camera();
  }
  for (const Camera& camera : *local) {
    if (camera.type == type)
      return camera;
  }
  RTLOG_F(LS_WARNING) << "Not found camera by type =" << toString(type)
                      << ",camera size =" << local->size();
  return Camera();
}

int CameraDeviceImp::getRemoteCameras(const std::string& userId,
                                      std::vector<Camera>& cameras) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  auto entry = m_cameras.find(userId);
  // An unknown user is an error, while a known user whose list is empty gives 0 and leaves the
  // vector unchanged.
  if (entry == m_cameras.end()) {
    RTLOG_F(LS_WARNING) << "Not found  cameras by userId, userId:" << userId;
    return kNotFound;
  }
  cameras.insert(cameras.end(), entry->second.begin(), entry->second.end());
  return 0;
}

int CameraDeviceImp::setCaptureCapability(
    const std::string& deviceId,
    const vexo::nyx::CameraCapability& capability) {
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(deviceId)))";
    return kIllegalArgument;
  }
  if (InputCapabilityArgValid(capability) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputCapabilityArgValid(capability)))";
    return kIllegalArgument;
  }
  const std::string text =
      "deviceId = " + deviceId + "capability = " + toString(capability);
  Note(__func__, text);
  return kNotImplemented;
}

// --- participants' cameras
// ---------------------------------------------------------

int CameraDeviceImp::AddUserCamera(const std::string& userId, Camera& camera) {
  // Checked before the id is made full: an empty id would become "user_".
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "add a camera, but id is empty. userId = " << userId;
    return kIllegalArgument;
  }
  RoomModuleHost* room = m_recordRoom.load();
  DeviceIdCompatibilityManager* ids =
      room ? room->getDeviceIdCompatibilityManager() : nullptr;
  // The caller's record is changed too, so it holds the full id afterwards: "cam1" of user "a"
  // becomes "a_cam1". The lookups below compare full ids, so a short one would be listed as
  // another camera. With no room bound the id stays as given.
  if (ids)
    camera.id = ids->toFullDeviceId(userId, camera.id);
  if (camera.name.empty())
    RTLOG_F(LS_WARNING) << "add a camera, but name is empty. userId = "
                        << userId;
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  // The camera is back, so GetRemovedCamera must not go on returning its old record.
  m_removedCameras.erase(camera.id);
  CameraList& list = m_cameras[userId];
  Camera* listed = FindIn(&list, camera.id);
  if (!listed) {
    list.push_back(camera);
    return 0;
  }
  listed->name = camera.name;
  listed->description = camera.description;
  listed->level = camera.level;
  // Status and type fill in only what is not yet known. A camera already listed as published stays
  // so when it is announced again with another status, because later changes come through
  // UpdateRemoteCameraStatus.
  if (listed->status == vexo::nyx::ds_none)
    listed->status = camera.status;
  if (listed->type == vexo::nyx::ct_unknow)
    listed->type = camera.type;
  return 0;
}

int CameraDeviceImp::UpdateUserCamera(const std::string& userId,
                                      const Camera& camera) {
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "add a camera, but id is empty. userId = " << userId;
    return kIllegalArgument;
  }
  if (camera.name.empty())
    RTLOG_F(LS_WARNING) << "add a camera, but name is empty. userId = "
                        << userId;
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  // Found by the full device id alone; userId serves only the log lines. Level and description are
  // taken over, name, status and type are not, and a camera that is not listed still gives 0.
  Camera* listed = Find(camera.id);
  if (listed) {
    listed->level = camera.level;
    listed->description = camera.description;
  }
  return 0;
}

int CameraDeviceImp::DeleteUserCamera(const std::string& userId,
                                      const std::string& deviceId) {
  const std::string text = "userId = " + userId + ", deviceId = " + deviceId;
  Note(__func__, text);
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  auto entry = m_cameras.find(userId);
  if (entry != m_cameras.end()) {
    for (auto it = entry->second.begin(); it != entry->second.end(); ++it) {
      if (it->id != deviceId)
        continue;
      // Reset before the copy, so the kept record does not show a removed camera as still
      // published.
      it->status = vexo::nyx::ds_none;
      m_removedCameras[deviceId] = *it;
      entry->second.erase(it);
      // Returns at once, since the erase has made the iterator invalid. The user's entry stays
      // even when its list is now empty.
      return 0;
    }
  }
  RTLOG_F(LS_ERROR) << "Not found camera , id = " << deviceId;
  Action(__func__, "Not found camera , id = " + deviceId, 3);
  return kNotFound;
}

int CameraDeviceImp::DeleteUserCamera(const std::string& userId) {
  Note(__func__, "userId = " + userId);
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  auto entry = m_cameras.find(userId);
  if (entry == m_cameras.end()) {
    const std::string text =
        "Not found some cameras by userId , userId = " + userId;
    RTLOG_F(LS_ERROR) << text;
    Action(__func__, text, 3);
    return kNotFound;
  }
  for (const Camera& camera : entry->second)
    m_removedCameras[camera.id] = camera;
  // Drops the user's entry itself, so getRemoteCameras then gives kNotFound and not an empty list.
  // The records have to be copied out before this.
  m_cameras.erase(entry);
  return 0;
}

// An id that is not listed still gives 0; only a list that was never loaded is an error. The
// default id is not touched here, so OnCameraPlugout calls UpdateDefaultCamera right after.
int CameraDeviceImp::DeleteLocalCamera(const std::string& deviceId) {
  Note(__func__, "deviceId = " + deviceId);
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  CameraList* local = LocalList();
  if (!local) {
    NoLocalList(__func__);
    return kNullPointer;
  }
  for (auto it = local->begin(); it != local->end(); ++it) {
    if (it->id != deviceId)
      continue;
    it->status = vexo::nyx::ds_none;
    m_removedCameras[deviceId] = *it;
    local->erase(it);
    break;
  }
  return 0;
}

// Applies a change to the listed camera or, with createIfMissing, to a new one, for updates that
// arrive ahead of the announcement. The new record uses the device id as its name until
// AddUserCamera brings the real one. The id is compared as given, so it must be the full one.
template <typename Change>
void CameraDeviceImp::UpdateRemote(const std::string& userId,
                                   const std::string& deviceId,
                                   bool createIfMissing,
                                   const Change& change) {
  Camera added;
  added.id = deviceId;
  added.name = deviceId;
  change(&added);
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  auto entry = m_cameras.find(userId);
  if (entry == m_cameras.end()) {
    CameraList& list = m_cameras[userId];
    if (createIfMissing)
      list.push_back(added);
    return;
  }
  Camera* listed = FindIn(&entry->second, deviceId);
  if (listed)
    change(listed);
  else if (createIfMissing)
    entry->second.push_back(added);
}

int CameraDeviceImp::UpdateRemoteCameraStatus(const std::string& userId,
                                              const std::string& deviceId,
                                              vexo::nyx::DeviceStatus status,
                                              bool createIfMissing) {
  const std::string text = "userId = " + userId + ",id = " + deviceId +
                           ",status = " + toString(status);
  Note(__func__, text);
  UpdateRemote(userId, deviceId, createIfMissing,
               [status](Camera* camera) { camera->status = status; });
  return 0;
}

int CameraDeviceImp::UpdateRemoteCameraPublishQuality(
    const std::string& userId,
    const std::string& deviceId,
    vexo::nyx::PublishVideoOptions options,
    bool createIfMissing) {
  const std::string text = "userId = " + userId + ",id = " + deviceId +
                           ",quality = " + toString(options);
  Note(__func__, text);
  UpdateRemote(userId, deviceId, createIfMissing,
               [&options](Camera* camera) { camera->publishOptions = options; });
  return 0;
}

// Runs the change on the listed record with m_cameraLock held, so it should only set fields. A
// missing list and a missing camera both give kNotFound.
template <typename Change>
int CameraDeviceImp::UpdateLocal(const std::string& deviceId,
                                 const Change& change) {
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  Camera* camera = FindLocal(deviceId);
  if (!camera)
    return kNotFound;
  change(camera);
  return 0;
}

int CameraDeviceImp::UpdateLocalCameraStatus(const std::string& deviceId,
                                             vexo::nyx::DeviceStatus status) {
  Note(__func__, "id = " + deviceId + ",status = " + toString(status));
  return UpdateLocal(deviceId,
                     [status](Camera* camera) { camera->status = status; });
}

int CameraDeviceImp::UpdateLocalCameraPublishQuality(
    const std::string& deviceId,
    vexo::nyx::PublishVideoOptions options) {
  Note(__func__, "id = " + deviceId + ",quality = " + toString(options));
  return UpdateLocal(deviceId, [&options](Camera* camera) {
    camera->publishOptions = options;
  });
}

// --- the default camera
// ---------------------------------------------------------

int CameraDeviceImp::SetDefaultCameraInternal(const Camera& camera) {
  const std::string text = "camera = " + toString(camera);
  Note(__func__, text);
  std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
  if (m_defaultCameraId != camera.id)
    m_defaultCameraId = camera.id;
  return 0;
}

// Keeps the default while its camera is still listed, else moves it to the first one left. With x
// and y listed and x the default, unplugging x makes y the default; unplugging y too clears it.
int CameraDeviceImp::UpdateDefaultCamera() {
  Note(__func__, "");
  Camera first;
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    CameraList* local = LocalList();
    if (!local) {
      NoLocalList(__func__);
      return kNullPointer;
    }
    if (local->empty()) {
      m_defaultCameraId.clear();
      return 0;
    }
    if (FindIn(local, m_defaultCameraId))
      return 0;
    first = local->front();
  }
  SetDefaultCameraInternal(first);
  return 0;
}

// --- hot plug
// ---------------------------------------------------------

void CameraDeviceImp::OnCameraPlugin(Camera camera) {
  const std::string text = "camera = " + toString(camera);
  Note(__func__, text);
  if (InputDeviceArgValid(camera) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputDeviceArgValid(camera)))";
    return;
  }
  bool hasDefault;
  {
    std::lock_guard<std::recursive_mutex> lock(m_cameraLock);
    // Before the first load there is no list to add to, so the event is dropped here, and neither
    // the listener nor the video module hears of it.
    CameraList* local = LocalList();
    if (!local) {
      RTLOG_F(LS_ERROR) << kNoLocalList;
      return;
    }
    // A camera told twice (a load that already listed it, a repeated
    // event) stays one entry, with the latest record.
    Camera* listed = FindIn(local, camera.id);
    if (listed)
      *listed = camera;
    else
      local->push_back(camera);
    m_removedCameras.erase(camera.id);
    hasDefault = !m_defaultCameraId.empty();
  }
  if (hasDefault)
    SetDefaultCameraInternal(camera);
  // Told after the list has changed and the lock is released, so a listener or the video module
  // that looks the camera up finds it and does not call back into a held lock.
  CallBack_onCameraPlugin(camera);
  // Read once into a local, because UnInit may clear the owner between the test and the call.
  VideoImp* video = m_owner.load();
  if (video)
    video->OnLocalCameraPlugin(camera);
}

void CameraDeviceImp::OnCameraPlugout(Camera camera) {
  if (InputDeviceArgValid(camera) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputDeviceArgValid(camera)))";
    return;
  }
  const std::string text = "camera = " + toString(camera);
  Note(__func__, text);
  // The list and the default are settled before anyone is told. A listener that asks for the
  // default during the notification gets the replacement, and the unplugged camera's record comes
  // from GetRemovedCamera.
  DeleteLocalCamera(camera.id);
  UpdateDefaultCamera();
  CallBack_onCameraPlugout(camera);
  VideoImp* video = m_owner.load();
  if (video)
    video->OnLocalCameraPlugout(camera);
}

// Records the notification, then posts it to the signal thread. Without a listener or a signal
// thread it is recorded but not posted.
void CameraDeviceImp::PostToListener(
    const char* relay,
    const Camera& camera,
    const std::function<void(IListener*)>& call) {
  IListener* listener;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    listener = m_listener;
  }
  std::ostringstream text;
  text << "m_listener=" << static_cast<const void*>(listener)
       << ",camera=" << toString(camera);
  RTLOG(LS_INFO) << kClass << relay << ": " << text.str();
  Action(relay, text.str(), 2);
  // The lock was released while the record was written, so the listener is read again and the one
  // set now is used, not the one logged above.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!m_listener || !events)
    return;
  listener = m_listener;
  // Runs later on another thread, so the call is captured by value, and the callers' lambdas hold
  // their own copy of the camera.
  m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

void CameraDeviceImp::CallBack_onCameraPlugin(Camera camera) {
  PostToListener(__func__, camera,
                 [camera](IListener* l) { l->onCameraPlugin(camera); });
}

void CameraDeviceImp::CallBack_onCameraPlugout(Camera camera) {
  PostToListener(__func__, camera,
                 [camera](IListener* l) { l->onCameraPlugout(camera); });
}

}  // namespace rtcimp
