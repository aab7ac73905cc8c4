/*
 * Drives real gallery pages with views that hang off one shared video page widget, and checks
 * which cell each view gets, which views a page refuses and what state a removed view is left in.
 * The fixture owns the views; a page only borrows them, so they can move between pages and outlive
 * them. Most checks read the page's list and grid together as one string of user:row,column
 * entries. The gallery size is set from outside the page, through a parsed service reply, so a
 * test that needs a particular size sets it before building or refreshing its page.
 */
#include "room/video/clayoutpage.h"

#include <memory>
#include <vector>

#include <QSignalSpy>

#include "gtest/gtest.h"
#include "http/meeting_parsers.h"
#include "shell/param_info.h"
#include "room/video/c_video_view.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_render_view.h"

namespace {

// Lets the meeting service's reply set the gallery size.
void setGallerySize(int users) {
  // Only singlescreen_maxuser_gallery varies, through the single %1; the other fields are fixed.
  const QString body = QString(R"({"ret":0,"msg":"ok","data":{"force_used":true,
    "only_host_desktop_share":0,"only_host_invite_device":false,"is_lock":true,
    "is_have_password":true,"room_password":"pw1","is_auto_record":false,
    "have_dicom":false,"audio_codec":"opus","record_kind":"k",
    "resolution":"1280*720","videoquality_center":"high",
    "videoquality_gallery":"mid","videoquality_thumbnail":"low",
    "video_codec":"h264","max_bandwidth":2000,"min_bandwidth":100,
    "singlescreen_maxuser_gallery":%1,"frame_rate":25,"room_type":8}})")
                           .arg(users);
  ParamInfo record;
  QString error;
  // The parsed record is dropped: the size reaches the pages as a side effect of the parse. A
  // failed ASSERT leaves only this helper, not the calling test.
  ASSERT_TRUE(parseRoomParams(body, record, error)) << error.toStdString();
}

class LayoutPageTest : public testing::Test {
 protected:
  // The gallery size outlives both page and fixture, so it is reset after each test; tests that
  // set no size count on 3 x 3.
  ~LayoutPageTest() override { resetGalleryGrid(); }

  // The view is a child of the video page from the start, but the fixture's list owns it; the
  // returned pointer is borrowed. Number 3 gives user "u3" and device "d3".
  CVideoView* make(int i) {
    views.push_back(std::make_unique<CVideoView>(&videoPage, false));
    CVideoView* v = views.back().get();
    v->setUserId(QString("u%1").arg(i));
    v->setDeviceId(QString("d%1").arg(i));
    return v;
  }
  // Entries come in list order, not cell order, so a wrong order in the list shows up as well as a
  // wrong cell.
  static QString cells(const Clayoutpage& page) {
    QStringList out;
    for (CVideoView* v : page.views()) {
      int row = -1, column = -1;
      page.viewCell(v, row, column);
      out << QString("%1:%2,%3").arg(v->getUserId()).arg(row).arg(column);
    }
    return out.join(' ');
  }

  // Members are destroyed from last to first: the views go before their parent widget, which would
  // otherwise delete them too.
  RecordingRenderViews sdk;
  QWidget videoPage;
  std::vector<std::unique_ptr<CVideoView>> views;
};

TEST_F(LayoutPageTest, CellsGrowRowByRowAndRepackAtTheFifth) {
  Clayoutpage page(&videoPage);
  // Up to four views fit two columns. The fifth forces three, so u2 moves from 1,0 up to 0,2 and
  // u3 from 1,1 to 1,0.
  const char* const expected[] = {
      "u0:0,0",
      "u0:0,0 u1:0,1",
      "u0:0,0 u1:0,1 u2:1,0",
      "u0:0,0 u1:0,1 u2:1,0 u3:1,1",
      "u0:0,0 u1:0,1 u2:0,2 u3:1,0 u4:1,1",
      "u0:0,0 u1:0,1 u2:0,2 u3:1,0 u4:1,1 u5:1,2",
      "u0:0,0 u1:0,1 u2:0,2 u3:1,0 u4:1,1 u5:1,2 u6:2,0",
      "u0:0,0 u1:0,1 u2:0,2 u3:1,0 u4:1,1 u5:1,2 u6:2,0 u7:2,1",
      "u0:0,0 u1:0,1 u2:0,2 u3:1,0 u4:1,1 u5:1,2 u6:2,0 u7:2,1 u8:2,2",
  };
  for (int i = 0; i < 9; ++i) {
    page.addView(make(i));
    EXPECT_EQ(cells(page).toStdString(), expected[i]) << i + 1 << " views";
  }
  EXPECT_TRUE(page.isFull());
  EXPECT_EQ(page.capacity(), 9);
}

