#pragma once

// The base of the annotation windows that show anti-aliased, partly
// transparent pictures over the screen. Each keeps an off-screen ARGB
// surface of its client size, lets the derived class paint into it with
// cairo and shows it as the window's whole content with per-pixel alpha.
// Pixels nobody paints stay fully transparent.
//
// A window belongs to the thread that creates it; every operation here
// runs on that thread. Other threads post (PostToWindow).

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "nyx_os/layered_window.h"
#include "nyx_os/window_messages.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace rtcimp {

// Messages of the annotation windows beyond the system's.
enum : uint32_t {
  kMsgCreate = 0x0001,
  kMsgDestroy = 0x0002,
  kMsgMove = 0x0003,
  kMsgNcHitTest = 0x0084,
  kMsgSetCursor = 0x0020,
  kMsgCommand = 0x0111,
  kMsgPrint = 0x0317,
  // A picture or a present handed over by another thread.
  kMsgShowPending = 0x0400 + 0x310,
  kMsgPresentPending = 0x0400 + 0x311,
  // Pictures and parts of the surface gathered for the next turn of the
  // window thread's message loop.
  kMsgShowLater = 0x0400 + 0x312,
  kMsgPresentPartLater = 0x0400 + 0x313,
};

class TransparentWindowWTL : public nyx_os::WindowHandler {
 public:
  TransparentWindowWTL();
  ~TransparentWindowWTL() override;

  // Makes the top-level window (hidden) and runs OnCreate. |rect| is in
  // desktop pixels. False when the window could not be made.
  bool CreateWindowAt(nyx_os::WindowId owner,
                      const nyx_os::Rect& rect,
                      const std::string& title,
                      uint32_t ex_style);
  // Destroys the window if it exists; OnDestroy runs.
  void DestroyWindow();
  nyx_os::WindowId hwnd() const { return window_; }
  bool IsWindow() const { return window_ != 0; }
  // Whether the calling thread owns the window.
  bool OnWindowThread() const;

  // Paint on top of what the surface holds (creating what is missing) and
  // show it.
  virtual void render();
  // rebuild, then present: the usual full repaint.
  virtual void redraw();
  // A new, transparent surface of the current client size, then paint.
  virtual void rebuild();
  // Shows the current surface.
  virtual void present();
  // On: pointer input falls through to the windows below. The window
  // stays layered either way.
  virtual bool setMouseTransparent(bool on);
  // The derived class's painting, in pixels, anti-aliased.
  virtual void DrawInternal(cairo_t* cr);
  virtual int OnCreate();
  virtual int OnDestroy();

  // The surface the derived class paints into; null before the first
  // rebuild or render.
  cairo_surface_t* surface() const {
    std::lock_guard<std::mutex> lock(surface_mutex_);
    return surface_;
  }

  // From any thread: paints into the surface (nothing before it exists).
  // Painters of several threads take turns.
  void PaintOnSurface(const std::function<void(cairo_t*)>& paint);
  // From any thread: shows |picture| (taken) as the window's content; a
  // thread that does not own the window posts it, and a newer picture
  // replaces one not yet shown.
  void ShowPicture(cairo_surface_t* picture);
  // From any thread: present, posted by a thread that does not own the
  // window.
  void PresentFromAnyThread();

  // From any thread, for pictures that arrive in batches: |dirty| (window
  // pixels) of the surface changed; the window thread shows the union of
  // the parts gathered so far once, at the next turn of its message loop.
  void PresentPartLater(const nyx_os::Rect& dirty);
  // From any thread: at the next turn of the window thread's loop, the
  // picture |make| gives (taken) becomes the window's content; a newer one
  // replaces it, a picture shown or a present before then drops it.
  void ShowLater(std::function<cairo_surface_t*()> make);

  // Surfaces of all windows alive now, for tests of the releases.
  static int LiveSurfaces();

 protected:
  // The derived classes' message handling; true when handled (|result|
  // set). The base handles create, destroy, paint and size.
  virtual bool ProcessWindowMessage(uint32_t message,
                                    uint64_t wparam,
                                    int64_t lparam,
                                    int64_t* result);

  // nyx_os::WindowHandler
  bool OnMessage(nyx_os::WindowId window,
                 uint32_t message,
                 uint64_t wparam,
                 int64_t lparam) override;
  void OnFinalMessage(nyx_os::WindowId window) override;

  // The client rectangle in desktop pixels; false before the window.
  bool ClientScreenRect(nyx_os::Rect* rect) const;

 private:
  void Paint();
  void PaintLocked(const std::function<void(cairo_t*)>& paint);
  void MakeSurface(int width, int height);
  void ReleaseSurface();

  void ShowPendingPicture();
  void ShowLaterPicture();
  void PresentPendingPart();
  void DropLaterPicture();

  std::atomic<nyx_os::WindowId> window_{0};
  std::thread::id owner_;
  // Painted on the window thread and by the painters of other threads.
  mutable std::mutex surface_mutex_;
  cairo_surface_t* surface_ = nullptr;
  std::mutex pending_mutex_;
  cairo_surface_t* pending_ = nullptr;
  // Under |pending_mutex_|: what waits for the next turn of the loop, and
  // whether its message is posted.
  std::function<cairo_surface_t*()> later_picture_;
  bool later_picture_posted_ = false;
  nyx_os::Rect later_part_;
  bool later_part_posted_ = false;
};

// A fresh ARGB surface, fully transparent; never null (an empty size gives
// a surface in the error state, which paints nothing).
cairo_surface_t* CreateArgbSurface(int width, int height);
// Shows |surface| as the whole content of |window| at |rect| (desktop
// pixels), adding kExLayered when it is missing.
bool PushLayered(nyx_os::WindowId window,
                 const nyx_os::Rect& rect,
                 cairo_surface_t* surface);
// The same, of which only |dirty| (window pixels) changed since the last
// push at |rect|.
bool PushLayeredPart(nyx_os::WindowId window,
                     const nyx_os::Rect& rect,
                     cairo_surface_t* surface,
                     const nyx_os::Rect& dirty);

}  // namespace rtcimp
