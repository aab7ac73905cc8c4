#include "nyx_os/layered_window.h"

#include "nyx_os/window_presenter.h"
#include "window_registry.h"

namespace nyx_os {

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

}  // namespace nyx_os
