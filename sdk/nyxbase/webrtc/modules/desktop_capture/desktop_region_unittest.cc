#include "webrtc/modules/desktop_capture/desktop_region.h"

#include <stdlib.h>

#include <set>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

typedef std::vector<DesktopRect> Rects;

Rects RectsOf(const DesktopRegion& region) {
  Rects out;
  for (DesktopRegion::Iterator it(region); !it.IsAtEnd(); it.Advance())
    out.push_back(it.rect());
  return out;
}

std::string Show(const Rects& rects) {
  std::string s;
  for (const DesktopRect& r : rects) {
    s += "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
         std::to_string(r.right()) + "," + std::to_string(r.bottom()) + ")";
  }
  return s;
}

// Every pixel of |rects| in a small grid: an independent model of the set.
std::set<std::pair<int, int>> Pixels(const Rects& rects) {
  std::set<std::pair<int, int>> pixels;
  for (const DesktopRect& r : rects) {
    for (int y = r.top(); y < r.bottom(); ++y)
      for (int x = r.left(); x < r.right(); ++x)
        pixels.insert({x, y});
  }
  return pixels;
}

TEST(DesktopRectTest, IntersectContainsTranslate) {
  DesktopRect a = DesktopRect::MakeLTRB(0, 0, 10, 10);
  a.IntersectWith(DesktopRect::MakeLTRB(5, 5, 15, 15));
  EXPECT_TRUE(a.equals(DesktopRect::MakeLTRB(5, 5, 10, 10)));

  DesktopRect disjoint = DesktopRect::MakeLTRB(0, 0, 10, 10);
  disjoint.IntersectWith(DesktopRect::MakeLTRB(20, 20, 30, 30));
  EXPECT_TRUE(disjoint.equals(DesktopRect()));

  DesktopRect r = DesktopRect::MakeLTRB(-5, -5, 5, 5);
  EXPECT_TRUE(r.Contains(DesktopVector(-5, -5)));
  EXPECT_FALSE(r.Contains(DesktopVector(5, 0)));
  EXPECT_FALSE(r.Contains(DesktopVector(0, 5)));
  EXPECT_TRUE(r.ContainsRect(DesktopRect::MakeLTRB(-5, -5, 5, 5)));
  EXPECT_FALSE(r.ContainsRect(DesktopRect::MakeLTRB(-6, -5, 5, 5)));
  r.Translate(DesktopVector(5, 10));
  EXPECT_TRUE(r.equals(DesktopRect::MakeLTRB(0, 5, 10, 15)));
  EXPECT_TRUE(DesktopRect::MakeLTRB(3, 0, 3, 9).is_empty());
}

struct AddCase {
  Rects added;
  Rects expected;
};

TEST(DesktopRegionTest, AddRectSplitsAndMerges) {
  const AddCase cases[] = {
      // Touching spans merge into one.
      {{DesktopRect::MakeLTRB(0, 0, 10, 10), DesktopRect::MakeLTRB(10, 0, 20, 10)},
       {DesktopRect::MakeLTRB(0, 0, 20, 10)}},
      // ... and a row below with the same span joins the row.
      {{DesktopRect::MakeLTRB(0, 0, 10, 10), DesktopRect::MakeLTRB(10, 0, 20, 10),
        DesktopRect::MakeLTRB(0, 10, 20, 20)},
       {DesktopRect::MakeLTRB(0, 0, 20, 20)}},
      // Overlap gives three rows.
      {{DesktopRect::MakeLTRB(0, 0, 10, 10), DesktopRect::MakeLTRB(5, 5, 15, 15)},
       {DesktopRect::MakeLTRB(0, 0, 10, 5), DesktopRect::MakeLTRB(0, 5, 15, 10),
        DesktopRect::MakeLTRB(5, 10, 15, 15)}},
      // A rect inside another adds nothing.
      {{DesktopRect::MakeLTRB(0, 0, 100, 100), DesktopRect::MakeLTRB(10, 10, 20, 20)},
       {DesktopRect::MakeLTRB(0, 0, 100, 100)}},
      // A tall rect beside a short one splits into three rows, but the
      // iterator reports it whole, continued through the rows below.
      {{DesktopRect::MakeLTRB(0, 10, 10, 20), DesktopRect::MakeLTRB(20, 0, 30, 30)},
       {DesktopRect::MakeLTRB(20, 0, 30, 30), DesktopRect::MakeLTRB(0, 10, 10, 20)}},
      // Spans bridged by a new span that covers the gap between them.
      {{DesktopRect::MakeLTRB(0, 0, 5, 5), DesktopRect::MakeLTRB(10, 0, 15, 5),
        DesktopRect::MakeLTRB(20, 0, 25, 5), DesktopRect::MakeLTRB(4, 0, 21, 5)},
       {DesktopRect::MakeLTRB(0, 0, 25, 5)}},
      // Empty rects are ignored; negative coordinates are fine.
      {{DesktopRect::MakeLTRB(3, 3, 3, 9), DesktopRect::MakeLTRB(-10, -10, -5, -5)},
       {DesktopRect::MakeLTRB(-10, -10, -5, -5)}},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    DesktopRegion region;
    for (const DesktopRect& r : cases[i].added)
      region.AddRect(r);
    EXPECT_EQ(Show(cases[i].expected), Show(RectsOf(region))) << "case " << i;
  }
}

