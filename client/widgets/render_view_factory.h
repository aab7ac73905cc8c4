#pragma once

// Where the views' render surfaces get their SDK render views. The SDK's
// own functions unless a test installs a recording double.

namespace vexo {
namespace nyx {
class IVideoRenderView;
}
}  // namespace vexo

class RenderViewFactory {
 public:
  virtual ~RenderViewFactory() = default;
  virtual vexo::nyx::IVideoRenderView* create(int id,
                                              void* window,
                                              bool fullScreen,
                                              bool useGdi) = 0;
  virtual void destroy(vexo::nyx::IVideoRenderView* view) = 0;
};

// Installs |factory| (not owned); null restores the SDK's.
void setRenderViewFactory(RenderViewFactory* factory);
RenderViewFactory* renderViewFactory();
