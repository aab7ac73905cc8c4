/* Renders on the application's native windows (an X11 window id carried
 * in the pointer-sized argument): one render per window, attached to a
 * camera or a shared screen with the video and screen families, with
 * snapshots of the last frame and a notice of the first one. */
#ifndef NYX_CAPI_RENDER_H_
#define NYX_CAPI_RENDER_H_

#include "nyx/nyx_capi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called once, on the engine's main thread, when the render has drawn its
 * first frame. */
typedef void (*NYXFirstFrameCallback)(NYXHandle render);

/* Makes a view on |window| with one render over all of it into *render
 * (written only on success): a child-window view when |gdi| is non-zero,
 * else one drawn by the view's render module. 1015 when the window already
 * carries a render, 1001 when the view or its render cannot be made or
 * started (nothing stays behind). */
NYX_C_API int nyx_render_create(NYXHandle* render, void* window,
                                int fullscreen, int gdi);
/* After the window was resized; 1011 for a render not made here. */
NYX_C_API int nyx_render_updateSize(NYXHandle render);
NYX_C_API int nyx_render_setScalingType(NYXHandle render, int scalingType);
/* Deletes the render and its view; 1011 for a render not made here (or
 * destroyed before). */
NYX_C_API int nyx_render_destory(NYXHandle render);
/* Only 1 enables keeping the last frame for nyx_render_captureImage; any
 * other value disables it and drops the kept frame. */
NYX_C_API int nyx_render_enableCapture(NYXHandle render, int enable);
/* Saves the last kept frame: a BMP file when the name ends in ".bmp" (any
 * letter case), else a JPEG file of |quality| (1 to 100). 1015 while
 * capture is not enabled, 1034 before a frame was kept. */
NYX_C_API int nyx_render_captureImage(NYXHandle render, const char* fileName,
                                      int quality);
/* The first callback given for a render stays; later ones are ignored. */
NYX_C_API int nyx_render_setFirstFrameListener(NYXHandle render,
                                               NYXFirstFrameCallback cb);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_RENDER_H_ */
