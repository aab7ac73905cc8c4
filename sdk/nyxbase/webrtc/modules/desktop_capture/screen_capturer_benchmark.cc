// Screen capture on a 1920x1080 Xvfb: our capturer (the copy through
// XShmGetImage, the conversion and the differ against the previous frame)
// against a bare XShmGetImage loop on the same server, and, for a still
// screen, against the bare loop that copies only after XDamage reported a
// change (the capturer skips the copy then too); and the differ on
// two equal frames against memcmp of the same bytes. Without Xvfb the
// capture pair reports an error and the differ pair still runs.

#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_system.h"
#include "webrtc/modules/desktop_capture/differ.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"
// After benchmark: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

namespace webrtc {
namespace {

const int kWidth = 1920;
const int kHeight = 1080;

// One server for the whole run.
nyx_os::XvfbServer* Server() {
  static nyx_os::XvfbServer* server = [] {
    auto* s = new nyx_os::XvfbServer();
    std::string error;
    if (!nyx_os::XvfbServer::Available() ||
        !s->Start(&error, -1, "1920x1080x24")) {
      delete s;
      return static_cast<nyx_os::XvfbServer*>(nullptr);
    }
    // Something on the screen, so that the copies are not of one colour.
    Display* d = XOpenDisplay(s->name().c_str());
    if (d) {
      GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
      for (int i = 0; i < 200; ++i) {
        XSetForeground(d, gc, 0x010305u * i);
        XFillRectangle(d, DefaultRootWindow(d), gc, (i * 97) % kWidth,
                       (i * 53) % kHeight, 150, 90);
      }
      XFreeGC(d, gc);
      XSync(d, False);
      XCloseDisplay(d);
    }
    return s;
  }();
  return server;
}

class Sink : public DesktopCapturer::Callback {
 public:
  SharedMemory* CreateSharedMemory(size_t) override { return nullptr; }
  void OnWindowImage(WindowId, void*) override {}
  void OnCaptureCompleted(DesktopFrame* frame) override { last.reset(frame); }
  std::unique_ptr<DesktopFrame> last;
};

// Redraws a 320x240 rectangle, somewhere else and in another colour each
// time, so that every capture has something to copy, convert and compare.
class Painter {
 public:
  explicit Painter(const std::string& name)
      : display_(XOpenDisplay(name.c_str())),
        gc_(display_
                ? XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr)
                : nullptr) {}
  ~Painter() {
    if (display_) {
      XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }
  void Paint() {
    ++step_;
    XSetForeground(display_, gc_, 0x102030u * step_);
    XFillRectangle(display_, DefaultRootWindow(display_), gc_,
                   (step_ * 131) % (kWidth - 320),
                   (step_ * 71) % (kHeight - 240), 320, 240);
    XSync(display_, False);
  }

 private:
  Display* display_;
  GC gc_;
  unsigned long step_ = 0;
};

void BM_ScreenCapturer_Capture(benchmark::State& state) {
  nyx_os::XvfbServer* server = Server();
  if (!server) {
    state.SkipWithError("no Xvfb");
    return;
  }
  auto windows = nyx_os::CreateX11WindowSystem(server->name().c_str());
  auto graphics = nyx_os::CreateX11DesktopGraphics(server->name().c_str());
  nyx_os::SetWindowSystem(windows.get());
  nyx_os::SetDesktopGraphics(graphics.get());
  {
    std::unique_ptr<ScreenCapturer> capturer(
        ScreenCapturer::Create(DesktopCaptureOptions::CreateDefault()));
    Sink sink;
    capturer->Start(&sink);
    capturer->Capture(DesktopRegion());
    if (!sink.last || sink.last->size().width() != kWidth) {
      state.SkipWithError("capture failed");
    } else {
      Painter painter(server->name());
      for (auto _ : state) {
        if (state.range(0))
          painter.Paint();
        capturer->Capture(DesktopRegion());
        benchmark::DoNotOptimize(sink.last.get());
      }
    }
  }
  nyx_os::SetWindowSystem(nullptr);
  nyx_os::SetDesktopGraphics(nullptr);
}
// 0: a still screen; 1: a part changes before every capture.
BENCHMARK(BM_ScreenCapturer_Capture)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A connection of its own with a shared-memory image of the whole screen,
// the bare loops' only tool.
class ShmScreen {
 public:
  explicit ShmScreen(const std::string& name)
      : display_(XOpenDisplay(name.c_str())) {
    const int screen = DefaultScreen(display_);
    image_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                             DefaultDepth(display_, screen), ZPixmap, nullptr,
                             &info_, kWidth, kHeight);
    info_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * kHeight,
                         IPC_CREAT | 0600);
    info_.shmaddr = image_->data =
        static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    shmctl(info_.shmid, IPC_RMID, nullptr);
    XShmAttach(display_, &info_);
    XSync(display_, False);
  }
  ~ShmScreen() {
    XShmDetach(display_, &info_);
    image_->data = nullptr;
    XDestroyImage(image_);
    shmdt(info_.shmaddr);
    XCloseDisplay(display_);
  }
  Display* display() const { return display_; }
  void Copy() {
    XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0,
                 AllPlanes);
    benchmark::DoNotOptimize(image_->data[0]);
  }

 private:
  Display* const display_;
  XShmSegmentInfo info_ = {};
  XImage* image_ = nullptr;
};

