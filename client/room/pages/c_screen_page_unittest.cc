// The screen-share page: sharing a local screen or window (with the
// engine's "already done" and "wrong state" answers), other participants'
// screens through subscription to the video page's centre, annotation,
// and screen events from the engine's thread while a listing runs.

#include "room/pages/c_screen_page.h"

#include <atomic>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "shell/meta_types.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_module.h"
#include "testing/qt_log_capture.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to live in the
// namespace of QStringList; the two macros open and close that namespace when Qt is built inside
// one. With it a failed comparison prints the recorded calls as one bracketed list.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

using Screen = FakeScreenModule;

// Runs a real page against a fake room window, a fake screen module and a virtual desktop. Both
// fakes record the calls they get as text, so a test compares whole sequences, order included.
class ScreenPageTest : public ::testing::Test {
 protected:
  // The meta types are registered and the desktop is installed before the page exists, so whatever
  // the page queues or asks of the window system finds them ready.
  ScreenPageTest() {
    registerClientMetaTypes();
    nyx_os::SetWindowSystem(&desktop);
    nyx_os::SetDesktopGraphics(&desktop);
    desktop.AddDisplay({0, 0, 800, 600});
    desktop.AddMonitor({0, 0, 800, 600}, true);
    room.userId = "me";
    // Maps each device id to the user it belongs to. The user of "mine" equals room.userId, which
    // makes it the own screen; "r1" and "r2" belong to others.
    module.owners = {{"mine", "me"}, {"r1", "ann"}, {"r2", "bob"}};
    page = std::make_unique<CScreenPage>(nullptr, &room, &module);
  }
  ~ScreenPageTest() override {
    // The page goes first, while the desktop it may still use is installed. The global pointers
    // are cleared next, because the desktop dies with this fixture and must not be reachable from
    // a later test.
    page.reset();
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
  }
  // Runs the work on a second thread, as the engine would, and waits for it, so lambdas may
  // capture locals by reference. Signals emitted there are queued to this thread; processEvents
  // delivers them, and on return the page has reacted.
  static void fromEngine(std::function<void()> work) {
    std::thread engine(std::move(work));
    engine.join();
    QCoreApplication::processEvents();
  }
  // Hands over the recorded calls and empties the record, so each check sees just what happened
  // since the one before.
  QStringList takeRoom() {
    QStringList out = room.calls;
    room.calls.clear();
    return out;
  }

  // Members are destroyed in reverse order, so keep the page last: it holds pointers to the room
  // and the module.
  nyx_os::VirtualDesktop desktop;
  FakeRoomWindow room;
  FakeScreenModule module;
  std::unique_ptr<CScreenPage> page;
};

