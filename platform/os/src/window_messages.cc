// The window registry and the per-thread queues. One lock guards both:
// traffic is a few messages per frame, and a single lock keeps the
// hand-over between queues (a send, its completion, a window going away)
// free of ordering questions. Handlers and presenters are always called
// with the lock released.

#include "nyx_os/window_messages.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "nyx_os/window_presenter.h"
#include "window_registry.h"

namespace nyx_os {

namespace {

struct ThreadQueue;

struct SendRecord {
  bool done = false;
  bool result = false;
  std::shared_ptr<ThreadQueue> waiter;
};

struct Sent {
  WindowMessage message;
  std::shared_ptr<SendRecord> record;
};

struct ThreadQueue {
  std::condition_variable wake;
  std::deque<Sent> sent;
  std::deque<WindowMessage> posted;
  std::set<WindowId> windows;
  bool quit = false;
  bool retired = false;
  // Of the last input message this thread took; touched by it alone.
  uint32_t modifiers = 0;
};

struct Entry {
  std::shared_ptr<ThreadQueue> owner;
  WindowHandler* handler = nullptr;
  WindowPresenter* presenter = nullptr;
  bool dirty = false;
  bool pointer_inside = false;
  bool track_hover = false;
  bool track_leave = false;
  int hover_ms = 0;
  int64_t last_motion_ms = 0;
};

struct Registry {
  std::mutex mutex;
  std::map<WindowId, Entry> windows;
};

Registry& registry() {
  // Never destroyed: window threads may still end during process exit.
  static Registry* r = new Registry;
  return *r;
}

void RetireQueue(const std::shared_ptr<ThreadQueue>& queue);

// Windows of a thread that ends are removed with it, as the system does.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue)
      RetireQueue(queue);
  }
};
thread_local QueueHolder t_queue;

const std::shared_ptr<ThreadQueue>& CurrentQueue() {
  if (!t_queue.queue)
    t_queue.queue = std::make_shared<ThreadQueue>();
  return t_queue.queue;
}

WindowMessage Make(WindowId window,
                   uint32_t message,
                   uint64_t wparam = 0,
                   int64_t lparam = 0,
                   uint32_t modifiers = 0) {
  WindowMessage m;
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.modifiers = modifiers;
  return m;
}

bool IsInput(uint32_t message) {
  return (message >= kMsgKeyDown && message <= kMsgChar) ||
         (message >= kMsgMouseMove && message <= kMsgMouseWheel);
}

// |lock| holds the registry's mutex.
void Complete(const std::shared_ptr<SendRecord>& record, bool result) {
  record->done = true;
  record->result = result;
  record->waiter->wake.notify_all();
}

// Drops what waits for |window| in |queue|; the lock is held.
void DropQueued(ThreadQueue* queue, WindowId window) {
  for (auto it = queue->sent.begin(); it != queue->sent.end();) {
    if (it->message.window == window) {
      Complete(it->record, false);
      it = queue->sent.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = queue->posted.begin(); it != queue->posted.end();) {
    if (it->window == window)
      it = queue->posted.erase(it);
    else
      ++it;
  }
}

void RetireQueue(const std::shared_ptr<ThreadQueue>& queue) {
  std::vector<std::pair<WindowId, WindowPresenter*>> gone;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    queue->retired = true;
    for (Sent& s : queue->sent)
      Complete(s.record, false);
    queue->sent.clear();
    queue->posted.clear();
    for (WindowId id : queue->windows) {
      auto it = r.windows.find(id);
      if (it != r.windows.end()) {
        gone.emplace_back(id, it->second.presenter);
        r.windows.erase(it);
      }
    }
    queue->windows.clear();
  }
  for (auto& [id, presenter] : gone)
    presenter->DestroyChild(id);
}

void DefaultWindowProcedure(const WindowMessage& m) {
  if (m.message == kMsgClose)
    DestroyWindow(m.window);
}

// Runs |m| through its window's handler on the owner thread; false when
// the window is gone.
bool Run(const WindowMessage& m) {
  WindowHandler* handler = nullptr;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(m.window);
    if (it == r.windows.end())
      return false;
    handler = it->second.handler;
  }
  if (!handler->OnMessage(m.window, m.message, m.wparam, m.lparam))
    DefaultWindowProcedure(m);
  return true;
}

// Runs the first message sent to |queue|; the lock is held and released
// around the handler.
void RunOneSent(ThreadQueue* queue, std::unique_lock<std::mutex>& lock) {
  Sent s = std::move(queue->sent.front());
  queue->sent.pop_front();
  lock.unlock();
  const bool ran = Run(s.message);
  lock.lock();
  Complete(s.record, ran);
}

