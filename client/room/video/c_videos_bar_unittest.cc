/*
 * Drives a CVideosBar through its public calls and compares who each slot ends up showing, which
 * render requests were emitted and where its late-made hosts stand. The fixture keeps the views,
 * turns every videoRendered signal into a short text and reads the slots back as user ids. Asking
 * the bar for a host makes that host, and the fixture's helpers do ask. Cases about hosts not yet
 * made therefore build a bar of their own and leave the fixture's helpers alone.
 */
#include "room/video/c_videos_bar.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QPushButton>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "room/pages/made_later.h"
#include "room/video/video_host_wgt.h"
#include "shell/setting_manager.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_render_view.h"

namespace {

// Reads the whole parameter set, changes one flag and writes it back, so the other room parameters
// survive. The settings object is shared by the process, so the flag outlives the test that sets
// it.
void setAvc(bool on) {
  ParamInfo params = CSettingManager::instance()->getRoomParams();
  params.is_auto_avc_mode = on;
  CSettingManager::instance()->updateRoomParams(params);
}

class VideosBarTest : public testing::Test {
 protected:
  VideosBarTest() : bar(&room) {
    // The floating host's expected places derive from this size: 1000 - 320 - 30 = 650 from the
    // left on entering floating mode, and at most 1000 - 320 = 680 by 700 - 180 = 520 when
    // dragged.
    room.resize(1000, 700);
    bar.setSelfUserId("me");
    // Each videoRendered request as "host slot <- user".
    QObject::connect(&bar, &CVideosBar::videoRendered,
                     [this](CVideoView* host, CVideoView* source) {
                       rendered << QString("%1<-%2").arg(slotOf(host)).arg(
                                       source->getUserId());
                     });
  }
  // Runs even when an ASSERT ends a test early, so AVC mode cannot leak into the next test, where
  // the bar would then render nothing.
  ~VideosBarTest() override { setAvc(false); }

  // The fixture keeps ownership; the returned pointer stays valid as the vector grows, since only
  // the unique_ptrs move. Ids follow from the name: "ann" gets device "ann-cam" and text "ANN",
  // which the removal tests rely on.
  CVideoView* make(const QString& user, bool local = false) {
    views.push_back(std::make_unique<CVideoView>(nullptr, false));
    CVideoView* v = views.back().get();
    v->setUserId(user);
    v->setDeviceId(user + "-cam");
    v->SetVideoText(user.toUpper());
    v->setLocal(local);
    return v;
  }
  QString slotOf(CVideoView* hostView) const {
    for (int i = 0; i < 3; ++i) {
      if (bar.host(i)->view() == hostView)
        return QString::number(i);
    }
    // Reached when no slot matches. The comparison itself makes the floating host if there was
    // none yet.
    return hostView == bar.floatingHost()->view() ? "F" : "?";
  }
  // What each slot shows: the user id, or "-" for a placeholder.
  QStringList slots() const {
    QStringList out;
    for (int i = 0; i < 3; ++i) {
      CVideoView* v = bar.host(i)->view();
      out << (v->isPlaceholder() ? QString("-") : v->getUserId());
    }
    return out;
  }

