// The video, camera device and video option C functions, with the adapters
// of the video module's and the camera device's listeners.

#define NYX_CAPI_SOURCE "../../src/apiimp/videoimp_c.cc"

#include "nyx/nyx_capi_video.h"

#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_options.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"
#include "src/apiimp/capi_renders.h"

namespace rtcimp {

namespace {

// Answered by nyx_videodevice_getCamera when the device returns a camera with an empty id. It is
// distinct from kCapiIllegalArgument, so a caller can tell an unknown id from a bad argument.
constexpr int kNotFound = 1011;

// Zeroes the whole record before the conversion, so padding and bytes the converter does not write
// are defined whatever the caller's memory held. An empty camera therefore gives a record that
// compares equal to an all-zero one with memcmp. It has the shape CopyArrayOut wants of an element
// converter, so single records and arrays are filled the same way.
void CameraOut(const vexo::nyx::Camera& camera, NYXCamera& record) {
  memset(&record, 0, sizeof(record));
  CameraCpp2C(camera, record);
}

// The capability counterpart of CameraOut: zero first, then convert. It also serves as the element
// converter for capability arrays.
void CapabilityOut(const vexo::nyx::CameraCapability& capability,
                   NYXCameraCapability& record) {
  memset(&record, 0, sizeof(record));
  CapabilityCpp2C(capability, record);
}

// Starts from a default-constructed capability, so engine fields with no counterpart in the C
// record, such as the rotation, keep their defaults instead of carrying anything over from an
// earlier call.
vexo::nyx::CameraCapability CapabilityIn(const NYXCameraCapability& record) {
  vexo::nyx::CameraCapability capability;
  CapabilityC2Cpp(record, capability);
  return capability;
}

}  // namespace

// Turns the video module's events into calls through the caller's C function table, and keeps the
// camera snapshots that the count functions take and the index and array functions read. The table
// and the handle come from CapiAdapter. A null table entry means the caller does not want that
// event, so each path tests its entry before calling it. The snapshots live and die with this
// adapter: after nyx_video_uninit no list can be read until the family is initialised and counted
// again.
class VideoListener : public vexo::nyx::IMVideo::IListener,
                      public CapiAdapter<NYXVideoCallback> {
 public:
  VideoListener(const NYXVideoCallback* table, vexo::nyx::IMVideo* video)
      : CapiAdapter<NYXVideoCallback>(table, video) {}
  ~VideoListener() override {}

  // The id is passed as a pointer into the engine's string, so it is good for the length of the
  // callback; a callback that needs it later has to copy it.
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override {
    if (table_.onCameraStatusNotify)
      table_.onCameraStatusNotify(handle_, static_cast<int>(status),
                                  deviceId.c_str());
  }
  void onCameraDataNotify(int level,
                          const std::string& description,
                          const std::string& deviceId) override {
    if (table_.onCameraDataNotify)
      table_.onCameraDataNotify(handle_, level, description.c_str(),
                                deviceId.c_str());
  }
  // The type of the table entry picks the deliver overload: entries taking a camera record go to
  // the first one, entries taking a result and an id go to the second.
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    deliver(table_.onPublishCameraNotify, camera);
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera& camera) override {
    deliver(table_.onUnpublishCameraNotify, camera);
  }
  // The result reaches the callback as the engine gave it, with no mapping to the C layer's own
  // codes.
  void onSubscribeResult(int result, const std::string& deviceId) override {
    deliver(table_.onSubscribeResult, result, deviceId);
  }
  void onUnsubscribeResult(int result, const std::string& deviceId) override {
    deliver(table_.onUnsubscribeResult, result, deviceId);
  }
  void onPublishLocalResult(int result, const std::string& deviceId) override {
    deliver(table_.onPublishLocalResult, result, deviceId);
  }
  void onUnpublishLocalResult(int result,
                              const std::string& deviceId) override {
    deliver(table_.onUnpublishLocalResult, result, deviceId);
  }

  // What the last count calls listed; the local cameras are the camera
  // device family's.
  std::vector<vexo::nyx::Camera> published;
  // Each list is replaced only by its own count call, so refreshing one leaves indexes into the
  // other two valid.
  std::vector<vexo::nyx::Camera> subscribed;
  std::vector<vexo::nyx::Camera> local;

 private:
  // The record is a local of this call, so the pointer given to the callback dangles once deliver
  // returns. The callback has to copy what it wants to keep.
  void deliver(void (*entry)(NYXHandle, const NYXCamera*),
               const vexo::nyx::Camera& camera) {
    // Tested before the conversion, so an event nobody listens to costs no record.
    if (!entry)
      return;
    NYXCamera record;
    CameraOut(camera, record);
    entry(handle_, &record);
  }
  // Used for the four subscribe and publish results, which name the camera by id and carry no
  // record.
  void deliver(void (*entry)(NYXHandle, int, const char*),
               int result,
               const std::string& deviceId) {
    if (entry)
      entry(handle_, result, deviceId.c_str());
  }
};

