/*
 * Checks the two layouts of the video page through their public calls: the paged gallery, and the
 * centre view with its column. A shared fixture makes and keeps the views, and two derived
 * fixtures each put one layout on a bare video page. A test adds, removes, swaps or renames views,
 * then reads back the pages, cells, arrows, signals and what is hidden. The gallery's arrows are
 * read from the fake room window. The longer tests run a table of steps or a seeded walk on one
 * gallery, so each step starts from the state the one before it left.
 */
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QLayout>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "room/video/c_video_one_by_one_layout.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/video/clayoutpage.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/recording_render_view.h"

namespace {

// The layouts hold plain pointers to the views kept here, so a derived fixture has to empty its
// layout before these members are destroyed.
class LayoutsTest : public testing::Test {
 protected:
  // Makes a view without adding it to a layout. With no device given the id is built from the
  // user, so make("ann") gets "ann-cam"; the tests remove and rename views by that id.
  CVideoView* make(const QString& user, const QString& device = QString()) {
    views.push_back(std::make_unique<CVideoView>(&videoPage, false));
    CVideoView* v = views.back().get();
    v->setUserId(user);
    v->setDeviceId(device.isEmpty() ? user + "-cam" : device);
    return v;
  }

  // Declared first and so destroyed last, after the views whose rendering it records.
  RecordingRenderViews sdk;
  FakeRoomWindow room;
  QWidget videoPage;
  // Last member, so the views are destroyed before videoPage. They are its children, and a parent
  // widget deletes the children it still has, which would free them a second time.
  std::vector<std::unique_ptr<CVideoView>> views;
};

class GalleryTest : public LayoutsTest {
 protected:
  GalleryTest() : gallery(&videoPage, &room) { gallery.initLayout(); }
  // Runs before the base members are destroyed, so the gallery is emptied while its views still
  // exist. The layout set on the video page is deleted next, before the gallery itself goes.
  ~GalleryTest() override {
    gallery.clearVideos(true);
    delete videoPage.layout();
  }
  // The users on each page, "a b | c".
  QString pages() const {
    QStringList out;
    for (int i = 0; i < gallery.pageCount(); ++i) {
      QStringList users;
      // This is the order of the page's list, not of its cells; a swap can make the two differ, so
      // tests that care about places ask viewCell().
      for (CVideoView* v : gallery.page(i)->views())
        users << v->getUserId();
      out << users.join(' ');
    }
    return out.join(" | ");
  }
  // Leaves out |to|: addUsers(9, 10) adds u9 alone. Later calls go on from the last number, which
  // keeps user and device ids unique.
  void addUsers(int from, int to) {
    for (int i = from; i < to; ++i)
      gallery.addVideo(make(QString("u%1").arg(i)));
  }