TEST_F(LayoutPageTest, TenViewsInFourColumnsOnALargerPage) {
  setGallerySize(16);
  Clayoutpage page(&videoPage);
  EXPECT_EQ(page.capacity(), 16);
  for (int i = 0; i < 10; ++i)
    page.addView(make(i));
  // Nine views still fit 3 x 3; the tenth brings the fourth column. At index 9 it lands in row 9 /
  // 4 = 2, column 9 % 4 = 1.
  EXPECT_EQ(cells(page).toStdString(),
            "u0:0,0 u1:0,1 u2:0,2 u3:0,3 u4:1,0 u5:1,1 u6:1,2 u7:1,3 "
            "u8:2,0 u9:2,1");
  for (int i = 10; i < 16; ++i)
    page.addView(make(i));
  EXPECT_TRUE(page.isFull());
}

TEST_F(LayoutPageTest, CapacityFollowsTheGallerySizeUpToFiveByFive) {
  struct Case {
    int users;
    int capacity;
  };
  // 0 and 3 give the 3 x 3 page, 4 gives 2 x 2, and sizes above 25 are held at five by five.
  const Case cases[] = {{0, 9}, {3, 9}, {4, 4}, {16, 16}, {25, 25}, {36, 25},
                        {100, 25}};
  for (const Case& c : cases) {
    setGallerySize(c.users);
    Clayoutpage page(&videoPage);
    EXPECT_EQ(page.capacity(), c.capacity) << c.users;
  }
}

TEST_F(LayoutPageTest, AnEmptiedPageMadeFreshTakesTheGallerySizeAnew) {
  setGallerySize(16);
  Clayoutpage page(&videoPage);
  for (int i = 0; i < 5; ++i)
    page.addView(make(i));
  // A page with views refuses and keeps both its views and its capacity.
  EXPECT_FALSE(page.makeFresh());
  EXPECT_EQ(page.count(), 5);
  EXPECT_EQ(page.capacity(), 16);
  page.clearViews();
  // The new size is set while the old page still exists; it is makeFresh that brings it in,
  // turning 4 x 4 into 2 x 2.
  setGallerySize(4);
  ASSERT_TRUE(page.makeFresh());
  EXPECT_EQ(page.capacity(), 4);
  page.addView(make(5));
  page.addView(make(6));
  EXPECT_EQ(cells(page).toStdString(), "u5:0,0 u6:0,1");
}

TEST_F(LayoutPageTest, AFullFiveByFivePageTakesNoMore) {
  setGallerySize(36);
  Clayoutpage page(&videoPage);
  // Offers two views more than fit; the page ignores them, and the fixture still owns them.
  for (int i = 0; i < 27; ++i)
    page.addView(make(i));
  EXPECT_EQ(page.count(), 25);
  // Removing one re-packs the rest in five columns.
  ASSERT_NE(page.removeView("d3"), nullptr);
  // 24 views remain, so the last has index 23: row 23 / 5 = 4, column 23 % 5 = 3.
  int row = -1, column = -1;
  page.viewCell(page.views().last(), row, column);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 3);
}

