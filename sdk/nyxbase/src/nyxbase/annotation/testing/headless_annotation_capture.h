#pragma once

// The controller with the windows of a test: both drawing contexts paint
// into recording renderers, the annotated window shows its content at a
// rectangle the test sets, and the window operations are counted. The
// capture context paints into the renderer the pre-capture target names.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/testing/recording_tool_renderer.h"

namespace rtcimp {

class HeadlessAnnotationCapture : public AnnotationCapture {
 public:
  explicit HeadlessAnnotationCapture(vexo::nyx::IMAnnotation* module = nullptr,
                                     vexo::nyx::IRoom* room = nullptr)
      : AnnotationCapture(module, room) {
    std::unique_ptr<NYXContext> context(new NYXContext());
    context->SetRenderer(&screen);
    context->SetDrawWindow(vexo::nyx::WindowId(0x10));
    context->SetDisplayWindow(vexo::nyx::WindowId(0x20));
    SetContexts(std::move(context), std::unique_ptr<NYXContext>(new NYXContext()));
  }
  ~HeadlessAnnotationCapture() override {}

  // What the windows were asked to do, by operation name.
  int count(const std::string& op) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = counts_.find(op);
    return found == counts_.end() ? 0 : found->second;
  }

  tagRect GetWindowDisplayRect() override { return window_rect; }
  void InitializeWindow() override { Count("InitializeWindow"); }
  void UninitializeWindow() override { Count("UninitializeWindow"); }
  void SelectMode() override { Count("SelectMode"); }
  void DrawMode() override { Count("DrawMode"); }
  void ShowHighlightText(const tagPoint& start,
                         const tagPoint&,
                         const tagColor&,
                         const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_["ShowHighlightText"];
    highlight_text = text;
    highlight_at = start;
  }
  void HideHighlightText() override { Count("HideHighlightText"); }
  void ShowHighlightPoint(const tagPoint& point, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_["ShowHighlightPoint"];
    highlight_at = point;
  }
  void HideHighlightPoint() override { Count("HideHighlightPoint"); }
  void RepaintWindow() override {
    ++repaints;
    AnnotationCapture::RepaintWindow();
  }

  tagRect window_rect = tagRect(0, 0, 800, 600);
  RecordingToolRenderer screen;
  // Read once the threads are done.
  std::string highlight_text;
  tagPoint highlight_at;
  std::atomic<int> repaints{0};

 protected:
  // |target| is the renderer of the frame in these tests.
  void PrepareCaptureContext(void*, void* target) override {
    GetCaptureContext()->SetRenderer(static_cast<ToolRenderer*>(target));
  }

 private:
  void Count(const char* op) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[op];
  }

  // The room's thread reaches the highlight windows too.
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
};

}  // namespace rtcimp
