// Painting from three threads at once: objects arriving on the room's
// thread, undo, redo, strokes and clears on the caller's, and the screen
// capturer painting every object before each frame on its own. All of it
// meets in the history's lock (ThreadSanitizer checks the rest).

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/annotation/testing/headless_annotation_capture.h"
#include "src/nyxbase/annotation/testing/recording_annotation_listener.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace {

AnnotationObject* Received(int n) {
  AnnotationObject* o = AnnotationObject::Create(
      n % 7 == 6 ? vexo::nyx::att_eraser_line : vexo::nyx::att_line);
  AnnotationLine shape;
  shape.SetPoints({n % 700, 10}, {n % 700 + 50, 20});
  o->CopyDataFrom(&shape);
  o->SetUserId(n % 2 ? "bob" : "amy");
  // Every third one repeats an id: merged, then freed.
  o->SetObjectId("r" + std::to_string(n % 3 == 2 ? n - 1 : n));
  return o;
}

TEST(AnnotationThreadsTest, RoomCallerAndCapturerPaintTogether) {
  rtc::scoped_refptr<cricket::FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  RecordingAnnotationListener listener;
  HeadlessAnnotationCapture capture;
  capture.setListener(&listener);
  capture.setDesktop(vexo::nyx::DesktopId(1, 0));
  capture.SetScreenCapture(capturer.get());
  ASSERT_EQ(0, capture.start());
  capture.setCurrentType(vexo::nyx::att_line);

  const int kRounds = 200;
  std::atomic<bool> go(false);
  RecordingToolRenderer frame;
  std::thread room([&] {
    while (!go) {
    }
    for (int n = 0; n < kRounds; ++n)
      capture.addOthersAnnotationObject(Received(n));
  });
  std::thread screen([&] {
    while (!go) {
    }
    for (int n = 0; n < kRounds; ++n)
      capturer->SignalWindowImage(nullptr, &frame);
  });
  go = true;
  for (int n = 0; n < kRounds; ++n) {
    capture.TouchDown(tagPoint(10, 10 + n % 50));
    capture.MoveTo(tagPoint(60, 40));
    capture.TouchUp(tagPoint(90, 70));
    if (n % 3 == 0)
      capture.undo();
    if (n % 5 == 0)
      capture.redo();
    if (n % 11 == 0)
      capture.otherUndo("bob");
    if (n % 13 == 0)
      capture.setLineWidth(1 + n % 4);
    if (n % 17 == 0)
      capture.setDisplayRect(tagRect(0, 0, 800, 600));
    if (n % 50 == 49)
      capture.clearOthers("amy", vexo::nyx::clear_others);
  }
  room.join();
  screen.join();
  // The screen thread may have captured only before anything was drawn:
  // one capture now, with objects shown, paints them.
  capturer->SignalWindowImage(nullptr, &frame);

  std::vector<AnnotationObject*> mine, others;
  capture.getMyAnnoObj(mine);
  capture.getOtherAnnoObj(others);
  EXPECT_FALSE(mine.empty());
  EXPECT_FALSE(frame.calls().empty());
  capture.SetScreenCapture(nullptr);
}

}  // namespace
}  // namespace rtcimp