  // The order of these members matters: they are destroyed in reverse, so the bar goes before the
  // views it points to and before the room that is its parent, which would otherwise delete it as
  // a child.
  RecordingRenderViews sdk;
  QWidget room;
  std::vector<std::unique_ptr<CVideoView>> views;
  CVideosBar bar;
  QStringList rendered;
};

TEST_F(VideosBarTest, OwnViewToSlotZeroTwoOthersToOneAndTwoAFourthWaits) {
  bar.addVideo(make("ann"));
  bar.addVideo(make("me", true));
  bar.addVideo(make("bob"));
  CVideoView* carol = make("carol");
  bar.addVideo(carol);
  // Ann takes slot 1 although slot 0 is still empty: slot 0 waits for the own view, whenever it
  // arrives. Carol finds both other slots taken and causes no request.
  EXPECT_EQ(rendered, QStringList({"1<-ann", "0<-me", "2<-bob"}));
  EXPECT_EQ(slots(), QStringList({"me", "ann", "bob"}));
  EXPECT_EQ(bar.views().count(), 4);
  // The own view leads the list although it was added second.
  EXPECT_EQ(bar.views().first()->getUserId(), "me");
  // A view that gets no slot is still a candidate of the hosts, which is what lets it fill a slot
  // vacated later.
  EXPECT_TRUE(bar.host(1)->candidates().contains(carol));
  EXPECT_TRUE(bar.floatingHost()->candidates().contains(carol));
  EXPECT_TRUE(carol->isThumbnailMode());
  // Adding it again only reorders.
  rendered.clear();
  bar.addVideo(carol);
  EXPECT_EQ(bar.views().count(), 4);
  EXPECT_TRUE(rendered.isEmpty());
}

TEST_F(VideosBarTest, ViewsWithVideoComeBeforeThoseWithout) {
  CVideoView* me = make("me", true);
  CVideoView* ann = make("ann");
  CVideoView* bob = make("bob");
  bob->setHasVideo(true);
  bar.addVideo(ann);
  bar.addVideo(me);
  bar.addVideo(bob);
  // Bob came last but has video, so he passes Ann; the own view stays in front although it has
  // none.
  EXPECT_EQ(bar.views().views(), (QList<CVideoView*>{me, bob, ann}));
}

TEST_F(VideosBarTest, ANewCentreIsRefilledWithSomeoneElse) {
  CVideoView* ann = make("ann");
  CVideoView* bob = make("bob");
  CVideoView* carol = make("carol");
  for (CVideoView* v : {make("me", true), ann, bob, carol})
    bar.addVideo(v);
  QSignalSpy selected(&bar, &CVideosBar::videoSelected);
  rendered.clear();
  // Ann of slot 1 becomes the centre: slot 1 gets the one waiting.
  EXPECT_EQ(bar.selectVideo("ann", 3), ann);
  EXPECT_EQ(ann->videoStatus(), 3);
  EXPECT_EQ(slots(), QStringList({"me", "carol", "bob"}));
  ASSERT_EQ(selected.size(), 1);
  // There was no centre before this selection, so the signal carries null as the last one.
  EXPECT_EQ(selected[0][0].value<CVideoView*>(), nullptr);
  EXPECT_EQ(selected[0][1].value<CVideoView*>(), ann);
  EXPECT_EQ(selected[0][2].toInt(), 3);
  // Bob of slot 2 next: the previous centre goes into his slot.
  bar.onVideoSelected(bob, 0);
  // Slot 2 is vacated, the own view and the new centre are ruled out, and Carol already shows in
  // slot 1, so Ann is the only one left for it.
  EXPECT_EQ(slots(), QStringList({"me", "carol", "ann"}));
  EXPECT_EQ(bar.previousCenter(), ann);
  EXPECT_EQ(selected[1][0].value<CVideoView*>(), ann);
  // The same centre again changes nothing.
  bar.onVideoSelected(bob, 0);
  EXPECT_EQ(selected.size(), 2);
  // The own view never becomes the centre.
  bar.onVideoSelected(bar.views().first(), 0);
  EXPECT_EQ(bar.currentCenter(), bob);
}

TEST_F(VideosBarTest, AMissedSelectionIsLogged) {
  QtLogCapture log;
  EXPECT_EQ(bar.selectVideo("nobody", 1), nullptr);
  // The text is matched as the bar spells it, so the two must change together.
  EXPECT_EQ(log.count("selectVide failed, didn't find the view;"), 1);
}

TEST_F(VideosBarTest, ReleasingAViewRefillsItsSlot) {
  for (const char* user : {"ann", "bob", "carol"})
    bar.addVideo(make(user));
  // No own view was added, so slot 0 stays a placeholder instead of taking one of the others.
  EXPECT_EQ(slots(), QStringList({"-", "ann", "bob"}));
  CVideoView* removed = bar.removeVideo("ann-cam");
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->getUserId(), "ann");
  EXPECT_EQ(slots(), QStringList({"-", "carol", "bob"}));
  // A released view must leave the candidates too, or a later refill could pick a view the bar has
  // already handed back.
  EXPECT_FALSE(bar.host(1)->candidates().contains(removed));
  EXPECT_EQ(bar.removeVideo("ann-cam"), nullptr);
  QList<CVideoView*> out;
  bar.removeUserVideos("bob", &out);
  ASSERT_EQ(out.size(), 1);
  // Carol already shows in slot 1 and nobody else waits, so slot 2 falls back to a placeholder.
  EXPECT_EQ(slots(), QStringList({"-", "carol", "-"}));
  bar.clearVideos();
  EXPECT_TRUE(bar.isEmpty());
  EXPECT_EQ(slots(), QStringList({"-", "-", "-"}));
}

