/*
 * Picks one of two render view implementations behind the SDK's interface and deletes either
 * through that interface.
 */
#include "nyx/nyx_video_render_view.h"

#include <new>

#include "src/nyxbase/videorender/videorenderviewgdi.h"
#include "src/nyxbase/videorender/videorenderviewimp.h"

namespace vexo {
namespace nyx {

IVideoRenderView::~IVideoRenderView() {}

IVideoRenderView* IVideoRenderView::CreateVideoRenderView(int viewId,
                                                          void* window,
                                                          bool fullscreen,
                                                          bool useGdi) {
  // This view takes the window alone; viewId and fullscreen have no effect on it. Either branch
  // gives null when the view cannot be allocated.
  if (useGdi)
    return new (std::nothrow) rtcimp::VideoRenderViewGdi(window);
  return new (std::nothrow)
      rtcimp::VideoRenderViewImp(viewId, window, fullscreen);
}

void IVideoRenderView::DestroyVideoRenderView(IVideoRenderView* view) {
  delete view;
}

}  // namespace nyx
}  // namespace vexo
