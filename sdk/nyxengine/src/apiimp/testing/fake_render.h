#pragma once

// Render views and renders of the tests' own, put in place of the engine's
// through SetRenderViewMaker: each view carries scripted failures and
// records what the C layer asked of it.

#include <string>
#include <vector>

#include "nyx/nyx_video_render.h"
#include "nyx/nyx_video_render_view.h"
#include "src/apiimp/capi_renders.h"

namespace rtcimp {
namespace testing {

class FakeRender : public vexo::nyx::IVideoRender {
 public:
  ~FakeRender() override {}
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame*) override {
    // A frame drawn tells the listener once, as the engine's renders do.
    if (firstFrame) {
      vexo::nyx::IFirstFrameListener* l = firstFrame;
      firstFrame = nullptr;
      l->onFirstFrame(this);
    }
  }
  int EnableCapture(bool enable) override {
    captureEnabled = enable;
    return 0;
  }
  int CaptureImage(const std::string& path, int quality) override {
    capturedPath = path;
    capturedQuality = quality;
    return captureEnabled ? 0 : 1015;
  }
  int setFirstFrameListener(vexo::nyx::IFirstFrameListener* l) override {
    firstFrame = l;
    ++firstFrameSets;
    return 0;
  }

  bool captureEnabled = false;
  std::string capturedPath;
  int capturedQuality = -1;
  vexo::nyx::IFirstFrameListener* firstFrame = nullptr;
  int firstFrameSets = 0;
};

class FakeRenderView : public vexo::nyx::IVideoRenderView {
 public:
  // The script of the next views made and what became of them.
  struct Script {
    bool failView = false;
    bool failRender = false;
    int startResult = 0;
    int made = 0;
    int alive = 0;
    std::vector<int> viewIds;
    std::vector<bool> gdiFlags;
  };
  static Script& script() {
    static Script* s = new Script;
    return *s;
  }
  static const RenderViewMaker& maker() {
    static const RenderViewMaker m = {Create, Destroy};
    return m;
  }

  vexo::nyx::IVideoRender* CreateVideoRender(unsigned id,
                                             unsigned z,
                                             int,
                                             float l,
                                             float t,
                                             float r,
                                             float b) override {
    return CreateVideoRender(id, z, l, t, r, b);
  }
  vexo::nyx::IVideoRender* CreateVideoRender(unsigned id,
                                             unsigned,
                                             float l,
                                             float t,
                                             float r,
                                             float b) override {
    if (script().failRender || render)
      return nullptr;
    renderId = static_cast<int>(id);
    whole = l == 0.0f && t == 0.0f && r == 1.0f && b == 1.0f;
    render = new FakeRender;
    return render;
  }
  int DeleteVideoRender(unsigned id) override {
    if (!render || static_cast<int>(id) != renderId)
      return 1011;
    delete render;
    render = nullptr;
    return 0;
  }
  int StartRender(unsigned) override {
    ++starts;
    return script().startResult;
  }
  int StopRender(unsigned) override { return 0; }
  bool SetScalingType(unsigned id, int type) override {
    scaling.push_back(static_cast<int>(id) * 100 + type);
    return true;
  }
  int GetScalingType(unsigned) override { return 1; }
  int UpdateSize() override {
    ++updates;
    return 1001;
  }
  int SetBitmap(const void*, uint8_t, const void*, float, float, float,
                float) override {
    return 0;
  }
  int Reserved(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t) override {
    return 0;
  }
  int SetText(uint8_t, const char*, int, unsigned, unsigned, float, float,
              float, float) override {
    return 0;
  }

  FakeRender* render = nullptr;
  int renderId = -1;
  bool whole = false;
  int starts = 0;
  int updates = 0;
  std::vector<int> scaling;

 protected:
  ~FakeRenderView() override { delete render; }

 private:
  static vexo::nyx::IVideoRenderView* Create(int viewId,
                                              void*,
                                              bool,
                                              bool gdi) {
    Script& s = script();
    s.viewIds.push_back(viewId);
    s.gdiFlags.push_back(gdi);
    if (s.failView)
      return nullptr;
    ++s.made;
    ++s.alive;
    return new FakeRenderView;
  }
  static void Destroy(vexo::nyx::IVideoRenderView* view) {
    if (!view)
      return;
    --script().alive;
    delete static_cast<FakeRenderView*>(view);
  }
};

}  // namespace testing
}  // namespace rtcimp