bool PostLocked(Registry& r,
                WindowId window,
                const WindowMessage& m) {
  auto it = r.windows.find(window);
  if (it == r.windows.end())
    return false;
  it->second.owner->posted.push_back(m);
  it->second.owner->wake.notify_all();
  return true;
}

WindowPresenter* PresenterOf(WindowId window, bool* child) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  *child = it != r.windows.end();
  return *child ? it->second.presenter : CurrentWindowPresenter();
}

bool OnOwnerThread(WindowId window, WindowPresenter** presenter) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end() || it->second.owner != t_queue.queue)
    return false;
  *presenter = it->second.presenter;
  return true;
}

}  // namespace

WindowHandler::~WindowHandler() = default;

void WindowHandler::OnFinalMessage(WindowId) {}

WindowId CreateChildWindow(WindowId parent,
                           const Rect& rect,
                           const std::string& title,
                           WindowHandler* handler) {
  if (!handler)
    return 0;
  WindowPresenter* presenter = CurrentWindowPresenter();
  const WindowId id = presenter->CreateChild(parent, rect, title);
  if (!id)
    return 0;
  internal::RegisterWindow(id, presenter, handler);
  return id;
}

bool DestroyWindow(WindowId window) {
  WindowHandler* handler = nullptr;
  WindowPresenter* presenter = nullptr;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end() || it->second.owner != t_queue.queue)
      return false;
    handler = it->second.handler;
    presenter = it->second.presenter;
    ThreadQueue* queue = it->second.owner.get();
    queue->windows.erase(window);
    DropQueued(queue, window);
    r.windows.erase(it);
  }
  presenter->DestroyChild(window);
  handler->OnFinalMessage(window);
  return true;
}

bool IsChildWindow(WindowId window) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.windows.count(window) != 0;
}

bool MoveWindow(WindowId window, const Rect& rect) {
  WindowPresenter* presenter = nullptr;
  if (!OnOwnerThread(window, &presenter))
    return false;
  int old_width = 0, old_height = 0;
  presenter->GetClientSize(window, &old_width, &old_height);
  if (!presenter->MoveChild(window, rect))
    return false;
  if (rect.width() != old_width || rect.height() != old_height) {
    Run(Make(window, kMsgSize, 0,
             MakePointParam(rect.width(), rect.height())));
  }
  return true;
}

bool ShowWindow(WindowId window) {
  WindowPresenter* presenter = nullptr;
  return OnOwnerThread(window, &presenter) && presenter->ShowChild(window);
}

bool GetClientRect(WindowId window, Rect* rect) {
  bool child = false;
  WindowPresenter* presenter = PresenterOf(window, &child);
  int width = 0, height = 0;
  if (!presenter->GetClientSize(window, &width, &height))
    return false;
  *rect = Rect();
  rect->right = width;
  rect->bottom = height;
  return true;
}

bool SetFocus(WindowId window) {
  bool child = false;
  WindowPresenter* presenter = PresenterOf(window, &child);
  return child && presenter->FocusChild(window);
}

bool SetArrowCursor(WindowId window) {
  bool child = false;
  WindowPresenter* presenter = PresenterOf(window, &child);
  return child && presenter->SetChildArrowCursor(window);
}

bool TrackMouseEvent(WindowId window, int hover_ms) {
  WindowPresenter* presenter = nullptr;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end())
      return false;
    Entry& e = it->second;
    presenter = e.presenter;
    if (!e.pointer_inside) {
      // Asked while the pointer is elsewhere: it has left already.
      PostLocked(r, window, Make(window, kMsgMouseLeave));
      e.track_hover = e.track_leave = false;
      return true;
    }
    e.track_hover = e.track_leave = true;
    e.hover_ms = hover_ms > 0 ? hover_ms : 1;
  }
  presenter->WakeInput();
  return true;
}

bool PaintPicture(WindowId window,
                  const uint8_t* pixels,
                  int width,
                  int height,
                  int stride,
                  const Rect& dest) {
  bool child = false;
  WindowPresenter* presenter = PresenterOf(window, &child);
  return child &&
         presenter->PaintChild(window, pixels, width, height, stride, dest);
}

bool InvalidateWindow(WindowId window) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end())
    return false;
  it->second.dirty = true;
  it->second.owner->wake.notify_all();
  return true;
}

