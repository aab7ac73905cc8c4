/*
 * Checks the shared view list on its own, with views that have no parent and a recorder in place
 * of real rendering. The fixture owns the views and the lists under test only point at them, so a
 * view can be inspected after a list has dropped it or gone away. The tests cover index bounds,
 * taking by device and user, the duplicate rule as a table, clearing and redrawing.
 */
#include "room/video/c_video_list.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "room/video/c_video_view.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_render_view.h"

namespace {

class VideoListTest : public testing::Test {
 protected:
  // A view of |user| showing |device|, kept by the fixture.
  CVideoView* make(const QString& device, const QString& user) {
    views_.push_back(std::make_unique<CVideoView>(nullptr, false));
    views_.back()->setDeviceId(device);
    views_.back()->setUserId(user);
    return views_.back().get();
  }

  // Declared before the views, so it is still there when they are destroyed.
  RecordingRenderViews sdk_;
  std::vector<std::unique_ptr<CVideoView>> views_;
};

TEST_F(VideoListTest, EmptyListAndIndexBounds) {
  CVideoList list;
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.first(), nullptr);
  EXPECT_EQ(list.last(), nullptr);
  EXPECT_EQ(list.at(0), nullptr);
  // On an empty list this does nothing.
  list.removeLast();
  CVideoView* a = make("a", "u");
  CVideoView* b = make("b", "u");
  list.append(a);
  list.append(b);
  EXPECT_EQ(list.at(-1), nullptr);
  EXPECT_EQ(list.at(2), nullptr);
  EXPECT_EQ(list.at(1), b);
  list.moveTo(a, 2);  // index equal to the size: nothing
  EXPECT_EQ(list.views(), (QList<CVideoView*>{a, b}));
  list.moveTo(a, 1);
  EXPECT_EQ(list.views(), (QList<CVideoView*>{b, a}));
  list.moveTo(make("c", "u"), 0);  // not in the list
  EXPECT_EQ(list.views(), (QList<CVideoView*>{b, a}));
}

TEST_F(VideoListTest, TakingByDeviceAndUserCounts) {
  CVideoList list;
  CVideoView* a1 = make("cam1", "alice");
  CVideoView* b = make("cam2", "bob");
  CVideoView* a2 = make("cam3", "alice");
  for (CVideoView* v : {a1, b, a2})
    list.append(v);
  EXPECT_EQ(list.findByUserId("alice"), a1);
  EXPECT_EQ(list.findByUserId("carol"), nullptr);
  int counter = 0;
  EXPECT_EQ(list.takeByDeviceId("cam9", &counter), nullptr);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(list.takeByDeviceId("cam2", &counter), b);
  EXPECT_EQ(counter, 1);
  QList<CVideoView*> out;
  list.takeUserViews("alice", &out, &counter);
  EXPECT_EQ(out, (QList<CVideoView*>{a1, a2}));
  // The counter was 1 from the earlier take and goes on from there: two views of alice make it 3.
  EXPECT_EQ(counter, 3);
  EXPECT_TRUE(list.isEmpty());

  list.append(b);
  EXPECT_TRUE(list.changeDeviceId("cam2", "cam2b"));
  EXPECT_EQ(b->getDeviceId(), "cam2b");
  EXPECT_FALSE(list.changeDeviceId("cam2", "x"));
}

TEST_F(VideoListTest, TakeDuplicate) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> views;  // device, user
    const char* device;
    const char* user;
    int taken;      // index of the view returned, -1 for none
    int lastMatch;  // index stored in lastMatch, -1 for null
    int counter;
  };
  // |lastMatch| and |taken| are separate results: in the second case the match is reported though
  // it stays in the list. |counter| counts the matches seen, so two views of one device give 2.
  const Case cases[] = {
      {"a device shown for another user is taken",
       {{"cam", "bob"}, {"cam", "alice"}}, "cam", "alice", 0, 0, 1},
      {"the only view of the user stays",
       {{"cam", "alice"}, {"x", "bob"}}, "cam", "alice", -1, 0, 1},
      {"a user with two views gives up the last match",
       {{"cam", "alice"}, {"x", "alice"}}, "cam", "alice", 0, 0, 1},
      {"two views of the device for the user: the last goes",
       {{"cam", "alice"}, {"cam", "alice"}}, "cam", "alice", 1, 1, 2},
      {"no view of the device", {{"x", "alice"}, {"y", "alice"}}, "cam",
       "alice", -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoList list;
    std::vector<CVideoView*> made;
    for (const auto& v : c.views) {
      made.push_back(make(v.first, v.second));
      list.append(made.back());
    }
    int counter = 0;
    // A marker that is neither null nor a real view; it is only compared. It shows that
    // takeDuplicate() writes null when nothing matches, instead of leaving the variable alone.
    CVideoView* last = reinterpret_cast<CVideoView*>(1);
    CVideoView* taken = list.takeDuplicate(c.device, c.user, &counter, &last);
    EXPECT_EQ(taken, c.taken < 0 ? nullptr : made[c.taken]);
    EXPECT_EQ(last, c.lastMatch < 0 ? nullptr : made[c.lastMatch]);
    EXPECT_EQ(counter, c.counter);
    // The list shrinks by one exactly when a view was returned.
    EXPECT_EQ(list.count(), int(c.views.size()) - (taken ? 1 : 0));
    EXPECT_FALSE(taken && list.contains(taken));
  }
}

TEST_F(VideoListTest, ClearingNeverDeletesAView) {
  QtLogCapture log;
  CVideoView* a = make("a", "u");
  {
    CVideoList list;
    list.append(a);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    list.append(a);
  }
  // Reads the view after clear() and after the list holding it again was destroyed; neither may
  // delete it.
  EXPECT_EQ(a->getDeviceId(), "a");
  // All three lines come from the one clear(); destroying the list logs none.
  EXPECT_EQ(log.lines().filter("ClearAllVideos").size(), 3);
}

TEST_F(VideoListTest, RefreshTouchesOnlyViewsNotHidden) {
  CVideoList list;
  CVideoView* shown = make("a", "u");
  CVideoView* hidden = make("b", "u");
  shown->show();
  hidden->hide();
  list.append(shown);
  list.append(hidden);
  // Forgets what showing and hiding recorded, so that the journal holds only the redraw.
  sdk_.clear();
  list.refreshVisibleViews();
  // One creation for two listed views: the hidden one was passed over.
  EXPECT_EQ(sdk_.journal().filter("create(").size(), 1) << sdk_.journal().join(' ').toStdString();
  EXPECT_EQ(sdk_.live, 1);
}

}  // namespace