TEST(DesktopRegionTest, IntersectRegions) {
  DesktopRegion a(DesktopRect::MakeLTRB(0, 0, 10, 10));
  DesktopRegion b(DesktopRect::MakeLTRB(5, 5, 15, 15));
  DesktopRegion out;
  out.Intersect(a, b);
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(5, 5, 10, 10)}), Show(RectsOf(out)));

  // Disjoint regions meet nowhere.
  DesktopRegion c(DesktopRect::MakeLTRB(20, 20, 30, 30));
  out.Intersect(a, c);
  EXPECT_TRUE(out.is_empty());

  // Two spans against one: both pieces survive; intersecting in place works.
  DesktopRegion two;
  two.AddRect(DesktopRect::MakeLTRB(0, 0, 4, 8));
  two.AddRect(DesktopRect::MakeLTRB(6, 0, 10, 8));
  two.IntersectWith(DesktopRect::MakeLTRB(2, 2, 8, 20));
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(2, 2, 4, 8),
                  DesktopRect::MakeLTRB(6, 2, 8, 8)}),
            Show(RectsOf(two)));
}

// Random rects in a 40x40 grid: the region holds exactly the pixels of
// the rects added, its rectangles never overlap, and intersection holds
// exactly the common pixels.
TEST(DesktopRegionTest, MatchesPixelModel) {
  srand(7);
  for (int round = 0; round < 200; ++round) {
    Rects a_rects, b_rects;
    DesktopRegion a, b;
    for (int i = 0; i < 1 + rand() % 6; ++i) {
      int l = rand() % 40, t = rand() % 40;
      DesktopRect r = DesktopRect::MakeLTRB(l, t, l + rand() % 12, t + rand() % 12);
      a_rects.push_back(r);
      a.AddRect(r);
    }
    for (int i = 0; i < 1 + rand() % 6; ++i) {
      int l = rand() % 40, t = rand() % 40;
      DesktopRect r = DesktopRect::MakeLTRB(l, t, l + rand() % 12, t + rand() % 12);
      b_rects.push_back(r);
      b.AddRect(r);
    }
    Rects out = RectsOf(a);
    auto pixels = Pixels(out);
    size_t total = 0;
    for (const DesktopRect& r : out)
      total += static_cast<size_t>(r.width()) * r.height();
    ASSERT_EQ(pixels.size(), total) << "overlapping rectangles, round " << round;
    ASSERT_EQ(Pixels(a_rects), pixels) << "round " << round;

    DesktopRegion both;
    both.Intersect(a, b);
    std::set<std::pair<int, int>> expected;
    auto pa = Pixels(a_rects), pb = Pixels(b_rects);
    for (const auto& p : pa)
      if (pb.count(p))
        expected.insert(p);
    ASSERT_EQ(expected, Pixels(RectsOf(both))) << "round " << round;

    // The same pixels added in another order give the same canonical form.
    DesktopRegion reversed;
    for (auto it = a_rects.rbegin(); it != a_rects.rend(); ++it)
      reversed.AddRect(*it);
    ASSERT_TRUE(reversed.Equals(a)) << "round " << round;
  }
}

TEST(DesktopRegionTest, CopySwapTranslateAddRegion) {
  DesktopRegion a(DesktopRect::MakeLTRB(0, 0, 10, 10));
  DesktopRegion copy = a;
  copy.AddRect(DesktopRect::MakeLTRB(10, 0, 20, 10));
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(0, 0, 10, 10)}), Show(RectsOf(a)));

  DesktopRegion other;
  other.Swap(&copy);
  EXPECT_TRUE(copy.is_empty());
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(0, 0, 20, 10)}), Show(RectsOf(other)));

  other.Translate(-5, 3);
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(-5, 3, 15, 13)}), Show(RectsOf(other)));

  DesktopRegion sum;
  sum.AddRegion(a);
  sum.AddRegion(other);
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(0, 0, 10, 3),
                  DesktopRect::MakeLTRB(-5, 3, 15, 13)}),
            Show(RectsOf(sum)));
  sum.SetRect(DesktopRect::MakeLTRB(1, 1, 2, 2));
  EXPECT_EQ(Show({DesktopRect::MakeLTRB(1, 1, 2, 2)}), Show(RectsOf(sum)));
}

}  // namespace
}  // namespace webrtc
