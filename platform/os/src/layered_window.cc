#include "nyx_os/layered_window.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "nyx_os/window_presenter.h"
#include "window_registry.h"

namespace nyx_os {

namespace {

std::mutex g_icon_mutex;
std::string g_icon_file;

// The presenter of one of our windows, else the one in use (for windows of
// other programs).
WindowPresenter* PresenterOfAny(WindowId window) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter ? presenter : CurrentWindowPresenter();
}

}  // namespace

WindowId CreateTopLevelWindow(WindowId owner,
                              const Rect& rect,
                              const std::string& title,
                              uint32_t ex_style,
                              WindowHandler* handler) {
  if (!handler || rect.width() < 0 || rect.height() < 0)
    return 0;
  WindowPresenter* presenter = CurrentWindowPresenter();
  const WindowId id = presenter->CreateTopLevel(owner, rect, title, ex_style);
  if (id)
    internal::RegisterWindow(id, presenter, handler);
  return id;
}

uint32_t GetWindowExStyle(WindowId window) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter ? presenter->GetExStyle(window) : 0;
}

bool SetWindowExStyle(WindowId window, uint32_t ex_style) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter && presenter->SetExStyle(window, ex_style);
}

bool UpdateLayeredWindow(WindowId window,
                         const Rect& rect,
                         const uint8_t* pixels,
                         int stride) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  if (!presenter || !pixels || rect.width() <= 0 || rect.height() <= 0 ||
      stride < rect.width() * 4)
    return false;
  return presenter->UpdateLayered(window, rect, pixels, stride);
}

bool UpdateLayeredWindowPart(WindowId window,
                             const Rect& rect,
                             const uint8_t* pixels,
                             int stride,
                             const Rect& dirty) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  if (!presenter || !pixels || rect.width() <= 0 || rect.height() <= 0 ||
      stride < rect.width() * 4)
    return false;
  // The part within the picture; nothing left of it changes nothing.
  Rect part{std::max(dirty.left, 0), std::max(dirty.top, 0),
            std::min(dirty.right, rect.width()),
            std::min(dirty.bottom, rect.height())};
  if (part.width() <= 0 || part.height() <= 0)
    return true;
  return presenter->UpdateLayeredPart(window, rect, pixels, stride, part);
}

bool GetWindowScreenRect(WindowId window, Rect* rect) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter && presenter->GetScreenRect(window, rect);
}

bool HideWindow(WindowId window) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter && presenter->HideChild(window);
}

bool GetCursorPos(int* x, int* y) {
  return CurrentWindowPresenter()->GetCursorPos(x, y);
}

bool SetWindowCursor(WindowId window, PointerShape shape) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter && presenter->SetCursorShape(window, shape);
}

bool RaiseWindow(WindowId window) {
  WindowPresenter* presenter = internal::PresenterOfWindow(window);
  return presenter && presenter->RaiseTopLevel(window);
}

bool SetWindowTitle(WindowId window, const std::string& title) {
  return window && PresenterOfAny(window)->SetTitle(window, title);
}

bool SetWindowIcon(WindowId window,
                   const uint32_t* argb,
                   int width,
                   int height) {
  if (!window || !argb || width <= 0 || height <= 0 || width > kMaxIconSide ||
      height > kMaxIconSide)
    return false;
  return PresenterOfAny(window)->SetIcon(window, argb, width, height);
}

std::string ProgramIconFile() {
  {
    std::lock_guard<std::mutex> lock(g_icon_mutex);
    if (!g_icon_file.empty())
      return g_icon_file;
  }
  char program[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof(program) - 1);
  if (n <= 0)
    return std::string();
  const std::string beside = std::string(program, static_cast<size_t>(n)) + ".png";
  struct stat st;
  return stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? beside
                                                               : std::string();
}

void SetProgramIconFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_icon_mutex);
  g_icon_file = path;
}

}  // namespace nyx_os
