/* Video that the application produces itself: a capturer that the video
 * family previews or publishes like a camera
 * (nyx_video_publishLocalCameraWithFakeCapturer) and that the application
 * feeds with raw or encoded frames while the engine captures from it. */
#ifndef NYX_CAPI_FAKEVIDEO_H_
#define NYX_CAPI_FAKEVIDEO_H_

#include "nyx/nyx_capi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* When the engine starts and stops taking frames from the capturer. They
 * run on the thread on which the capturer posts them, not necessarily the
 * engine's main thread; a null entry is skipped. */
typedef struct NYXFakeVideoCallback {
  void (*onCaptureStart)(void);
  void (*onCaptureStop)(void);
} NYXFakeVideoCallback;

/* A capturer of |fourcc| frames (H.264 and H.265 give one of encoded
 * frames) into *capturer. Offering the same table again (the same address)
 * gives back the capturer made for it, whatever the other arguments, until
 * that capturer is destroyed. 1001 with a null handle when no capturer can
 * be made. */
NYX_C_API int nyx_fakeVideoCapturer_create(NYXHandle* capturer, int fourcc,
                                           int isScreen,
                                           const NYXFakeVideoCallback* cb);
/* Whether the engine captures from it now (false for a null handle). */
NYX_C_API bool nyx_fakeVideoisRunning(NYXHandle capturer);
/* Null is accepted; 0. */
NYX_C_API int nyx_fakeVideoCapturer_destory(NYXHandle capturer);
/* One raw frame; |timeStamp| in nanoseconds, 0 for its arrival; |rotation|
 * 0, 90, 180, 270 or 360. 1015 while not running, 1008 for a frame that
 * does not match its format and size. */
NYX_C_API int nyx_fakeVideoCapturer_inputCapturedFrame(
    NYXHandle capturer, unsigned long long timeStamp, int fourcc, int width,
    int height, const unsigned char* data, unsigned int size, int rotation,
    bool flag);
/* One encoded access unit (Annex B); 1004 on a capturer of raw frames. */
NYX_C_API int nyx_fakeVideoCapturer_inputEncodedFrame(
    NYXHandle capturer, unsigned long long timeStamp, int width, int height,
    const unsigned char* data, unsigned int size);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_FAKEVIDEO_H_ */