// The same translation for the camera device's plug events. It also remembers the video module the
// device came from, because the local camera snapshot is stored with the video adapter and a
// device handle alone would not lead there.
class VideoDeviceListener : public vexo::nyx::ICameraDevice::IListener,
                            public CapiAdapter<NYXVideoDeviceCallback> {
 public:
  VideoDeviceListener(const NYXVideoDeviceCallback* table,
                      vexo::nyx::ICameraDevice* device)
      : CapiAdapter<NYXVideoDeviceCallback>(table, device) {}
  ~VideoDeviceListener() override {}

  void onCameraPlugin(const vexo::nyx::Camera& camera) override {
    deliver(table_.onCameraPlugin, camera);
  }
  void onCameraPlugout(const vexo::nyx::Camera& camera) override {
    deliver(table_.onCameraPlugout, camera);
  }

  // The video handle the device was reached from.
  vexo::nyx::IMVideo* video = nullptr;

 private:
  // As in VideoListener, the record lives on the stack and is valid during the callback only.
  void deliver(void (*entry)(NYXHandle, const NYXCamera*),
               const vexo::nyx::Camera& camera) {
    if (!entry)
      return;
    NYXCamera record;
    CameraOut(camera, record);
    entry(handle_, &record);
  }
};

namespace {

// Maps a video handle to its adapter. The registry is allocated once on first use and never
// deleted, so a call or event arriving while static objects are being destroyed still finds it
// alive. The initialisation of a local static is thread-safe.
AdapterRegistry<VideoListener>& Videos() {
  static auto* registry = new AdapterRegistry<VideoListener>;
  return *registry;
}

// The same kind of registry keyed by camera device handles, which are different pointers from the
// video handles.
AdapterRegistry<VideoDeviceListener>& VideoDevices() {
  static auto* registry = new AdapterRegistry<VideoDeviceListener>;
  return *registry;
}

// A plain cast with no lookup. It is right only when the handle was made from an IMVideo pointer,
// since a cast from void* cannot adjust the address for another base class. Callers check for null
// first.
vexo::nyx::IMVideo* VideoOf(NYXHandle video) {
  return static_cast<vexo::nyx::IMVideo*>(video);
}

vexo::nyx::ICameraDevice* CameraDeviceOf(NYXHandle device) {
  return static_cast<vexo::nyx::ICameraDevice*>(device);
}

// Null stays null through this cast. The fed preview relies on that, as it hands its render on
// without a check.
vexo::nyx::IVideoRender* RenderOf(NYXHandle render) {
  return static_cast<vexo::nyx::IVideoRender*>(render);
}

// Reads one entry of a snapshot. A null snapshot stands for a family that is not initialised; an
// empty one for a count that was never taken or found nothing. All of these answer
// kCapiIllegalArgument. With three cameras listed, index 1 gives the second and index 3 is
// refused. The record is written on success only, and callers check it for null beforehand.
int CameraByIndex(const std::vector<vexo::nyx::Camera>* snapshot,
                  unsigned int index,
                  NYXCamera* record) {
  if (!snapshot || index >= snapshot->size())
    return kCapiIllegalArgument;
  const vexo::nyx::Camera camera = (*snapshot)[index];
  CameraOut(camera, *record);
  return kCapiOk;
}

// Copies a snapshot into the caller's array. The count goes in as the capacity and comes back as
// the number copied: for a snapshot of three, a capacity of 2 gives 2 records and a count of 2,
// and a capacity of 5 gives a count of 3.
int CamerasOut(const std::vector<vexo::nyx::Camera>* snapshot,
               unsigned int* count,
               NYXCamera* array) {
  if (!snapshot)
    return kCapiIllegalArgument;
  return CopyArrayOut(*snapshot, count, array, CameraOut);
}

// The new id of a fed camera replaces the record's whole id field.
void WriteBackId(const vexo::nyx::Camera& camera, NYXCamera* record) {
  // The id may be shorter than the one it replaces: writing "me_fed1" over a 33-character id must
  // leave zeros, not the old tail, in the rest of the field.
  CopyTextField(camera.id, record->device.device.id);
}

// The video adapter whose local-camera snapshot a camera device handle
// reads: both families must be initialised for the room's video.
VideoListener* LocalCamerasOf(NYXHandle cameraDevice) {
  // Two lookups: from the device handle to its adapter, then from the video module stored there to
  // the video adapter. Either can fail, for instance after nyx_video_uninit while the device is
  // still initialised, and callers treat null as having no snapshot. The search is made on each
  // call, so the two families may be initialised in either order.
  VideoDeviceListener* device = VideoDevices().find(cameraDevice);
  if (!device)
    return nullptr;
  return Videos().find(device->video);
}

// The video modules the C layer was given, by room.
RoomModules<vexo::nyx::IMVideo>& VideoOfRooms() {
  // Filled by nyx_video_init and read when a room ends. Going through this table, rather than
  // asking the engine for the room's video, means that ending a room never creates a video module
  // for a room that had none.
  static auto* rooms = new RoomModules<vexo::nyx::IMVideo>;
  return *rooms;
}

// The ends of the room's video layers, when its room ends: the camera device
// first, then the video.
void EndRoomVideoDevice(NYXHandle room) {
  // Uses find and leaves the entry in place, because EndRoomVideo still needs it afterwards. If
  // the entry were taken here, the video adapter would stay behind.
  vexo::nyx::IMVideo* module = VideoOfRooms().find(room);
  // The uninit is attempted whether or not the device family was initialised, and its answer is
  // dropped, as a room end has nobody to report it to.
  if (module && module->getCameraDevice())
    nyx_videodevice_uninit(module->getCameraDevice());
}

void EndRoomVideo(NYXHandle room) {
  // The last use of the room's entry, hence take. This has to come after the device's end, which
  // finds the camera device through the same entry.
  if (vexo::nyx::IMVideo* module = VideoOfRooms().take(room))
    nyx_video_uninit(module);
}

}  // namespace

