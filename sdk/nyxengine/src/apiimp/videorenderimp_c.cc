// Renders on native windows: the C functions, the render registry that the
// video and screen families share, and the first-frame adapters.

#define NYX_CAPI_SOURCE "../../src/apiimp/videorenderimp_c.cc"

#include "nyx/nyx_capi_render.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_renders.h"

namespace rtcimp {

using vexo::nyx::IVideoRender;
using vexo::nyx::IVideoRenderView;

class CFirstFrameListener : public vexo::nyx::IFirstFrameListener {
 public:
  CFirstFrameListener(NYXFirstFrameCallback callback, IVideoRender* render)
      : callback_(callback), render_(render) {}
  ~CFirstFrameListener() override {}

  void onFirstFrame(IVideoRender* render) override {
    if (callback_)
      callback_(render);
  }
  IVideoRender* render() const { return render_; }

 private:
  NYXFirstFrameCallback callback_;
  IVideoRender* render_;
};

namespace {

// "function logic failed", "cann't found".
constexpr int kLogicFailed = 1001;
constexpr int kNotFound = 1011;

IVideoRenderView* EngineCreateView(int viewId,
                                   void* window,
                                   bool fullscreen,
                                   bool gdi) {
  return IVideoRenderView::CreateVideoRenderView(viewId, window, fullscreen,
                                                 gdi);
}

void EngineDestroyView(IVideoRenderView* view) {
  IVideoRenderView::DestroyVideoRenderView(view);
}

const RenderViewMaker kEngineMaker = {EngineCreateView, EngineDestroyView};

// The registry, the view id counter and the first-frame adapters. Creates
// and destroys may come from several threads, and the first-frame notices
// come on the engine's main thread: one lock, never held while a view or
// the application is called.
struct Renders {
  std::mutex mutex;
  std::list<RenderRecord> records;
  int lastViewId = 0;
  std::vector<std::unique_ptr<CFirstFrameListener>> firstFrames;
  RenderViewMaker maker = kEngineMaker;
};

Renders& TheRenders() {
  static Renders* renders = new Renders;
  return *renders;
}

IVideoRender* RenderOf(NYXHandle render) {
  return static_cast<IVideoRender*>(render);
}

// The view of the record of |render|, null when none has it.
IVideoRenderView* ViewOf(IVideoRender* render) {
  Renders& r = TheRenders();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const RenderRecord& record : r.records)
    if (record.render == render)
      return record.view;
  return nullptr;
}

}  // namespace

RenderRecord findRenderViewByRender(IVideoRender* render) {
  if (!render)
    return RenderRecord();
  Renders& r = TheRenders();
  size_t count;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const RenderRecord& record : r.records)
      if (record.render == render)
        return record;
    count = r.records.size();
  }
  RTLOG(LS_WARNING) << "findRenderViewByRender: render="
                    << static_cast<void*>(render)
                    << ", cann't find render. g_renders=" << count;
  return RenderRecord();
}

RenderRecord findRenderViewByDeviceId(const std::string& deviceId) {
  if (deviceId.empty())
    return RenderRecord();
  Renders& r = TheRenders();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const RenderRecord& record : r.records)
    if (record.deviceId == deviceId)
      return record;
  return RenderRecord();
}

bool SetRenderDeviceId(IVideoRender* render, const std::string& deviceId) {
  if (!render)
    return false;
  Renders& r = TheRenders();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (RenderRecord& record : r.records) {
    if (record.render == render) {
      record.deviceId = deviceId;
      return true;
    }
  }
  return false;
}

void SetRenderViewMaker(const RenderViewMaker* maker) {
  Renders& r = TheRenders();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.maker = maker ? *maker : kEngineMaker;
}

size_t RenderCount() {
  Renders& r = TheRenders();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.records.size();
}

size_t FirstFrameListenerCount() {
  Renders& r = TheRenders();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.firstFrames.size();
}

}  // namespace rtcimp