TEST_F(VideosBarTest, DuplicateRemoval) {
  QtLogCapture log;
  EXPECT_EQ(bar.RemoveVideoByDuplicateId("", "x"), nullptr);
  EXPECT_EQ(log.count("CVideosBar::RemoveVideoByDuplicateId id/duplicateId is invalid"), 1);
  CVideoView* ann = make("ann");
  // Set beforehand so that the later check sees the flag change rather than a value it had from
  // the start.
  ann->setHasVideo(true);
  bar.addVideo(ann);
  // Ann's only view stays but loses its video.
  EXPECT_EQ(bar.RemoveVideoByDuplicateId("ann-cam", "ann"), nullptr);
  EXPECT_FALSE(ann->hasVideo());
  // Her device shown for someone else goes.
  EXPECT_EQ(bar.RemoveVideoByDuplicateId("ann-cam", "bob"), ann);
  EXPECT_TRUE(bar.isEmpty());
}

// A peer is chosen only with exactly two views, a known own id and AVC mode off. Each of the last
// four rows breaks one of these conditions and expects no signal.
TEST_F(VideosBarTest, PeerOfTwoIsNeverTheOwnView) {
  struct Case {
    const char* name;
    std::vector<const char*> users;  // "me" is the own user
    QString self;
    bool avc;
    const char* expected;  // user of the new centre, null for none
  };
  const Case cases[] = {
      {"own first", {"me", "ann"}, "me", false, "ann"},
      {"own second", {"ann", "me"}, "me", false, "ann"},
      {"no own id", {"me", "ann"}, "", false, nullptr},
      {"AVC", {"me", "ann"}, "me", true, nullptr},
      {"three views", {"me", "ann", "bob"}, "me", false, nullptr},
      {"one view", {"ann"}, "me", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVideosBar local(&room);
    local.setSelfUserId(c.self);
    for (const char* user : c.users)
      local.addVideo(make(user, QString(user) == "me"));
    // Switched on only after the views are in, so they are added in the normal mode and the flag
    // affects just the call under test.
    setAvc(c.avc);
    // Created after the adding, so it counts nothing but what selectPeerOfTwo emits.
    QSignalSpy selected(&local, &CVideosBar::videoSelected);
    local.selectPeerOfTwo();
    // Reset before the next row, whose views would otherwise be added in AVC mode.
    setAvc(false);
    if (c.expected) {
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(selected[0][1].value<CVideoView*>()->getUserId(), c.expected);
    } else {
      EXPECT_EQ(selected.size(), 0);
    }
  }
}

TEST_F(VideosBarTest, InAvcModeOnlyTheMixerIsSelectedAndNothingRendered) {
  setAvc(true);
  QSignalSpy selected(&bar, &CVideosBar::videoSelected);
  bar.addVideo(make("ann"));
  CVideoView* mixer = make("mix");
  // Must be set before addVideo, because the selection happens inside that call.
  mixer->SetVideoText("nyx_media_mixer");
  bar.addVideo(mixer);
  EXPECT_TRUE(rendered.isEmpty());
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0][1].value<CVideoView*>(), mixer);
  // AVC mode holds back rendering, not bookkeeping: both views are in the list.
  EXPECT_EQ(bar.views().count(), 2);
}

