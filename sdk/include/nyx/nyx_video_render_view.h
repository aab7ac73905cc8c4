#pragma once

// Video shown in one of the application's windows: a view made on the
// window hands out render objects, each laid over a rectangle of the
// window's client area given in fractions (0, 0, 1, 1 is all of it).

#include <stdint.h>

#include "nyx/nyx_video_render.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXBASE_API IVideoRenderView {
 public:
  // |useGdi|: every render object is a child window of its own with its own
  // thread (viewId and fullscreen are not used); otherwise one render
  // module draws every render object of the view into |window|. Null when
  // the view cannot be made.
  static IVideoRenderView* CreateVideoRenderView(int viewId,
                                                 void* window,
                                                 bool fullscreen,
                                                 bool useGdi);
  // Deletes the view with every render object it made; null is ignored.
  static void DestroyVideoRenderView(IVideoRenderView* view);

  // Scaling type 1 is the default; for child-window renders 2 keeps the
  // picture's aspect ratio with black bars and the others stretch.
  virtual IVideoRender* CreateVideoRender(unsigned renderId,
                                          unsigned zOrder,
                                          int scalingType,
                                          float left,
                                          float top,
                                          float right,
                                          float bottom) = 0;
  virtual IVideoRender* CreateVideoRender(unsigned renderId,
                                          unsigned zOrder,
                                          float left,
                                          float top,
                                          float right,
                                          float bottom) = 0;
  // 0, or 1011 for an unknown id.
  virtual int DeleteVideoRender(unsigned renderId) = 0;
  virtual int StartRender(unsigned renderId) = 0;
  virtual int StopRender(unsigned renderId) = 0;
  virtual bool SetScalingType(unsigned renderId, int scalingType) = 0;
  virtual int GetScalingType(unsigned renderId) = 0;
  // After the window was resized; 1001 where the renders follow by
  // themselves.
  virtual int UpdateSize() = 0;
  virtual int SetBitmap(const void* bitmap,
                        uint8_t pictureId,
                        const void* colorKey,
                        float left,
                        float top,
                        float right,
                        float bottom) = 0;
  // Keeps its place for later use; nothing calls it.
  virtual int Reserved(int32_t p1,
                       int32_t p2,
                       int32_t p3,
                       int32_t p4,
                       int32_t p5,
                       int32_t p6,
                       int32_t p7,
                       int32_t p8,
                       int32_t p9,
                       int32_t p10,
                       int32_t p11,
                       int32_t p12,
                       int32_t p13,
                       int32_t p14,
                       int32_t p15) = 0;
  // |text| is UTF-8 of |textLength| bytes.
  virtual int SetText(uint8_t textId,
                      const char* text,
                      int textLength,
                      unsigned textColor,
                      unsigned backgroundColor,
                      float left,
                      float top,
                      float right,
                      float bottom) = 0;

 protected:
  virtual ~IVideoRenderView();
};

}  // namespace nyx
}  // namespace vexo