NYX_CAPI_ROOM_MODULE_ENDER(3, EndRoomVideoDevice);
NYX_CAPI_ROOM_MODULE_ENDER(4, EndRoomVideo);

}  // namespace rtcimp

extern "C" {

// --- video ---

int nyx_video_init(NYXHandle room, const NYXVideoCallback* cb,
                   NYXHandle* video) {
  // A null room or out pointer answers 1008 and logs a line before anything is looked up.
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(video);
  // Asking for the video can bring the module into being, so it happens here, on an explicit init,
  // and not in the room's end.
  vexo::nyx::IMVideo* module =
      vexo::nyx::IMVideo::getVideo(static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  // Noted before the adapter is made, so the end of the room can reach the module however the next
  // step turns out.
  rtcimp::VideoOfRooms().note(room, module);
  // A second init for the same room gives the same handle and keeps the first adapter with its
  // first callback table; the later table is not used.
  return rtcimp::InitModuleAdapter(rtcimp::Videos(), module, cb, video);
}

// Removes the adapter and with it the three snapshots. When the engine is not working this answers
// 1015 and the listener stays registered. The room's entry in VideoOfRooms is not removed here, so
// the room's end calls this again for the same module and ignores the answer.
int nyx_video_uninit(NYXHandle video) {
  NYX_CAPI_CHECK_HANDLE(video);
  return rtcimp::UninitModuleAdapter(rtcimp::Videos(), rtcimp::VideoOf(video));
}

int nyx_video_setVideoBitrate(NYXHandle video,
                              const char* deviceId,
                              int minBitrateBps,
                              int maxBitrateBps) {
  // Null checks are all that this layer adds; the bitrate limits go to the module as given and its
  // result is returned unchanged. Most of the wrappers below follow this pattern.
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->setVideoBitrate(deviceId, minBitrateBps,
                                                 maxBitrateBps);
}

int nyx_video_previewLocalCamera(NYXHandle video, NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_HANDLE(render);
  return rtcimp::VideoOf(video)->previewLocalCamera(rtcimp::RenderOf(render));
}

int nyx_video_previewLocalCameraWithDeviceId(NYXHandle video,
                                             const char* deviceId,
                                             NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_HANDLE(render);
  // The explicit string selects the overload that takes a device id, as previewLocalCamera also
  // exists for a render alone and for a fed camera.
  return rtcimp::VideoOf(video)->previewLocalCamera(std::string(deviceId),
                                                    rtcimp::RenderOf(render));
}

int nyx_video_previewLocalCameraWithFakeCapturer(NYXHandle video,
                                                 NYXCamera* camera,
                                                 NYXHandle capturer,
                                                 NYXHandle render) {
  // The capturer and the render are deliberately not among the checks: a null one reaches the
  // module as a null pointer.
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(camera);
  // A mutable camera, because the module may change its id to the one it really runs under.
  // Working on a local object keeps the caller's record out of reach until the result is known.
  vexo::nyx::Camera engineCamera;
  rtcimp::CameraC2Cpp(*camera, engineCamera);
  const int rv = rtcimp::VideoOf(video)->previewLocalCamera(
      engineCamera, static_cast<vexo::nyx::FakeVideoCapturer*>(capturer),
      rtcimp::RenderOf(render));
  // On failure the caller's record stays byte for byte as it was. On success the id field alone
  // changes; name and options keep what the caller wrote.
  if (rv == rtcimp::kCapiOk)
    rtcimp::WriteBackId(engineCamera, camera);
  return rv;
}

int nyx_video_unpreviewLocalCamera(NYXHandle video) {
  NYX_CAPI_CHECK_HANDLE(video);
  return rtcimp::VideoOf(video)->unpreviewLocalCamera();
}

int nyx_video_unpreviewLocalCameraWithDeviceId(NYXHandle video,
                                               const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  // The explicit string separates this from the overload without arguments, which the function
  // above uses.
  return rtcimp::VideoOf(video)->unpreviewLocalCamera(std::string(deviceId));
}

int nyx_video_updateCaptureCapability(NYXHandle video,
                                      const char* deviceId,
                                      const NYXCameraCapability* capability) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(capability);
  // The C record has fewer fields than the engine's capability; CapabilityIn leaves the others at
  // their defaults.
  return rtcimp::VideoOf(video)->updateCaptureCapability(
      deviceId, rtcimp::CapabilityIn(*capability));
}

int nyx_video_publishLocalCamera(NYXHandle video) {
  NYX_CAPI_CHECK_HANDLE(video);
  return rtcimp::VideoOf(video)->publishLocalCamera();
}

int nyx_video_publishLocalCameraWithDevice(NYXHandle video,
                                           const NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(camera);
  vexo::nyx::Camera engineCamera;
  rtcimp::CameraC2Cpp(*camera, engineCamera);
  // The const reference steers overload resolution to the version that takes a camera it cannot
  // change, away from the one for fed cameras, which takes a mutable one. Accordingly the record
  // is const here and no id is written back.
  const vexo::nyx::Camera& asked = engineCamera;
  return rtcimp::VideoOf(video)->publishLocalCamera(asked);
}

int nyx_video_publishLocalCameraWithFakeCapturer(NYXHandle video,
                                                 NYXCamera* camera,
                                                 NYXHandle capturer) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(camera);
  vexo::nyx::Camera engineCamera;
  rtcimp::CameraC2Cpp(*camera, engineCamera);
  const int rv = rtcimp::VideoOf(video)->publishLocalCamera(
      engineCamera, static_cast<vexo::nyx::FakeVideoCapturer*>(capturer));
  // The same rule as for the fed preview: the new id is written back on success only.
  if (rv == rtcimp::kCapiOk)
    rtcimp::WriteBackId(engineCamera, camera);
  return rv;
}