TEST_F(ScreenPageTest, SharingAnswersByThePublishResults) {
  const auto desk = Screen::item("mine", "Desktop 1", 1);
  struct Case {
    const char* what;
    // The answers to successive publish calls, used in order. With {1021, 0} the first publish
    // says "already shared", the page unpublishes and publishes once more, and the 0 makes the
    // call return true.
    std::vector<int> publish;
    bool expected;
    QStringList calls;
  } cases[] = {
      {"started", {0}, true, {"publishScreen(mine)"}},
      {"already shared, then started", {1021, 0}, true,
       {"publishScreen(mine)", "unpublishScreen()", "publishScreen(mine)"}},
      {"already shared, then refused", {1021, 1008}, false,
       {"publishScreen(mine)", "unpublishScreen()", "publishScreen(mine)"}},
      {"refused", {1008}, false, {"publishScreen(mine)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning replaces the queue, so an answer left over from one case cannot reach the next.
    module.publishResults.assign(c.publish.begin(), c.publish.end());
    EXPECT_EQ(page->openLocaScreen(true, desk), c.expected);
    // The exact list also proves that there is a single retry: after 1021 and 1008 no third
    // publish follows.
    EXPECT_EQ(module.take(), c.calls);
  }
}

TEST_F(ScreenPageTest, StoppingAnswersByTheUnpublishResult) {
  struct Case {
    const char* what;
    int result;
    // Matters for result 1015 alone: with nothing shared, the stop counts as done while the room
    // works and as failed when it does not.
    bool roomWorking;
    bool expected;
  } cases[] = {
      {"stopped", 0, true, true},
      {"nothing shared, room working", 1015, true, true},
      {"nothing shared, room gone", 1015, false, false},
      {"refused", 1008, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room.roomWorking = c.roomWorking;
    module.unpublishResults = {c.result};
    // Emptied for each case, or the check for clearInviteUserStatus() below could be met by a call
    // from an earlier case.
    room.calls.clear();
    EXPECT_EQ(page->openLocaScreen(false, Screen::item("mine", "", 1)),
              c.expected);
    const QStringList calls = module.take();
    EXPECT_EQ(calls.first(), "unpublishScreen()");
    // Annotation stops only after a successful stop.
    EXPECT_EQ(calls.contains("stopAnnotation()"), c.result == 0);
    // Expected whatever the result, so the invite state is reset even when the stop is refused.
    EXPECT_TRUE(room.calls.contains("clearInviteUserStatus()"));
  }
}

TEST_F(ScreenPageTest, AWindowIsRestoredAndRaisedBeforeItIsPublished) {
  nyx_os::VirtualWindowSystem::Window w;
  w.rect = {10, 10, 300, 200};
  w.iconic = true;
  const nyx_os::WindowId handle = desktop.AddWindow(w);
  // A second window in the same minimised state, so that the foreground check has a wrong window
  // to tell from the right one.
  const nyx_os::WindowId other = desktop.AddWindow(w);
  // The item's id is not a window handle. The module translates "win" to the handle written as
  // decimal text, and the page has to go through that to reach the window.
  module.realIds["win"] = std::to_string(handle);
  EXPECT_TRUE(page->openLocaScreen(true, Screen::item("win", "Notes", 2)));
  nyx_os::VirtualWindowSystem::Window now;
  desktop.GetWindow(handle, &now);
  EXPECT_FALSE(now.iconic);
  EXPECT_EQ(desktop.foreground_window(), handle);
  // A window without a native id is not shared.
  QtLogCapture log;
  // Drops the calls of the successful share, so the empty list below speaks for the failed one
  // only.
  module.take();
  // "gone" has no entry in realIds, so the page gives up before any publish and logs the failure
  // once.
  EXPECT_FALSE(page->openLocaScreen(true, Screen::item("gone", "x", 2)));
  EXPECT_TRUE(module.take().isEmpty());
  EXPECT_EQ(log.lines().filter("open screen failed. id=").size(), 1);
  (void)other;
}

TEST_F(ScreenPageTest, PublishResultSetsTheInviteButtonByDesktopOrWindow) {
  struct Case {
    const char* name;
    int type;
    // Both cases pass type 1, so the name alone decides: "Desktop 1" shows the invite button,
    // "Notes" hides it.
    bool invite;
  } cases[] = {{"Desktop 1", 1, true}, {"Notes", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The publish result brings just a code and an id. The name reaches the page through this
    // call, which therefore has to come before the result.
    page->openLocaScreen(true, Screen::item("mine", c.name, c.type));
    room.calls.clear();
    fromEngine([&] { module.firePublishResult(0, "mine"); });
    EXPECT_EQ(takeRoom(),
              (QStringList{QString("showInviteRemoteBtn(%1)").arg(c.invite),
                           "updateLocascreenState(1,mine)"}));
    EXPECT_EQ(page->curDeviceId(), "mine");
    EXPECT_TRUE(page->shown());
    EXPECT_TRUE(page->isOwnScreenShown());
  }
  // Stopped: the button shows again, the room window hears of it.
  fromEngine([&] { module.fireUnpublishResult(0, "mine"); });
  EXPECT_EQ(takeRoom(), (QStringList{"showInviteRemoteBtn(1)",
                                     "updateLocascreenState(0,)"}));
  EXPECT_EQ(page->curDeviceId(), "");
  EXPECT_FALSE(page->shown());
  // While the room window leaves, only the current id is kept.
  room.working = false;
  fromEngine([&] { module.firePublishResult(0, "mine"); });
  EXPECT_EQ(page->curDeviceId(), "mine");
  EXPECT_TRUE(takeRoom().isEmpty());
}

TEST_F(ScreenPageTest, RemoteScreensAreSubscribedAndShownOwnOnesAreNot) {
  module.desktops = {"r1"};
  fromEngine([&] { module.firePublishNotify(Screen::item("r1", "D", 1)); });
  // The notice leads to a subscription and marks the sharer, but nothing is rendered until the
  // subscribe result arrives.
  EXPECT_EQ(module.take(), QStringList{"subscribe(r1)"});
  EXPECT_EQ(takeRoom(), (QStringList{"updateScreenShareState(ann,1)",
                                     "setScreenSharing(1)"}));
  EXPECT_EQ(page->sharer(), "ann");
  // Shown only on a successful subscribe result.
  fromEngine([&] { module.fireSubscribeResult(1011, "r1"); });
  EXPECT_TRUE(takeRoom().isEmpty());
  EXPECT_FALSE(page->shown());
  fromEngine([&] { module.fireSubscribeResult(0, "r1"); });
  EXPECT_EQ(takeRoom(), QStringList{"addScreenRender(r1)"});
  EXPECT_EQ(page->curDeviceId(), "r1");
  EXPECT_TRUE(page->shown());
  // Gone: off the centre and unsubscribed.
  fromEngine([&] { module.fireUnpublishNotify(Screen::item("r1", "D", 1)); });
  EXPECT_EQ(module.take(), QStringList{"unsubscribe(r1)"});
  EXPECT_EQ(takeRoom(), (QStringList{"removeScreenRender(r1)",
                                     "updateScreenShareState(ann,0)",
                                     "setScreenSharing(0)"}));
  EXPECT_EQ(page->curDeviceId(), "");
  EXPECT_EQ(page->sharer(), "");

  // The own publication is marked but not subscribed.
  fromEngine([&] { module.firePublishNotify(Screen::item("mine", "D", 1)); });
  EXPECT_TRUE(module.take().isEmpty());
  EXPECT_EQ(takeRoom(), (QStringList{"updateScreenShareState(me,1)",
                                     "setScreenSharing(1)"}));
  // Status notices change nothing.
  fromEngine([&] { module.fireStatus("r1"); });
  EXPECT_TRUE(takeRoom().isEmpty());
  EXPECT_TRUE(module.take().isEmpty());
}

TEST_F(ScreenPageTest, AnnotationOnTheOwnScreenAnotherOrNone) {
  QtLogCapture log;
  // Nothing is shared or shown yet, so there is no device to annotate: the call is logged and the
  // module is left alone.
  page->showAnnotation(true);
  EXPECT_TRUE(module.take().isEmpty());
  EXPECT_EQ(log.lines().filter("showAnnotation curDeviceId empty").size(), 1);

  room.screenToolbarRect = QRect(900, 0, 400, 40);
  fromEngine([&] { module.firePublishResult(0, "mine"); });
  page->showAnnotation(true);
  EXPECT_EQ(module.take(), (QStringList{"startAnnotation(mine)",
                                        "setAnnotationBarPosition(370,5)"}));
  // A successful subscription makes "r2" the current device in place of "mine", so the next call
  // takes the path for another's screen, which also passes the render window.
  fromEngine([&] { module.fireSubscribeResult(0, "r2"); });
  page->showAnnotation(true);
  EXPECT_EQ(module.take(), QStringList{"startOtherAnnotation(r2,render)"});
  page->showAnnotation(false);
  EXPECT_EQ(module.take(), QStringList{"stopAnnotation(r2)"});
}

// Screen events from the engine's thread while the room window lists the
// shareable items.
TEST_F(ScreenPageTest, EngineEventsDuringTheListing) {
  for (int i = 0; i < 4; ++i) {
    nyx_os::VirtualWindowSystem::Window w;
    w.rect = {10, 10, 200, 150};
    w.icon.width = w.icon.height = 8;
    // One ARGB value per pixel: 8 by 8 makes 64.
    w.icon.argb.assign(64, 0xff00ff00);
    const nyx_os::WindowId h = desktop.AddWindow(w);
    const std::string id = "w" + std::to_string(i);
    module.items.push_back(Screen::item(id.c_str(), "w", 2));
    module.realIds[id] = std::to_string(h);
  }
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    int n = 0;
    // The cap of 2000 rounds bounds the events that can pile up. The flag is read between rounds
    // only, so a round once begun still ends with its unpublish notice.
    while (!stop.load() && n < 2000) {
      module.firePublishNotify(Screen::item("r1", "D", 1));
      module.fireSubscribeResult(0, "r1");
      module.fireUnpublishNotify(Screen::item("r1", "D", 1));
      ++n;
    }
  });
  for (int i = 0; i < 5; ++i) {
    QMap<QString, vexo::nyx::ScreenWindow> items;
    EXPECT_EQ(page->GetAllItems(items), 0);
    EXPECT_EQ(items.size(), 4);
    // Delivers the queued events between listings, so the page changes its state on this thread
    // while the engine keeps firing.
    QCoreApplication::processEvents();
  }
  stop = true;
  // Joining before the last processEvents means no event can be posted after it. The final round
  // ended with an unpublish, so the sharer must be empty.
  engine.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(page->sharer(), "");
}

}  // namespace
