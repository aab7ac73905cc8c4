/* The video of a room (local cameras: preview, publish, mute, switch;
 * other participants' cameras: subscribe, quality; renders), the camera
 * devices of its video module, and the option masks of camera records. */
#ifndef NYX_CAPI_VIDEO_H_
#define NYX_CAPI_VIDEO_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Events of a room's video; a null entry drops its event. Texts and
 * cameras are valid only during the call. */
typedef struct NYXVideoCallback {
  void (*onCameraStatusNotify)(NYXHandle video, int status,
                               const char* deviceId);
  void (*onCameraDataNotify)(NYXHandle video, int level,
                             const char* description, const char* deviceId);
  void (*onPublishCameraNotify)(NYXHandle video, const NYXCamera* camera);
  void (*onUnpublishCameraNotify)(NYXHandle video, const NYXCamera* camera);
  void (*onSubscribeResult)(NYXHandle video, int result,
                            const char* deviceId);
  void (*onUnsubscribeResult)(NYXHandle video, int result,
                              const char* deviceId);
  void (*onPublishLocalResult)(NYXHandle video, int result,
                               const char* deviceId);
  void (*onUnpublishLocalResult)(NYXHandle video, int result,
                                 const char* deviceId);
} NYXVideoCallback;

/* The video of |room| into *video; the first table of a room's video stays
 * in force until nyx_video_uninit. */
NYX_C_API int nyx_video_init(NYXHandle room, const NYXVideoCallback* cb,
                             NYXHandle* video);
/* NYX_ERR_WRONG_STATUS while the engine does not work. */
NYX_C_API int nyx_video_uninit(NYXHandle video);
NYX_C_API int nyx_video_setVideoBitrate(NYXHandle video, const char* deviceId,
                                        int minBitrateBps, int maxBitrateBps);
/* |render| is a handle of nyx_render_create. */
NYX_C_API int nyx_video_previewLocalCamera(NYXHandle video, NYXHandle render);
NYX_C_API int nyx_video_previewLocalCameraWithDeviceId(NYXHandle video,
                                                       const char* deviceId,
                                                       NYXHandle render);
/* |capturer| is a handle of nyx_fakeVideoCapturer_create. On success the
 * camera's id is replaced by the id the camera runs under. */
NYX_C_API int nyx_video_previewLocalCameraWithFakeCapturer(NYXHandle video,
                                                           NYXCamera* camera,
                                                           NYXHandle capturer,
                                                           NYXHandle render);
NYX_C_API int nyx_video_unpreviewLocalCamera(NYXHandle video);
NYX_C_API int nyx_video_unpreviewLocalCameraWithDeviceId(NYXHandle video,
                                                         const char* deviceId);
/* Captures the camera with the capability's width, height and frame rate
 * from now on. */
NYX_C_API int nyx_video_updateCaptureCapability(
    NYXHandle video, const char* deviceId,
    const NYXCameraCapability* capability);
NYX_C_API int nyx_video_publishLocalCamera(NYXHandle video);
NYX_C_API int nyx_video_publishLocalCameraWithDevice(NYXHandle video,
                                                     const NYXCamera* camera);
/* As the preview: the camera's id is written back on success. */
NYX_C_API int nyx_video_publishLocalCameraWithFakeCapturer(NYXHandle video,
                                                           NYXCamera* camera,
                                                           NYXHandle capturer);
NYX_C_API int nyx_video_unpublishLocalCamera(NYXHandle video);
NYX_C_API int nyx_video_unpublishLocalCameraWithDeviceId(NYXHandle video,
                                                         const char* deviceId);
NYX_C_API int nyx_video_switchLocalCamera(NYXHandle video, const char* fromId,
                                          const char* toId);
NYX_C_API int nyx_video_muteLocalCamera(NYXHandle video, const char* deviceId);
NYX_C_API int nyx_video_unmuteLocalCamera(NYXHandle video,
                                          const char* deviceId);
NYX_C_API int nyx_video_subscribe(NYXHandle video, const char* deviceId);
/* |quality| 1 low, 2 normal, 4 high. */
NYX_C_API int nyx_video_changeSubscribedVideoQuality(NYXHandle video,
                                                     const char* deviceId,
                                                     int quality);
NYX_C_API int nyx_video_unsubscribe(NYXHandle video, const char* deviceId);
/* 1 or 0; 0 for a null handle or id (also logged). */
NYX_C_API int nyx_video_isCameraPublished(NYXHandle video,
                                          const char* deviceId);
NYX_C_API int nyx_video_isCameraSubscribed(NYXHandle video,
                                           const char* deviceId);
/* Takes a snapshot of the published cameras and returns their number (0
 * for a null handle or before nyx_video_init); the index and array
 * functions read the last snapshot only. */
NYX_C_API int nyx_video_getPublishedCameraCount(NYXHandle video);
NYX_C_API int nyx_video_getPublishedCamera(NYXHandle video, unsigned int index,
                                           NYXCamera* camera);
/* At most *count cameras into *items; *count becomes the number written. */
NYX_C_API int nyx_video_getPublishedCameras(NYXHandle video,
                                            unsigned int* count,
                                            NYXCamera** items);
/* The same over the subscribed cameras. */
NYX_C_API int nyx_video_getSubscribedCameraCount(NYXHandle video);
NYX_C_API int nyx_video_getSubscribedCamera(NYXHandle video,
                                            unsigned int index,
                                            NYXCamera* camera);
NYX_C_API int nyx_video_getSubscribedCameras(NYXHandle video,
                                             unsigned int* count,
                                             NYXCamera** items);
/* Ask the camera's owner to publish or unpublish it. */
NYX_C_API int nyx_video_remotecmdPublishCamera(NYXHandle video,
                                               const NYXCamera* camera);
