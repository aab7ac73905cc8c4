#pragma once

// Headless windows that keep what was presented into them, for tests:
//
//   nyx_os::VirtualWindowPresenter screen(1280, 720);
//   nyx_os::WindowId w = screen.AddWindow(640, 480);
//   nyx_os::SetWindowPresenter(&screen);
//   ... render into w ...
//   uint32_t argb = screen.GetPixel(w, 10, 10);
//   nyx_os::SetWindowPresenter(nullptr);
//
// Child windows (window_messages.h) are kept too, with their place, their
// visibility and their painted pixels; tests inject X-style input into them
// (button numbers, KeySyms, event state masks) and drive the hover timing
// with AdvanceTime.

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx_os/window_messages.h"
#include "nyx_os/window_presenter.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualWindowPresenter : public WindowPresenter {
 public:
  VirtualWindowPresenter(int screen_width, int screen_height);
  ~VirtualWindowPresenter() override;

  WindowId AddWindow(int width, int height);
  void ResizeWindow(WindowId window, int width, int height);
  void RemoveWindow(WindowId window);
  void set_refresh_rate(int hz);

  // The pixel at (x, y) of the window's last picture as 0xAARRGGBB; 0 when
  // nothing was presented or the point lies outside.
  uint32_t GetPixel(WindowId window, int x, int y);
  // Pictures presented into the window so far (paints of a child).
  int PresentCount(WindowId window);

  // Children: 0 for a window without a parent.
  WindowId ParentOf(WindowId window);
  // The child's rectangle in its parent; false when it is not a child.
  bool ChildRect(WindowId window, Rect* rect);
  bool IsShown(WindowId window);
  // The child that last took the keyboard focus, or 0.
  WindowId FocusedWindow();
  bool HasArrowCursor(WindowId window);

  // Input for a child, as X reports it: |x_state| is the event's state
  // mask (ShiftMask 1, ControlMask 4, Mod1Mask 8, Button1Mask 0x100 ...)
  // from before the event.
  void InjectButton(WindowId window,
                    int button,
                    bool press,
                    int x,
                    int y,
                    uint32_t x_state = 0);
  void InjectMotion(WindowId window, int x, int y, uint32_t x_state = 0);
  void InjectLeave(WindowId window);
  // |keysym| is the key's KeySym without Shift (XK_a for 'a' and 'A').
  void InjectKey(WindowId window,
                 uint32_t keysym,
                 bool press,
                 uint32_t x_state = 0);
  // Messages posted to windows that are not children (the application's
  // windows), oldest first; taking them empties the list.
  std::vector<WindowMessage> TakeForeignMessages(WindowId window);
  // Moves the presenter's clock on, posting the hover notices now due.
  void AdvanceTime(int64_t ms);

  // Top-level windows (layered_window.h), newest last.
  std::vector<WindowId> TopLevelWindows();
  std::string TitleOf(WindowId window);
  WindowId OwnerOf(WindowId window);
  // Pictures given to UpdateLayered so far (whole or in part).
  int LayeredUpdateCount(WindowId window);
  // The part of the window the last of them changed, in window pixels
  // (the whole window for a whole picture).
  Rect LastLayeredUpdate(WindowId window);
  // The top-level windows bottom first, as they are stacked: a new, shown
  // or raised window goes to the top, and the windows it owns above it.
  std::vector<WindowId> StackingOrder();
  PointerShape CursorOf(WindowId window);
  // The last icon set, 0xAARRGGBB pixels; empty when none.
  std::vector<uint32_t> IconOf(WindowId window, int* width, int* height);

  // WindowPresenter
  bool GetClientSize(WindowId window, int* width, int* height) override;
  bool GetScreenSize(int* width, int* height) override;
  int RefreshRate() override;
  bool Present(WindowId window,
               const uint8_t* pixels,
               int width,
               int height,
               int stride) override;
  WindowId CreateChild(WindowId parent,
                       const Rect& rect,
                       const std::string& title) override;
  void DestroyChild(WindowId window) override;
  bool MoveChild(WindowId window, const Rect& rect) override;
  bool ShowChild(WindowId window) override;
  bool FocusChild(WindowId window) override;
  bool SetChildArrowCursor(WindowId window) override;
  bool PaintChild(WindowId window,
                  const uint8_t* pixels,
                  int width,
                  int height,
                  int stride,
                  const Rect& dest) override;
  bool PostToForeignWindow(WindowId window,
                           uint32_t message,
                           uint64_t wparam,
                           int64_t lparam) override;
  WindowId CreateTopLevel(WindowId owner,
                          const Rect& rect,
                          const std::string& title,
                          uint32_t ex_style) override;
  uint32_t GetExStyle(WindowId window) override;
  bool SetExStyle(WindowId window, uint32_t ex_style) override;
  bool UpdateLayered(WindowId window,
                     const Rect& rect,
                     const uint8_t* pixels,
                     int stride) override;
  bool UpdateLayeredPart(WindowId window,
                         const Rect& rect,
                         const uint8_t* pixels,
                         int stride,
                         const Rect& dirty) override;
  bool GetScreenRect(WindowId window, Rect* rect) override;
  bool HideChild(WindowId window) override;
  bool GetCursorPos(int* x, int* y) override;
  bool SetCursorShape(WindowId window, PointerShape shape) override;
  bool RaiseTopLevel(WindowId window) override;
  bool SetTitle(WindowId window, const std::string& title) override;
  bool SetIcon(WindowId window,
               const uint32_t* argb,
               int width,
               int height) override;

 private:
  struct Window {
    WindowId parent = 0;
    int x = 0;
    int y = 0;
    bool shown = false;
    bool arrow_cursor = false;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height once presented
    int presents = 0;
    std::vector<WindowMessage> foreign;
    bool top_level = false;
    WindowId owner = 0;
    uint32_t ex_style = 0;
    std::string title;
    int layered_updates = 0;
    Rect last_layered;
    uint64_t stacking = 0;  // higher lies above
    PointerShape cursor = PointerShape::kArrow;
    int icon_width = 0;
    int icon_height = 0;
    std::vector<uint32_t> icon;
  };

  // Puts |window| on top, then the windows it owns above it; |mutex_| held.
  void RaiseLocked(WindowId window, int depth = 0);
  // Desktop position of a window's client origin; |mutex_| held.
  void ScreenOrigin(WindowId window, int* x, int* y) const;

  std::mutex mutex_;
  const int screen_width_;
  const int screen_height_;
  int refresh_rate_ = 0;
  WindowId next_ = 0x30010;
  WindowId focused_ = 0;
  uint64_t next_stacking_ = 0;
  int64_t now_ms_ = 0;
  uint32_t event_time_ms_ = 0;
  bool cursor_known_ = false;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  std::map<WindowId, Window> windows_;
};

}  // namespace nyx_os