int nyx_video_unpublishLocalCamera(NYXHandle video) {
  NYX_CAPI_CHECK_HANDLE(video);
  return rtcimp::VideoOf(video)->unpublishLocalCamera();
}

int nyx_video_unpublishLocalCameraWithDeviceId(NYXHandle video,
                                               const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->unpublishLocalCamera(std::string(deviceId));
}

int nyx_video_switchLocalCamera(NYXHandle video,
                                const char* fromId,
                                const char* toId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(fromId);
  NYX_CAPI_CHECK_POINT(toId);
  return rtcimp::VideoOf(video)->switchLocalCamera(fromId, toId);
}

int nyx_video_muteLocalCamera(NYXHandle video, const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->muteLocalCamera(deviceId);
}

int nyx_video_unmuteLocalCamera(NYXHandle video, const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->unmuteLocalCamera(deviceId);
}

int nyx_video_subscribe(NYXHandle video, const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->subscribe(std::string(deviceId));
}

int nyx_video_changeSubscribedVideoQuality(NYXHandle video,
                                           const char* deviceId,
                                           int quality) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  // The number is cast without a range check, so a value outside the enumeration is left to the
  // module to judge.
  return rtcimp::VideoOf(video)->changeSubscribedVideoQuality(
      deviceId, static_cast<vexo::nyx::VideoQuality>(quality));
}

int nyx_video_unsubscribe(NYXHandle video, const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->unsubscribe(deviceId);
}

int nyx_video_isCameraPublished(NYXHandle video, const char* deviceId) {
  // This macro logs the quoted condition and returns 0 instead of an error code, since a nonzero
  // code would read as yes. A 0 therefore means either no or a null argument, and the log tells
  // them apart. The quoted texts are part of the logged output, so rewording them changes it.
  NYX_CAPI_NULL_VALUE(video, "0 == videoHandle");
  NYX_CAPI_NULL_VALUE(deviceId, "NULL == deviceId");
  return rtcimp::VideoOf(video)->isCameraPublished(deviceId) ? 1 : 0;
}

int nyx_video_isCameraSubscribed(NYXHandle video, const char* deviceId) {
  NYX_CAPI_NULL_VALUE(video, "0 == videoHandle");
  NYX_CAPI_NULL_VALUE(deviceId, "NULL == deviceId");
  return rtcimp::VideoOf(video)->isCameraSubscribed(deviceId) ? 1 : 0;
}

