// The render module's picture in a real X11 window: two colour-bar streams
// at z orders 0 and 1 drawn under Xvfb, the window captured with
// ImageMagick's import, and the colours read back at bars and borders. The
// screenshot stays in test-artifacts/ (or $NYX_TEST_ARTIFACTS).

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_presenter.h"
#include "webrtc/modules/video_render/video_render_impl.h"
#include "webrtc/modules/video_render/video_render_windows_impl.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as
// names.
#include <X11/Xlib.h>

namespace webrtc {
namespace {

// One colour twice: y, u, v go into the frame and r, g, b are what the screenshot should show.
struct Colour {
  uint8_t y, u, v;
  uint8_t r, g, b;
};
const Colour kRed = {81, 90, 240, 255, 0, 0};
const Colour kGreen = {145, 54, 34, 0, 255, 0};
const Colour kBlue = {41, 240, 110, 0, 0, 255};
const Colour kWhite = {235, 128, 128, 255, 255, 255};

// Vertical bars of equal width, left to right.
VideoFrame Bars(int width, int height, const std::vector<Colour>& bars) {
  VideoFrame frame;
  // The chroma strides are half the width without rounding, so the width must be even.
  frame.CreateEmptyFrame(width, height, width, width / 2, width / 2);
  // The width should be a multiple of the number of bars. With 320 and 2 bars each is 160 wide and
  // x = 319 gives index 1; 320 and 3 would give 106 and let x = 318 reach index 3, past the end.
  const int bar = width / static_cast<int>(bars.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour& c = bars[x / bar];
      frame.buffer(kYPlane)[y * width + x] = c.y;
      // I420 has one chroma sample for each 2x2 block, so it is written once, at the block's top
      // left pixel.
      if (y % 2 == 0 && x % 2 == 0) {
        frame.buffer(kUPlane)[(y / 2) * (width / 2) + x / 2] = c.u;
        frame.buffer(kVPlane)[(y / 2) * (width / 2) + x / 2] = c.v;
      }
    }
  }
  return frame;
}

// Runs a program with its arguments; true when it exits 0 within 30 s.
bool RunProgram(const std::vector<std::string>& args, const std::string& display) {
  pid_t pid = fork();
  if (pid == 0) {
    // Set in the child alone, so the test's own environment keeps its DISPLAY.
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null. The other entries point into |args|,
    // which lives until the new program takes over.
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the exit handlers and buffered output inherited
    // from the parent, which would otherwise run twice; 127 makes the parent return false.
    _exit(127);
  }
  if (pid < 0)
    return false;
  // 3000 polls with 10 ms between them make the 30 s. With WNOHANG waitpid returns 0 while the
  // child runs, so the loop goes on.
  for (int i = 0; i < 3000; ++i) {
    int status;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  // The blocking wait after the kill reaps the child, which would otherwise stay behind as a
  // zombie.
  waitpid(pid, nullptr, 0);
  return false;
}

// A binary PPM (P6, 8 bits): width, height and the RGB bytes.
bool ReadPpm(const std::string& path,
             int* width,
             int* height,
             std::vector<uint8_t>* rgb) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return false;
  int max = 0;
  // fgetc takes the single whitespace byte after the 255; without it each pixel byte would be read
  // one place off. The size limits are checked before they decide how much memory is reserved.
  const bool header =
      fscanf(f, "P6 %d %d %d", width, height, &max) == 3 && max == 255 &&
      fgetc(f) != EOF && *width > 0 && *height > 0 && *width < 10000 &&
      *height < 10000;
  bool ok = false;
  if (header) {
    // The cast comes first so that the product is computed as size_t. A 640x360 picture takes
    // 691200 bytes, and a shorter file fails the read.
    rgb->resize(static_cast<size_t>(*width) * *height * 3);
    ok = fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
  }
  fclose(f);
  return ok;
}

TEST(VideoRenderXvfbTest, TwoBarStreamsInAnX11WindowMatchTheirColours) {
  NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/import"),
                   "ImageMagick's import");
  nyx_os::XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  Display* display = XOpenDisplay(server.name().c_str());
  ASSERT_TRUE(display);
  const int width = 640;
  const int height = 360;
  const Window window = XCreateSimpleWindow(
      display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window);
  // Waits until the server has processed the window's creation, because the presenter below is
  // given the server's name and not this connection.
  XSync(display, False);

