/* Sharing the own screen or a window in a room, subscribing to the screens
 * of others, drawing them into renders (nyx_capi_render.h), annotation
 * over shared screens, and the lists of published, subscribed and
 * shareable screens. */
#ifndef NYX_CAPI_SCREEN_H_
#define NYX_CAPI_SCREEN_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Events of a room's screen module; a null entry drops its event. Texts
 * and records are valid only during the call. */
typedef struct NYXScreenCallback {
  void (*onScreenStatusNotify)(NYXHandle screen, int status,
                               const char* screenId);
  void (*onScreenDataNotify)(NYXHandle screen, int level,
                             const char* description, const char* screenId);
  void (*onPublishScreenNotify)(NYXHandle screen,
                                const NYXScreenWindow* screenWindow);
  void (*onUnpublishScreenNotify)(NYXHandle screen,
                                  const NYXScreenWindow* screenWindow);
  void (*onSubscribeResult)(NYXHandle screen, int result,
                            const char* screenId);
  void (*onUnsubscribeResult)(NYXHandle screen, int result,
                              const char* screenId);
  void (*onPublishScreenResult)(NYXHandle screen, int result,
                                const char* screenId);
  void (*onUnpublishScreenResult)(NYXHandle screen, int result,
                                  const char* screenId);
} NYXScreenCallback;

/* The screen module of |room| into *screen; the first table stays in force
 * until nyx_screen_uninit (nyx_room_uninit ends it too). */
NYX_C_API int nyx_screen_init(NYXHandle room, const NYXScreenCallback* cb,
                              NYXHandle* screen);
/* 1015 while the engine is not working (the table stays in force). */
NYX_C_API int nyx_screen_uninit(NYXHandle screen);
NYX_C_API int nyx_screen_publishScreen(NYXHandle screen,
                                       const NYXScreenWindow* screenWindow);
NYX_C_API int nyx_screen_unpublishScreen(NYXHandle screen);
NYX_C_API int nyx_screen_swithToScreen(NYXHandle screen, const char* screenId);
NYX_C_API int nyx_screen_updateScreenData(NYXHandle screen,
                                          const char* screenId, int level,
                                          const char* description);
NYX_C_API int nyx_screen_subscribe(NYXHandle screen, const char* screenId);
NYX_C_API int nyx_screen_unsubscribe(NYXHandle screen, const char* screenId);

/* Lists: the count function takes a snapshot and returns its size (0 for
 * a null handle or before nyx_screen_init); the index and array functions
 * read that snapshot (1008 past its end). */
NYX_C_API int nyx_screen_getPublishedScreenCount(NYXHandle screen);
NYX_C_API int nyx_screen_getPublishedScreen(NYXHandle screen,
                                            unsigned int index,
                                            NYXScreenWindow* screenWindow);
NYX_C_API int nyx_screen_getPublishedScreens(NYXHandle screen,
                                             unsigned int* count,
                                             NYXScreenWindow** items);
NYX_C_API int nyx_screen_getSubscribedScreenCount(NYXHandle screen);
NYX_C_API int nyx_screen_getSubscribedScreen(NYXHandle screen,
                                             unsigned int index,
                                             NYXScreenWindow* screenWindow);
NYX_C_API int nyx_screen_getSubscribedScreens(NYXHandle screen,
                                              unsigned int* count,
                                              NYXScreenWindow** items);
/* The own screens and windows that can be shared. */
NYX_C_API int nyx_screen_getScreenWindowCount(NYXHandle screen);
NYX_C_API int nyx_screen_getScreenWindow(NYXHandle screen, unsigned int index,
                                         NYXScreenWindow* screenWindow);
NYX_C_API int nyx_screen_getScreenWindows(NYXHandle screen,
                                          unsigned int* count,
                                          NYXScreenWindow** items);

NYX_C_API int nyx_screen_attachRender(NYXHandle screen, const char* screenId,
                                      NYXHandle render);
NYX_C_API int nyx_screen_detachRender(NYXHandle screen, NYXHandle render);
/* Detaches every render attached to the screen; 0. */
NYX_C_API int nyx_screen_detachRenderWithDeviceId(NYXHandle screen,
                                                  const char* screenId);
NYX_C_API int nyx_screen_startAnnotation(NYXHandle screen,
                                         const char* screenId);
NYX_C_API int nyx_screen_stopAnnotation(NYXHandle screen,
                                        const char* screenId);
/* Annotation over another participant's screen shown in |render|. */
NYX_C_API int nyx_screen_startOtherAnnotation(NYXHandle screen,
                                              const char* screenId,
                                              NYXHandle render);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_SCREEN_H_ */