int nyx_video_getPublishedCameraCount(NYXHandle video) {
  // The count is what takes the snapshot; the index and array functions below read it without
  // asking the module. A caller counts first, then reads, and sees one consistent list even if
  // cameras come and go in between.
  NYX_CAPI_CHECK_HANDLE_VALUE(video, 0);
  rtcimp::VideoListener* adapter = rtcimp::Videos().find(video);
  // Without an adapter there is nowhere to keep the list, so the module is not asked and the count
  // is 0.
  if (!adapter)
    return 0;
  // Cleared first, so that cameras from the previous count cannot survive if the module appends to
  // the vector it is given.
  adapter->published.clear();
  rtcimp::VideoOf(video)->getPublishedCameras(adapter->published);
  return static_cast<int>(adapter->published.size());
}

int nyx_video_getPublishedCamera(NYXHandle video,
                                 unsigned int index,
                                 NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(camera);
  rtcimp::VideoListener* adapter = rtcimp::Videos().find(video);
  // A missing adapter becomes a null snapshot, which CameraByIndex turns into an error in the same
  // way as an index out of range.
  return rtcimp::CameraByIndex(adapter ? &adapter->published : nullptr, index,
                               camera);
}

int nyx_video_getPublishedCameras(NYXHandle video,
                                  unsigned int* count,
                                  NYXCamera** items) {
  NYX_CAPI_CHECK_HANDLE(video);
  // The check covers the pointer to the array pointer; the array itself belongs to the caller and
  // is filled in place.
  NYX_CAPI_CHECK_POINT(items);
  rtcimp::VideoListener* adapter = rtcimp::Videos().find(video);
  return rtcimp::CamerasOut(adapter ? &adapter->published : nullptr, count,
                            *items);
}

int nyx_video_getSubscribedCameraCount(NYXHandle video) {
  // Works as the published count does, but on its own list, so taking it does not disturb a walk
  // through the published cameras.
  NYX_CAPI_CHECK_HANDLE_VALUE(video, 0);
  rtcimp::VideoListener* adapter = rtcimp::Videos().find(video);
  if (!adapter)
    return 0;
  adapter->subscribed.clear();
  rtcimp::VideoOf(video)->getSubscribedCameras(adapter->subscribed);
  return static_cast<int>(adapter->subscribed.size());
}

int nyx_video_getSubscribedCamera(NYXHandle video,
                                  unsigned int index,
                                  NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(camera);
  rtcimp::VideoListener* adapter = rtcimp::Videos().find(video);
  return rtcimp::CameraByIndex(adapter ? &adapter->subscribed : nullptr,
                               index, camera);
}

int nyx_video_getSubscribedCameras(NYXHandle video,
                                   unsigned int* count,
                                   NYXCamera** items) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(items);
  rtcimp::VideoListener* adapter = rtcimp::Videos().find(video);
  return rtcimp::CamerasOut(adapter ? &adapter->subscribed : nullptr, count,
                            *items);
}

int nyx_video_remotecmdPublishCamera(NYXHandle video,
                                     const NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(camera);
  // The engine wants its own camera type, so the record is converted to a local copy. Nothing is
  // written back, as this call only names a camera.
  vexo::nyx::Camera engineCamera;
  rtcimp::CameraC2Cpp(*camera, engineCamera);
  return rtcimp::VideoOf(video)->remotecmdPublishCamera(engineCamera);
}

int nyx_video_remotecmdUnpublishCamera(NYXHandle video,
                                       const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::VideoOf(video)->remotecmdUnpublishCamera(deviceId);
}

int nyx_video_attachRender(NYXHandle video,
                           const char* deviceId,
                           NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_HANDLE(render);
  const int rv =
      rtcimp::VideoOf(video)->attachRender(deviceId, rtcimp::RenderOf(render));
  // The id is recorded only once the module has accepted the render. After a failed attach the
  // record keeps its earlier id, so a detach by device id will not pick up a render that was never
  // attached to it. The answer of SetRenderDeviceId is ignored, because a render that this
  // interface did not create has no record and may still be attached.
  if (rv == rtcimp::kCapiOk)
    rtcimp::SetRenderDeviceId(rtcimp::RenderOf(render), deviceId);
  return rv;
}

int nyx_video_detachRender(NYXHandle video, NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_HANDLE(render);
  const int rv = rtcimp::VideoOf(video)->detachRender(rtcimp::RenderOf(render));
  // Cleared whatever the module answered, unlike the attach. A render the caller has given up must
  // not be found by a later detach by device id.
  rtcimp::SetRenderDeviceId(rtcimp::RenderOf(render), std::string());
  return rv;
}

