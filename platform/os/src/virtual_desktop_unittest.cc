#include "nyx_os/virtual_desktop.h"

#include <vector>

#include "gtest/gtest.h"

namespace nyx_os {
namespace {

struct Image {
  Image(int w, int h) : pixels(static_cast<size_t>(w) * h) {
    target.data = reinterpret_cast<uint8_t*>(pixels.data());
    target.width = w;
    target.height = h;
    target.stride = w * 4;
  }
  uint32_t at(int x, int y) const { return pixels[y * target.width + x]; }
  std::vector<uint32_t> pixels;
  DrawingTarget target;
};

TEST(VirtualDesktopTest, ComposesDisplaysWindowsAndExclusions) {
  VirtualDesktop desktop;
  desktop.AddDisplay({-100, 0, 0, 50});
  desktop.AddDisplay({0, 0, 200, 100});
  desktop.set_background(0x111111);
  Rect all = desktop.GetVirtualScreenRect();
  EXPECT_EQ(-100, all.left);
  EXPECT_EQ(200, all.right);
  EXPECT_EQ(100, all.bottom);
  EXPECT_EQ(2, desktop.GetMonitorCount());

  VirtualWindowSystem::Window w;
  w.title = std::u16string(1, u'a');
  w.rect = {10, 10, 30, 30};
  WindowId below = desktop.AddWindow(w);
  w.rect = {20, 20, 40, 40};
  WindowId layered = desktop.AddWindow(w);
  VirtualDesktop::WindowLook look;
  look.color = 0x0000ff;
  desktop.SetWindowLook(below, look);
  look.color = 0x00ff00;
  look.layered = true;
  desktop.SetWindowLook(layered, look);
  desktop.SetPixel(-50, 10, 0xabcdef);

  Image image(300, 100);
  ASSERT_TRUE(desktop.CopyScreen(all, true, {}, image.target));
  EXPECT_EQ(0xffabcdefu, image.at(50, 10));    // scripted pixel at x -50
  EXPECT_EQ(0xff000000u, image.at(50, 70));    // below the left display
  EXPECT_EQ(0xff0000ffu, image.at(115, 15));   // window below
  EXPECT_EQ(0xff00ff00u, image.at(125, 25));   // layered one on top
  ASSERT_TRUE(desktop.CopyScreen(all, false, {}, image.target));
  EXPECT_EQ(0xff0000ffu, image.at(125, 25));   // without layered windows

  // Exclusion by the copy itself only where the system can.
  ASSERT_TRUE(desktop.CopyScreen(all, true, {below}, image.target));
  EXPECT_EQ(0xff0000ffu, image.at(115, 15));
  VirtualDesktop::Capabilities caps;
  caps.copy_excludes_windows = true;
  desktop.set_capabilities(caps);
  ASSERT_TRUE(desktop.CopyScreen(all, true, {below}, image.target));
  EXPECT_EQ(0xff111111u, image.at(115, 15));

  // A print shows the covered window whole; a blit shows what is on top.
  Image own(20, 20);
  ASSERT_TRUE(desktop.CopyWindow(below, 0, 0, true, own.target));
  EXPECT_EQ(0xff0000ffu, own.at(15, 15));
  ASSERT_TRUE(desktop.CopyWindow(below, 0, 0, false, own.target));
  EXPECT_EQ(0xff00ff00u, own.at(15, 15));
  EXPECT_EQ(below, desktop.WindowFromPoint(12, 12));
  EXPECT_EQ(layered, desktop.WindowFromPoint(25, 25));

  desktop.set_fail_screen_copy(true);
  EXPECT_FALSE(desktop.CopyScreen(all, true, {}, image.target));
  EXPECT_NE(0, desktop.GetLastError());
}

TEST(VirtualDesktopTest, DesktopsAndMagnifier) {
  VirtualDesktop desktop;
  desktop.AddDisplay({0, 0, 64, 32});
  EXPECT_EQ("Default", desktop.GetThreadDesktopName());
  desktop.set_input_desktop("Winlogon");
  EXPECT_TRUE(desktop.SetThreadDesktop("Winlogon"));
  EXPECT_EQ("Winlogon", desktop.GetThreadDesktopName());

  EXPECT_FALSE(desktop.LoadMagnifier());
  VirtualDesktop::Magnifier m;
  m.present = true;
  desktop.set_magnifier(m);
  ASSERT_TRUE(desktop.LoadMagnifier());
  ASSERT_TRUE(desktop.InitializeMagnifier());
  ASSERT_TRUE(desktop.CreateMagnifierWindows());
  ASSERT_TRUE(desktop.MoveMagnifierWindow({0, 0, 64, 32}));
  int calls = 0;
  ASSERT_TRUE(desktop.SetMagnifierSource(
      {0, 0, 64, 32}, [&](const MagnifierImage& image) {
        ++calls;
        EXPECT_EQ(64, image.width);
        EXPECT_EQ(256, image.stride);
        EXPECT_EQ(64u * 32 * 4, image.size);
      }));
  EXPECT_EQ(1, calls);
}

}  // namespace
}  // namespace nyx_os
