#pragma once

// A headless desktop with pixels: the virtual window system plus display
// devices, a background image tests script pixel by pixel, windows drawn in
// one colour each (layered, excluded, covered as the test sets them up), a
// cursor, the input desktop's name, a magnifier and failure injection.
// Install it with SetWindowSystem and SetDesktopGraphics.
//
//   nyx_os::VirtualDesktop desktop;
//   desktop.AddDisplay({-1280, 0, 0, 1024});   // left of the primary
//   desktop.AddDisplay({0, 0, 1920, 1080});
//   nyx_os::SetWindowSystem(&desktop);
//   nyx_os::SetDesktopGraphics(&desktop);

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx_os/desktop_graphics.h"
#include "nyx_os/virtual_window_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualDesktop : public VirtualWindowSystem,
                                  public DesktopGraphics {
 public:
  // How a window looks and behaves beyond what the window system lists.
  struct WindowLook {
    uint32_t color = 0xff808080;  // BGRA as a little-endian word
    bool layered = false;
    bool color_key = false;
    uint8_t alpha = 255;
    bool attributes_readable = true;
    WindowRegionKind region = WindowRegionKind::kNone;
    Rect region_box;
    bool maximized = false;
    bool enabled = true;
    bool child = false;
    bool print_fails = false;
    bool blit_fails = false;
  };

  struct Magnifier {
    bool present = false;
    bool init_fails = false;
    bool windows_fail = false;
    bool filter_fails = false;
    bool move_fails = false;
    bool source_fails = false;
    // The image handed to the callback is not 32-bit RGBA of the asked
    // size (a driver that disagrees).
    bool wrong_format = false;
  };

  VirtualDesktop();
  ~VirtualDesktop() override;

  // Display devices, numbered in the order added; their union is the
  // virtual screen.
  int AddDisplay(const Rect& rect, bool attached = true);
  void SetDisplay(int index, const DisplayDevice& device);
  void RemoveDisplay(int index);

  // Background pixels (where no window is), in desktop coordinates.
  void SetPixel(int32_t x, int32_t y, uint32_t value);
  void FillRect(const Rect& rect, uint32_t value);
  uint32_t background() const;
  void set_background(uint32_t value);

  void SetWindowLook(WindowId window, const WindowLook& look);
  WindowLook GetWindowLook(WindowId window) const;

  void set_capabilities(const Capabilities& caps);
  void set_dpi(int32_t x, int32_t y);
  void set_frame_size(int32_t width, int32_t height);
  void set_fail_screen_copy(bool fail);
  void set_fail_idle_reset(bool fail);
  void set_input_desktop(const std::string& name);
  void set_fail_thread_desktop(bool fail);
  void set_magnifier(const Magnifier& magnifier);
  void SetCursor(uint64_t shape_id, const CursorBitmaps& shape);
  void SetCursorState(const CursorState& state);

  // What capturers did, for tests.
  int screen_copies() const;
  int window_prints() const;
  int window_blits() const;
  int idle_resets() const;
  int desktop_switches() const;
  int magnifier_captures() const;
  std::vector<WindowId> magnifier_filter() const;
  bool magnifier_initialized() const;

  // DesktopGraphics
  Capabilities GetCapabilities() override;
  bool GetDisplayDevice(int index, DisplayDevice* device) override;
  Rect GetVirtualScreenRect() override;
  int GetMonitorCount() override;
  bool GetDpi(int32_t* x, int32_t* y) override;
  bool CopyScreen(const Rect& rect,
                  bool include_layered,
                  const std::vector<WindowId>& excluded,
                  const DrawingTarget& target) override;
  bool CopyWindow(WindowId window,
                  int32_t x,
                  int32_t y,
                  bool print,
                  const DrawingTarget& target) override;
  bool IsLayered(WindowId window) override;
  bool GetLayeredAttributes(WindowId window,
                            bool* color_key,
                            uint8_t* alpha) override;
  WindowRegionKind GetWindowRegion(WindowId window, Rect* box) override;
  bool IsMaximized(WindowId window) override;
  bool IsEnabled(WindowId window) override;
  bool IsChild(WindowId window) override;
  WindowId GetRootOwner(WindowId window) override;
  WindowId WindowFromPoint(int32_t x, int32_t y) override;
  bool GetFrameSize(int32_t* width, int32_t* height) override;
  bool GetCursorState(CursorState* state) override;
  bool GetCursorBitmaps(uint64_t shape_id, CursorBitmaps* shape) override;
  std::string GetInputDesktopName() override;
  std::string GetThreadDesktopName() override;
  bool SetThreadDesktop(const std::string& name) override;
  bool ResetIdleTimers() override;
  bool LoadMagnifier() override;
  bool InitializeMagnifier() override;
  void UninitializeMagnifier() override;
  bool CreateMagnifierWindows() override;
  void DestroyMagnifierWindows() override;
  bool SetMagnifierFilterList(const std::vector<WindowId>& excluded) override;
  bool MoveMagnifierWindow(const Rect& rect) override;
  bool SetMagnifierSource(
      const Rect& rect,
      const std::function<void(const MagnifierImage&)>& callback) override;
  int GetLastError() override;

 private:
  // Draws |rect| of the desktop into |target|; |mutex_| must be held.
  void Compose(const Rect& rect,
               bool include_layered,
               const std::vector<WindowId>& excluded,
               const DrawingTarget& target);
  void Fail(int error);

  mutable std::mutex mutex_;
  std::vector<DisplayDevice> displays_;
  // Background paint in the order scripted.
  std::vector<std::pair<Rect, uint32_t>> paint_;
  uint32_t background_ = 0xff204060;
  std::map<WindowId, WindowLook> looks_;
  Capabilities capabilities_;
  int32_t dpi_x_ = 96;
  int32_t dpi_y_ = 96;
  int32_t frame_width_ = 8;
  int32_t frame_height_ = 8;
  bool fail_screen_copy_ = false;
  bool fail_idle_reset_ = false;
  std::string input_desktop_ = "Default";
  std::map<std::thread::id, std::string> thread_desktops_;
  bool fail_thread_desktop_ = false;
  Magnifier magnifier_;
  bool magnifier_initialized_ = false;
  bool magnifier_windows_ = false;
  std::vector<WindowId> magnifier_filter_;
  Rect magnifier_rect_;
  std::map<uint64_t, CursorBitmaps> cursors_;
  CursorState cursor_;
  int screen_copies_ = 0;
  int window_prints_ = 0;
  int window_blits_ = 0;
  int idle_resets_ = 0;
  int desktop_switches_ = 0;
  int magnifier_captures_ = 0;
};

}  // namespace nyx_os