int nyx_video_detachRenderWithDeviceId(NYXHandle video, const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  // Each pass clears the id of the record it found, so the walk ends.
  for (;;) {
    // The lookup starts afresh on each pass instead of walking a list, since clearing an id
    // changes what the next lookup finds. With two renders on "bob_1" and one on "bob_2", the
    // first pass detaches one, the second the other, and the third finds nothing and stops.
    const rtcimp::RenderRecord record =
        rtcimp::findRenderViewByDeviceId(deviceId);
    if (!record.found())
      break;
    // The module's answer is dropped so that one refusal does not keep the remaining renders
    // attached. The function returns kCapiOk even when no render matched.
    rtcimp::VideoOf(video)->detachRender(record.render);
    // If the id could not be cleared, the next lookup might return the same record forever, so the
    // walk stops here.
    if (!rtcimp::SetRenderDeviceId(record.render, std::string()))
      break;
  }
  return rtcimp::kCapiOk;
}

// --- camera devices ---

int nyx_videodevice_init(NYXHandle video,
                         const NYXVideoDeviceCallback* cb,
                         NYXHandle* cameraDevice) {
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(cameraDevice);
  // The camera device belongs to the video module, so the handle passed in is the video's and not
  // the room's. The video family need not be initialised for this call.
  vexo::nyx::ICameraDevice* device = rtcimp::VideoOf(video)->getCameraDevice();
  NYX_CAPI_CHECK_HANDLE(device);
  const int rv = rtcimp::InitModuleAdapter(rtcimp::VideoDevices(), device, cb,
                                           cameraDevice);
  // The first video handle stays with the first adapter.
  rtcimp::VideoDeviceListener* adapter = rtcimp::VideoDevices().find(device);
  // LocalCamerasOf needs this link. It is set once, so a repeated init does not replace it, and
  // the null test covers an init that made no adapter.
  if (adapter && !adapter->video)
    adapter->video = rtcimp::VideoOf(video);
  return rv;
}

int nyx_videodevice_uninit(NYXHandle cameraDevice) {
  // The local camera snapshot is not cleared here, as it sits in the video adapter. It merely
  // becomes unreachable through this handle until the device is initialised again.
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  return rtcimp::UninitModuleAdapter(rtcimp::VideoDevices(),
                                     rtcimp::CameraDeviceOf(cameraDevice));
}

int nyx_videodevice_getCamera(NYXHandle cameraDevice,
                              const char* deviceId,
                              NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(camera);
  const vexo::nyx::Camera found =
      rtcimp::CameraDeviceOf(cameraDevice)->getCamera(deviceId);
  // The engine signals an unknown device by returning a camera without an id. Returning before the
  // conversion leaves the caller's record untouched.
  if (found.id.empty())
    return rtcimp::kNotFound;
  rtcimp::CameraOut(found, *camera);
  return rtcimp::kCapiOk;
}

int nyx_videodevice_getRemoteCameraCount(NYXHandle cameraDevice,
                                         const char* userId) {
  NYX_CAPI_NULL_VALUE(cameraDevice, "0 == handle");
  NYX_CAPI_NULL_VALUE(userId, "NULL == userid");
  // Remote cameras are listed into a local vector on each call and no snapshot is kept. The number
  // can therefore differ from what a following nyx_videodevice_getRemoteCameras finds.
  std::vector<vexo::nyx::Camera> cameras;
  rtcimp::CameraDeviceOf(cameraDevice)->getRemoteCameras(userId, cameras);
  return static_cast<int>(cameras.size());
}

int nyx_videodevice_getRemoteCameras(NYXHandle cameraDevice,
                                     const char* userId,
                                     unsigned int* count,
                                     NYXCamera** items) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(userId);
  NYX_CAPI_CHECK_POINT(items);
  std::vector<vexo::nyx::Camera> cameras;
  rtcimp::CameraDeviceOf(cameraDevice)->getRemoteCameras(userId, cameras);
  // The capacity bounds the copy, so an array sized from an earlier count is not overrun if more
  // cameras have appeared since.
  return rtcimp::CopyArrayOut(cameras, count, *items, rtcimp::CameraOut);
}

int nyx_videodevice_getLocalCameraCount(NYXHandle cameraDevice) {
  NYX_CAPI_NULL_VALUE(cameraDevice, "0 == handle");
  // Unlike the remote list, the local one is a snapshot held by the video adapter, so both
  // families must be initialised; otherwise the count is 0.
  rtcimp::VideoListener* video = rtcimp::LocalCamerasOf(cameraDevice);
  if (!video)
    return 0;
  video->local.clear();
  // The device is reached through the video adapter's own handle, so the snapshot always describes
  // the module it is stored with.
  rtcimp::VideoOf(video->handle())->getCameraDevice()->getLocalCameras(
      video->local);
  return static_cast<int>(video->local.size());
}

