/*
 * Drives the annotation capture object directly and checks what it returns, reports, keeps and
 * paints. The first tests use a bare AnnotationCapture for the tool mask and the capturer
 * reference. The rest share a fixture that wires a headless capture to a recording listener and a
 * fake room. Input goes in as touches or received objects, and results are read from listener
 * calls, object lists, window call counters and recorded drawing. Strokes need a started capture,
 * and the recorders accumulate, so tests clear them or compare with earlier counts.
 */
#include "src/nyxbase/annotation/annotationcapture.h"

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace {

// The mask 0x3FFF has its low fourteen bits set, from 1 up to 8192, which is 1 shifted left by 13.
// Adding a tool bit changes this value and the 0x4000 row of the table together.
TEST(AnnotationCaptureTest, SupportsTheFourteenToolBits) {
  EXPECT_EQ(0x3FFF, AnnotationCapture::supportAnnotationToolTypes());

  // A value is supported when it shares at least one bit with the mask: 0x4001 & 0x3FFF is 1 and
  // passes, while 0x4000 & 0x3FFF is 0 and fails. INT32_MIN would expose a check that mishandles
  // negative numbers.
  struct Case {
    int32_t tools;
    bool supported;
  } const cases[] = {
      {1, true},           // the mouse pointer
      {8192, true},        // the last tool
      {0x3FFF, true},      // every tool at once
      {0x4001, true},      // one known bit is enough
      {0, false},          // no tool
      {0x4000, false},     // the first bit past the set
      {INT32_MIN, false},  // the sign bit alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.supported, AnnotationCapture::isSupported(c.tools))
        << std::hex << c.tools;
  }
}

TEST(AnnotationCaptureTest, HoldsOneScreenCapturerAtATime) {
  // The test's own scoped_refptr accounts for one reference, so HasOneRef() being true below means
  // the annotation holds none, and false means it still does.
  rtc::scoped_refptr<cricket::FakeVideoCapturer> first(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  rtc::scoped_refptr<cricket::FakeVideoCapturer> second(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  {
    AnnotationCapture annotation;
    EXPECT_EQ(nullptr, annotation.screenCapture());

    EXPECT_EQ(0, annotation.SetScreenCapture(first.get()));
    EXPECT_EQ(first.get(), annotation.screenCapture());
    // Its own reference keeps the capturer alive past the factory's sweep.
    EXPECT_FALSE(first->HasOneRef());

    // Replacing the capturer has to release the old one as well as take a reference to the new
    // one.
    EXPECT_EQ(0, annotation.SetScreenCapture(second.get()));
    EXPECT_EQ(second.get(), annotation.screenCapture());
    EXPECT_TRUE(first->HasOneRef());
    EXPECT_FALSE(second->HasOneRef());

    // Setting the capturer that is already held must not lose it. A reference gained here and
    // never given back would show up below, where clearing the capturer has to bring the count
    // down to one.
    EXPECT_EQ(0, annotation.SetScreenCapture(second.get()));
    EXPECT_FALSE(second->HasOneRef());

    EXPECT_EQ(0, annotation.SetScreenCapture(nullptr));
    EXPECT_EQ(nullptr, annotation.screenCapture());
    EXPECT_TRUE(second->HasOneRef());

    // Leaves a capturer attached as the inner scope closes, so the destructor and not a setter has
    // to release it.
    EXPECT_EQ(0, annotation.SetScreenCapture(first.get()));
  }
  // Destroying the annotation lets go of what it held.
  EXPECT_TRUE(first->HasOneRef());
}

}  // namespace
}  // namespace rtcimp

// The controller's configuration, input and object operations, over the
// windows of a test.
#include <memory>

#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/testing/headless_annotation_capture.h"
#include "src/nyxbase/annotation/testing/recording_annotation_listener.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using vexo::nyx::AnnotationToolType;

// Runs one capture against a fake room and a recording listener. The constructor does not start
// it, so a test can check the state before start or choose its own target. Tests that draw call
// Start() first.
class AnnotationControllerTest : public ::testing::Test {
 protected:
  AnnotationControllerTest() : capture_(nullptr, &room_) {
    capture_.setListener(&listener_);
  }

  // The target has to be set before start(). If the assertion fails it ends only this helper, and
  // the calling test runs on.
  void Start() {
    capture_.setDesktop(vexo::nyx::DesktopId(1, 0));
    ASSERT_EQ(0, capture_.start());
  }
  // Sends a press, one move to the midpoint and a release, so {10, 10} to {90, 50} passes through
  // {50, 30}. The tool stays selected afterwards, and later touches in the same test use it.
  void Stroke(int type, tagPoint from, tagPoint to) {
    capture_.setCurrentType(static_cast<AnnotationToolType>(type));
    capture_.TouchDown(from);
    capture_.MoveTo(tagPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    capture_.TouchUp(to);
  }
  // The vector is a fresh one, but its pointers are the objects the capture works with: tests
  // change objects through them and compare them with the pointers the listener saw.
  std::vector<AnnotationObject*> Mine() {
    std::vector<AnnotationObject*> out;
    EXPECT_EQ(0, capture_.getMyAnnoObj(out));
    return out;
  }
  std::vector<AnnotationObject*> Others() {
    std::vector<AnnotationObject*> out;
    EXPECT_EQ(0, capture_.getOtherAnnoObj(out));
    return out;
  }
  // Another participant's line, as the engine builds a received one.
  AnnotationObject* Received(const std::string& user,
                             const std::string& id,
                             int x,
                             int type = vexo::nyx::att_line) {
    // The tests hand this raw pointer to the capture and never delete it themselves.
    AnnotationObject* o =
        AnnotationObject::Create(static_cast<AnnotationToolType>(type));
    // The points go in through a temporary line, which CopyDataFrom() copies into whichever type
    // was created. The result runs from {x, 10} to {x + 50, 10}, so x alone places it.
    AnnotationLine shape;
    shape.SetPoints({x, 10}, {x + 50, 10});
    o->CopyDataFrom(&shape);
    o->SetUserId(user);
    o->SetObjectId(id);
    return o;
  }

  // Members are destroyed in reverse order, so the capture goes first, while the room and the
  // listener it points to still exist. Keep capture_ last.
  testing::FakeRoom room_;
  RecordingAnnotationListener listener_;
  HeadlessAnnotationCapture capture_;
};

TEST_F(AnnotationControllerTest, StartNeedsATargetAndHappensOnce) {
  rtc::LogCapture log;
  capture_.setIsWhiteboard(true);  // a whiteboard without its window
  // A refused start leaves the capture stopped and no window initialised, and the same object can
  // still be given a target and started.
  EXPECT_EQ(1015, capture_.start());
  EXPECT_TRUE(log.Contains("Please set annotation window/desktop first."));
  EXPECT_TRUE(room_.Contains(
      "rtcimp::AnnotationCapture::start:Please set annotation window/desktop "
      "first.",
      3));
  EXPECT_FALSE(capture_.isStarted());
  EXPECT_EQ(0, capture_.count("InitializeWindow"));

  capture_.setApplicationWindow(vexo::nyx::WindowId(5), false);
  EXPECT_EQ(0, capture_.start());
  // The second call also answers 0, but the window must not be initialised again, which the count
  // of one checks.
  EXPECT_EQ(0, capture_.start());
  EXPECT_TRUE(log.Contains("DrawToolManager::start already started."));
  EXPECT_EQ(1, capture_.count("InitializeWindow"));
  EXPECT_TRUE(capture_.isStarted());
  // The owner of a shared window annotates in its own coordinates.
  EXPECT_EQ(tagRect(0, 0, 800, 600), capture_.GetContext()->GetDisplayRect());
  EXPECT_EQ(tagRect(0, 0, 800, 600),
            capture_.GetContext()->GetAnnotationRect());
}

// Together with the test above, this pins down when start() replaces the annotation rectangle: for
// an owner on a shared window. The two rounds take an owner on a whiteboard and a guest on a
// shared window, and both keep their 1920 by 1080.
TEST_F(AnnotationControllerTest, AWhiteboardOrAGuestKeepsTheAnnotationRect) {
  for (bool whiteboard : {true, false}) {
    HeadlessAnnotationCapture capture;
    RecordingAnnotationListener guest;
    guest.owner = whiteboard;  // a whiteboard's owner, or a guest
    capture.setListener(&guest);
    capture.setAnnotationRect(tagRect(0, 0, 1920, 1080));
    capture.setApplicationWindow(vexo::nyx::WindowId(5), whiteboard);
    ASSERT_EQ(0, capture.start());
    EXPECT_EQ(tagRect(0, 0, 1920, 1080),
              capture.GetContext()->GetAnnotationRect());
  }
}

TEST_F(AnnotationControllerTest, StopKeepsObjectsAndZoom) {
  Start();
  capture_.setZoomMode(true);
  capture_.setLineWidth(7);
  Stroke(vexo::nyx::att_line, {10, 10}, {90, 90});
  ASSERT_EQ(1u, Mine().size());
  // Stopping resets some settings and keeps others: the width falls from 7 back to 1 and the
  // display rectangle becomes empty, while the line and the zoom mode survive.
  EXPECT_EQ(0, capture_.stop());
  EXPECT_FALSE(capture_.isStarted());
  EXPECT_EQ(1, capture_.count("UninitializeWindow"));
  EXPECT_EQ(1u, Mine().size());
  EXPECT_TRUE(capture_.GetContext()->GetZoomMode());
  EXPECT_EQ(1, capture_.GetContext()->GetLineWidth());
  EXPECT_EQ(tagRect(), capture_.GetContext()->GetDisplayRect());
  // Stopped: nothing is painted.
  capture_.screen.clear();
  capture_.redrawAll();
  EXPECT_TRUE(capture_.screen.calls().empty());
  // Starting again is enough to make the kept line paintable; no new stroke is made.
  Start();
  capture_.redrawAll();
  EXPECT_EQ(1u, capture_.screen.display().size());
}

TEST_F(AnnotationControllerTest, StyleSetters) {
  rtc::LogCapture log;
  AnnotationCapture bare;  // no context
  // Without a context the style setters answer 1005, while updateWindowSize() and save() further
  // down answer 1004.
  EXPECT_EQ(1005, bare.setLineWidth(3));
  EXPECT_EQ(1005, bare.setLineArrow(vexo::nyx::line_arrow_end));
  EXPECT_EQ(1005, bare.setLineColor(1, 2, 3, 4));
  EXPECT_EQ(1005, bare.setFillColor(1, 2, 3, 4));
  EXPECT_EQ(1005, bare.setZoomMode(true));
  EXPECT_TRUE(log.Contains("context_ is null."));
  bare.setAnnotationSize(10, 10);  // nothing to change, no crash
  EXPECT_EQ(1004, bare.updateWindowSize());
  EXPECT_EQ(1004, bare.save());

  NYXContext* context = capture_.GetContext();
  // A fresh context has opaque black lines, width 1 and zoom off. Setting a value already in force
  // still answers 0, so the log line is what tells the two cases apart.
  EXPECT_EQ(0, capture_.setLineColor(0, 0, 0, 255));  // already so
  EXPECT_TRUE(log.Contains("DrawToolManager::setLineColor as same as the old one."));
  EXPECT_EQ(0, capture_.setLineColor(255, 0, 0, 255));
  // 0xFF0000FF reads the same from either end, so this checks that red and alpha are stored but
  // says nothing about the byte order.
  EXPECT_EQ(0xFF0000FFu, context->GetLineColor().value);
  EXPECT_EQ(0, capture_.setLineColor(255, 0, 0, 255));
  EXPECT_EQ(0, capture_.setLineWidth(1));
  EXPECT_TRUE(log.Contains("DrawToolManager::setLineWidth as same as the old one."));
  EXPECT_EQ(0, capture_.setLineArrow(vexo::nyx::line_arrow_both));
  // Arrows at both ends give 6, the begin bit 2 combined with the end bit 4.
  EXPECT_EQ(6, context->GetLineArrow());
  EXPECT_EQ(0, capture_.setFillColor(1, 2, 3, 0));
  EXPECT_EQ(tagColor(1, 2, 3, 0), context->GetFillColor());
  EXPECT_EQ(0, capture_.setZoomMode(false));
  EXPECT_TRUE(log.Contains("DrawToolManager::setZoomMode as same as the old one."));

  // Size and offset leave each other alone. From the corner {100, 50}, a size of 800 by 450 puts
  // the far corner at {900, 500}. Moving the corner to {10, 20} then gives 10 + 800 = 810 and 20 +
  // 450 = 470.
  context->SetAnnotationRect(tagRect(100, 50, 0, 0));
  capture_.setAnnotationSize(800, 450);
  EXPECT_EQ(tagRect(100, 50, 900, 500), context->GetAnnotationRect());
  capture_.setAnnotationOffset(10, 20);
  EXPECT_EQ(tagRect(10, 20, 810, 470), context->GetAnnotationRect());
}

TEST_F(AnnotationControllerTest, SetCurrentTypeSwitchesModesAndTools) {
  // Before start there are no tools: the mode changes, the answer is 1005.
  EXPECT_EQ(1005, capture_.setCurrentType(vexo::nyx::att_line));
  EXPECT_EQ(vexo::nyx::att_line, capture_.getCurrentType());
  EXPECT_EQ(1, capture_.count("DrawMode"));
  Start();
  // The rows run in order on one capture, and each starts from the tool the previous row left,
  // beginning with the line set above. Rectangle after line hides nothing, while line after mouse
  // hides both highlights, so moving or inserting a row changes the counts expected of its
  // neighbours. A null mode makes no claim about mode calls.
  struct Case {
    int type;
    int result;
    const char* mode;  // counted once more by this step, or null
    int point_hides;   // HideHighlightPoint calls of this step
    int text_hides;
  } const cases[] = {
      {vexo::nyx::att_rectangle, 0, nullptr, 0, 0},
      {vexo::nyx::att_hlight_point, 0, nullptr, 0, 0},
      {vexo::nyx::att_hlight_texttag, 0, nullptr, 1, 0},
      {vexo::nyx::att_eraser_line, 0, nullptr, 1, 2},
      {vexo::nyx::att_mouse, 1005, "SelectMode", 1, 1},
      {vexo::nyx::att_line, 0, "DrawMode", 1, 1},
      {vexo::nyx::att_polygon, 0, nullptr, 0, 0},
      {6, 1005, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    // The counters run on through the whole test, so each step is measured as a difference from
    // the values read just before it.
    const int modes = c.mode ? capture_.count(c.mode) : 0;
    const int points = capture_.count("HideHighlightPoint");
    const int texts = capture_.count("HideHighlightText");
    EXPECT_EQ(c.result,
              capture_.setCurrentType(static_cast<AnnotationToolType>(c.type)))
        << c.type;
    // The type is stored even when the answer is 1005. The value 6 combines bits 2 and 4, selects
    // no tool, and still becomes the current type.
    EXPECT_EQ(c.type, capture_.getCurrentType());
    if (c.mode) {
      EXPECT_EQ(modes + 1, capture_.count(c.mode)) << c.type;
    }
    EXPECT_EQ(points + c.point_hides, capture_.count("HideHighlightPoint"))
        << c.type;
    EXPECT_EQ(texts + c.text_hides, capture_.count("HideHighlightText"))
        << c.type;
  }
  // With the mouse current, input is ignored.
  capture_.setCurrentType(vexo::nyx::att_mouse);
  // No stroke was made earlier in this test, so an empty call list means that neither the press
  // nor the release reported anything.
  capture_.TouchDown({10, 10});
  capture_.TouchUp({20, 20});
  EXPECT_TRUE(listener_.calls().empty());
}

TEST_F(AnnotationControllerTest, AStrokeIsReportedThenKept) {
  Start();
  Stroke(vexo::nyx::att_line, {10, 10}, {90, 50});
  const std::vector<RecordingAnnotationListener::Call> calls = listener_.calls();
  // One stroke reports the same object twice, and the pointer kept in the list is that very
  // object, not a copy.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("add", calls[0].op);
  EXPECT_EQ("addEx", calls[1].op);
  EXPECT_EQ(calls[0].object, calls[1].object);
  EXPECT_EQ(tagPoint(90, 50), calls[0].end);
  ASSERT_EQ(1u, Mine().size());
  EXPECT_EQ(calls[0].object, Mine().back());
  EXPECT_EQ("obj-1", Mine().back()->GetObjectId());
  // Preview on press and move, then the commit into the picture.
  EXPECT_EQ(1u, capture_.screen.display().size());

  // Without a listener the shape is neither reported nor kept.
  capture_.setListener(nullptr);
  Stroke(vexo::nyx::att_line, {10, 10}, {90, 50});
  EXPECT_EQ(1u, Mine().size());
}

TEST_F(AnnotationControllerTest, HighlightsAreReportedAndShown) {
  Start();
  capture_.setCurrentType(vexo::nyx::att_hlight_point);
  capture_.TouchDown({30, 40});
  // A highlight point reports a pair of calls on the press and another on the release, where a
  // line has one pair for the whole stroke.
  EXPECT_EQ((std::vector<std::string>{"add", "addEx"}), listener_.ops());
  capture_.TouchUp({30, 40});
  EXPECT_EQ((std::vector<std::string>{"add", "addEx", "add", "addEx"}),
            listener_.ops());
  EXPECT_EQ(1u, Mine().size());  // the released one is kept
  EXPECT_EQ(tagPoint(30, 40), capture_.highlight_at);

  listener_.clear();
  capture_.setCurrentType(vexo::nyx::att_hlight_texttag);
  capture_.TouchDown({200, 50});
  EXPECT_EQ("me", capture_.highlight_text);
  // The text is placed 80 to the left of the press and 16 above it: 200 - 80 = 120 and 50 - 16 =
  // 34.
  EXPECT_EQ(tagPoint(120, 34), capture_.highlight_at);
  EXPECT_EQ((std::vector<std::string>{"add"}), listener_.ops());

  // Received highlights are shown, not kept.
  capture_.addOthersAnnotationObject(
      Received("bob", "t1", 5, vexo::nyx::att_hlight_texttag));
  EXPECT_EQ("name of bob", capture_.highlight_text);
  capture_.addOthersAnnotationObject(
      Received("bob", "p1", 70, vexo::nyx::att_hlight_point));
  // A received point is shown at the start of its shape, here {70, 10}; the far end at {120, 10}
  // plays no part.
  EXPECT_EQ(tagPoint(70, 10), capture_.highlight_at);
  EXPECT_TRUE(Others().empty());
}

TEST_F(AnnotationControllerTest, AMovingHighlightPointIsThrottled) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceMs(1000);
  // Read after the advance, so the times collected below count from here and not from the clock's
  // own zero.
  const uint32_t t0 = rtc::Time();
  Start();
  capture_.setCurrentType(vexo::nyx::att_hlight_point);
  capture_.TouchDown({10, 10});
  listener_.clear();
  std::vector<uint32_t> reported_at;
  // The press does not hold back the first move, so 100 is reported. At 400 exactly 300 ms have
  // passed, which is not yet enough, and the next report comes at 500. It carries the position of
  // that move, not of one that was skipped.
  for (int i = 1; i <= 20; ++i) {
    clock.AdvanceMs(100);
    const size_t before = listener_.calls().size();
    const tagPoint at(10 + i, 10);
    capture_.MoveTo(at);
    if (listener_.calls().size() > before) {
      reported_at.push_back(rtc::Time() - t0);
      const auto call = listener_.calls().back();
      EXPECT_EQ("addEx", call.op);
      EXPECT_EQ(at, call.start);
      EXPECT_EQ(at, call.end);
    }
  }
  // More than 300 ms apart: every fourth move of 100 ms.
  EXPECT_EQ((std::vector<uint32_t>{100, 500, 900, 1300, 1700}), reported_at);
}

TEST_F(AnnotationControllerTest, TheEraserHidesOnlyMineAndUndoShowsThem) {
  Start();
  // My lines lie at y = 50 and y = 60, and bob's runs from {40, 10} to {90, 10}, so the eraser can
  // meet his without touching mine.
  Stroke(vexo::nyx::att_line, {10, 50}, {100, 50});
  Stroke(vexo::nyx::att_line, {10, 60}, {100, 60});
  capture_.addOthersAnnotationObject(Received("bob", "b1", 40));
  AnnotationObject* first = Mine()[0];
  AnnotationObject* second = Mine()[1];
  listener_.clear();

  capture_.setCurrentType(vexo::nyx::att_eraser_line);
  capture_.TouchDown({50, 5});
  EXPECT_EQ(0, capture_.MoveTo({50, 10}));  // bob's line: not mine
  EXPECT_EQ(1001, capture_.MoveTo({50, 700}));  // off the display
  // The release lies beyond both of my lines, yet the assertion below requires that nothing was
  // reported: passing over a line between two points does not erase it, a point has to land close
  // enough.
  capture_.TouchUp({50, 70});
  capture_.TouchDown({20, 40});
  // One stroke across both lines, hitting both at the same point.
  capture_.GetContext();
  capture_.MoveTo({20, 55});  // between: nothing
  ASSERT_TRUE(listener_.calls().empty());
  for (AnnotationObject* o : {first, second})
    o->SetLineWidth(30);  // wide enough for one point to hit both
  // This point is 6 away from the first line and 4 away from the second, so at width 30 it hits
  // both.
  capture_.MoveTo({20, 56});
  capture_.TouchUp({20, 56});
  const std::vector<RecordingAnnotationListener::Call> calls = listener_.calls();
  // One report for the eraser stroke, with tool 256, then one for each hidden line in the order
  // they were drawn.
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("add", calls[0].op);
  EXPECT_EQ(256, calls[0].tool);
  EXPECT_EQ("delEx", calls[1].op);
  EXPECT_EQ(first, calls[1].object);
  EXPECT_EQ(second, calls[2].object);
  // Erasing disables an object but does not free it, so the pointers taken before the stroke stay
  // usable here.
  EXPECT_FALSE(first->IsEnable());
  EXPECT_TRUE(Others()[0]->IsEnable());

  // Both lines were hidden by one stroke, so a single undo has to bring both back and a single
  // redo has to hide them again.
  EXPECT_EQ(0, capture_.undo());
  EXPECT_TRUE(first->IsEnable());
  EXPECT_TRUE(second->IsEnable());
  EXPECT_EQ(0, capture_.redo());
  EXPECT_FALSE(second->IsEnable());
  EXPECT_TRUE(room_.Contains("rtcimp::AnnotationCapture::undo:", 2));
}

TEST_F(AnnotationControllerTest, UndoLastReportsAndRepaints) {
  Start();
  // Starting may already have repainted, so the count begins afresh here.
  capture_.repaints = 0;
  EXPECT_EQ(0, capture_.undo());  // empty: no repaint
  EXPECT_EQ(0, capture_.repaints);
  EXPECT_EQ(0, capture_.undolast());  // empty: repaints, reports nothing
  EXPECT_EQ(1, capture_.repaints);
  EXPECT_TRUE(listener_.calls().empty());

  Stroke(vexo::nyx::att_rectangle, {10, 10}, {50, 50});
  // undolast() takes the object off the list but must keep it alive, since redolast() reports this
  // same pointer again.
  AnnotationObject* rect = Mine()[0];
  listener_.clear();
  EXPECT_EQ(0, capture_.undolast());
  EXPECT_EQ((std::vector<std::string>{"delEx"}), listener_.ops());
  EXPECT_TRUE(Mine().empty());
  EXPECT_EQ(0, capture_.redolast());
  EXPECT_EQ(rect, listener_.calls().back().object);
  EXPECT_EQ("addEx", listener_.calls().back().op);
  EXPECT_EQ(1u, Mine().size());
}

TEST_F(AnnotationControllerTest, ReceivedObjectsAreKeptMergedAndDrawn) {
  Start();
  capture_.addOthersAnnotationObject(Received("bob", "b1", 5));
  ASSERT_EQ(1u, Others().size());
  EXPECT_EQ(1u, capture_.screen.display().size());
  EXPECT_TRUE(capture_.screen.calls().back().present);
  // The same id again: the kept one takes the shape, the copy is freed
  // (LeakSanitizer would see it otherwise).
  capture_.addOthersAnnotationObject(Received("bob", "b1", 80));
  ASSERT_EQ(1u, Others().size());
  EXPECT_EQ(80, dynamic_cast<Annotation2Point*>(Others()[0])->start().x);

  // Undo and removal leave different states: otherUndo() takes bob's object off the list until
  // otherRedo() puts it back, while removeOtherAnnotation() keeps it listed but disabled.
  capture_.otherUndo("bob");
  EXPECT_TRUE(Others().empty());
  capture_.otherRedo("bob");
  EXPECT_EQ(1u, Others().size());

  capture_.removeOtherAnnotation("bob", "");
  EXPECT_FALSE(Others()[0]->IsEnable());
  EXPECT_TRUE(room_.Contains("rtcimp::AnnotationCapture::removeOtherAnnotation:"));
}

TEST_F(AnnotationControllerTest, ClearTable) {
  // The two calls read the same type differently. For clearOthers(), clear_mine means the named
  // user, bob, and spares my line, while clear_all still empties everything, mine and amy's
  // included. The value 3 clears nothing, yet the answer is 0 as in the other rows.
  struct Case {
    bool others_call;
    int type;
    size_t mine_left;
    std::vector<std::string> users_left;
  } const cases[] = {
      {false, vexo::nyx::clear_all, 0, {}},
      {false, vexo::nyx::clear_mine, 0, {"amy", "bob"}},
      {false, vexo::nyx::clear_others, 1, {}},
      {false, 3, 1, {"amy", "bob"}},
      {true, vexo::nyx::clear_all, 0, {}},
      {true, vexo::nyx::clear_mine, 1, {"amy"}},  // bob's, not mine
      {true, vexo::nyx::clear_others, 1, {"amy"}},
      {true, 3, 1, {"amy", "bob"}},
  };
  for (const Case& c : cases) {
    // Each row needs one line of mine, one of bob's and one of amy's to start from, so it gets a
    // capture of its own.
    HeadlessAnnotationCapture capture;
    RecordingAnnotationListener listener;
    capture.setListener(&listener);
    capture.setDesktop(vexo::nyx::DesktopId(1, 0));
    capture.start();
    capture.setCurrentType(vexo::nyx::att_line);
    // A press and a release with no move between them are enough to leave a line.
    capture.TouchDown({1, 1});
    capture.TouchUp({9, 9});
    capture.addOthersAnnotationObject(Received("bob", "b", 1));
    capture.addOthersAnnotationObject(Received("amy", "a", 1));
    const auto type = static_cast<vexo::nyx::ClearType>(c.type);
    EXPECT_EQ(0, c.others_call ? capture.clearOthers("bob", type)
                               : capture.clear(type));
    std::vector<AnnotationObject*> mine, others;
    capture.getMyAnnoObj(mine);
    capture.getOtherAnnoObj(others);
    EXPECT_EQ(c.mine_left, mine.size()) << c.others_call << " " << c.type;
    std::vector<std::string> users;
    for (AnnotationObject* o : others)
      users.push_back(o->GetUserId());
    // The comparison includes the order: amy is expected before bob although bob's object arrived
    // first.
    EXPECT_EQ(c.users_left, users) << c.others_call << " " << c.type;
  }
}

TEST_F(AnnotationControllerTest, ObjectOperationsByAnnotationId) {
  Start();
  AnnotationObject* mine = Received("self", "m", 3);
  // The calls below find the object by this annotation id, not by its object id "m".
  mine->SetAnnotationId("board");
  EXPECT_EQ(0, capture_.addmyAnnotation(mine));
  EXPECT_TRUE(listener_.calls().empty());
  capture_.repaints = 0;
  // Disables the object without a repaint, unlike removeAnnotation() below. The counter is not
  // reset in between, so the later total also includes whatever the undo painted.
  EXPECT_EQ(0, capture_.removemyAnnotation("board"));
  EXPECT_FALSE(mine->IsEnable());
  EXPECT_EQ(0, capture_.repaints);
  capture_.undo();
  EXPECT_TRUE(mine->IsEnable());
  EXPECT_EQ(0, capture_.removeAnnotation("board"));
  EXPECT_FALSE(mine->IsEnable());
  EXPECT_GE(capture_.repaints, 2);
  EXPECT_EQ(0, capture_.updateAnnotaion("board"));
  // The log text is built from these names, so the spelling updateAnnotaion has to match the one
  // the method logs.
  for (const char* op : {"addmyAnnotation", "removemyAnnotation",
                         "removeAnnotation", "updateAnnotaion"}) {
    EXPECT_TRUE(room_.Contains(std::string("rtcimp::AnnotationCapture::") +
                                   op + ":",
                               2))
        << op;
  }
}

TEST_F(AnnotationControllerTest, TheScreenCapturerPaintsOnlyWhileStarted) {
  rtc::scoped_refptr<cricket::FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  RecordingToolRenderer frame;
  capture_.SetScreenCapture(capturer.get());
  // Objects can arrive before the start; this one is kept and is what the first connected signal
  // paints.
  capture_.addOthersAnnotationObject(Received("bob", "b", 1));
  capturer->SignalWindowImage(nullptr, &frame);
  EXPECT_TRUE(frame.calls().empty());  // connected only at start
  Start();
  capturer->SignalWindowImage(nullptr, &frame);
  EXPECT_EQ(1u, frame.display().size());
  capture_.stop();
  // The drawing from the earlier signal has to go first, or the check for an empty call list would
  // fail on it.
  frame.clear();
  capturer->SignalWindowImage(nullptr, &frame);
  EXPECT_TRUE(frame.calls().empty());
  EXPECT_EQ(capturer.get(), capture_.screenCapture());  // still held
  // Starting again reconnects to the capturer held through the stop, with no second
  // SetScreenCapture().
  Start();
  capturer->SignalWindowImage(nullptr, &frame);
  EXPECT_EQ(1u, frame.display().size());
  // Letting go of the capturer while started has to disconnect the signal too, as the test raises
  // it once more.
  capture_.SetScreenCapture(nullptr);
  frame.clear();
  capturer->SignalWindowImage(nullptr, &frame);
  EXPECT_TRUE(frame.calls().empty());
}

TEST_F(AnnotationControllerTest, DisplayRectReachesTheObjects) {
  Start();
  Stroke(vexo::nyx::att_line, {10, 10}, {20, 20});
  // The new rectangle is 800 by 600, the size the start test finds, so the line only moves with
  // the corner: 10 + 100 = 110 and 10 + 50 = 60.
  capture_.setDisplayRect(tagRect(100, 50, 900, 650));
  EXPECT_EQ(tagPoint(110, 60),
            dynamic_cast<Annotation2Point*>(Mine()[0])->start());
  EXPECT_EQ(tagRect(100, 50, 900, 650), capture_.GetContext()->GetDisplayRect());
}

}  // namespace
}  // namespace rtcimp