extern "C" {

int nyx_render_create(NYXHandle* out, void* window, int fullscreen, int gdi) {
  NYX_CAPI_CHECK_POINT(window);
  NYX_CAPI_CHECK_POINT(out);
  rtcimp::Renders& r = rtcimp::TheRenders();
  rtcimp::RenderRecord record;
  rtcimp::RenderViewMaker maker;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const rtcimp::RenderRecord& other : r.records) {
      if (other.window == window) {
        RTLOG(LS_WARNING) << __func__ << ": find render with same window="
                          << window << ",fullscreen=" << fullscreen
                          << ",isgdi=" << gdi;
        return rtcimp::kCapiWrongStatus;
      }
    }
    record.viewId = ++r.lastViewId;
    // Holds the window's place while the view is made, so that a second
    // create on it meanwhile is refused.
    record.window = window;
    record.renderId = 1;
    r.records.push_back(record);
    maker = r.maker;
  }
  // Takes the placeholder out again on every failure.
  auto drop = [&r, window] {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.records.begin(); it != r.records.end(); ++it) {
      if (it->window == window && !it->render) {
        r.records.erase(it);
        return;
      }
    }
  };
  vexo::nyx::IVideoRenderView* view =
      maker.create(record.viewId, window, fullscreen != 0, gdi != 0);
  if (!view) {
    RTLOG(LS_ERROR) << __func__ << ": CreateVideoRenderView failed. window="
                    << window << ",fullscreen=" << fullscreen
                    << ",isgdi=" << gdi;
    drop();
    return rtcimp::kLogicFailed;
  }
  vexo::nyx::IVideoRender* render =
      view->CreateVideoRender(record.renderId, 0, 0.0f, 0.0f, 1.0f, 1.0f);
  if (!render) {
    RTLOG(LS_ERROR) << __func__ << ": CreateVideoRender failed. window="
                    << window << ",fullscreen=" << fullscreen
                    << ",isgdi=" << gdi;
    maker.destroy(view);
    drop();
    return rtcimp::kLogicFailed;
  }
  if (view->StartRender(record.renderId) != 0) {
    RTLOG(LS_ERROR) << __func__ << ": StartRender failed. window=" << window
                    << ",fullscreen=" << fullscreen << ",isgdi=" << gdi;
    view->DeleteVideoRender(record.renderId);
    maker.destroy(view);
    drop();
    return rtcimp::kLogicFailed;
  }
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (rtcimp::RenderRecord& placed : r.records) {
      if (placed.window == window && !placed.render) {
        placed.view = view;
        placed.render = render;
        break;
      }
    }
  }
  *out = render;
  RTLOG(LS_INFO) << __func__ << ": create render=" << static_cast<void*>(render)
                 << ",window=" << window << ",viewId=" << record.viewId
                 << ",renderId=" << record.renderId
                 << ",view=" << static_cast<void*>(view)
                 << ",fullscreen=" << fullscreen << ",isgdi=" << gdi;
  return rtcimp::kCapiOk;
}

int nyx_render_updateSize(NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(render);
  vexo::nyx::IVideoRenderView* view = rtcimp::ViewOf(rtcimp::RenderOf(render));
  if (!view) {
    RTLOG(LS_WARNING) << __func__ << ": render=" << render
                      << ", cann't find render.";
    return rtcimp::kNotFound;
  }
  view->UpdateSize();
  return rtcimp::kCapiOk;
}

int nyx_render_setScalingType(NYXHandle render, int scalingType) {
  NYX_CAPI_CHECK_HANDLE(render);
  vexo::nyx::IVideoRenderView* view = rtcimp::ViewOf(rtcimp::RenderOf(render));
  if (!view) {
    RTLOG(LS_WARNING) << __func__ << ": render=" << render
                      << ", cann't find render.";
    return rtcimp::kNotFound;
  }
  view->SetScalingType(1, scalingType);
  return rtcimp::kCapiOk;
}

int nyx_render_destory(NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(render);
  rtcimp::Renders& r = rtcimp::TheRenders();
  rtcimp::RenderRecord record;
  rtcimp::RenderViewMaker maker;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.records.begin(); it != r.records.end(); ++it) {
      if (it->render == render) {
        record = *it;
        r.records.erase(it);
        break;
      }
    }
    maker = r.maker;
  }
  if (!record.found()) {
    RTLOG(LS_WARNING) << __func__ << ": destory render=" << render
                      << ", cann't find render.";
    return rtcimp::kNotFound;
  }
  if (record.view) {
    record.view->DeleteVideoRender(record.renderId);
    maker.destroy(record.view);
  }
  // The render can no longer tell its first frame: its adapter goes with
  // it, so that a later render at the same address can register again.
  std::unique_ptr<rtcimp::CFirstFrameListener> gone;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.firstFrames.begin(); it != r.firstFrames.end(); ++it) {
      if ((*it)->render() == render) {
        gone = std::move(*it);
        r.firstFrames.erase(it);
        break;
      }
    }
  }
  RTLOG(LS_INFO) << __func__ << ": destory render=" << render
                 << ",window=" << record.window
                 << ",view=" << static_cast<void*>(record.view);
  return rtcimp::kCapiOk;
}

int nyx_render_enableCapture(NYXHandle render, int enable) {
  NYX_CAPI_CHECK_HANDLE(render);
  return rtcimp::RenderOf(render)->EnableCapture(enable == 1);
}

int nyx_render_captureImage(NYXHandle render,
                            const char* fileName,
                            int quality) {
  NYX_CAPI_CHECK_POINT(fileName);
  NYX_CAPI_CHECK_HANDLE(render);
  return rtcimp::RenderOf(render)->CaptureImage(fileName, quality);
}

int nyx_render_setFirstFrameListener(NYXHandle render,
                                     NYXFirstFrameCallback cb) {
  NYX_CAPI_CHECK_HANDLE(render);
  vexo::nyx::IVideoRender* target = rtcimp::RenderOf(render);
  rtcimp::Renders& r = rtcimp::TheRenders();
  rtcimp::CFirstFrameListener* adapter;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& a : r.firstFrames)
      if (a->render() == target)
        return rtcimp::kCapiOk;
    r.firstFrames.emplace_back(new rtcimp::CFirstFrameListener(cb, target));
    adapter = r.firstFrames.back().get();
  }
  target->setFirstFrameListener(adapter);
  return rtcimp::kCapiOk;
}

}  // extern "C"