int nyx_videodevice_getLocalCamera(NYXHandle cameraDevice,
                                   unsigned int index,
                                   NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(camera);
  rtcimp::VideoListener* video = rtcimp::LocalCamerasOf(cameraDevice);
  // Reads what nyx_videodevice_getLocalCameraCount stored. Before that call, or without the video
  // adapter, the answer is an error.
  return rtcimp::CameraByIndex(video ? &video->local : nullptr, index, camera);
}

int nyx_videodevice_getLocalCameras(NYXHandle cameraDevice,
                                    unsigned int* count,
                                    NYXCamera** items) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(items);
  rtcimp::VideoListener* video = rtcimp::LocalCamerasOf(cameraDevice);
  return rtcimp::CamerasOut(video ? &video->local : nullptr, count, *items);
}

int nyx_videodevice_getLocalCameraIdByType(NYXHandle video,
                                           int cameraType,
                                           char* buffer,
                                           unsigned int* length) {
  // Despite its prefix this function takes the video handle, and fetches the camera device from
  // it.
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(length);
  vexo::nyx::ICameraDevice* device = rtcimp::VideoOf(video)->getCameraDevice();
  NYX_CAPI_CHECK_HANDLE(device);
  const vexo::nyx::Camera camera =
      device->getLocalCamera(static_cast<vexo::nyx::CameraType>(cameraType));
  // The length goes in as the buffer's size, terminator included, and comes out as the length of
  // the text. For "me_front", size 9 fits and gives 8; size 8 holds only "me_fron", gives 7 and
  // reports that more room is needed.
  const int rv = rtcimp::StringCpp2C(camera.id, buffer, *length);
  // That shortage is reported as an illegal argument here, though the shortened and terminated id
  // is already in the buffer. Callers should judge by the result and not by the text.
  return rv == rtcimp::kCapiNeedMoreBuff ? rtcimp::kCapiIllegalArgument : rv;
}

int nyx_videodevice_getCameraCapabilitiesCount(NYXHandle cameraDevice,
                                               const char* deviceId) {
  NYX_CAPI_NULL_VALUE(cameraDevice, "0 == handle");
  NYX_CAPI_NULL_VALUE(deviceId, "NULL == id");
  // Capabilities are read from the device on each call, like the remote cameras, and need no video
  // adapter.
  return static_cast<int>(
      rtcimp::CameraDeviceOf(cameraDevice)->getCameraCapability(deviceId).size());
}

int nyx_videodevice_getCameraCapabilities(NYXHandle cameraDevice,
                                          const char* deviceId,
                                          unsigned int* count,
                                          NYXCameraCapability** items) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(items);
  const std::vector<vexo::nyx::CameraCapability> capabilities =
      rtcimp::CameraDeviceOf(cameraDevice)->getCameraCapability(deviceId);
  return rtcimp::CopyArrayOut(capabilities, count, *items,
                              rtcimp::CapabilityOut);
}

int nyx_videodevice_getDefaultCamera(NYXHandle cameraDevice,
                                     NYXCamera* camera) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(camera);
  // Answers kCapiOk even when there is no default camera; the record is then all zeros. Callers
  // have to look at the id to tell.
  rtcimp::CameraOut(rtcimp::CameraDeviceOf(cameraDevice)->getDefaultCamera(),
                    *camera);
  return rtcimp::kCapiOk;
}

int nyx_videodevice_setDefaultCamera(NYXHandle cameraDevice,
                                     const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(cameraDevice);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::CameraDeviceOf(cameraDevice)
      ->setDefaultCamera(std::string(deviceId));
}

int nyx_videodevice_updateCameraData(NYXHandle video,
                                     const char* deviceId,
                                     int level,
                                     const char* description) {
  // Another function of this family that takes the video handle, because the module and not the
  // device updates the data.
  NYX_CAPI_CHECK_HANDLE(video);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(description);
  return rtcimp::VideoOf(video)->updateCameraData(deviceId, level,
                                                  description);
}

// --- video options ---

int nyx_videooption_hasQuality(unsigned int deviceMask, int quality) {
  // The option functions wrap the mask in a temporary engine object and need neither a handle nor
  // a running engine. A mask with bit 4 set, for example, has quality 4.
  return vexo::nyx::VideoDeviceOptions(deviceMask)
                 .hasQuality(static_cast<vexo::nyx::VideoQuality>(quality))
             ? 1
             : 0;
}

int nyx_videooption_getCapabilitiesCount(unsigned int deviceMask) {
  return static_cast<int>(
      vexo::nyx::VideoDeviceOptions(deviceMask).getCapabilities().size());
}