bool PostWindowMessage(WindowId window,
                       uint32_t message,
                       uint64_t wparam,
                       int64_t lparam) {
  const WindowMessage m = Make(window, message, wparam, lparam);
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (PostLocked(r, window, m))
      return true;
  }
  return CurrentWindowPresenter()->PostToForeignWindow(window, message, wparam,
                                                        lparam);
}

bool SendWindowMessage(WindowId window,
                       uint32_t message,
                       uint64_t wparam,
                       int64_t lparam) {
  const WindowMessage m = Make(window, message, wparam, lparam);
  const std::shared_ptr<ThreadQueue>& me = CurrentQueue();
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end())
    return false;
  if (it->second.owner == me) {
    lock.unlock();
    return Run(m);
  }
  auto record = std::make_shared<SendRecord>();
  record->waiter = me;
  it->second.owner->sent.push_back(Sent{m, record});
  it->second.owner->wake.notify_all();
  while (!record->done) {
    if (!me->sent.empty())
      RunOneSent(me.get(), lock);
    else
      me->wake.wait(lock);
  }
  return record->result;
}

void PostQuitWindowMessage(int) {
  const std::shared_ptr<ThreadQueue>& me = CurrentQueue();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  me->quit = true;
}

bool GetWindowMessage(WindowMessage* message) {
  const std::shared_ptr<ThreadQueue>& me = CurrentQueue();
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  for (;;) {
    if (!me->sent.empty()) {
      RunOneSent(me.get(), lock);
      continue;
    }
    if (!me->posted.empty()) {
      *message = me->posted.front();
      me->posted.pop_front();
      if (IsInput(message->message))
        me->modifiers = message->modifiers;
      return true;
    }
    if (me->quit) {
      me->quit = false;
      *message = WindowMessage();
      return false;
    }
    // Paints come last and fold every invalidation since the last one.
    for (WindowId id : me->windows) {
      auto it = r.windows.find(id);
      if (it != r.windows.end() && it->second.dirty) {
        it->second.dirty = false;
        *message = Make(id, kMsgPaint);
        return true;
      }
    }
    me->wake.wait(lock);
  }
}

void DispatchWindowMessage(const WindowMessage& message) {
  Run(message);
}

int GetKeyState(int virtual_key) {
  const uint32_t modifiers = CurrentQueue()->modifiers;
  switch (virtual_key) {
    case kVkShift:
      return (modifiers & kModShift) ? 0x8000 : 0;
    case kVkControl:
      return (modifiers & kModControl) ? 0x8000 : 0;
    case kVkMenu:
      return (modifiers & kModAlt) ? 0x8000 : 0;
    default:
      return 0;
  }
}

namespace internal {

bool PostInput(WindowId window,
               uint32_t message,
               uint64_t wparam,
               int64_t lparam,
               uint32_t modifiers) {
  const WindowMessage m = Make(window, message, wparam, lparam, modifiers);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return PostLocked(r, window, m);
}

void InvalidateFromPresenter(WindowId window) {
  InvalidateWindow(window);
}

void NotePointerMotion(WindowId window, int64_t now_ms) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end())
    return;
  it->second.pointer_inside = true;
  it->second.last_motion_ms = now_ms;
}

void NotePointerLeave(WindowId window) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end())
    return;
  Entry& e = it->second;
  e.pointer_inside = false;
  e.track_hover = false;
  if (e.track_leave) {
    e.track_leave = false;
    PostLocked(r, window, Make(window, kMsgMouseLeave));
  }
}

int64_t FireDueHovers(WindowPresenter* presenter, int64_t now_ms) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  int64_t next = -1;
  for (auto& [id, e] : r.windows) {
    if (e.presenter != presenter || !e.track_hover || !e.pointer_inside)
      continue;
    const int64_t due = e.last_motion_ms + e.hover_ms;
    if (due <= now_ms) {
      e.track_hover = false;
      PostLocked(r, id, Make(id, kMsgMouseHover));
    } else if (next < 0 || due < next) {
      next = due;
    }
  }
  return next;
}

void RegisterWindow(WindowId window,
                    WindowPresenter* presenter,
                    WindowHandler* handler) {
  const std::shared_ptr<ThreadQueue>& queue = CurrentQueue();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Entry& e = r.windows[window];
  e.owner = queue;
  e.handler = handler;
  e.presenter = presenter;
  queue->windows.insert(window);
}

WindowPresenter* PresenterOfWindow(WindowId window) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  return it == r.windows.end() ? nullptr : it->second.presenter;
}

int PendingSends(WindowId window) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end())
    return 0;
  int n = 0;
  for (const Sent& s : it->second.owner->sent)
    n += s.message.window == window;
  return n;
}

}  // namespace internal
}  // namespace nyx_os