  std::unique_ptr<nyx_os::WindowPresenter> presenter =
      nyx_os::CreateX11WindowPresenter(server.name().c_str());
  // Installed before the renderer is made and removed after the inner block has destroyed the
  // module, so the renderer does not outlive its presenter.
  nyx_os::SetWindowPresenter(presenter.get());
  {
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    std::unique_ptr<VideoRenderWindowsImpl> renderer(
        new VideoRenderWindowsImpl(1, handle, false));
    ASSERT_EQ(0, renderer->InitStepped());
    // Taken before the move that leaves |renderer| null. The object now belongs to the module, so
    // |d3d| is good until the block ends.
    Direct3D9Renderer* d3d = renderer->renderer();
    ModuleVideoRenderImpl module(1, handle, false, std::move(renderer));

    // Front (z 0): red | green over the left 60 %; back (z 1): blue | white
    // over the right 60 %. They overlap from 40 % to 60 %, where the front
    // stream's green bar must show.
    Direct3D9Channel* front = d3d->CreateChannel(1, 0, 0.0f, 0.0f, 0.6f, 1.0f);
    Direct3D9Channel* back = d3d->CreateChannel(2, 1, 0.4f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(0, front->RenderFrame(1, Bars(320, 240, {kRed, kGreen})));
    ASSERT_EQ(0, back->RenderFrame(2, Bars(320, 240, {kBlue, kWhite})));
    ASSERT_TRUE(d3d->ScreenUpdatePass());
  }
  nyx_os::SetWindowPresenter(nullptr);
  XSync(display, False);

  const char* dir_env = getenv("NYX_TEST_ARTIFACTS");
  const std::string dir = dir_env ? dir_env : "test-artifacts";
  // A directory that exists already makes this fail without harm; a missing parent is not created.
  mkdir(dir.c_str(), 0755);
  const std::string png = dir + "/video_render_xvfb.png";
  const std::string ppm = dir + "/video_render_xvfb.ppm";
  char id[32];
  snprintf(id, sizeof(id), "0x%lx", static_cast<unsigned long>(window));
  ASSERT_TRUE(RunProgram({"import", "-window", id, png}, server.name()));
  // A second capture, for reading back. The depth of 8 gives the maximum value of 255 that ReadPpm
  // insists on.
  ASSERT_TRUE(RunProgram({"import", "-window", id, "-depth", "8", "ppm:" + ppm},
                         server.name()));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadPpm(ppm, &w, &h, &rgb));
  ASSERT_EQ(width, w);
  ASSERT_EQ(height, h);

  struct Probe {
    const char* what;
    double x;  // fraction of the window width
    const Colour& colour;
  };
  // The front stream is 384 pixels wide, so its bars meet at x = 192; the back one starts at 256
  // and its bars meet at 448. The probes at 0.28 and 0.32 fall on 179 and 204, those at 0.68 and
  // 0.72 on 435 and 460: close to each border but clear of the blending at it.
  const Probe kProbes[] = {
      {"front red bar", 0.05, kRed},
      {"front red bar at its border", 0.28, kRed},
      {"front green bar after the border", 0.32, kGreen},
      {"overlap: the front stream on top", 0.5, kGreen},
      {"front green bar at the front's right edge", 0.59, kGreen},
      {"back blue bar beside the front stream", 0.62, kBlue},
      {"back blue bar at its border", 0.68, kBlue},
      {"back white bar", 0.72, kWhite},
      {"back white bar at the right edge", 0.99, kWhite},
  };
  for (const Probe& p : kProbes) {
    // Rows 2, 180 and 357, so that a picture that misses the top or bottom of the window is
    // noticed too.
    for (int y : {2, height / 2, height - 3}) {
      const int x = static_cast<int>(p.x * width);
      const uint8_t* px = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      EXPECT_NEAR(p.colour.r, px[0], 16) << p.what << " at " << x << "," << y;
      EXPECT_NEAR(p.colour.g, px[1], 16) << p.what << " at " << x << "," << y;
      EXPECT_NEAR(p.colour.b, px[2], 16) << p.what << " at " << x << "," << y;
    }
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace webrtc