TEST_F(VideosBarTest, TheColumnKeepsItsAspect) {
  struct Case {
    QSize size;
    int width;  // the fixed width afterwards, -1 for untouched
  };
  // At height 400 a width of 100 is too narrow and 300 too wide, and both end fixed at 206; 200 is
  // close enough to be left alone.
  const Case cases[] = {{{100, 400}, 206}, {{200, 400}, -1}, {{300, 400}, 206}};
  for (const Case& c : cases) {
    CVideosBar local(&room);
    const int before = local.minimumWidth();
    // The event is delivered by hand, so the bar reacts to the size it carries without being shown
    // or really resized.
    QResizeEvent event(c.size, QSize());
    QCoreApplication::sendEvent(&local, &event);
    if (c.width < 0) {
      EXPECT_EQ(local.minimumWidth(), before) << c.size.width();
    } else {
      EXPECT_EQ(local.minimumWidth(), c.width) << c.size.width();
      EXPECT_EQ(local.maximumWidth(), c.width) << c.size.width();
    }
  }
  CVideosBar floating(&room);
  // In floating mode the same narrow size that was corrected above leaves the width alone.
  floating.setFloating(true);
  const int before = floating.minimumWidth();
  QResizeEvent event(QSize(100, 400), QSize());
  QCoreApplication::sendEvent(&floating, &event);
  EXPECT_EQ(floating.minimumWidth(), before);
}

// The floating host is not made with the bar: made when first needed, it
// holds the candidates added (and not released) before, and stands where a
// host made with the bar would: right after the bar in the stack and among
// the tab stops, or, after a floating mode left before, raised and in the
// place that left it.
// The slots' hosts come with the first video: a column that never had one
// shows nobody, and once made the hosts stand in their slots' order, in
// the stack and in the window's tab chain right where the column stands
// (between the widgets made before and after it), not after everything.
TEST(VideosBarHostsTest, TheHostsComeWithTheFirstVideoWhereTheyStood) {
  RecordingRenderViews sdk;
  QWidget window;
  // Creation order gives the window its first tab chain, so the bar starts out between the two
  // buttons.
  auto* before = new QPushButton("before", &window);
  auto* bar = new CVideosBar(&window);
  auto* after = new QPushButton("after", &window);
  bar->setSelfUserId("me");
  window.resize(1000, 700);
  window.show();

  CVideoView own(nullptr, false);
  own.setUserId("me");
  own.setDeviceId("me-cam");
  own.setLocal(true);
  EXPECT_FALSE(bar->hostsMade());
  EXPECT_TRUE(bar->getShownViews().isEmpty());
  EXPECT_TRUE(bar->getUserViews("me").isEmpty());
  // With no hosts made there is nobody to show a level, and the call must not make any just for
  // that.
  bar->setUserAudioLevel("me", 5);
  // Entering floating mode makes the floating host but must leave the slots' hosts unmade.
  bar->setFloating(true);
  bar->setFloating(false);
  EXPECT_EQ(bar->removeVideo("me-cam"), nullptr);
  EXPECT_FALSE(bar->hostsMade());

  bar->show();
  bar->addVideo(&own);
  ASSERT_TRUE(bar->hostsMade());
  // Qt lists children in stacking order. The floating host is missing here because its parent is
  // the window, not the bar.
  const QList<VideoHostWgt*> stacked =
      bar->findChildren<VideoHostWgt*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_EQ(stacked, (QList<VideoHostWgt*>{bar->host(0), bar->host(1), bar->host(2)}));
  // Qt keeps a child created under an already visible parent hidden until it is shown, so hosts
  // made this late need showing explicitly.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(bar->host(i)->isVisible()) << i;
  EXPECT_EQ(bar->getUserViews("me"), QList<CVideoView*>{bar->host(0)->view()});

  // The tab chain from "before": every host's stops in slot order, the
  // floating host's (made before them, by the floating mode, and made
  // after them had everything come with the column), then "after".
  ASSERT_NE(bar->builtFloatingHost(), nullptr);
  QList<QWidget*> expected{before};
  for (int i = 0; i < 3; ++i)
    expected << made_later::tabStops(bar->host(i));
  expected << made_later::tabStops(bar->builtFloatingHost()) << after;
  // Guards against an empty comparison: with just the two buttons expected, the hosts would have
  // contributed no tab stop.
  ASSERT_GT(expected.size(), 2);
  QList<QWidget*> chain;
  // The focus chain is circular, so the walk is bounded by the expected length; "before" is itself
  // a tab stop, so each round adds at least one entry.
  for (QWidget* w = before; w && chain.size() < expected.size();
       w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus)
      chain << w;
  }
  EXPECT_EQ(chain, expected);
}