  CVideoOneByOneLayout gallery;
};

// A page holds nine views: u0 to u8 fit on one, and u9 needs a second.
TEST_F(GalleryTest, TheTenthViewOpensASecondPageAndTheNextArrow) {
  addUsers(0, 9);
  EXPECT_EQ(gallery.pageCount(), 1);
  EXPECT_FALSE(room.nextShown);
  addUsers(9, 10);
  EXPECT_EQ(gallery.pageCount(), 2);
  // Opening a page does not turn to it: index 0 of two pages means no previous arrow but a next
  // one.
  EXPECT_EQ(gallery.currentIndex(), 0);
  EXPECT_FALSE(room.previousShown);
  EXPECT_TRUE(room.nextShown);
  EXPECT_EQ(gallery.currentPage(), gallery.page(0));
  // Already placed: nothing changes.
  gallery.addVideo(gallery.page(1)->views().first());
  EXPECT_EQ(pages(), "u0 u1 u2 u3 u4 u5 u6 u7 u8 | u9");
}

TEST_F(GalleryTest, ArrowsFollowThePages) {
  addUsers(0, 10);
  gallery.per_page();  // on the first page: arrows only
  EXPECT_EQ(gallery.currentIndex(), 0);
  gallery.next_page();
  EXPECT_EQ(gallery.currentIndex(), 1);
  EXPECT_TRUE(room.previousShown);
  EXPECT_FALSE(room.nextShown);
  // Drops the calls made so far, so that the comparison below sees only those of the next page
  // turn.
  room.calls.clear();
  gallery.slot_right_page();  // on the last page
  EXPECT_EQ(gallery.currentIndex(), 1);
  // The index stays at 1, yet the arrows are set and applied again: previous shown (1), next
  // hidden (0).
  EXPECT_EQ(room.calls, QStringList({"setPageButtonsVisible(1,0)", "applyPageButtons()"}));
}

TEST_F(GalleryTest, ARemovalRefillsFromTheLastPageWhichGoesWhenEmpty) {
  addUsers(0, 10);
  gallery.next_page();
  ASSERT_NE(gallery.removeVideo("u3-cam"), nullptr);
  // u9, alone on the second page, fills the gap and is listed last. Its page goes, so the index
  // falls from 1 to 0, and with one page left both arrows are hidden.
  EXPECT_EQ(pages(), "u0 u1 u2 u4 u5 u6 u7 u8 u9");
  EXPECT_EQ(gallery.currentIndex(), 0);
  EXPECT_FALSE(room.previousShown);
  EXPECT_FALSE(room.nextShown);
  EXPECT_EQ(gallery.removeVideo("nobody"), nullptr);
}

TEST_F(GalleryTest, AUsersThreeViewsLeaveOneGapOpen) {
  // x0 to x2 and u3 to u8 fill the first page; u9 and u10 then go on a second.
  for (int i = 0; i < 9; ++i)
    gallery.addVideo(i < 3 ? make("x", QString("x%1").arg(i))
                           : make(QString("u%1").arg(i)));
  addUsers(9, 11);
  QList<CVideoView*> out;
  gallery.removeUserVideos("x", out);
  EXPECT_EQ(out.size(), 3);
  // Refills take the last view of the last page first: u10, then u9. Eleven views less three leave
  // eight, so nothing is left for the ninth cell.
  EXPECT_EQ(pages(), "u3 u4 u5 u6 u7 u8 u10 u9");
  EXPECT_EQ(gallery.pageCount(), 1);
}

TEST_F(GalleryTest, TheOnlyViewsRemovalDeletesThePageAndTheNextAddMakesOne) {
  gallery.addVideo(make("solo"));
  ASSERT_NE(gallery.removeVideo("solo-cam"), nullptr);
  // Without views there is no page at all, not one empty page, so a walk over the pages has to
  // cope with a count of 0.
  EXPECT_EQ(gallery.pageCount(), 0);
  gallery.addVideo(make("again"));
  EXPECT_EQ(pages(), "again");
}

TEST_F(GalleryTest, SwapsOnOnePageAndAcrossTwo) {
  addUsers(0, 10);
  Clayoutpage* first = gallery.page(0);
  CVideoView* u0 = first->views()[0];
  CVideoView* u4 = first->views()[4];
  gallery.swapVideos(u0, u4);
  int row = -1, column = -1;
  first->viewCell(u0, row, column);
  // viewCell() gives the row first, QPoint takes the column first. u4 was at index 4 of three
  // columns: row 4 / 3 = 1, column 4 % 3 = 1.
  EXPECT_EQ(QPoint(column, row), QPoint(1, 1));
  first->viewCell(u4, row, column);
  EXPECT_EQ(QPoint(column, row), QPoint(0, 0));
  EXPECT_EQ(first->views()[0], u0);  // the list stays

  CVideoView* u9 = gallery.page(1)->views()[0];
  CVideoView* u1 = first->views()[1];
  gallery.swapVideos(u1, u9);
  // u9 goes to the end of the first page's list but takes the cell u1 had, column 1 of row 0, as
  // the next check shows.
  EXPECT_EQ(pages(), "u0 u2 u3 u4 u5 u6 u7 u8 u9 | u1");
  first->viewCell(u9, row, column);
  EXPECT_EQ(QPoint(column, row), QPoint(1, 0));
  // A null partner makes the swap do nothing.
  gallery.swapVideos(u1, nullptr);
  EXPECT_EQ(pages(), "u0 u2 u3 u4 u5 u6 u7 u8 u9 | u1");
}

TEST_F(GalleryTest, OnlyTheLecturerStatusSelects) {
  addUsers(0, 2);
  // Status 3 still finds and returns the view but leaves the centre view null; only status 1,
  // below, makes the view the selected one.
  EXPECT_EQ(gallery.selectUserVideo("u1", 3), gallery.page(0)->views()[1]);
  EXPECT_EQ(gallery.getCenterVideo(), nullptr);
  gallery.selectUserVideo("u1", 1);
  EXPECT_EQ(gallery.getCenterVideo(), gallery.page(0)->views()[1]);
  EXPECT_EQ(gallery.selectUserVideo("nobody", 1), nullptr);
}

TEST_F(GalleryTest, RightClicksReachTheLayoutsSignal) {
  addUsers(0, 1);
  QSignalSpy right(&gallery, &CVideoOneByOneLayout::videoRightClick);
  CVideoView* v = gallery.page(0)->views()[0];
  // Raised by hand in place of a real click; the signal has to pass from the view through its page
  // to the layout.
  Q_EMIT v->rightClick(v);
  ASSERT_EQ(right.size(), 1);
}

// The tenth view fills the gap a removal left on the first page; the
// emptied second page is kept for later, and the view reports through the
// page it is on only.
TEST_F(GalleryTest, AViewMovedByARefillReportsItsRightClickOnce) {
  addUsers(0, 10);
  // Fetched before the removal, as there is no second page to ask afterwards: ten views less one
  // fit on the first.
  CVideoView* moved = gallery.page(1)->views()[0];
  ASSERT_NE(gallery.removeVideo("u2-cam"), nullptr);
  ASSERT_EQ(gallery.pageCount(), 1);
  ASSERT_TRUE(gallery.page(0)->contains(moved));
  QSignalSpy right(&gallery, &CVideoOneByOneLayout::videoRightClick);
  Q_EMIT moved->rightClick(moved);
  EXPECT_EQ(right.size(), 1);
}

// Views stay connected to the pages they have been on; after each move a
// right click on a view is reported once, by the page it is on now, and
// not at all once it has left the gallery.
TEST_F(GalleryTest, RightClicksFollowTheViewThroughItsMoves) {
  addUsers(0, 12);
  // Searches the fixture's views rather than the pages, so a view is found even while it is out of
  // the gallery.
  auto user = [this](const char* id) {
    for (auto& v : views)
      if (v->getUserId() == id)
        return v.get();
    return static_cast<CVideoView*>(nullptr);
  };
  struct Case {
    const char* name;
    const char* clicked;
    std::function<void()> move;
    int reported;  // 0: out of the gallery
  };
  // The cases run in order on one gallery and are not independent: "swapped back" undoes the swap
  // before it, and "added again" needs the removal before it.
  const Case cases[] = {
      {"placed", "u1", [] {}, 1},
      {"swapped to the second page", "u1",
       [&] { gallery.swapVideos(user("u1"), user("u10")); }, 1},
      {"swapped back", "u1",
       [&] { gallery.swapVideos(user("u1"), user("u10")); }, 1},
      {"swapped on its page", "u1",
       [&] { gallery.swapVideos(user("u1"), user("u2")); }, 1},
      {"moved up by a refill", "u11", [&] { gallery.removeVideo("u3-cam"); }, 1},
      {"removed", "u5", [&] { gallery.removeVideo("u5-cam"); }, 0},
      {"added again", "u5", [&] { gallery.addVideo(user("u5")); }, 1},
      {"its page emptied and used again", "u9",
       [&] {
         // Eleven views are placed here. Three removals leave eight, so the second page goes; u5
         // then fills the first page as the ninth, and u9 needs a second page again.
         gallery.removeVideo("u9-cam");
         gallery.removeVideo("u10-cam");
         gallery.removeVideo("u5-cam");
         gallery.addVideo(user("u5"));
         gallery.addVideo(user("u9"));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.move();
    CVideoView* v = user(c.clicked);
    ASSERT_NE(v, nullptr);
    Clayoutpage* holder = nullptr;
    // Made anew for each case, as a move can change the number of pages. QSignalSpy cannot be
    // copied, hence the pointers.
    std::vector<std::unique_ptr<QSignalSpy>> pageSpies;
    for (int i = 0; i < gallery.pageCount(); ++i) {
      if (gallery.page(i)->contains(v))
        holder = gallery.page(i);
      pageSpies.push_back(
          std::make_unique<QSignalSpy>(gallery.page(i), &Clayoutpage::rightClick));
    }
    QSignalSpy right(&gallery, &CVideoOneByOneLayout::videoRightClick);
    Q_EMIT v->rightClick(v);
    EXPECT_EQ(right.size(), c.reported) << pages().toStdString();
    // A view is on a page exactly when its click is expected to be reported.
    EXPECT_EQ(holder != nullptr, c.reported == 1);
    for (int i = 0; i < gallery.pageCount(); ++i) {
      // A connection left over from an earlier page would show here, as a count of 1 on a page
      // that does not hold the view.
      EXPECT_EQ(pageSpies[i]->size(), gallery.page(i) == holder ? 1 : 0)
          << "page " << i;
    }
  }
}

// A seeded walk of adds, removals, renames, selections and page turns:
// no view in two places, pages packed, arrows right.
TEST_F(GalleryTest, RandomWalkKeepsThePagesPacked) {
  // The fixed seed gives the same run of actions each time. Which view an action picks depends on
  // the order of |placed|, which is by address.
  std::mt19937 random(93);
  std::set<CVideoView*> placed;
  int next = 0;
  for (int step = 0; step < 600; ++step) {
    // Two of the six values add and one removes, so the gallery tends to grow and the walk covers
    // many pages; with nothing placed, each value adds.
    const int action = int(random() % 6);
    if (action <= 1 || placed.empty()) {
      CVideoView* v = make(QString("w%1").arg(next), QString("d%1").arg(next));
      ++next;
      gallery.addVideo(v);
      placed.insert(v);
    } else if (action == 2) {
      auto it = placed.begin();
      std::advance(it, random() % placed.size());
      CVideoView* gone = gallery.removeVideo((*it)->getDeviceId());
      ASSERT_EQ(gone, *it);
      placed.erase(it);
    } else if (action == 3) {
      auto it = placed.begin();
      std::advance(it, random() % placed.size());
      // The numbers in the ids are not used twice and "r" is only appended, so a renamed id cannot
      // meet that of another view.
      const QString renamed = (*it)->getDeviceId() + "r";
      gallery.changeDeviceId((*it)->getDeviceId(), renamed);
      ASSERT_EQ((*it)->getDeviceId(), renamed);
    } else if (action == 4) {
      auto it = placed.begin();
      std::advance(it, random() % placed.size());
      gallery.selectUserVideo((*it)->getUserId(), 1);
      ASSERT_EQ(gallery.getCenterVideo(), *it);
    } else {
      (random() % 2) ? gallery.next_page() : gallery.per_page();
    }
    // Invariants.
    std::set<CVideoView*> seen;
    const int n = gallery.pageCount();
    for (int i = 0; i < n; ++i) {
      Clayoutpage* p = gallery.page(i);
      // Only the last page may have gaps, since a removal on an earlier page is refilled from the
      // last.
      if (i < n - 1) {
        ASSERT_TRUE(p->isFull()) << "step " << step << " page " << i;
      }
      ASSERT_FALSE(p->isEmpty() && n > 1) << "step " << step;
      // insert() reports false for a view seen before, be it on this page or an earlier one.
      for (CVideoView* v : p->views())
        ASSERT_TRUE(seen.insert(v).second) << "step " << step;
    }
    ASSERT_EQ(seen, placed) << "step " << step;
    const int c = gallery.currentIndex();
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(gallery.page(i)->isHidden(), i != c) << "step " << step << " page " << i;
    // With three pages and index 1 both arrows are expected: 1 > 0 and 1 < 2.
    if (n > 0 && room.calls.size() > 0 && action == 5) {
      ASSERT_EQ(room.previousShown, c > 0) << "step " << step;
      ASSERT_EQ(room.nextShown, c < n - 1) << "step " << step;
    }
  }
}

// What a user sees of the gallery, step by step: the shown page's views
// each over its own cell (and the one a click there reaches), every other
// view hidden, and no view ever leaving the video page for a page of its
// own. Once with the video page shown throughout, once shown only at the
// end (the pages lay out when it shows).
TEST_F(GalleryTest, ViewsStayOnTheVideoPageAndEachShowsInItsCell) {
  auto user = [this](const char* id) {
    for (auto& v : views)
      if (v->getUserId() == id)
        return v.get();
    return static_cast<CVideoView*>(nullptr);
  };
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  // Twenty views make pages of 9, 9 and 2. The removals of u4 and u12 use up the third page, u7
  // leaves 17 views, and two more make 19, which opens a third page again.
  const Step steps[] = {
      {"twenty added", [&] { addUsers(0, 20); }},
      {"swapped across pages",
       [&] { gallery.swapVideos(user("u1"), user("u19")); }},
      {"swapped on one page",
       [&] { gallery.swapVideos(user("u3"), user("u5")); }},
      {"next page", [&] { gallery.next_page(); }},
      {"last page", [&] { gallery.next_page(); }},
      {"refilled from the last page", [&] { gallery.removeVideo("u4-cam"); }},
      {"last page emptied", [&] { gallery.removeVideo("u12-cam"); }},
      {"previous page", [&] { gallery.per_page(); }},
      {"a user's views gone",
       [&] {
         QList<CVideoView*> out;
         gallery.removeUserVideos("u7", out);
       }},
      {"two more added", [&] { addUsers(20, 22); }},
      {"back to the first page",
       [&] {
         // Two turns reach the first page from any of three; a turn too many on the first page
         // does nothing.
         gallery.per_page();
         gallery.per_page();
       }},
      {"a view asks for more room", [&] { user("u0")->setMinimumWidth(400); }},
  };
  // The second round does every step while the video page is hidden and looks only once, after
  // showing it.
  for (const bool shownThroughout : {true, false}) {
    SCOPED_TRACE(shownThroughout ? "shown throughout" : "shown at the end");
    if (shownThroughout) {
      videoPage.resize(960, 720);
      videoPage.show();
    }
    auto check = [&](const char* step) {
      SCOPED_TRACE(step);
      // Layout requests are posted events, and handling one can post another for a nested layout,
      // so one pass may not settle the geometry.
      for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
      std::set<CVideoView*> placed;
      for (int i = 0; i < gallery.pageCount(); ++i) {
        Clayoutpage* p = gallery.page(i);
        auto* grid = p->findChild<QGridLayout*>("gridLayout");
        ASSERT_NE(grid, nullptr);
        for (CVideoView* v : p->views()) {
          placed.insert(v);
          ASSERT_EQ(v->parentWidget(), &videoPage)
              << v->getUserId().toStdString();
          EXPECT_EQ(v->isVisible(), i == gallery.currentIndex())
              << v->getUserId().toStdString() << " page " << i;
          if (i != gallery.currentIndex())
            continue;
          int row = -1, column = -1;
          p->viewCell(v, row, column);
          const QRect cell = grid->cellRect(row, column);
          // The cell is relative to the page and the view sits on the video page, so both are
          // mapped to the video page before they are compared.
          const QRect onPage(p->mapTo(&videoPage, cell.topLeft()), cell.size());
          const QRect shown(v->mapTo(&videoPage, QPoint(0, 0)), v->size());
          // Compared as text so that a failure prints the numbers, such as "0,0 320x240".
          auto text = [](const QRect& r) {
            return QString("%1,%2 %3x%4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
          };
          EXPECT_EQ(text(shown), text(onPage)) << v->getUserId().toStdString();
          // childAt() returns the deepest child at the point, which can be a widget inside the
          // view, so an inner widget counts as a hit too.
          QWidget* hit = videoPage.childAt(onPage.center());
          EXPECT_TRUE(hit == v || v->isAncestorOf(hit))
              << v->getUserId().toStdString() << " under "
              << (hit ? hit->objectName().toStdString() : "nothing");
        }
      }
      for (auto& v : views) {
        // What remains are the views taken out of the gallery: still children of the video page,
        // but not to be seen on it.
        if (placed.count(v.get()))
          continue;
        EXPECT_EQ(v->parentWidget(), &videoPage)
            << v->getUserId().toStdString();
        EXPECT_FALSE(v->isVisible()) << v->getUserId().toStdString();
      }
    };
    for (const Step& step : steps) {
      step.run();
      if (shownThroughout)
        check(step.name);
    }
    if (!shownThroughout) {
      videoPage.resize(960, 720);
      videoPage.show();
      check("shown");
    }
    // Sets up the next round. The gallery is emptied before the views are destroyed, and the old
    // views have to go because user() would find them before the new ones of the same name.
    gallery.clearVideos(true);
    delete videoPage.layout();
    videoPage.hide();
    views.clear();
    gallery.initLayout();
  }
}

class CentreTest : public LayoutsTest {
 protected:
  CentreTest() : centre(&videoPage) {
    centre.initLayout();
    centre.bar()->setSelfUserId("me");
  }
  ~CentreTest() override {
    centre.clearVideos(true);
    // The settings object is shared by the whole process, so the flag is set to false for the
    // tests that follow. Starting from the current parameters leaves the other fields as they
    // were.
    ParamInfo params = CSettingManager::instance()->getRoomParams();
    params.is_auto_avc_mode = false;
    CSettingManager::instance()->updateRoomParams(params);
  }

  CVideoOneCenterLayout centre;
};

TEST_F(CentreTest, OneViewHidesTheColumnASecondShowsItUnlessFloating) {
  // The video page is not shown in these tests, so they ask isHidden(), which tells whether the
  // widget itself is hidden, whatever its parent.
  EXPECT_TRUE(centre.getCenterVideo()->isHidden());
  EXPECT_TRUE(centre.bar()->isHidden());
  centre.addVideo(make("me"));
  EXPECT_TRUE(centre.bar()->isHidden());
  EXPECT_FALSE(centre.getCenterVideo()->isHidden());
  centre.addVideo(make("ann"));
  EXPECT_FALSE(centre.bar()->isHidden());
  centre.bar()->setFloating(true);
  // The third view is still added to the column's list, as the count of 3 below shows; floating
  // only keeps the column hidden.
  centre.addVideo(make("bob"));
  EXPECT_TRUE(centre.bar()->isHidden());
  // A view without a user is not taken.
  centre.addVideo(make(""));
  EXPECT_EQ(centre.bar()->views().count(), 3);
}

TEST_F(CentreTest, TheAlternateViewShowsWhenItHasVideo) {
  centre.alternateView()->setHasVideo(true);
  centre.addVideo(make("ann"));
  EXPECT_FALSE(centre.alternateView()->isHidden());
  // Turning the alternate view off brings the centre view back in its place.
  centre.showAlternateView(false);
  EXPECT_TRUE(centre.alternateView()->isHidden());
  EXPECT_FALSE(centre.getCenterVideo()->isHidden());
}

TEST_F(CentreTest, RemovingTheCentreViewPicksTheSecond) {
  CVideoView* ann = make("ann");
  for (CVideoView* v : {make("me"), ann, make("bob"), make("carol")})
    centre.addVideo(v);
  // The centre view is an object of its own, apart from the views in the column. Giving it ann's
  // device id makes ann the one shown there without a selection.
  centre.getCenterVideo()->setDeviceId("ann-cam");
  QSignalSpy selected(centre.bar(), &CVideosBar::videoSelected);
  EXPECT_EQ(centre.removeVideo("ann-cam"), ann);
  ASSERT_EQ(selected.size(), 1);
  // Asks the column for its second view after the removal, when "me", "bob" and "carol" are left;
  // the view is the signal's second argument.
  EXPECT_EQ(selected[0][1].value<CVideoView*>(),
            centre.bar()->views().at(1));
  // Down to one view: the column goes; none: the centre goes too.
  centre.removeVideo("bob-cam");
  centre.removeVideo("carol-cam");
  // "me" is the only view left: the column hides at one view, the centre only at none.
  EXPECT_TRUE(centre.bar()->isHidden());
  EXPECT_FALSE(centre.getCenterVideo()->isHidden());
  QList<CVideoView*> out;
  centre.removeUserVideos("me", out);
  EXPECT_EQ(out.size(), 1);
  EXPECT_TRUE(centre.getCenterVideo()->isHidden());
}

TEST_F(CentreTest, ClearingWithoutTheFlagKeepsTheBoxAndVisibility) {
  centre.addVideo(make("me"));
  centre.addVideo(make("ann"));
  // Without the flag only the list is emptied; the box stays and both widgets keep their state.
  // With it, further down, getLayout() is null, the column hides and centre mode ends.
  centre.clearVideos(false);
  EXPECT_TRUE(centre.bar()->isEmpty());
  EXPECT_NE(centre.getLayout(), nullptr);
  EXPECT_FALSE(centre.bar()->isHidden());
  EXPECT_FALSE(centre.getCenterVideo()->isHidden());
  centre.clearVideos(true);
  EXPECT_EQ(centre.getLayout(), nullptr);
  EXPECT_TRUE(centre.bar()->isHidden());
  EXPECT_FALSE(centre.getCenterVideo()->isCenterMode());
}

TEST_F(CentreTest, RenamesReachTheCentreAndTheColumn) {
  CVideoView* ann = make("ann");
  centre.addVideo(ann);
  centre.getCenterVideo()->setDeviceId("ann-cam");
  // The id is held twice, by the centre view and by ann's view in the column, and one call has to
  // change both.
  centre.changeDeviceId("ann-cam", "ann-cam2");
  EXPECT_EQ(centre.getCenterVideo()->getDeviceId(), "ann-cam2");
  EXPECT_EQ(ann->getDeviceId(), "ann-cam2");
}

}  // namespace