void nyx_videooption_getCapabilities(unsigned int deviceMask,
                                     unsigned int* count,
                                     NYXCameraCapability** items) {
  // There is no return value to carry an error, so null arguments leave everything as it was.
  if (!count || !items)
    return;
  const std::vector<vexo::nyx::CameraCapability> capabilities =
      vexo::nyx::VideoDeviceOptions(deviceMask).getCapabilities();
  // First of two calls: with a null array the count receives the number of capabilities, and the
  // caller allocates from that.
  if (!*items) {
    *count = static_cast<unsigned int>(capabilities.size());
    return;
  }
  // Second call: the count is the capacity and is not updated, unlike in CopyArrayOut. With room
  // for four more than exist, it still reads the full capacity afterwards and the extra items are
  // not written, so the caller must keep the number from the first call.
  const size_t n = std::min<size_t>(*count, capabilities.size());
  for (size_t i = 0; i < n; ++i)
    rtcimp::CapabilityOut(capabilities[i], (*items)[i]);
}

int nyx_videooption_getRatio(unsigned int publishMask) {
  return static_cast<int>(
      vexo::nyx::PublishVideoOptions(publishMask).getRatio());
}

void nyx_videooption_setRatio(unsigned int* publishMask, int ratio) {
  if (!publishMask)
    return;
  vexo::nyx::PublishVideoOptions options(*publishMask);
  // Changes the ratio part of the mask, its two lowest bits, and leaves the stream settings in the
  // other bits alone.
  options.setRatio(static_cast<vexo::nyx::VideoRatio>(ratio));
  *publishMask = options.getMask();
}

int nyx_videooption_setStreamOptions(unsigned int* publishMask,
                                     int streamType,
                                     int quality,
                                     int codec) {
  if (!publishMask)
    return rtcimp::kCapiIllegalArgument;
  vexo::nyx::PublishVideoOptions options(*publishMask);
  // The mask is written back whatever this returns, so the caller's value afterwards is what the
  // options object holds, not necessarily the value passed in.
  const int rv = options.setStreamOptions(
      static_cast<vexo::nyx::StreamType>(streamType),
      static_cast<vexo::nyx::VideoQuality>(quality),
      static_cast<vexo::nyx::VideoCodec>(codec));
  *publishMask = options.getMask();
  return rv;
}

int nyx_videooption_setStreamOptionsWithCapability(
    unsigned int* publishMask,
    int streamType,
    const NYXCameraCapability* capability,
    int codec) {
  if (!publishMask || !capability)
    return rtcimp::kCapiIllegalArgument;
  vexo::nyx::PublishVideoOptions options(*publishMask);
  // The type of the second argument selects the overload that describes a stream by its capability
  // instead of by a quality level.
  const int rv = options.setStreamOptions(
      static_cast<vexo::nyx::StreamType>(streamType),
      rtcimp::CapabilityIn(*capability),
      static_cast<vexo::nyx::VideoCodec>(codec));
  *publishMask = options.getMask();
  return rv;
}

int nyx_videooption_getStreamCapability(unsigned int publishMask,
                                        int streamType,
                                        NYXCameraCapability* capability) {
  if (!capability)
    return rtcimp::kCapiIllegalArgument;
  const vexo::nyx::CameraCapability read =
      vexo::nyx::PublishVideoOptions(publishMask)
          .getStreamCapability(static_cast<vexo::nyx::StreamType>(streamType));
  // The record is filled before the validity test, so on failure the caller gets what was read,
  // zeros for a stream without a size, and not its own old values.
  rtcimp::CapabilityOut(read, *capability);
  // A size with either side 0 counts as no capability at all.
  return read.width != 0 && read.height != 0 ? rtcimp::kCapiOk
                                             : rtcimp::kCapiIllegalArgument;
}

int nyx_videooption_getStreamQuality(unsigned int publishMask,
                                     int streamType) {
  // A mask that sets nothing still gives an answer: for mask 0 the main stream reads as quality 1.
  // Use nyx_videooption_hasStream to ask whether a stream is there.
  return static_cast<int>(
      vexo::nyx::PublishVideoOptions(publishMask)
          .getStreamQuality(static_cast<vexo::nyx::StreamType>(streamType)));
}

int nyx_videooption_getStreamCodec(unsigned int publishMask, int streamType) {
  return static_cast<int>(
      vexo::nyx::PublishVideoOptions(publishMask)
          .getStreamCodec(static_cast<vexo::nyx::StreamType>(streamType)));
}

int nyx_videooption_hasStream(unsigned int publishMask, int streamType) {
  const vexo::nyx::PublishVideoOptions options(publishMask);
  // The engine has a separate question for each stream, so the number is mapped by hand: 0 main, 1
  // first assist, 2 second assist. Any other number is answered with 0 and not with an error code,
  // which would read as yes.
  switch (streamType) {
    case 0:
      return options.hasMainStream() ? 1 : 0;
    case 1:
      return options.hasAssist1() ? 1 : 0;
    case 2:
      return options.hasAssist2() ? 1 : 0;
    default:
      return 0;
  }
}

}  // extern "C"
