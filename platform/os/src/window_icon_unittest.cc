// Picking a window's icon from its property: the size nearest the one
// asked for, and what a damaged property gives.

#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_system.h"
#include "nyx_os/window_system.h"

namespace nyx_os {
namespace {

std::vector<unsigned long> icons(const std::vector<int>& sides) {
  std::vector<unsigned long> out;
  for (int s : sides) {
    out.push_back(s);
    out.push_back(s);
    out.insert(out.end(), size_t(s) * s, 0xff000000u | unsigned(s));
  }
  return out;
}

TEST(PickWindowIcon, NearestSizeWinsTheLargerOnATie) {
  struct Case {
    std::vector<int> sides;
    int wanted;
    int picked;
  } cases[] = {
      {{16, 32, 48}, 32, 32}, {{16, 48}, 32, 48}, {{16, 24}, 32, 24},
      {{64, 128}, 32, 64},    {{8}, 32, 8},       {{16, 48}, 0, 16},
  };
  for (const Case& c : cases) {
    const auto items = icons(c.sides);
    WindowIcon icon;
    ASSERT_TRUE(PickWindowIcon(items.data(), items.size(), c.wanted, &icon));
    EXPECT_EQ(icon.width, c.picked);
    EXPECT_EQ(icon.argb.size(), size_t(c.picked) * c.picked);
    EXPECT_EQ(icon.argb[0], 0xff000000u | unsigned(c.picked));
  }
}

TEST(PickWindowIcon, DamagedPropertiesEndTheList) {
  WindowIcon icon;
  // Too few pixels for the size: nothing whole.
  const std::vector<unsigned long> cut = {4, 4, 1, 2, 3};
  EXPECT_FALSE(PickWindowIcon(cut.data(), cut.size(), 32, &icon));
  // A whole icon followed by a damaged one: the whole one.
  std::vector<unsigned long> tail = icons({2});
  tail.insert(tail.end(), {0xffffffffu, 3, 0});
  ASSERT_TRUE(PickWindowIcon(tail.data(), tail.size(), 32, &icon));
  EXPECT_EQ(icon.width, 2);
  // Zero sizes, nothing, no items.
  const std::vector<unsigned long> zero = {0, 5};
  EXPECT_FALSE(PickWindowIcon(zero.data(), zero.size(), 32, &icon));
  EXPECT_FALSE(PickWindowIcon(nullptr, 0, 32, &icon));
}

TEST(VirtualWindowSystem, IconsAndRestore) {
  VirtualWindowSystem desktop;
  VirtualWindowSystem::Window w;
  w.iconic = true;
  w.visible = false;
  const WindowId plain = desktop.AddWindow(w);
  w.icon.width = w.icon.height = 1;
  w.icon.argb = {0xff112233u};
  const WindowId with = desktop.AddWindow(w);
  WindowIcon icon;
  EXPECT_FALSE(desktop.GetWindowIcon(plain, &icon));
  ASSERT_TRUE(desktop.GetWindowIcon(with, &icon));
  EXPECT_EQ(icon.argb, std::vector<uint32_t>{0xff112233u});
  EXPECT_TRUE(desktop.RestoreWindow(plain));
  EXPECT_FALSE(desktop.IsIconic(plain));
  EXPECT_TRUE(desktop.IsWindowVisible(plain));
  EXPECT_EQ(desktop.foreground_window(), plain);
  EXPECT_FALSE(desktop.RestoreWindow(0x7777));
}

}  // namespace
}  // namespace nyx_os