TEST_F(LayoutPageTest, IgnoredViews) {
  Clayoutpage page(&videoPage);
  CVideoView* anonymous = make(0);
  // Without a user id the view is not taken, so the count below comes from the other view alone,
  // which is added twice but listed once.
  anonymous->setUserId(QString());
  page.addView(anonymous);
  CVideoView* v = make(1);
  page.addView(v);
  page.addView(v);
  EXPECT_EQ(page.count(), 1);
  EXPECT_EQ(page.removeView("nope"), nullptr);
}

TEST_F(LayoutPageTest, RemovalsRepackAfterTheFirst) {
  Clayoutpage page(&videoPage);
  page.addView(make(0));
  page.addView(make(1));
  CVideoView* first = page.removeView("d0");
  ASSERT_NE(first, nullptr);
  // A single view left over stays in its old cell until reflowSingle moves it to the first one.
  EXPECT_EQ(cells(page).toStdString(), "u1:0,1");
  EXPECT_EQ(first->parentWidget(), &videoPage);
  EXPECT_TRUE(first->isHidden());
  page.reflowSingle();
  EXPECT_EQ(cells(page).toStdString(), "u1:0,0");

  Clayoutpage five(&videoPage);
  for (int i = 10; i < 15; ++i)
    five.addView(make(i));
  EXPECT_EQ(five.removeView("d12", "u12"), nullptr);  // her only view
  ASSERT_NE(five.removeView("d12"), nullptr);
  // With four left the grid returns to two columns: u13 is now third in the list and goes to 1,0.
  EXPECT_EQ(cells(five).toStdString(), "u10:0,0 u11:0,1 u13:1,0 u14:1,1");
}

TEST_F(LayoutPageTest, TheLastViewMovesAwayAndStopsReportingHere) {
  Clayoutpage one(&videoPage);
  Clayoutpage two(&videoPage);
  QSignalSpy oneRight(&one, &Clayoutpage::rightClick);
  QSignalSpy twoRight(&two, &Clayoutpage::rightClick);
  one.addView(make(0));
  CVideoView* moving = make(1);
  one.addView(moving);
  EXPECT_EQ(one.takeLastView(), moving);
  // The caller removes it from the old page's signals as a removal does.
  two.addView(moving);
  QObject::disconnect(moving, nullptr, &one, nullptr);
  Q_EMIT moving->rightClick(moving);
  EXPECT_EQ(oneRight.size(), 0);
  EXPECT_EQ(twoRight.size(), 1);
  EXPECT_FALSE(one.contains(moving));
  EXPECT_TRUE(two.contains(moving));
}

TEST_F(LayoutPageTest, ARemovedViewNoLongerReportsThroughThePage) {
  Clayoutpage page(&videoPage);
  QSignalSpy right(&page, &Clayoutpage::rightClick);
  CVideoView* v = make(0);
  page.addView(v);
  Q_EMIT v->rightClick(v);
  EXPECT_EQ(right.size(), 1);
  page.removeView("d0");
  // The count must stay at 1: the page no longer passes on clicks of a view it has let go.
  Q_EMIT v->rightClick(v);
  EXPECT_EQ(right.size(), 1);
}

TEST_F(LayoutPageTest, ClearedViewsOutliveThePage) {
  QList<CVideoView*> all;
  {
    QtLogCapture log;
    Clayoutpage page(&videoPage);
    for (int i = 0; i < 4; ++i) {
      all << make(i);
      page.addView(all.last());
    }
    QList<CVideoView*> removed;
    CVideoView* extra = make(1);
    // Same user as the second view but another device, so removing by user has two views to
    // collect.
    extra->setDeviceId("d1b");
    page.addView(extra);
    all << extra;
    page.removeUserViews("u1", removed);
    EXPECT_EQ(removed.size(), 2);
    page.clearViews();
    EXPECT_TRUE(page.isEmpty());
    (void)log;
  }
  // The page is gone by now. The views survive it because they are the video page's children,
  // never the page's own.
  for (CVideoView* v : all) {
    EXPECT_EQ(v->parentWidget(), &videoPage);
    EXPECT_TRUE(v->isHidden());
  }
}

}  // namespace