void BM_Bare_XShmGetImage(benchmark::State& state) {
  nyx_os::XvfbServer* server = Server();
  if (!server) {
    state.SkipWithError("no Xvfb");
    return;
  }
  ShmScreen screen(server->name());
  Painter painter(server->name());
  for (auto _ : state) {
    if (state.range(0))
      painter.Paint();
    screen.Copy();
  }
}
BENCHMARK(BM_Bare_XShmGetImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same loop reading the screen again only when XDamage reported a
// change, as the capturer does: on a still screen both pay one round trip
// and copy nothing, so this is the still screen's reference. Under changes
// it still reads the whole screen where the capturer reads the parts.
void BM_Bare_XDamageShmGetImage(benchmark::State& state) {
  nyx_os::XvfbServer* server = Server();
  if (!server) {
    state.SkipWithError("no Xvfb");
    return;
  }
  ShmScreen screen(server->name());
  Display* d = screen.display();
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
    state.SkipWithError("no XDamage");
    return;
  }
  Damage damage = XDamageCreate(d, DefaultRootWindow(d), XDamageReportNonEmpty);
  XSync(d, False);
  Painter painter(server->name());
  bool valid = false;
  int64_t copies = 0;
  for (auto _ : state) {
    if (state.range(0))
      painter.Paint();
    XSync(d, False);
    XEvent event;
    bool damaged = false;
    while (XCheckTypedEvent(d, damage_event + XDamageNotify, &event))
      damaged = true;
    if (damaged || !valid) {
      XDamageSubtract(d, damage, None, None);
      screen.Copy();
      valid = true;
      ++copies;
    }
  }
  state.counters["copies"] = static_cast<double>(copies);
  XDamageDestroy(d, damage);
}
BENCHMARK(BM_Bare_XDamageShmGetImage)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

struct EqualFrames {
  EqualFrames() : a(kWidth * kHeight * 4), b(a.size()) {
    for (size_t i = 0; i < a.size(); ++i)
      a[i] = b[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  }
  std::vector<uint8_t> a, b;
};

void BM_Differ_EqualFrames(benchmark::State& state) {
  EqualFrames f;
  Differ differ(kWidth, kHeight, 4, kWidth * 4);
  DesktopRegion region;
  for (auto _ : state) {
    differ.CalcDirtyRegion(f.a.data(), f.b.data(), &region);
    benchmark::DoNotOptimize(region.is_empty());
  }
}
BENCHMARK(BM_Differ_EqualFrames)->Unit(benchmark::kMicrosecond);

void BM_Memcmp_EqualFrames(benchmark::State& state) {
  EqualFrames f;
  for (auto _ : state) {
    int r = memcmp(f.a.data(), f.b.data(), f.a.size());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcmp_EqualFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