TEST_F(VideosBarTest, TheFloatingHostComesWhenNeededWithWhatCameBefore) {
  struct Case {
    const char* name;
    bool leftFloatingBefore;
  };
  const Case cases[] = {{"nothing told", false},
                        {"a floating mode left before", true}};
  for (const Case& c : cases) {
    QWidget parent;
    parent.resize(1000, 700);
    CVideosBar fresh(&parent);
    QWidget after(&parent);  // a sibling made after the bar
    EXPECT_EQ(fresh.builtFloatingHost(), nullptr) << c.name;
    CVideoView* ann = make("ann");
    CVideoView* bob = make("bob");
    CVideoView* carol = make("carol");
    for (CVideoView* v : {ann, bob, carol})
      fresh.addVideo(v);
    // Bob leaves before the host exists, so the removal has to reach the candidates kept for it,
    // or he would turn up in the host made later.
    fresh.removeVideo(bob->getDeviceId());
    if (c.leftFloatingBefore)
      fresh.setFloating(false);
    EXPECT_EQ(fresh.builtFloatingHost(), nullptr) << c.name;

    VideoHostWgt* host = fresh.floatingHost();
    ASSERT_NE(host, nullptr) << c.name;
    EXPECT_EQ(fresh.builtFloatingHost(), host) << c.name;
    EXPECT_EQ(host->parentWidget(), &parent) << c.name;
    EXPECT_TRUE(host->isHidden()) << c.name;
    EXPECT_TRUE(host->view()->isPlaceholder()) << c.name;
    EXPECT_EQ(host->candidates().views(), QList<CVideoView*>({ann, carol}))
        << c.name;
    // children() also returns objects that are not widgets; dropping them makes neighbouring
    // indexes mean neighbouring siblings.
    QList<QObject*> stack;
    for (QObject* child : parent.children())
      if (child->isWidgetType())
        stack << child;
    if (c.leftFloatingBefore) {
      EXPECT_EQ(stack.last(), host) << c.name;
      EXPECT_EQ(host->pos(), QPoint(1000 - 320 - 30, 30)) << c.name;
    } else {
      EXPECT_EQ(stack.indexOf(host), stack.indexOf(&fresh) + 1) << c.name;
      EXPECT_EQ(stack.indexOf(&after), stack.indexOf(host) + 1) << c.name;
    }
    // The host's tab stops come right after the bar's.
    QWidget* lastOfBar = nullptr;
    // Goes once round the circular chain back to the bar, keeping the last tab stop found inside
    // it.
    for (QWidget* w = fresh.nextInFocusChain(); w != &fresh; w = w->nextInFocusChain())
      if (fresh.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
        lastOfBar = w;
    ASSERT_NE(lastOfBar, nullptr) << c.name;
    QWidget* next = lastOfBar->nextInFocusChain();
    // Ends at the latest on lastOfBar, which is a tab stop in the same circular chain.
    while (!(next->focusPolicy() & Qt::TabFocus))
      next = next->nextInFocusChain();
    EXPECT_TRUE(host->isAncestorOf(next)) << c.name;
    // Added later, a view reaches the made host at once.
    CVideoView* dan = make("dan");
    fresh.addVideo(dan);
    EXPECT_TRUE(host->candidates().contains(dan)) << c.name;
  }
}

TEST_F(VideosBarTest, TheFloatingHostIsDraggedWithinItsParent) {
  VideoHostWgt* host = bar.floatingHost();
  EXPECT_EQ(host->size(), QSize(320, 180));
  EXPECT_TRUE(host->dragEnabled());
  EXPECT_FALSE(bar.host(1)->dragEnabled());
  EXPECT_EQ(host->parentWidget(), &room);
  host->move(100, 100);
  // The local position stays at (5, 5) and only the global one changes, so the drag must follow
  // the global cursor. Pressed at 110 with the host at 100, the grip is 10; a move to (160, 130)
  // puts the host at (150, 120).
  auto send = [&](QEvent::Type type, QPoint global) {
    QMouseEvent e(type, QPointF(5, 5), QPointF(global), QPointF(global),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &e);
  };
  send(QEvent::MouseButtonPress, QPoint(110, 110));
  send(QEvent::MouseMove, QPoint(160, 130));
  EXPECT_EQ(host->pos(), QPoint(150, 120));
  send(QEvent::MouseMove, QPoint(-500, -500));
  EXPECT_EQ(host->pos(), QPoint(0, 0));
  send(QEvent::MouseMove, QPoint(5000, 5000));
  EXPECT_EQ(host->pos(), QPoint(1000 - 320, 700 - 180));
}

TEST_F(VideosBarTest, FloatingOnAndOff) {
  CVideoView* me = make("me", true);
  CVideoView* ann = make("ann");
  CVideoView* bob = make("bob");
  for (CVideoView* v : {me, ann, bob})
    bar.addVideo(v);
  // With Ann as the centre, slot 1 has nobody to take, as Bob already shows in slot 2.
  bar.onVideoSelected(ann, 0);
  // The room is never shown, so the checks below use isHidden, which reflects the explicit show or
  // hide whatever the parent's state.
  bar.show();
  rendered.clear();
  bar.setFloating(true);
  EXPECT_TRUE(bar.isHidden());
  EXPECT_FALSE(bar.floatingHost()->isHidden());
  EXPECT_EQ(bar.floatingHost()->pos(), QPoint(1000 - 320 - 30, 30));
  EXPECT_EQ(slots(), QStringList({"me", "-", "-"}));
  // The centre shows in the floating host when no centre view is laid out.
  EXPECT_EQ(rendered, QStringList({"F<-ann"}));
  // Slot 0 still holds the own view, yet in floating mode only the floating host counts as shown.
  EXPECT_EQ(bar.getShownViews(), QList<CVideoView*>({bar.floatingHost()->view()}));
  EXPECT_EQ(bar.getUserViews("ann"),
            QList<CVideoView*>({bar.floatingHost()->view()}));

  rendered.clear();
  bar.setFloating(false);
  EXPECT_TRUE(bar.floatingHost()->isHidden());
  EXPECT_TRUE(bar.floatingHost()->view()->isPlaceholder());
  EXPECT_FALSE(bar.isHidden());
  // The slots are refilled from the first one on, so Bob returns in slot 1 rather than in his
  // former slot 2; Ann is still the centre and is passed over.
  EXPECT_EQ(rendered, QStringList({"1<-bob"}));
  EXPECT_EQ(slots(), QStringList({"me", "bob", "-"}));
}

TEST_F(VideosBarTest, AHostWithoutParentFloatsOnTheDesktop) {
  CVideosBar orphan(nullptr);
  orphan.setFloating(true);
  EXPECT_EQ(orphan.floatingHost()->parentWidget(), nullptr);
  EXPECT_EQ(orphan.floatingHost()->y(), 80);
  CVideosBar desktop(&room);
  // Set before entering floating mode, which is when the host is made and gets its parent.
  desktop.setFloatOnDesktop(true);
  desktop.setFloating(true);
  EXPECT_EQ(desktop.floatingHost()->parentWidget(), nullptr);
  EXPECT_EQ(desktop.floatingHost()->pos(), orphan.floatingHost()->pos());
}

TEST_F(VideosBarTest, LevelsReachTheSlotsShowingTheUser) {
  bar.addVideo(make("ann"));
  bar.setUserAudioLevel("ann", 5);
  // The level is read from the slot's own view, not from the view that was added.
  EXPECT_EQ(bar.host(1)->view()->audioLevel(), 5);
  EXPECT_TRUE(bar.hasUserVideo("ann"));
  EXPECT_FALSE(bar.hasUserVideo("bob"));
}

}  // namespace
