#include "webrtc/modules/desktop_capture/differ.h"

#include <stdlib.h>
#include <string.h>

#include <set>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

std::vector<DesktopRect> RectsOf(const DesktopRegion& region) {
  std::vector<DesktopRect> out;
  for (DesktopRegion::Iterator it(region); !it.IsAtEnd(); it.Advance())
    out.push_back(it.rect());
  return out;
}

// Two frames of |width| x |height| at |stride| bytes a row, equal at start.
struct Frames {
  Frames(int width, int height, int stride)
      : width(width), height(height), stride(stride),
        prev(static_cast<size_t>(stride) * height),
        curr(static_cast<size_t>(stride) * height) {
    for (size_t i = 0; i < prev.size(); ++i)
      prev[i] = curr[i] = static_cast<uint8_t>(i * 31 + 7);
  }
  void Touch(int x, int y, int byte = 0) {
    size_t i = static_cast<size_t>(y) * stride + x * 4 + byte;
    curr[i] = prev[i] ^ 0x5a;
  }
  DesktopRegion Dirty() {
    Differ differ(width, height, 4, stride);
    DesktopRegion region;
    differ.CalcDirtyRegion(prev.data(), curr.data(), &region);
    return region;
  }
  int width, height, stride;
  std::vector<uint8_t> prev, curr;
};

bool SameRects(const std::vector<DesktopRect>& a,
               const std::vector<DesktopRect>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].equals(b[i]))
      return false;
  return true;
}

TEST(DifferTest, EqualFramesGiveNothing) {
  Frames f(100, 100, 400);
  EXPECT_TRUE(f.Dirty().is_empty());
}

struct ChangeCase {
  int width, height, stride;
  std::vector<std::pair<int, int>> changed;  // pixels
  std::vector<DesktopRect> expected;
};

TEST(DifferTest, ChangedBlocks) {
  const ChangeCase cases[] = {
      // One pixel: its block.
      {100, 100, 400, {{40, 40}}, {DesktopRect::MakeLTRB(32, 32, 64, 64)}},
      // The last 4 columns: a block clipped at the frame's right edge.
      {100, 100, 400, {{97, 5}}, {DesktopRect::MakeLTRB(96, 0, 100, 32)}},
      // The bottom partial row of blocks, clipped at 70.
      {64, 70, 256, {{3, 69}}, {DesktopRect::MakeLTRB(0, 64, 32, 70)}},
      // Four blocks in a square merge into one rectangle.
      {128, 128, 512, {{0, 0}, {33, 0}, {0, 33}, {40, 40}},
       {DesktopRect::MakeLTRB(0, 0, 64, 64)}},
      // A run of three in one row, and a block alone below its middle.
      {128, 128, 512, {{0, 0}, {32, 0}, {64, 0}, {40, 40}},
       {DesktopRect::MakeLTRB(0, 0, 96, 32), DesktopRect::MakeLTRB(32, 32, 64, 64)}},
      // A frame wider than its pixels (a cropped view): bytes past the
      // width are not compared.
      {40, 40, 1024, {{39, 39}}, {DesktopRect::MakeLTRB(32, 32, 40, 40)}},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const ChangeCase& c = cases[i];
    Frames f(c.width, c.height, c.stride);
    for (const auto& p : c.changed)
      f.Touch(p.first, p.second);
    EXPECT_TRUE(SameRects(c.expected, RectsOf(f.Dirty()))) << "case " << i;
  }
}

TEST(DifferTest, PaddingBytesAreIgnored) {
  Frames f(40, 40, 1024);
  // Past the 160 bytes of each row.
  f.curr[200] ^= 1;
  f.curr[1024 * 39 + 500] ^= 1;
  EXPECT_TRUE(f.Dirty().is_empty());
}

TEST(DifferTest, AlphaByteCounts) {
  Frames f(64, 64, 256);
  f.Touch(63, 63, 3);
  EXPECT_TRUE(SameRects({DesktopRect::MakeLTRB(32, 32, 64, 64)},
                        RectsOf(f.Dirty())));
}

// Random changes against an independent model: a block is dirty exactly
// when one of its pixels changed, and the region covers exactly the dirty
// blocks clipped to the frame.
TEST(DifferTest, MatchesBlockModel) {
  srand(11);
  for (int round = 0; round < 60; ++round) {
    int width = 1 + rand() % 200, height = 1 + rand() % 150;
    int stride = width * 4 + (rand() % 3) * 16;
    Frames f(width, height, stride);
    std::set<std::pair<int, int>> blocks;
    for (int i = rand() % 8; i > 0; --i) {
      int x = rand() % width, y = rand() % height;
      f.Touch(x, y, rand() % 4);
      blocks.insert({x / 32, y / 32});
    }
    std::set<std::pair<int, int>> covered;
    for (const DesktopRect& r : RectsOf(f.Dirty())) {
      ASSERT_LE(r.right(), width);
      ASSERT_LE(r.bottom(), height);
      for (int y = r.top(); y < r.bottom(); ++y)
        for (int x = r.left(); x < r.right(); ++x)
          covered.insert({x / 32, y / 32});
    }
    ASSERT_EQ(blocks, covered) << "round " << round << " " << width << "x" << height;
  }
}

}  // namespace
}  // namespace webrtc
