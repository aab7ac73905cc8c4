#pragma once

// The annotation controller with its windows: display, drawing and input
// windows over the target, the toolbar, the highlight windows and the
// whiteboard. A thread "AnnotationWindowControl" checks a window or
// whiteboard target's place every 100 ms and posts a placement to the
// window thread (the one that calls start), which owns every window.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>

#include "nyx_os/window_messages.h"
#include "src/nyxbase/annotation/annotationcapture.h"

namespace rtcimp {

class DisplayWindowWTL;
class DrawWindowWTL;
class HighlightPointBitmapWindowWTL;
class HighlightTextWindowWTL;
class ToolBar;
class WhiteboardWindowWTL;
class SurfaceToolRenderer;
class WindowToolRenderer;

enum : uint32_t {
  kMsgPlaceWindows = 0x0590,
  kMsgPlaceIgnored = 0x0591,
  kMsgCloseWhiteboard = 0x082D,
};

class AnnotationCaptureWTL : public AnnotationCapture,
                             public nyx_os::WindowHandler {
 public:
  AnnotationCaptureWTL(vexo::nyx::IMAnnotation* module,
                       bool showToolbar,
                       bool ownerTools,
                       vexo::nyx::IRoom* room);
  ~AnnotationCaptureWTL() override;

  int setApplicationWindow(const vexo::nyx::WindowId& window,
                           bool isWhiteboard) override;
  int setDesktop(const vexo::nyx::DesktopId& desktop) override;
  int getMessageWindowId(vexo::nyx::WindowId& window) override;
  int getDisplayWindowId(vexo::nyx::WindowId& window) override;
  void setDisplayRect(const tagRect& rect) override;
  void OnPreCaptured(void* window, void* target) override;
  void InitializeWindow() override;
  void UninitializeWindow() override;
  void RepaintWindow() override;
  void SelectMode() override;
  void DrawMode() override;
  tagRect GetWindowDisplayRect() override;

  // Whiteboard, highlights and snapshot.
  vexo::nyx::WindowId CreateWhiteBoardWnd(int x,
                                          int y,
                                          int width,
                                          int height,
                                          vexo::nyx::WindowId parent) override;
  void SetWhiteBoardTitle(vexo::nyx::WindowId window,
                          std::string title) override;
  void SetWhiteBoardBkground(tagColor color) override;
  void SetWhiteBoardBkgroundfilename(std::string file, bool paintNow) override;
  void ShowHighlightText(const tagPoint& start,
                         const tagPoint& end,
                         const tagColor& color,
                         const std::string& text) override;
  void HideHighlightText() override;
  void ShowHighlightPoint(const tagPoint& point, bool moving) override;
  void HideHighlightPoint() override;
  int save() override;
  // The wall clock of snapshot names (time(nullptr) unless set).
  void SetWallClockForTesting(time_t (*clock)()) { wall_clock_ = clock; }
  WhiteboardWindowWTL* whiteboard_window() const {
    return whiteboard_wnd_.get();
  }
  HighlightTextWindowWTL* highlight_text_window() const {
    return highlight_text_wnd_.get();
  }
  HighlightPointBitmapWindowWTL* highlight_point_window() const {
    return highlight_point_wnd_.get();
  }

  tagRect GetTargetClientSize(const vexo::nyx::WindowId& window);
  tagRect GetTargetWindowSize(const vexo::nyx::WindowId& window);
  tagRect GetTargetClientRect(const vexo::nyx::WindowId& window);
  tagRect GetTargetWindowRect(const vexo::nyx::WindowId& window);
  tagRect GetDesktopRect();
  tagRect GetMonitorRectOfWindow(const vexo::nyx::WindowId& window);
  tagRect GetMonitorRectOfDesktop(const vexo::nyx::DesktopId& desktop);

  // The clock moved: the check thread looks at once whether a check is
  // due, and this returns when it has looked. For fake clocks.
  void WakeTargetCheck();
  bool HasCheckThread() const { return check_thread_.joinable(); }

  nyx_os::WindowId input_window() const { return input_window_; }
  DisplayWindowWTL* display_window() const { return display_wnd_.get(); }
  DrawWindowWTL* draw_window() const { return draw_wnd_.get(); }
  ToolBar* toolbar_window() const { return toolbar_wnd_.get(); }

 protected:
  void PrepareCaptureContext(void* window, void* target) override;

  // nyx_os::WindowHandler: the input window.
  bool OnMessage(nyx_os::WindowId window,
                 uint32_t message,
                 uint64_t wparam,
                 int64_t lparam) override;
  void OnFinalMessage(nyx_os::WindowId window) override;

 private:
  void StartCheckThread();
  void StopCheckThread();
  void CheckLoop();
  void CheckTargetRect();
  void PlaceWindows();
  tagPoint CursorPoint();
  // A point of the drawing window's client area on the desktop.
  tagPoint ToScreen(const tagPoint& p);
  bool LocalOwner();
  // Target area T and input area M by target kind, at their places on the
  // desktop.
  void TargetAreas(tagRect* t, tagRect* m);

  std::unique_ptr<DisplayWindowWTL> display_wnd_;
  std::unique_ptr<DrawWindowWTL> draw_wnd_;
  std::unique_ptr<HighlightPointBitmapWindowWTL> highlight_point_wnd_;
  std::unique_ptr<HighlightTextWindowWTL> highlight_text_wnd_;
  std::unique_ptr<WhiteboardWindowWTL> whiteboard_wnd_;
  std::unique_ptr<ToolBar> toolbar_wnd_;
  std::unique_ptr<WindowToolRenderer> renderer_;
  // The captured frame's, during OnPreCaptured (under the history lock).
  std::unique_ptr<SurfaceToolRenderer> frame_renderer_;
  const bool show_toolbar_;
  const bool owner_tools_;
  tagRect target_rect_;  // the check thread's, see CheckTargetRect
  nyx_os::WindowId input_window_ = 0;
  std::string whiteboard_title_;
  time_t (*wall_clock_)() = nullptr;

  std::thread check_thread_;
  std::mutex check_mutex_;
  std::condition_variable check_wake_;
  bool check_stop_ = false;
  uint64_t check_wakes_ = 0;
  uint64_t check_looks_ = 0;
  uint32_t next_check_ms_ = 0;
};

}  // namespace rtcimp