NYX_C_API int nyx_video_remotecmdUnpublishCamera(NYXHandle video,
                                                 const char* deviceId);
/* Draws the camera in the render; the render remembers the camera until it
 * is detached. */
NYX_C_API int nyx_video_attachRender(NYXHandle video, const char* deviceId,
                                     NYXHandle render);
NYX_C_API int nyx_video_detachRender(NYXHandle video, NYXHandle render);
/* Detaches every render that shows the camera; 0. */
NYX_C_API int nyx_video_detachRenderWithDeviceId(NYXHandle video,
                                                 const char* deviceId);

/* Cameras plugged in and out; a null entry drops its event. */
typedef struct NYXVideoDeviceCallback {
  void (*onCameraPlugin)(NYXHandle cameraDevice, const NYXCamera* camera);
  void (*onCameraPlugout)(NYXHandle cameraDevice, const NYXCamera* camera);
} NYXVideoDeviceCallback;

/* The camera device of |video| into *cameraDevice; the first table stays in
 * force until nyx_videodevice_uninit. */
NYX_C_API int nyx_videodevice_init(NYXHandle video,
                                   const NYXVideoDeviceCallback* cb,
                                   NYXHandle* cameraDevice);
NYX_C_API int nyx_videodevice_uninit(NYXHandle cameraDevice);
/* 1011 for an id the device does not know (the record is left alone). */
NYX_C_API int nyx_videodevice_getCamera(NYXHandle cameraDevice,
                                        const char* deviceId,
                                        NYXCamera* camera);
/* Counts are 0 for a null handle or id (also logged). Remote cameras and
 * capabilities are read afresh by every call. */
NYX_C_API int nyx_videodevice_getRemoteCameraCount(NYXHandle cameraDevice,
                                                   const char* userId);
NYX_C_API int nyx_videodevice_getRemoteCameras(NYXHandle cameraDevice,
                                               const char* userId,
                                               unsigned int* count,
                                               NYXCamera** items);
/* The local cameras: a snapshot kept with the room's video, so both
 * nyx_video_init and nyx_videodevice_init must have been called. */
NYX_C_API int nyx_videodevice_getLocalCameraCount(NYXHandle cameraDevice);
NYX_C_API int nyx_videodevice_getLocalCamera(NYXHandle cameraDevice,
                                             unsigned int index,
                                             NYXCamera* camera);
NYX_C_API int nyx_videodevice_getLocalCameras(NYXHandle cameraDevice,
                                              unsigned int* count,
                                              NYXCamera** items);
/* Takes the VIDEO handle. The id of the local camera of |cameraType| (1
 * front, 2 back; empty when there is none), terminated inside the buffer,
 * *length set to its length; 1008 when the buffer has no room for the id
 * and its terminator. */
NYX_C_API int nyx_videodevice_getLocalCameraIdByType(NYXHandle video,
                                                     int cameraType,
                                                     char* buffer,
                                                     unsigned int* length);
NYX_C_API int nyx_videodevice_getCameraCapabilitiesCount(
    NYXHandle cameraDevice, const char* deviceId);
NYX_C_API int nyx_videodevice_getCameraCapabilities(
    NYXHandle cameraDevice, const char* deviceId, unsigned int* count,
    NYXCameraCapability** items);
/* A cleared record when no default camera is set. */
NYX_C_API int nyx_videodevice_getDefaultCamera(NYXHandle cameraDevice,
                                               NYXCamera* camera);
NYX_C_API int nyx_videodevice_setDefaultCamera(NYXHandle cameraDevice,
                                               const char* deviceId);
/* Takes the VIDEO handle: sends the camera's level and description to the
 * others (their onCameraDataNotify). */
NYX_C_API int nyx_videodevice_updateCameraData(NYXHandle video,
                                               const char* deviceId, int level,
                                               const char* description);

/* The option masks of camera records (deviceOptions, publishOptions). A
 * mask carries no stream capabilities: nyx_videooption_hasStream is 0 and
 * nyx_videooption_getStreamCapability 1008 for every mask. */
NYX_C_API int nyx_videooption_hasQuality(unsigned int deviceMask,
                                         int quality);
NYX_C_API int nyx_videooption_getCapabilitiesCount(unsigned int deviceMask);
/* With *items null: *count becomes the number of capabilities. Else at most
 * *count capabilities are written to *items and *count is left as it was. */
NYX_C_API void nyx_videooption_getCapabilities(unsigned int deviceMask,
                                               unsigned int* count,
                                               NYXCameraCapability** items);
NYX_C_API int nyx_videooption_getRatio(unsigned int publishMask);
NYX_C_API void nyx_videooption_setRatio(unsigned int* publishMask, int ratio);
/* |streamType| 0 main, 1 assist 1, 2 assist 2; the mask is written back
 * whatever the result. */
NYX_C_API int nyx_videooption_setStreamOptions(unsigned int* publishMask,
                                               int streamType, int quality,
                                               int codec);
NYX_C_API int nyx_videooption_setStreamOptionsWithCapability(
    unsigned int* publishMask, int streamType,
    const NYXCameraCapability* capability, int codec);
NYX_C_API int nyx_videooption_getStreamCapability(
    unsigned int publishMask, int streamType, NYXCameraCapability* capability);
NYX_C_API int nyx_videooption_getStreamQuality(unsigned int publishMask,
                                               int streamType);
NYX_C_API int nyx_videooption_getStreamCodec(unsigned int publishMask,
                                             int streamType);
NYX_C_API int nyx_videooption_hasStream(unsigned int publishMask,
                                        int streamType);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_VIDEO_H_ */
